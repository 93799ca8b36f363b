/*
 * Packs a text of several lines into a single INI value and unpacks it again. salva encodes before
 * writing and carica decodes after reading, so the two conversions must stay matched.
 */
#include "tools/NoteAgenda.h"

#include "shell/IniFile.h"

namespace NoteAgenda {

QString codifica(const QString& testo) {
    QString v;
    v.reserve(testo.size() + 8);
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo.at(i);
        // Doubling the backslash keeps a typed backslash followed by n distinct from a stored line
        // break.
        if (c == QLatin1Char('\\')) {
            v += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\r')) {
            v += QStringLiteral("\\n");
            // Skips the LF of a CR LF pair, which would otherwise give two breaks.
            if (i + 1 < testo.size() && testo.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            v += QStringLiteral("\\n");
        } else {
            v += c;
        }
    }
    return v;
}

QString decodifica(const QString& valore) {
    QString t;
    t.reserve(valore.size());
    for (qsizetype i = 0; i < valore.size(); ++i) {
        const QChar c = valore.at(i);
        // Pairs are consumed from the left: two backslashes and an n give one backslash and an n,
        // not a break. A single backslash at the end is kept.
        if (c == QLatin1Char('\\') && i + 1 < valore.size()) {
            const QChar d = valore.at(i + 1);
            if (d == QLatin1Char('n')) {
                t += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (d == QLatin1Char('\\')) {
                t += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        t += c;
    }
    return t;
}

QString carica(const QString& pathPrefLocali) {
    return decodifica(
        IniFile::read(pathPrefLocali, QStringLiteral("Note"), QStringLiteral("Note"), QString()));
}

bool salva(const QString& pathPrefLocali, const QString& testo) {
    return IniFile::write(pathPrefLocali, QStringLiteral("Note"), QStringLiteral("Note"),
                          codifica(testo));
}

} // namespace NoteAgenda
