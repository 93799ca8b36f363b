/*
 * Installs the built-in skin by copying the files of its resource folder into the program folder
 * through UtilitaSkin::CopiaFileSkin(), unless a skin.ini is already there.
 */
#include "phonewindow/SkinPredefinita.h"

#include "phonewindow/CaricatoreSkin.h"
#include "phonewindow/UtilitaSkin.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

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
    // CopiaFileSkin() refuses a missing destination folder, so it is made first; mkpath() also
    // succeeds when the folder exists.
    if (!QDir().mkpath(destinazione))
        return false;
    bool ok = true;
    // skin.ini last: a skin folder holding it is complete.
    QStringList file = QDir(origine).entryList(QDir::Files, QDir::Name);
    file.removeAll(QStringLiteral("skin.ini"));
    // Appended even when the listing lacks it, so resources without a skin.ini make its copy fail
    // and the result false.
    file.append(QStringLiteral("skin.ini"));
    for (const QString& nome : file)
        ok = !UtilitaSkin::CopiaFileSkin(origine + QLatin1Char('/') + nome, destinazione) && ok;
    return ok;
}

} // namespace SkinPredefinita
