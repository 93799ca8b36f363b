/*
 * Builds a phone state whose design paths land in a temporary folder, and writes or reads files
 * there through the same path mapping the state was given.
 */
#include "support/TempProgramFolder.h"

#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
PathMapper mapperFor(const QString& root) {
    PathMapper::Roots r;
    r.programFolder = root + QStringLiteral("/program");
    r.uncRoot = root + QStringLiteral("/unc");
    // Only the program folder exists from the start; folders under the UNC root appear when
    // write() needs them.
    QDir().mkpath(r.programFolder);
    return PathMapper(r);
}
} // namespace

TempProgramFolder::TempProgramFolder()
    : paths_(mapperFor(dir_.path())), clock_(std::make_shared<ManualClock>()),
      state_(std::make_unique<StatoTelefono>(paths_, clock_)) {}

TempProgramFolder::~TempProgramFolder() = default;

QString TempProgramFolder::write(const QString& windowsPath, const QByteArray& bytes) const {
    const QString local = paths_.map(windowsPath);
    QDir().mkpath(QFileInfo(local).path());
    QFile f(local);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return local;
}

// A missing or unreadable file gives empty bytes, just as an empty file does.
QByteArray TempProgramFolder::read(const QString& windowsPath) const {
    QFile f(paths_.map(windowsPath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
