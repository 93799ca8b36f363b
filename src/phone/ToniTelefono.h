#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class StatoTelefono;
class CompagniTelefono;
class FinestraTelefono;
class LineeSoftphone;
class RigheAvviso;
class Suoni;

// The phone's call-progress tones and timers: the dial tone, the ring-back and the ring
// repeated every 5 s, the busy signal (five tones a second apart), the call-duration clock,
// the queue view's refresh and the inactivity lock of an operator with a call budget.
//
// Nothing here blocks or pumps events: the dial tone and the busy signal are steps on timers.
// A step that resumes checks the identity of the call it was started for, and a newer call
// cancels what would have followed.
class ToniTelefono : public QObject {
    Q_OBJECT
public:
    // Intervals in milliseconds; tests shorten them.
    struct Intervalli {
        int ringBack = 5000;      // TimerOut while a call rings out
        int timerOutBusy = 10000; // TimerOut during the busy signal
        int ring = 5000;          // TimerIn while a call rings in
        int passoBusy = 1000;     // pause between two busy tones
        int ripetiDialTone = 4400;
        int durata = 1000;
        int inattivita = 60000;
    };

    // Identity of the current line's call when a step was scheduled.
    struct IdentitaChiamata {
        std::int32_t linea = 0;
        QString inizio; // DatiLinea::DataOraInizio
        qint64 inizioMs = 0;
        quint64 generazione = 0;
    };

    ToniTelefono(StatoTelefono& stato, LineeSoftphone& linee, Suoni& suoni,
                 FinestraTelefono* finestra = nullptr, CompagniTelefono* compagni = nullptr,
                 RigheAvviso* coda = nullptr, QObject* parent = nullptr);

    void setIntervalli(const Intervalli& i) { iv_ = i; }
    const Intervalli& intervalli() const { return iv_; }

    // --- dial tone ---
    // Starts the dial tone, repeated without a gap, until FlagStopDialTone is set; called
    // with the flag set it silences the tone and ends it at once.
    void FaiDialTone();
    bool FlagDialTone = false;
    bool FlagStopDialTone = false;

    // --- ring-back, ring and busy ---
    void StartTimerOut();
    void StartTimerIn();
    void AzzTimerOut();
    void AzzTimerIn();
    void AzzTimer();
    void mnuStopRingout_Click() { AzzTimer(); }
    void Busy();
    void FermaBusy();
    void TimerOut_Timer();
    void TimerIn_Timer();
    bool timerOutAttivo() const { return timerOut_.isActive(); }
    bool timerInAttivo() const { return timerIn_.isActive(); }
    bool busyInCorso() const { return passoBusy_.isActive(); }
    std::int32_t contatoreBusy() const { return contatoreBusy_; }

    // A new call begins on the phone (dialled, answered, ringing): the busy signal of an
    // earlier call stops at its next step.
    void NuovaChiamata() { ++generazione_; }
    IdentitaChiamata identitaCorrente() const;
    // The current line still holds the call of `id` (a freed line does not).
    bool stessaChiamata(const IdentitaChiamata& id) const;

    // --- call duration, inactivity ---
    // The duration clock: 1000 when a call connects, 0 when its line is freed.
    void SettaTimerDurata(std::int32_t intervalloMs);
    void TimerDurata_Timer();
    bool timerDurataAttivo() const { return timerDurata_.isActive(); }
    // Where the duration shows, when not on the window given at construction (the skinned
    // window itself, so that the clock's ticks stay out of the trace); null: that window.
    void setDisplayDurata(FinestraTelefono* f) { displayDurata_ = f; }
    // The inactivity watch, started by a login whose operator has a budget limit; the login
    // itself is activity.
    void AvviaTimerInattivita();
    void TimerInattivita_Timer();
    bool timerInattivitaAttivo() const { return timerInattivita_.isActive(); }
    // The operator acted now (call and hang-up keys).
    void SegnaAttivita();

private:
    void passoDialTone();
    void passoBusy();
    void tonoBusy();

    StatoTelefono& s_;
    LineeSoftphone& linee_;
    Suoni& suoni_;
    FinestraTelefono* finestra_;
    CompagniTelefono* compagni_;
    RigheAvviso* coda_;
    FinestraTelefono* displayDurata_ = nullptr;
    Intervalli iv_;

    QTimer dialTone_;
    QTimer timerOut_;
    QTimer timerIn_;
    QTimer passoBusy_;
    QTimer timerDurata_;
    QTimer timerInattivita_;

    std::int32_t contatoreBusy_ = 0;
    int passiBusy_ = 0;
    IdentitaChiamata idBusy_;
    quint64 generazione_ = 0;
};
