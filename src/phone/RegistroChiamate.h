#pragma once

#include "phone/Currency.h"
#include "phone/LogGiornaliero.h"
#include "phone/ScrittoreChiamate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class StatoTelefono;
class FinestraTelefono;
class Pq71Uscita;
class Saldo;
class LavoratoreDb;
struct DatiLinea;

// What the call log uses outside itself; any of them may be missing (null / empty).
struct CollegamentiLog {
    FinestraTelefono* finestra = nullptr;
    Pq71Uscita* pq71 = nullptr;
    Saldo* saldo = nullptr;
    // The IAX user of the voice-engine profile (softphone mode's extension and identity).
    std::function<QString()> utenteIax;
    // The phone skin's number of extra labels, where the log's errors are shown.
    std::function<std::int32_t()> numLabelAggiuntive;
};

// The record of a finished call: a line at the top of chiamate.txt (the agenda's recent
// calls), a line appended to the day's shared log Call_<yymmdd>.txt, and for an outgoing call
// the case's Stat_PC row and the charge to the operator's call budget. An unanswered incoming
// call counts as missed.
// - chiamate.txt is replaced whole through a temporary file, so a failed write leaves the old
//   file; the daily log is appended whole lines under its lock (see LogGiornaliero).
// - Names, numbers and other texts from the network are written without line breaks or
//   control characters, so one call is always one line.
class RegistroChiamate : public QObject {
    Q_OBJECT
public:
    explicit RegistroChiamate(StatoTelefono& s, CollegamentiLog c = {}, QObject* parent = nullptr);
    void collega(const CollegamentiLog& c) { c_ = c; }
    const CollegamentiLog& collegamenti() const { return c_; }

    // From now on the Stat_PC row is written by the database worker (which must outlive this
    // object); without one it is written here, on the shared connection.
    void usaLavoratore(LavoratoreDb* lavoratore) { lavoratore_ = lavoratore; }

    // Logs the call of line `Linea` (0-based; negative counts as 0); `motivo` is the end reason.
    void LogChiamate(std::int32_t Linea, const QString& motivo);

    // Writes the outcome, talk time, cost and extension into the case's Stat_PC row (the first
    // outgoing call of the day on the case). `Esito` becomes "+" (answered) or "-";
    // `durataSecondi` the talk time; the result is the cost (0 for an extension or an
    // unanswered call). The cost is worked out even when no row is written.
    Currency AggiornaDB_PQ71_Stat_PC(std::int32_t id, QString& Esito, qint64 durataMs,
                                     QString& numeroChiamato, std::int32_t& durataSecondi);

    // The two log lines of a line record, as written (without CR LF). Fields are not quoted:
    // the name has its commas replaced by blanks.
    QString RigaChiamata(const DatiLinea& L, const QString& motivo) const;
    QString RigaLogChiamate(const DatiLinea& L, const QString& motivo) const;

    // The day's log file (the local-drive one in the ZAZEVI run mode).
    QString percorsoLogGiornaliero() const;
    LogGiornaliero& logGiornaliero() { return giornaliero_; }

    // chiamate.txt is written on a thread of its own; lines wait there while another process
    // holds the file, and are tried again. scaricaChiamate waits up to `attesaMs` for every line
    // given so far to be written (shut-down); true when none is left.
    bool chiamateInSospeso() const { return scrittore_.inSospeso(); }
    ScrittoreChiamate& scrittoreChiamate() { return scrittore_; }
    bool scaricaChiamate(int attesaMs) { return scrittore_.scarica(attesaMs); }
    void setIntervalloRiprovaChiamate(int ms) { scrittore_.setIntervalloRiprova(ms); }

    // The missed-call count as the phone shows it, on its status line and on the missed-call
    // key's tooltip.
    static QString testoChiamatePerse(std::int32_t perse) {
        return QString::number(perse) + QStringLiteral(" chiamate perse");
    }

    // A text fit for one field of a log line: control characters and line breaks are blanks.
    static QString pulito(const QString& testo);

signals:
    // Refresh the missed-call key.
    void checkMissedCall();
    // An unanswered incoming call was counted: the text for the missed-call key's tooltip.
    void chiamataPersa(const QString& testo);
    // chiamate.txt may have changed: the agenda re-reads it when it shows the call list.
    void chiamateAggiornate();

private:
    bool modoZazevi() const;
    QString identita() const;
    void messErrore(const QString& testo);

    StatoTelefono& s_;
    CollegamentiLog c_;
    LogGiornaliero giornaliero_;
    ScrittoreChiamate scrittore_;
    LavoratoreDb* lavoratore_ = nullptr;
};
