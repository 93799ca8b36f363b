#pragma once

#include "phone/DatiLinea.h"
#include "phone/TastiTelefono.h"

#include <QObject>
#include <QString>

#include <cstdint>

class StatoTelefono;
class AvvisoPq;
class FinestraTelefono;
class ServiziChiamata;
class Presenza;
class Pq71Uscita;

// The services the lines call outside their own code; any of them may be missing (null), and
// its steps are then skipped.
struct CollegamentiLinee {
    AvvisoPq* avviso = nullptr;
    FinestraTelefono* finestra = nullptr;
    ServiziChiamata* servizi = nullptr;
    Presenza* presenza = nullptr;
    Pq71Uscita* pq71 = nullptr;
};

// The softphone's six call lines (StatoTelefono::Linee, mirrored into TabellaInterni 1 to 6) and
// the procedures that move them: the state switch, the call lifecycle, the call entry points
// and the line-key pictures. Driven by the voice engine's call-state events, by the keypad and,
// in manager mode, by the manager-link parser (always line 0).
//
// Every line procedure takes the line 0-based (0 to 5 for lines 1 to 6) by reference: a
// negative line is taken as 0 and written back, and AppState::LineaCorrente becomes the line
// plus 1 (a line given as a constant is copied first). A line above 5 is refused with a trace line
// and touches nothing.
class LineeSoftphone : public QObject {
    Q_OBJECT
public:
    explicit LineeSoftphone(StatoTelefono& stato, CollegamentiLinee collegamenti = {},
                            QObject* parent = nullptr);

    void collega(const CollegamentiLinee& collegamenti) { c_ = collegamenti; }
    TastiTelefono& tasti() { return tasti_; }
    const TastiTelefono& tasti() const { return tasti_; }

    // --- state switch ---
    void SettaStato(std::int32_t& Linea, std::int32_t tipo);
    void SettaStato(const std::int32_t& Linea, std::int32_t tipo) {
        std::int32_t l = Linea;
        SettaStato(l, tipo);
    }
    // The same without the notice to PQ71 (the engine library's personality reports only the
    // freed line).
    void SettaStatoSenzaAvviso(std::int32_t Linea, std::int32_t tipo);
    void SettaStatoIAX(std::int32_t& Linea, std::int32_t stato);
    void SettaStatoIAX(const std::int32_t& Linea, std::int32_t stato) {
        std::int32_t l = Linea;
        SettaStatoIAX(l, stato);
    }
    // True when the line is in a connected state (2, 4, 5) or the engine reports its call
    // active and complete. A ringing call is not connected. Leaves LineaCorrente alone.
    bool SonoConnesso(std::int32_t& Linea);
    bool SonoConnesso(const std::int32_t& Linea) {
        std::int32_t l = Linea;
        return SonoConnesso(l);
    }
    void SettaDragModePerTastoLinea() {}

    // --- call lifecycle ---
    // The other party's number and name, as the PBX gave them: the number keeps only what
    // TestoRete::numero keeps, the name loses its control characters.
    void SettaDatiCallerID(std::int32_t& Linea, const QString& sRemote, const QString& sRemoteName);
    void SettaDatiCallerID(const std::int32_t& Linea, const QString& sRemote,
                           const QString& sRemoteName) {
        std::int32_t l = Linea;
        SettaDatiCallerID(l, sRemote, sRemoteName);
    }
    void InizioDatiLog(std::int32_t& Linea);
    void InizioDatiLog(const std::int32_t& Linea) {
        std::int32_t l = Linea;
        InizioDatiLog(l);
    }
    void InizioInbound(std::int32_t& Linea);
    void InizioInbound(const std::int32_t& Linea) {
        std::int32_t l = Linea;
        InizioInbound(l);
    }
    void InizioOutbound(std::int32_t& Linea);
    void InizioOutbound(const std::int32_t& Linea) {
        std::int32_t l = Linea;
        InizioOutbound(l);
    }
    void ConnessoInbound(std::int32_t& Linea);
    void ConnessoInbound(const std::int32_t& Linea) {
        std::int32_t l = Linea;
        ConnessoInbound(l);
    }
    void ConnessoOutBound(std::int32_t& Linea);
    void ConnessoOutBound(const std::int32_t& Linea) {
        std::int32_t l = Linea;
        ConnessoOutBound(l);
    }
    void LineaLibera(std::int32_t& Linea, const QString& motivo);
    void LineaLibera(const std::int32_t& Linea, const QString& motivo) {
        std::int32_t l = Linea;
        LineaLibera(l, motivo);
    }
    // Manager mode: a call that rings on the desk phone while line 0 carries the operator's
    // call is kept on line `Linea` for the call log only (no state, no notice to PQ71): started
    // as it rings, written to the call log (a missed call when it was never answered) as it
    // ends, or let go unwritten when it becomes the operator's call on line 0.
    void InizioChiamataInAttesa(std::int32_t Linea, const QString& numero, const QString& nome);
    void FineChiamataInAttesa(std::int32_t Linea, bool registra);
    // The program ends: every line still holding a call is freed as the engine's end of the
    // call would free it, so that the call is logged. For the shut-down, once the engine has
    // stopped (its last reports are never handled) and before the call-log writers are flushed.
    // Free lines are left alone, and a report arriving later finds the lines free.
    void ChiudiLinee();

