/*
 * Composes call files from a checked extension and number, places them in the spool folder and
 * then follows them there by polling. CreaFilePerPredictive writes the file and starts the timer;
 * a tick lists the files whose names carry the own extension and, when exactly one is found, reads
 * its retry lines into a label for the line recorded in the file. The cached labels are working
 * state too: the tick stops the timer by itself only after finding "tentativo" in the current
 * line's label, so labels set elsewhere have to be reported through etichettaImpostata.
 */
#include "ami/SpoolPredictive.h"

#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// Accepts ASCII digits only: digits of other scripts, which QChar::isDigit would take, are
// refused, and so is an empty text.
bool soloCifre(const QString& s) {
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The whole number after the first `n` characters of a line (0 when there is none).
std::int32_t numeroDopo(const QByteArray& riga, qsizetype n) {
    const double v = Conv::numericValue(QString::fromLatin1(riga.mid(n)));
    return static_cast<std::int32_t>(v);
}

} // namespace

SpoolPredictive::SpoolPredictive(AppState& state, QObject* parent)
    : QObject(parent), state_(state) {
    connect(&Timer1, &QTimer::timeout, this, &SpoolPredictive::Timer1_Timer);
}

bool SpoolPredictive::scriviFileChiamata(const QString& cartella, const FileChiamata& f,
                                         const QString& percorso) {
    // The PBX reads every file of its spool folder whose time is not in the future. The file is
    // written whole under a temporary name outside that folder when the PBX's own temporary
    // folder lies beside it (as on a standard installation), else under a hidden name inside
    // it with its time set a day ahead; then it is renamed into place and given the present
    // time, so the PBX never reads half a file.
    const QString nomeTemporaneo = u'.' + f.nome + QStringLiteral(".tmp");
    // The sibling folder counts only when it is a writable directory. The hidden name inside the
    // spool folder is the second candidate, so a rename that fails between two devices still
    // leaves one to try.
    const QFileInfo accanto(QDir(cartella).absoluteFilePath(QStringLiteral("../tmp")));
    QStringList candidati;
    if (accanto.isDir() && accanto.isWritable())
        candidati << QDir(accanto.absoluteFilePath()).filePath(nomeTemporaneo);
    candidati << QDir(cartella).filePath(nomeTemporaneo);
    for (const QString& temporaneo : candidati) {
        QFile file(temporaneo);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        bool scritto = file.write(f.testo) == f.testo.size() && file.flush();
        // flush() comes first, so that no buffered write on close moves the time back to now. The
        // rename keeps the modification time, so the file arrives under its final name not yet
        // due.
        scritto = scritto && file.setFileTime(QDateTime::currentDateTime().addDays(1),
                                              QFileDevice::FileModificationTime);
        file.close();
        std::error_code ec;
        if (scritto)
            std::filesystem::rename(temporaneo.toStdString(), percorso.toStdString(), ec);
        if (scritto && !ec) {
            // Opened without truncating, because setFileTime needs an open file; once the present
            // time is set the file is due.
            QFile finale(percorso);
            if (finale.open(QIODevice::ReadWrite))
                finale.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
            return true;
        }
        QFile::remove(temporaneo); // another device (rename impossible) or a failed write
    }
    return false;
}

// "*43#" passes, "+" alone fails for want of a digit, and "12 34" fails at the space.
bool SpoolPredictive::numeroComponibile(const QString& numero) {
    bool cifra = false;
    for (const QChar c : numero) {
        if (c >= u'0' && c <= u'9')
            cifra = true;
        else if (c != u'*' && c != u'#' && c != u'+')
            return false;
    }
    return cifra;
}

SpoolPredictive::FileChiamata SpoolPredictive::componiFile(const QString& interno,
                                                           const QString& numero,
                                                           std::int32_t linea,
                                                           const QString& prefissoTrunk) {
    FileChiamata f;
    if (!soloCifre(interno) || !numeroComponibile(numero))
        return f;
    // The name keeps the number as given, while the channel and the caller id take the dialled
    // form: extension 20 and 0039021234 give da_20_a_0039021234.txt, yet 039021234 is dialled.
    f.nome =
        QStringLiteral("da_") + interno + QStringLiteral("_a_") + numero + QStringLiteral(".txt");
    QString n = numero;
    const double valore = Conv::numericValue(numero);
    // One leading zero goes, and only from numbers valued 99999 or more; below that the number is
    // dialled whole as a SIP peer, so 201 becomes SIP/201.
    if (valore >= 99999 && (n.startsWith(QLatin1String("00")) || n.startsWith(QLatin1String("03"))))
        n.remove(0, 1);
    f.numeroComposto = n;
    QString canale;
    if (valore < 99999) {
        canale = QStringLiteral("SIP/") + n;
    } else {
        // The trunk prefix is a setting: only its control characters are dropped.
        QString trunk;
        // A line end left in the setting would cut the Channel line and start another line in the
        // file. A prefix with nothing left after this falls back to Zap/g0/.
        for (const QChar c : prefissoTrunk) {
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                trunk.append(c);
        }
        if (trunk.isEmpty())
            trunk = QStringLiteral("Zap/g0/");
        // The slash is added only when absent: "SIP/trunk" and "SIP/trunk/" both give
        // SIP/trunk/0212345 for the number 0212345.
        if (!trunk.endsWith(u'/'))
            trunk.append(u'/');
        canale = trunk + n;
    }
    // LineaUsata and MaxRetries are read back by analizzaTesto, which stops at the first
    // StartRetry line, so both have to stand ahead of anything appended later.
    const QString testo = QStringLiteral("LineaUsata: ") + QString::number(linea) +
                          QStringLiteral("\r\nChannel: ") + canale +
                          QStringLiteral("\r\nMaxRetries: 3\r\nRetryTime: 30\r\nWaitTime: 30"
                                         "\r\nContext: from-internal\r\nExtension: ") +
                          interno + QStringLiteral("\r\nPriority: 1\r\nCallerid: pd x ") + n +
                          QStringLiteral("<Int ") + interno + QStringLiteral(">\r\n");
    f.testo = Cp1252::encode(testo);
    return f;
}

