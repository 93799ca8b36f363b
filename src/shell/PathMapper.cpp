/*
 * Turns a Windows-style path into a local one: map() picks the root by the path's form, and
 * resolveBelow() walks the rest one component at a time, looking on disk for the actual spelling.
 * The disk is read anew at each call, so the same path can resolve differently once a file
 * appears. Nothing is created here, and a path that does not exist still gets a result.
 */
#include "shell/PathMapper.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>

PathMapper::PathMapper(Roots roots) : roots_(std::move(roots)) {}

PathMapper PathMapper::fromEnvironment() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Roots r;
    r.programFolder = env.value(QStringLiteral("BREVOXTEL_HOME"));
    // A variable set to an empty text counts as not set, here and for the drives.
    if (r.programFolder.isEmpty())
        r.programFolder = QDir::homePath() + QStringLiteral("/.local/share/brevoxtel");
    r.programFolder = QDir::cleanPath(r.programFolder);
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString v = env.value(QStringLiteral("BREVOXTEL_DRIVE_") + QLatin1Char(c));
        if (!v.isEmpty())
            r.drives.insert(QLatin1Char(c), QDir::cleanPath(v));
    }
    r.uncRoot = env.value(QStringLiteral("BREVOXTEL_UNC"));
    if (!r.uncRoot.isEmpty())
        r.uncRoot = QDir::cleanPath(r.uncRoot);
    return PathMapper(std::move(r));
}

QString PathMapper::driveRoot(QChar letter) const {
    const QChar up = letter.toUpper();
    const auto it = roots_.drives.constFind(up);
    if (it != roots_.drives.constEnd())
        return *it;
    return roots_.programFolder + QStringLiteral("/drives/") + up.toLower();
}

QString PathMapper::resolveBelow(const QString& root, const QString& rest) {
    QString current = root;
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool searching = true;
    for (const QString& part : parts) {
        if (part == QLatin1String("."))
            continue;
        // For "a/../../b" the first ".." removes "a", the second does nothing, and the result is
        // "b" directly below the root.
        if (part == QLatin1String("..")) {
            // Never climb above the mapped root.
            if (current.size() > root.size())
                current = QFileInfo(current).path();
            continue;
        }
        QString next = current + QLatin1Char('/') + part;
        // The exact spelling wins; the folder is listed only when that is absent.
        if (searching && !QFileInfo::exists(next)) {
            const QDir dir(current);
            bool matched = false;
            if (dir.exists()) {
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        next = current + QLatin1Char('/') + e;
                        matched = true;
                        break;
                    }
                }
            }
            searching = matched; // below a missing component nothing can match
        }
        current = next;
    }
    return current;
}

// With no drive variable set, "C:\Dati\a.txt" becomes "C:/Dati/a.txt", which splits into letter C
// and rest "Dati/a.txt", resolved below drives/c in the program folder.
QString PathMapper::map(const QString& windowsPath) const {
    QString p = windowsPath.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));

    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):/?(.*)$"));
    // Tested before the single slash below, which would otherwise take a UNC path for a local one.
    if (p.startsWith(QLatin1String("//"))) {
        const QString base = roots_.uncRoot.isEmpty()
                                 ? roots_.programFolder + QStringLiteral("/unc")
                                 : roots_.uncRoot;
        return resolveBelow(base, p.mid(2));
    }
    if (const auto m = drive.match(p); m.hasMatch())
        return resolveBelow(driveRoot(m.captured(1).at(0)), m.captured(2));
    // A path that is already local is only tidied, with no matching of case.
    if (p.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(p);
    return resolveBelow(roots_.programFolder, p);
}
