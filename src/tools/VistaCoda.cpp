#include "tools/VistaCoda.h"

#include "shell/AppState.h"
#include "shell/Cp1252.h"
#include "tools/ListaCoda.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kNoCallers = QStringLiteral("NO CALLERS");
const QString kCallers = QStringLiteral("CALLERS");

QString senzaSpaziFinali(QString t) {
    qsizetype n = t.size();
    while (n > 0 && t.at(n - 1) == QLatin1Char(' '))
        --n;
    t.truncate(n);
    return t;
}

// The line that starts the callers' list, in the lower-case text of the members form.
bool inizioChiamanti(const QString& riga) {
    const QString t = riga.trimmed();
    return t.startsWith(QLatin1String("no callers")) || t.startsWith(QLatin1String("callers"));
}

} // namespace

VistaCoda::VistaCoda(AppState& stato, ListaCoda& lista) : s_(stato), lista_(lista) {}

QString VistaCoda::radiceCondivisione(const QString& spool) {
    qsizetype trovati = 0;
    for (qsizetype i = 0; i < spool.size(); ++i) {
        if (spool.at(i) == QLatin1Char('\\') && ++trovati == 4)
            return spool.left(i + 1);
    }
    return {};
}

bool VistaCoda::preparaPathShareServer() {
    if (PathShareServer.isEmpty())
        PathShareServer = radiceCondivisione(s_.pannello.TxtCodaOutgoing);
    return !PathShareServer.isEmpty();
}

QString VistaCoda::fileCoda() const {
    // The queue number is part of a file name: letters, digits, "-" and "_" only, so that it
    // names a file of the server's folder and nothing else.
    static const QRegularExpression numero(QStringLiteral("^[A-Za-z0-9_-]{0,32}$"));
    if (PathShareServer.isEmpty() || !numero.match(s_.TxtCoda).hasMatch())
        return {};
    return PathShareServer + QStringLiteral("tmp\\ramdisk0\\coda") + s_.TxtCoda +
           QStringLiteral(".txt");
}

QString VistaCoda::fileParcheggio() const {
    if (PathShareServer.isEmpty())
        return {};
    return PathShareServer + QStringLiteral("tmp\\ramdisk0\\parkedcalls.txt");
}

std::optional<QStringList> VistaCoda::leggiRighe(const QString& file) const {
    if (file.isEmpty())
        return std::nullopt;
    const QString locale = s_.percorso(file);
    // Only a regular file: a pipe or a device would keep the refresh waiting.
    if (!QFileInfo(locale).isFile())
        return std::nullopt;
    QFile f(locale);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList righe = Cp1252::decode(f.read(kByteMassimi)).split(QLatin1Char('\n'));
    // The server ends lines with LF; a copy that went through a Windows editor has CR LF.
    for (QString& r : righe)
        if (r.endsWith(QLatin1Char('\r')))
            r.chop(1);
    return righe;
}

QString VistaCoda::Accorcia(QString riga) {
    for (const char* tecnologia : {"SIP/", "IAX/", "IAX2/", "ZAP/"})
        riga.remove(QLatin1String(tecnologia));
    const qsizetype trattino = riga.indexOf(QLatin1Char('-'));
    if (trattino >= 0) {
        const qsizetype parentesi = riga.indexOf(QLatin1Char('('), trattino + 1);
        if (parentesi >= 0)
            riga.replace(trattino, parentesi - trattino, QStringLiteral("   "));
    }
    return riga;
}

QString VistaCoda::rigaParcheggio(const QString& riga) {
    // The channel column ends where the context column opens. The PBX right-aligns the
    // channel under its heading in some versions only: a fixed width would cut the channel
    // of the others.
    const qsizetype contesto = riga.indexOf(QLatin1String(" ("));
    return contesto >= 0 ? riga.left(contesto) : riga.left(kLarghezzaParcheggio);
}

bool VistaCoda::DumpMembri(const QString& c) {
    const QStringList righe = c.toLower().split(QLatin1Char('\n'));
    if (righe.size() < 3)
        return false;
    lista_.svuota();
    QString prima = righe.at(0);
    prima.remove(QLatin1String("cet 2007"));
    if (prima.endsWith(QLatin1Char('\r')))
        prima.chop(1);
    lista_.aggiungi(QStringLiteral("\t ") + prima);
    lista_.aggiungi(QStringLiteral("MEMBRI:"));
    QString riga;
    // Members from line 4 to the line before the last, six to a row; they end at an empty
    // member or at the line that starts the callers' list.
    for (qsizetype i = 3; i < righe.size() - 1; ++i) {
        QString m = righe.at(i);
        if (inizioChiamanti(m))
            break;
        const qsizetype barra = m.indexOf(QLatin1Char('/'));
        if (barra >= 0)
            m = m.mid(barra + 1);
        const qsizetype chiocciola = m.indexOf(QLatin1Char('@'));
        if (chiocciola >= 0)
            m.truncate(chiocciola);
        m = m.trimmed();
        if (m.isEmpty())
            break;
        riga += m + QStringLiteral("   ");
        const qsizetype numeroRiga = i + 1;
        if ((numeroRiga - 3) % 6 == 0) {
            lista_.aggiungi(riga);
            riga.clear();
        }
    }
    lista_.aggiungi(riga);
    return true;
}

void VistaCoda::Lavora() {
    lista_.setTitolo(QStringLiteral("Coda ") + s_.TxtCoda + QLatin1Char(' ') +
                     s_.clock->now().toString(QStringLiteral("hh:mm:ss")));

    const QString coda = fileCoda();
    if (coda.isEmpty() && !PathShareServer.isEmpty() && codaRifiutata_ != s_.TxtCoda) {
        codaRifiutata_ = s_.TxtCoda;
        s_.debugLog.Debugga(QStringLiteral("Coda: numero di coda non valido: ") + s_.TxtCoda);
    }

    bool svuotata = false;
    if (const auto righe = leggiRighe(coda)) {
        const QString c = righe->join(QLatin1Char('\n')).toUpper();
        if (c.contains(kNoCallers)) {
            svuotata = DumpMembri(c);
        } else {
            const qsizetype inizio = c.indexOf(kCallers);
            // Neither marker: the file is being written; what is shown stays.
            if (inizio < 0)
                return;
            lista_.svuota();
            svuotata = true;
            const QStringList pezzi = c.mid(inizio).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < pezzi.size() - 1; ++i) {
                const QString p = senzaSpaziFinali(pezzi.at(i));
                if (p == QLatin1String("CALLERS:"))
                    lista_.aggiungi(QStringLiteral("CHIAMANTI IN CODA:"));
                else if (p.isEmpty())
                    break;
                else
                    lista_.aggiungi(Accorcia(p));
            }
        }
    }

    if (!svuotata)
        lista_.svuota();
    lista_.aggiungi(QString());
    lista_.aggiungi(QStringLiteral("Chiamate in PARK"));
    const auto parcheggio = leggiRighe(fileParcheggio());
    if (!parcheggio || parcheggio->size() < 2)
        return;
    lista_.aggiungi(parcheggio->at(1).left(kLarghezzaParcheggio));
    for (qsizetype i = 2; i < parcheggio->size(); ++i)
        lista_.aggiungi(Accorcia(rigaParcheggio(parcheggio->at(i))));
}