QString SpoolPredictive::cartellaSpool() const {
    const QString testo = state_.pannello.TxtCodaOutgoing.trimmed();
    if (testo.isEmpty())
        return {};
    return state_.percorso(testo);
}

QString SpoolPredictive::pattern() const {
    // The underscore after the extension keeps extension 20 from picking up the files of 201.
    return QStringLiteral("da_") + state_.IdTileInterno + QStringLiteral("_*.txt");
}

QString SpoolPredictive::etichetta(std::int32_t linea) const {
    return (linea >= 0 && linea < 3) ? etichette_[linea] : QString();
}

void SpoolPredictive::impostaEtichetta(std::int32_t linea, const QString& testo) {
    // The line number may come from the contents of a call file, so one outside 0 to 2 is dropped
    // here before it can index the array.
    if (linea < 0 || linea > 2)
        return;
    etichette_[linea] = testo;
    emit etichettaLinea(linea, testo);
}

// Only records the text: the label has already been changed by whoever calls this, and a signal
// would send the same text back to it.
void SpoolPredictive::etichettaImpostata(std::int32_t linea, const QString& testo) {
    if (linea >= 0 && linea < 3)
        etichette_[linea] = testo;
}

bool SpoolPredictive::CreaFilePerPredictive() {
    const std::int32_t linea = state_.LineaCorrenteAmi;
    const QString numero = state_.TxtNumeroDaChiamare;
    if (Conv::numericValue(numero) == 0) {
        impostaEtichetta(linea, QStringLiteral("manca numero"));
        return false;
    }
    bool ok = false;
    const FileChiamata f =
        componiFile(state_.IdTileInterno, numero, linea, state_.GlobalChannelToDial);
    const QString cartella = cartellaSpool();
    if (f.nome.isEmpty()) {
        impostaEtichetta(linea, QStringLiteral("Numero non componibile"));
        emit mess(QStringLiteral("Numero o interno non validi per il file di chiamata"));
    } else if (cartella.isEmpty() || !QFileInfo(cartella).isDir()) {
        emit mess(QStringLiteral("Cartella di spool non raggiungibile: ") +
                  state_.pannello.TxtCodaOutgoing);
    } else {
        const QString percorso = QDir(cartella).filePath(f.nome);
        state_.debugLog.Debugga(QStringLiteral("Creo file ") + percorso);
        emit mess(QStringLiteral("***** Creo file ") + percorso + QStringLiteral(" **********"));
        if (f.numeroComposto != numero)
            state_.TxtNumeroDaChiamare = f.numeroComposto;
        ok = scriviFileChiamata(cartella, f, percorso);
        if (!ok)
            emit mess(QStringLiteral("File di chiamata non scritto: ") + percorso);
    }
    // The timer has to run before the tick is called by hand, because Timer1_Timer returns at once
    // while it is inactive. This point is also reached after a refused number or a failed write,
    // so files already pending are still followed.
    Timer1.start(intervalloMs);
    Timer1_Timer();
    return ok;
}

SpoolPredictive::Analisi SpoolPredictive::analizzaTesto(const QByteArray& testo) {
    Analisi a;
    a.letto = true;
    qsizetype inizio = 0;
    const qsizetype n = testo.size();
    while (inizio < n) {
        // Only CR is searched for, so lines appended with a bare LF stay together in one piece,
        // which the StartRetry count below relies on.
        qsizetype fine = testo.indexOf('\r', inizio);
        if (fine < 0)
            fine = n;
        const QByteArray riga = testo.mid(inizio, fine - inizio);
        inizio = fine + 1;
        if (inizio < n && testo.at(inizio) == '\n')
            ++inizio;
        if (riga.startsWith("LineaUsata:")) {
            a.linea = numeroDopo(riga, 11);
        } else if (riga.startsWith("MaxRetries:")) {
            a.maxRetries = numeroDopo(riga, 11);
        } else if (riga.startsWith("StartRetry:")) {
            a.tentativo = true;
            // Counts the marks in the whole piece and leaves out the newest: two StartRetry lines
            // joined by a bare LF, after "MaxRetries: 3", give "Tentativo 1/3"; a single one gives
            // "Tentativo 0/3".
            a.tentativi = static_cast<std::int32_t>(riga.count("StartRetry")) - 1;
            a.testo = QStringLiteral("Tentativo %1/%2").arg(a.tentativi).arg(a.maxRetries);
            break;
        }
    }
    return a;
}

