/*
 * Turns a profile file's bytes into clean values and one value back into a line; bianco() and
 * traVirgolette() serve both directions, so what one strips is what the other protects.
 */
#include "shell/RigheProfilo.h"

#include "shell/Cp1252.h"

namespace {

bool bianco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool traVirgolette(const QString& v) {
    return v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'));
}

} // namespace

namespace RigheProfilo {

QStringList leggi(const QByteArray& contenuto) {
    QString testo = Cp1252::decode(contenuto);
    // Pairs go first: otherwise one CR LF would turn into two breaks and add an empty value.
    testo.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    testo.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList righe = testo.split(QLatin1Char('\n'));
    if (!righe.isEmpty() && righe.last().isEmpty())
        righe.removeLast(); // the end of the last line, not a line of its own
    for (QString& r : righe) {
        qsizetype a = 0, b = r.size();
        while (a < b && bianco(r[a]))
            ++a;
        while (b > a && bianco(r[b - 1]))
            --b;
        r = r.mid(a, b - a);
        // Quotes go after the blanks, and one pair only, so blanks inside the quotes survive and
        // ""a"" gives "a".
        if (traVirgolette(r))
            r = r.mid(1, r.size() - 2);
    }
    return righe;
}

QString scrivibile(const QString& valore) {
    QString v = valore;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool servono =
        (!v.isEmpty() && (bianco(v.front()) || bianco(v.back()))) || traVirgolette(v);
    return servono ? QLatin1Char('"') + v + QLatin1Char('"') : v;
}

} // namespace RigheProfilo
