#include "phonewindow/SkinPredefinita.h"

#include "phonewindow/CaricatoreSkin.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SkinPredefinita {

QString cartellaRisorse() {
    return QStringLiteral(":/skins/") + QString::fromLatin1(CaricatoreSkin::kSkinPredefinita);
}

bool installa(const QString& cartellaProgramma) {
    const QString origine = cartellaRisorse();
    const QString destinazione = cartellaProgramma + QStringLiteral("/skins/") +
                                 QString::fromLatin1(CaricatoreSkin::kSkinPredefinita);
    if (QFileInfo(destinazione + QStringLiteral("/skin.ini")).isFile())
        return true;
    if (!QDir().mkpath(destinazione))
        return false;
    bool ok = true;
    // skin.ini last: a skin folder holding it is complete.
    QStringList file = QDir(origine).entryList(QDir::Files, QDir::Name);
    file.removeAll(QStringLiteral("skin.ini"));
    file.append(QStringLiteral("skin.ini"));
    for (const QString& nome : file) {
        QFile in(origine + QLatin1Char('/') + nome);
        QSaveFile out(destinazione + QLatin1Char('/') + nome);
        ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
             out.write(in.readAll()) >= 0 && out.commit() && ok;
    }
    return ok;
}

} // namespace SkinPredefinita