void SpoolPredictive::AnalizzaFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // A call file is a few hundred bytes; more than this is not one.
    const QByteArray testo = f.read(64 * 1024);
    f.close();
    if (state_.InChiusura)
        return;
    const Analisi a = analizzaTesto(testo);
    // A file without a StartRetry line leaves the labels as they were.
    if (!a.tentativo)
        return;
    emit testoStato(a.testo);
    impostaEtichetta(a.linea, a.testo);
    emit settaToolTip();
}

QStringList SpoolPredictive::fileInCoda() const {
    const QString cartella = cartellaSpool();
    // An unset folder gives the same empty list as a folder without matches, so the tick treats
    // them alike; SettaFileListCodaOutGoing is where a missing folder gets reported.
    if (cartella.isEmpty())
        return {};
    return QDir(cartella).entryList({pattern()}, QDir::Files, QDir::Name);
}

void SpoolPredictive::SettaFileListCodaOutGoing() {
    const QString cartella = cartellaSpool();
    if (!cartella.isEmpty() && QFileInfo(cartella).isDir()) {
        emit fileInCodaLetti(fileInCoda());
        return;
    }
    emit fileInCodaLetti({});
    const QString testo =
        QStringLiteral("FileListCodaOutgoind Non esiste : ") + state_.pannello.TxtCodaOutgoing;
    impostaEtichetta(0, testo);
    emit testoStato(testo);
}

void SpoolPredictive::Timer1_Timer() {
    // Closing is tested ahead of the window and timer conditions, so a hidden window does not hold
    // up the end of the process.
    if (state_.InChiusura) {
        if (TerminaSeExe)
            TerminaSeExe();
        return;
    }
    if ((finestraAttiva && !finestraAttiva()) || !Timer1.isActive())
        return;
    const std::int32_t corrente = state_.LineaCorrenteAmi;
    const QStringList files = fileInCoda();
    emit fileInCodaLetti(files);
    if (files.isEmpty()) {
        emit hangupAbilitato(false);
        // The match ignores case because analizzaTesto writes "Tentativo". The replacement "fine
        // tentativi" no longer contains the word, so the end is announced once; if no attempt was
        // ever shown, the timer keeps running.
        if (etichetta(corrente).contains(QLatin1String("tentativo"), Qt::CaseInsensitive)) {
            impostaEtichetta(corrente, QStringLiteral("fine tentativi"));
            emit settaToolTip();
            Timer1.stop();
        }
    } else if (files.size() == 1) {
        // Only a single file is taken as the current one. With several pending, the last selection
        // and the state of the hang-up button stay as they are.
        FileChiamataCorrente = QDir(cartellaSpool()).filePath(files.first());
        AnalizzaFile(FileChiamataCorrente);
        emit hangupAbilitato(true);
    } else {
        emit testoStato(QString::number(files.size()) + QStringLiteral(" in coda"));
    }
}

void SpoolPredictive::chkPredictive_Click(bool checked) {
    state_.pannello.chkPredictive = checked;
    // The switch governs the watch alone: files already in the spool folder stay there.
    if (checked)
        Timer1.start(intervalloMs);
    else
        Timer1.stop();
    if (SalvaProfilo)
        SalvaProfilo();
}

void SpoolPredictive::FileListCodaOutgoing_Click(const QString& nomeFile) {
    // Only a name from the list: anything with a folder in it is not one of its files.
    if (nomeFile.contains(u'/') || nomeFile.contains(u'\\') || nomeFile.startsWith(u'.'))
        return;
    // Kept even when the file has vanished since the list was filled; RitiraFileCorrente checks
    // for its existence again.
    FileChiamataCorrente = QDir(cartellaSpool()).filePath(nomeFile);
    if (QFileInfo::exists(FileChiamataCorrente)) {
        emit hangupAbilitato(true);
        AnalizzaFile(FileChiamataCorrente);
    }
}

bool SpoolPredictive::RitiraFileCorrente() {
    if (FileChiamataCorrente.isEmpty() || !QFileInfo::exists(FileChiamataCorrente))
        return false;
    // A file taken between the check above and this call also ends here, with the button and the
    // label unchanged.
    if (!QFile::remove(FileChiamataCorrente)) {
        emit mess(QStringLiteral("File di chiamata non ritirato: ") + FileChiamataCorrente);
        return false;
    }
    emit hangupAbilitato(false);
    // Emptying the label also keeps the next tick from reading the missing file as the end of the
    // attempts, since it looks for "tentativo" there.
    impostaEtichetta(state_.LineaCorrenteAmi, QString());
    return true;
}
