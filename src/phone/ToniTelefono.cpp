/*
 * Plays the phone's call-progress tones and runs its clocks as short steps on Qt timers. The
 * methods that start a tone arm a timer and run the first step themselves; later steps come from
 * the event loop. Ring-back and busy share one timer step, which picks the tone from FlagBusy in
 * the shared phone state. A busy signal holds a snapshot of its call and compares it at each step,
 * so the counter raised by NuovaChiamata is enough to end it. The duration clock and the
 * inactivity watch read the monotonic clock and the current line.
 */
#include "phone/ToniTelefono.h"

#include "phone/CompagniTelefono.h"
#include "phone/FinestraTelefono.h"
#include "phone/LineeSoftphone.h"
#include "phone/RigheAvviso.h"
#include "phone/StatoTelefono.h"
#include "shell/Suoni.h"
#include "shell/ToneBank.h"

#include <cmath>

namespace {
constexpr int kTonoBusy = 64; // the engine's busy bit
constexpr int kPassiBusy = 5;
constexpr qint64 kSecondiInattivita = 300;
} // namespace

ToniTelefono::ToniTelefono(StatoTelefono& stato, LineeSoftphone& linee, Suoni& suoni,
                           FinestraTelefono* finestra, CompagniTelefono* compagni,
                           RigheAvviso* coda, QObject* parent)
    : QObject(parent), s_(stato), linee_(linee), suoni_(suoni), finestra_(finestra),
      compagni_(compagni), coda_(coda) {
    // Each busy step arms the next one itself, so a step that returns early ends the whole
    // sequence.
    passoBusy_.setSingleShot(true);
    // Tones keep their cadence to the millisecond the system allows.
    for (QTimer* t : {&dialTone_, &timerOut_, &timerIn_, &passoBusy_})
        t->setTimerType(Qt::PreciseTimer);
    connect(&dialTone_, &QTimer::timeout, this, &ToniTelefono::passoDialTone);
    connect(&timerOut_, &QTimer::timeout, this, &ToniTelefono::TimerOut_Timer);
    connect(&timerIn_, &QTimer::timeout, this, &ToniTelefono::TimerIn_Timer);
    connect(&passoBusy_, &QTimer::timeout, this, &ToniTelefono::passoBusy);
    connect(&timerDurata_, &QTimer::timeout, this, &ToniTelefono::TimerDurata_Timer);
    connect(&timerInattivita_, &QTimer::timeout, this, &ToniTelefono::TimerInattivita_Timer);
}

// --- dial tone ---

void ToniTelefono::FaiDialTone() {
    suoni_.FermaSuono();
    if (FlagStopDialTone || s_.InChiusura) {
        dialTone_.stop();
        FlagDialTone = false;
        return;
    }
    FlagDialTone = true;
    suoni_.SuonaRisorsa(ToneBank::DialTone);
    dialTone_.start(iv_.ripetiDialTone);
}

void ToniTelefono::passoDialTone() {
    // Asked to stop without being called again: the tone runs out by itself.
    if (FlagStopDialTone || s_.InChiusura) {
        dialTone_.stop();
        FlagDialTone = false;
        return;
    }
    suoni_.SuonaRisorsa(ToneBank::DialTone);
}

// --- ring-back, ring and busy ---

void ToniTelefono::StartTimerOut() {
    // Raised first, so a busy step still pending from an earlier call finds another generation and
    // stops.
    NuovaChiamata();
    // The timer must run and FlagBusy be clear before the step below: with the timer stopped the
    // step plays nothing, with the flag set it plays busy.
    timerOut_.start(iv_.ringBack);
    s_.FlagBusy = false;
    TimerOut_Timer();
}

void ToniTelefono::StartTimerIn() {
    NuovaChiamata();
    // A ring already running keeps its cadence; the step below still sounds at once.
    if (!timerIn_.isActive())
        timerIn_.start(iv_.ring);
    TimerIn_Timer();
}

void ToniTelefono::AzzTimerOut() {
    timerOut_.stop();
}

void ToniTelefono::AzzTimerIn() {
    timerIn_.stop();
}

void ToniTelefono::AzzTimer() {
    AzzTimerOut();
    AzzTimerIn();
}

void ToniTelefono::TimerOut_Timer() {
    suoni_.FermaSuono();
    // The step can also be called directly after the timer was stopped; it then silences the sound
    // and starts nothing.
    if (!s_.FlagBusy && !timerOut_.isActive())
        return;
    if (s_.FlagBusy) {
        tonoBusy();
    } else {
        suoni_.SuonaRisorsa(ToneBank::RingBack);
        // A busy signal that follows ring-back counts its tones from zero.
        contatoreBusy_ = 0;
    }
}

void ToniTelefono::tonoBusy() {
    ++contatoreBusy_;
    suoni_.SuonaRisorsa(ToneBank::Busy);
    // Counting from 0, the fifth tone resets the counter and frees the line while that tone is
    // starting.
    if (contatoreBusy_ > 4) {
        contatoreBusy_ = 0;
        FermaBusy();
    }
}

void ToniTelefono::TimerIn_Timer() {
    suoni_.FermaSuono();
    if (timerIn_.isActive())
        suoni_.SuonaRisorsa(ToneBank::IncomingRing);
}

