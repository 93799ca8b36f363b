#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class AppState;
class FinestraTelefono;
class LineeSoftphone;
class MotoreIax;
class Pq71Uscita;
class ServiziStatoChiamata;

// What the call-state handling calls besides the lines; any may be missing (null).
struct CollegamentiStatoChiamata {
    ServiziStatoChiamata* servizi = nullptr;
    FinestraTelefono* finestra = nullptr;
    Pq71Uscita* traccia = nullptr; // the command-link trace
};

// Turns the voice engine's call-state events into the softphone's line procedures. The IAX2
// control's handling sets the line-state codes (and so sends the status notices), stores the
// caller identity, runs the progress timers, the busy signal and the pop-up; the engine DLL's
// handling only starts, connects and frees lines.
//
// Both act on transitions: the selected bit (32) is ignored, and a state that leaves a line in
// the same step it was in (outgoing 6 then 14, answered 18 then 50) runs no action again; only
// the ring-back that 14 adds to 6 is started. With either engine the outgoing call starts at the
// first of 6 and 14, so a call answered at once (6 then 22) or ended before ringing (6 then 0)
// is logged like any other. Engine traces go to the phone's trace list.
class GestoreStatoChiamata : public QObject {
    Q_OBJECT
public:
    enum class Motore { Controllo, Dll };

    GestoreStatoChiamata(AppState& stato, LineeSoftphone& linee, Motore tipo,
                         CollegamentiStatoChiamata collegamenti = {}, QObject* parent = nullptr);

    // Follows the engine's call-state events; the busy hang-up goes to it too.
    void segui(MotoreIax& motore);

    // The IAX2 control's call-state event.
    void IaxClientOcx1_CallState(std::int32_t callNo, std::int32_t state, QString sRemote,
                                 QString sRemoteName, const QString& sLocal,
                                 const QString& sLocalContext);
    // The engine DLL's call-state callback (already on the user-interface thread), with the
    // caller's number and name that its incoming-call pop-up shows.
    void CBEvState(std::int32_t callNo, std::int32_t state, const QString& sRemote,
                   const QString& sRemoteName);

    // Dispatch case of a DLL call state: 0 free, 1 placed, 2 ringing out, 3 answered out,
    // 5 ringing in, 6 answered in; the selected bit is ignored, unknown states free the line.
    static std::int32_t DecodificaStato(std::int32_t state);

    // The control's last call-state description (hidden trace label).
    const QString& lbl_state() const { return lblState_; }

    // Step of a call as the handling tells it from the state bits (selected bit ignored).
    enum class Passo {
        Libera,
        Uscita,
        Entrata,
        ConnessoUscita,
        ConnessoEntrata,
        Disconnessa,
        Occupata,
        Altro
    };
    static Passo passoControllo(std::int32_t state);

private:
    void messIax(const QString& cosa, std::int32_t label);
    // Records the line's new step and state; true when the step is the one it was in.
    bool ripetuto(std::int32_t callNo, std::int32_t passo, std::int32_t stato,
                  std::int32_t* statoPrima = nullptr);

    AppState& s_;
    LineeSoftphone& linee_;
    Motore tipo_;
    CollegamentiStatoChiamata c_;
    MotoreIax* motore_ = nullptr;
    QString lblState_;
    // Last step and state (selected bit off) of each line, 0-based.
    std::array<std::int32_t, 6> passo_{};
    std::array<std::int32_t, 6> stato_{};
};