    // --- call entry points and call origin (current line) ---
    void ChiamataManuale();
    void ChiamataDaPq();
    void SettaCampagna(const QString& Campagna);
    void Chiama();
    // Redial: presses the skin's redial key (which dials the number for redial), when the skin
    // has one.
    void Richiama();
    void IniziaCall();
    void Rispondi(std::int32_t k);
    void Hangup();

    // --- line-key pictures (current line) ---
    std::int32_t PosizioneLineaCorrente() const;
    void SettaIconaLineaCorrente();

    // Last call-state flags reported by the engine for any line.
    std::int16_t UltimoStatoIax() const { return ultimoStatoIax_; }
    // The phone window's number display.
    QString dispNum() const;
    // Number for redial: the other party's number of the last call, or the last dialled.
    const QString& NumeroRichiamata() const { return numeroRichiamata_; }
    void setNumeroRichiamata(const QString& numero) { numeroRichiamata_ = numero; }
    // How long the automatic transfer waits, on a timer, for the answered call to connect
    // (500 ms).
    void setAttesaTrasferimentoMs(int ms) { attesaTrasferimentoMs_ = ms; }

    // "hh:mm:ss" of a duration.
    static QString formattaDurata(qint64 ms);

signals:
    // The picture or tooltip of key `k` changed.
    void tastoCambiato(int k);

private:
    // Marks the line connected now: marker, outcome and answer time.
    void segnaRisposta(DatiLinea& L);
    // A line answered with no call started on it gets its call-log data now, so that its end
    // is logged.
    void avviaSeMancante(std::int32_t& Linea, const QString& direzione);
    // Applies the line-argument rule; false for a line outside the table.
    bool lineaValida(std::int32_t& Linea, const char* procedura);
    DatiLinea& linea(std::int32_t Linea);
    DatiLinea& lineaCorrente();
    void setTooltip(std::int32_t k, const QString& testo);
    void messPhone(const QString& cosa, std::int32_t label);
    void broadcast(const QString& azione);
    // The "INBO:" notice of an incoming call in the PQ71 run modes.
    // An incoming call once its route is known: the caller's presence line, then the automatic
    // transfer or the notice to PQ71.
    void DopoRotta(std::int32_t Linea, const QString& numero, const QString& destinazione,
                   const QString& Cliente, bool trovato, std::int32_t k);
    // The automatic transfer of the answered, connected line: "OK" once the PBX took the call;
    // refused (or no engine), the call stays here and PQ71 is told of it.
    void TrasferimentoAutomatico(std::int32_t Linea, const QString& destinazione,
                                 const QString& numero, const QString& Cliente, bool trovato,
                                 std::int32_t k);
    void AvvisoInbound(std::int32_t Linea, bool trovato, std::int32_t k);

    StatoTelefono& s_;
    CollegamentiLinee c_;
    TastiTelefono tasti_;
    std::int16_t ultimoStatoIax_ = 0;
    QString numeroRichiamata_;
    int attesaTrasferimentoMs_ = 500;
    bool senzaAvviso_ = false;
};