void ToniTelefono::Busy() {
    s_.FlagBusy = true;
    // Linee is indexed by this number and the engine by the number less one, so 0 would reach the
    // engine as line -1.
    if (s_.LineaCorrente < 1 || s_.LineaCorrente > 6)
        s_.LineaCorrente = 1;
    const DatiLinea& L = s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)];
    // The busy bit is added to the line's status; the other bits stay.
    linee_.SettaStatoIAX(s_.LineaCorrente - 1, L.StatoIax | kTonoBusy);
    // The tones come from passoBusy a second apart. Counted from 0, the fifth falls at about 4
    // seconds and FermaBusy stops this timer before its 10 seconds are over.
    timerOut_.start(iv_.timerOutBusy);
    // Taken after the line number is corrected, since the steps compare against it.
    idBusy_ = identitaCorrente();
    passiBusy_ = 0;
    passoBusy();
}

void ToniTelefono::passoBusy() {
    // The busy call's line is freed by the engine meanwhile; a newer call on the phone
    // (placed, answered or ringing) ends the signal here.
    const IdentitaChiamata ora = identitaCorrente();
    // An empty start time means the line was merely freed, which must not cut the signal; a
    // different, non-empty one means another call.
    const bool nuovaSullaLinea =
        ora.linea != idBusy_.linea || (!ora.inizio.isEmpty() && (ora.inizio != idBusy_.inizio ||
                                                                 ora.inizioMs != idBusy_.inizioMs));
    if (ora.generazione != idBusy_.generazione || nuovaSullaLinea)
        return;
    if (passiBusy_ < kPassiBusy) {
        ++passiBusy_;
        // A busy tone whatever the line's end cleared meanwhile: the signal belongs to the
        // call that was busy.
        suoni_.FermaSuono();
        tonoBusy();
        passoBusy_.start(iv_.passoBusy);
        return;
    }
    // Reached one pause after the fifth tone, at about 5 seconds.
    if (finestra_)
        finestra_->DisabilitaIconaHangup();
}

void ToniTelefono::FermaBusy() {
    AzzTimerOut();
    s_.FlagBusy = false;
    if (s_.LineaCorrente == 0)
        s_.LineaCorrente = 1;
    DatiLinea& L = s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)];
    L.Icona = 0;
    L.Connesso = 0;
    L.Stato = 0;
    linee_.SettaStatoIAX(s_.LineaCorrente - 1, 0);
    if (finestra_)
        finestra_->AvvisaPronto();
}

ToniTelefono::IdentitaChiamata ToniTelefono::identitaCorrente() const {
    const std::int32_t n = s_.LineaCorrente < 1 || s_.LineaCorrente > 6 ? 1 : s_.LineaCorrente;
    const DatiLinea& L = s_.Linee[static_cast<std::size_t>(n)];
    return {n, L.DataOraInizio, L.InizioMs, generazione_};
}

bool ToniTelefono::stessaChiamata(const IdentitaChiamata& id) const {
    const DatiLinea& L = s_.Linee[static_cast<std::size_t>(id.linea)];
    return L.DataOraInizio == id.inizio && L.InizioMs == id.inizioMs;
}

// --- call duration, queue view, inactivity ---

void ToniTelefono::SettaTimerDurata(std::int32_t intervalloMs) {
    // The argument only says stop (0) or run; the period comes from the configured intervals.
    if (intervalloMs == 0)
        timerDurata_.stop();
    else
        timerDurata_.start(iv_.durata);
}

void ToniTelefono::TimerDurata_Timer() {
    if (!timerDurata_.isActive())
        return;
    // The last two labels are used: with N = 3 the answer time goes to label 2 and the duration to
    // label 3.
    const std::int32_t N = linee_.tasti().NumLabelAggiuntive;
    FinestraTelefono* display = displayDurata_ ? displayDurata_ : finestra_;
    if (N == 0 || !display)
        return;
    const std::int32_t n = s_.LineaCorrente < 1 || s_.LineaCorrente > 6 ? 1 : s_.LineaCorrente;
    const DatiLinea& L = s_.Linee[static_cast<std::size_t>(n)];
    // A line that never held a call has no answer time: nothing to show.
    if (!L.OraRispostaData.isValid())
        return;
    const qint64 trascorso = s_.clock->monotonicMs() - L.RispostaMs;
    display->MessPhone(L.OraRispostaData.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' '),
                       N - 1);
    display->MessPhone(
        LineeSoftphone::formattaDurata(trascorso < 0 ? 0 : trascorso) +
            QStringLiteral("      iax[%1] st(%2)").arg(linee_.UltimoStatoIax()).arg(L.Stato),
        N);
}

void ToniTelefono::SegnaAttivita() {
    s_.UltimaAttivita = s_.clock->secondsSinceMidnight();
    s_.UltimaAttivitaMs = s_.clock->monotonicMs();
}

void ToniTelefono::AvviaTimerInattivita() {
    SegnaAttivita();
    timerInattivita_.start(iv_.inattivita);
}

void ToniTelefono::TimerInattivita_Timer() {
    if (s_.LineaCorrente == 0)
        s_.LineaCorrente = 1;
    if (s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)].Icona != 0)
        return;
    // A call on manager mode's desk phone is no idleness either; its end counts as activity.
    if (compagni_ && compagni_->TelefonoDaTavoloOccupato())
        return;
    // Rounded to whole seconds and compared strictly. With ticks exactly on the minute, 300
    // seconds still announces 0 seconds left, and the login appears at the next tick, at 360.
    const qint64 inattivo =
        std::llround(static_cast<double>(s_.clock->monotonicMs() - s_.UltimaAttivitaMs) / 1000.0);
    if (inattivo > kSecondiInattivita) {
        // Stopped before the login shows, so it is not asked for again each minute;
        // AvviaTimerInattivita starts the watch anew.
        timerInattivita_.stop();
        if (compagni_)
            compagni_->MostraLogin();
        return;
    }
    if (coda_)
        coda_->aggiungi(QString::number(kSecondiInattivita - inattivo) +
                        QStringLiteral(" secondi al timeout"));
}
