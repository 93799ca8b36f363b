#include "shell/DebugLog.h"

#include "shell/Cp1252.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kMaschera = QStringLiteral("****");

bool blank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool fineRiga(QChar c) {
    return c == u'\r' || c == u'\n';
}

bool lettera(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// True when the name just before offset `uguale` (an '=') is a password key: "Password",
// "Passwd" or "Pwd" (any case) standing as a word, blanks allowed before the '='.
bool chiavePassword(const QString& t, qsizetype uguale) {
    qsizetype fine = uguale;
    while (fine > 0 && blank(t[fine - 1]))
        --fine;
    qsizetype inizio = fine;
    while (inizio > 0 && lettera(t[inizio - 1]))
        --inizio;
    const QStringView nome = QStringView(t).sliced(inizio, fine - inizio);
    return nome.compare(u"Password", Qt::CaseInsensitive) == 0 ||
           nome.compare(u"Passwd", Qt::CaseInsensitive) == 0 ||
           nome.compare(u"Pwd", Qt::CaseInsensitive) == 0;
}

// The end of a quoted value that opens at `da` ('"', '\'' or '{'; a doubled closing character
// stands for itself), within its line; -1 when it is not closed there.
qsizetype fineQuotato(const QString& t, qsizetype da) {
    const QChar chiude = t[da] == u'{' ? QChar(u'}') : t[da];
    for (qsizetype i = da + 1; i < t.size() && !fineRiga(t[i]); ++i) {
        if (t[i] != chiude)
            continue;
        if (i + 1 < t.size() && t[i + 1] == chiude) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

qsizetype fineNonQuotato(const QString& t, qsizetype da) {
    qsizetype i = da;
    while (i < t.size() && t[i] != u';' && !fineRiga(t[i]))
        ++i;
    return i;
}

qsizetype fineRigaDa(const QString& t, qsizetype da) {
    qsizetype i = da;
    while (i < t.size() && !fineRiga(t[i]))
        ++i;
    return i;
}

bool quota(QChar c) {
    return c == u'"' || c == u'\'' || c == u'{';
}

// Walks the "key=value" entries of the text; `trovato` gets each password value's start and
// end, in order. Quoted values of other entries are passed over whole.
template <typename F> void perOgniPassword(const QString& t, F trovato) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        if (t[i] != u'=') {
            ++i;
            continue;
        }
        qsizetype v = i + 1;
        while (v < n && blank(t[v]))
            ++v;
        const bool password = chiavePassword(t, i);
        const qsizetype q = v < n && quota(t[v]) ? fineQuotato(t, v) : -1;
        if (!password) {
            // A quoted value is text of its own entry: nothing in it is an entry.
            i = q >= 0 ? q : v;
            continue;
        }
        qsizetype fine;
        if (q >= 0) {
            qsizetype dopo = q;
            while (dopo < n && blank(t[dopo]))
                ++dopo;
            // A closing quote not followed by the end of the entry means the quote opened
            // elsewhere (the '=' was inside some quoted text): the line is masked to its end.
            fine = dopo >= n || t[dopo] == u';' || fineRiga(t[dopo]) ? q : fineRigaDa(t, v);
        } else if (v < n && quota(t[v])) {
            fine = fineRigaDa(t, v); // a quote never closed on its line
        } else {
            fine = fineNonQuotato(t, v);
        }
        trovato(v, fine);
        i = std::max(fine, v + 1);
    }
}

} // namespace

QString DebugLog::mascheraSegreti(const QString& text) {
    static const QRegularExpression headerLine(
        QStringLiteral("^([ \\t]*(?:Secret|Password|Passwd|Pwd)[ \\t]*:[ \\t]*)[^\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString righe = text;
    righe.replace(headerLine, QStringLiteral("\\1****"));
    QString out;
    qsizetype copiato = 0;
    perOgniPassword(righe, [&](qsizetype inizio, qsizetype fine) {
        out += QStringView(righe).sliced(copiato, inizio - copiato);
        out += kMaschera;
        copiato = fine;
    });
    if (copiato == 0)
        return righe;
    out += QStringView(righe).sliced(copiato);
    return out;
}

QString DebugLog::mascheraSegreti(const QString& text, const QStringList& segreti) {
    QString out = mascheraSegreti(text);
    for (const QString& s : segreti) {
        if (s.size() >= kSegretoMinimo)
            out.replace(s, kMaschera);
    }
    return out;
}

QStringList DebugLog::passwordDi(const QString& connstring) {
    QStringList out;
    perOgniPassword(connstring, [&](qsizetype inizio, qsizetype fine) {
        QString v = connstring.mid(inizio, fine - inizio).trimmed();
        if (v.size() >= 2 && quota(v.front())) {
            const QChar chiude = v.front() == u'{' ? QChar(u'}') : v.front();
            if (v.back() == chiude) {
                v = v.mid(1, v.size() - 2);
                v.replace(QString(2, chiude), QString(chiude));
            }
        }
        if (!v.isEmpty())
            out << v;
    });
    return out;
}

void DebugLog::Debugga(const QString& cosa) {
    if (LivelloDebug < 2 || path_.isEmpty())
        return;
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QStringList segreti = segretiNoti ? segretiNoti() : QStringList();
    f.write(Cp1252::encode(mascheraSegreti(cosa, segreti)) + "\r\n");
}

void DebugLog::AzzeraFileLog() {
    if (LivelloDebug < 2 || path_.isEmpty())
        return;
    QFile f(path_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.close();
}
