#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

// One call line of the softphone, or one extension watched on the PBX.
struct DatiLinea {
    QString Canale;   // full channel of a watched extension
    QString Interno;  // extension number or peer name
    QString RigaPeer; // raw peer-list line the entry was made from
    QString IndirizzoIP;
    std::int32_t Icona = 0;        // key-picture code, see CodiceIcona
    std::int32_t IconaSalvata = 0; // saved while a transfer is pending
    QString StatoTesto;            // the PBX's state word of a watched extension
    std::int32_t StatoIax = 0;     // voice-engine call-state bits
    std::int32_t Connesso = 0;     // 0 free, 1 connected, 2 held
    std::int32_t Stato = 0;        // line-state code, see StatoLinea
    std::int32_t StatoSalvato = 0;
    QString Numero; // the other party's number
    QString Nome;   // the other party's name
    QString NumeroPrecedente;
    QString NomePrecedente;
    QString Motivo;        // end reason
    QString DataOraInizio; // "yyyymmddhhmmss"
    QString Esito;         // "non risposto" until connected, then "Ok"
    QDateTime OraInizio;
    QString OraRisposta;
    QDateTime OraFine;
    QString NomeLog;
    QString Direzione; // "Rx" incoming, "Tx" outgoing
    QString NumeroLog;
    bool Manuale = false;
    QString Campagna;
    std::int32_t IDPratica = 0;

    // Typed and monotonic marks of the call, from which durations are measured (the texts
    // above are for display and the logs): a call over midnight or across a clock change
    // keeps its true length. RispostaMs is the start until the call is connected.
    QDateTime OraRispostaData; // typed OraRisposta; invalid before the first call
    qint64 InizioMs = 0;       // monotonic clock at the start of the call
    qint64 RispostaMs = 0;     // monotonic clock at the answer (the start until then)
    qint64 FineMs = 0;         // monotonic clock when the line was freed
};

// Ring or talk time of the line's last call: from its answer (its start while unanswered) to
// its end, in milliseconds; -1 when the line has held no call yet.
inline qint64 DurataChiamataMs(const DatiLinea& l) {
    if (!l.OraRispostaData.isValid())
        return -1;
    return l.FineMs >= l.RispostaMs ? l.FineMs - l.RispostaMs : 0;
}

// Line-state codes of DatiLinea::Stato.
namespace StatoLineaSoftphone {
constexpr std::int32_t Libera = 0;
constexpr std::int32_t Uscente = 1;
constexpr std::int32_t ConnessaUscente = 2;
constexpr std::int32_t InArrivo = 3;
constexpr std::int32_t ConnessaEntrante = 4;
constexpr std::int32_t Connessa = 5;
constexpr std::int32_t AttesaTrasferimento = 6;
constexpr std::int32_t InAttesa = 7;
} // namespace StatoLineaSoftphone

// Key-picture codes of DatiLinea::Icona.
namespace CodiceIcona {
constexpr std::int32_t Libera = 0;
constexpr std::int32_t Attiva = 1;
constexpr std::int32_t Hold = 2;
constexpr std::int32_t Squilla = 3;
constexpr std::int32_t Trasferimento = 4;
} // namespace CodiceIcona

// The softphone's six lines, indexed 1 to 6 (index 0 unused).
using TabellaLinee = std::array<DatiLinea, 7>;
// The watched extensions, 0 to 99; entries 1 to 6 mirror the softphone's lines.
using TabellaDatiInterni = std::array<DatiLinea, 100>;
