/*
 * Reads and writes the station's one-line skin choice and lists the skins folder; names pass the
 * same validity check in both directions.
 */
#include "phonewindow/PreferenzaSkin.h"

#include "phonewindow/UtilitaSkin.h"
#include "shell/CampiSequenziali.h"
#include "shell/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace PreferenzaSkin {

QString LeggeSkinPreferita(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A skin name is short: the first line is all that is read.
    CampiSequenziali campi(f.readLine(4096));
    const QString nome = campi.prossimo().value_or(QString());
    return UtilitaSkin::NomeSkinValido(nome) ? nome : QString();
}

bool ScriviSkinPreferita(const QString& file, const QString& nome) {
    if (!nome.isEmpty() && !UtilitaSkin::NomeSkinValido(nome))
        return false;
    // QSaveFile writes to a temporary file and replaces the old one only in commit, which also
    // reports an earlier failed write.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(Cp1252::encode(nome) + QByteArrayLiteral("\r\n"));
    return f.commit();
}

QStringList ElencoSkin(const QString& cartellaSkins) {
    // Plain files are listed too, and a missing folder gives an empty list.
    return QDir(cartellaSkins)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace PreferenzaSkin
