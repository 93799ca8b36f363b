/*
 * Receives each call-state event, works out which step of a call it stands for and runs the
 * matching line, timer and pop-up actions. segui connects the engine and sends its events to one
 * of two handlers, by the engine kind fixed at construction. Both handlers pass the raw state to
 * the lines, then ask ripetuto whether the line has moved to another step, and run the step's
 * actions only if it has. Their step numbers differ but are kept in the same arrays, so one object
 * must serve a single kind of engine.
 */
#include "voice/GestoreStatoChiamata.h"

#include "crmlink/Pq71Uscita.h"
#include "phone/FinestraTelefono.h"
#include "phone/LineeSoftphone.h"
#include "phone/MotoreIax.h"
#include "shell/AppState.h"
#include "voice/ServiziStatoChiamata.h"

GestoreStatoChiamata::GestoreStatoChiamata(AppState& stato, LineeSoftphone& linee, Motore tipo,
                                           CollegamentiStatoChiamata collegamenti, QObject* parent)
    : QObject(parent), s_(stato), linee_(linee), tipo_(tipo), c_(collegamenti) {}

// The engine is kept as a plain pointer and not owned. Calls add up: an earlier engine stays
// connected, while the busy hang-up goes to the last one given.
void GestoreStatoChiamata::segui(MotoreIax& motore) {
    motore_ = &motore;
    // With this object as the context, Qt drops the connection when the object is destroyed, so
    // the lambda cannot run on a dead handler.
    connect(&motore, &MotoreIax::callState, this,
            [this](int callNo, int state, const QString& remote, const QString& remoteName,
                   const QString& local, const QString& localContext) {
                if (tipo_ == Motore::Controllo)
                    IaxClientOcx1_CallState(callNo, state, remote, remoteName, local, localContext);
                else
                    CBEvState(callNo, state, remote, remoteName);
            });
}

void GestoreStatoChiamata::messIax(const QString& cosa, std::int32_t label) {
    if (c_.servizi)
        c_.servizi->MessPhoneIax(cosa, label);
}

void GestoreStatoChiamata::IaxClientOcx1_CallState(std::int32_t callNo, std::int32_t state,
                                                   QString sRemote, QString sRemoteName,
                                                   const QString& sLocal,
                                                   const QString& sLocalContext) {
    if (callNo < 0) {
        if (c_.traccia)
            c_.traccia->minimess(QStringLiteral("CALLNO <0 %1").arg(callNo));
        callNo = 0;
    }
    // Built before the prefix is removed, so the label shows the identity as received. The four
    // texts go in through one arg call: a "%1" inside a caller's name is then left as text and not
    // filled in.
    lblState_ = QStringLiteral("CallNo=%1  state=%2  sRemote=%3  sRemoteName=%4  sLocal=%5  "
                               "sLocalContext=%6")
                    .arg(callNo)
                    .arg(state)
                    .arg(sRemote, sRemoteName, sLocal, sLocalContext);

    // The trunk prefix of the fifth line key is taken off the caller's identity.
    const QString& P = s_.OverRidePrefissoLinea5;
    if (!P.isEmpty()) {
        if (sRemote.startsWith(P))
            sRemote.remove(0, P.size());
        // With prefix 9, "/9021" becomes "/021". Only a prefix right after a backslash or a slash
        // is taken off, so the same digits elsewhere in the name stay.
        sRemoteName.replace(QLatin1Char('\\') + P, QStringLiteral("\\"));
        sRemoteName.replace(QLatin1Char('/') + P, QStringLiteral("/"));
        if (sRemote.startsWith(P))
            sRemote.remove(0, P.size());
    }

    ServiziStatoChiamata* sv = c_.servizi;
    const std::int32_t N = linee_.tasti().NumLabelAggiuntive;
    // Done before the repeat test: a repeated event reaches the lines too, with the selected bit
    // still in its state.
    linee_.SettaStatoIAX(callNo, state);

    const std::int32_t st = state & ~StatoChiamataIax::Selezionata;
    const Passo passo = passoControllo(state);
    std::int32_t prima = 0;
    const bool stesso = ripetuto(callNo, static_cast<std::int32_t>(passo), st, &prima);

    QString fine = QStringLiteral("ST:%1").arg(state);
    // From 6 to 14 the step stays Uscita and prima is 6, so the timer starts. From 14 to 46 (14
    // with the selected bit) prima is already 14 and the timer is not started again.
    if (stesso) {
        // The ring-back starts when the outgoing call rings, however it was first reported.
        if (passo == Passo::Uscita && st == 14 && prima != 14 && sv)
            sv->StartTimerOut();
        messIax(fine, 2);
        return;
    }
    switch (passo) {
    case Passo::Libera:
        if (N != 0 && c_.finestra)
            c_.finestra->MessPhone(QStringLiteral("Pronto"), 0);
        if (sv) {
            sv->AzzTimer();
            sv->ChiudiFormAnswer();
        }
        linee_.LineaLibera(callNo, QString());
        break;
    case Passo::Uscita:
        linee_.InizioOutbound(callNo);
        // The line codes set in this switch are 1 for an outgoing call and 2 once it is connected,
        // 3 for an incoming call and 4 once it is connected.
        linee_.SettaStato(callNo, 1);
        linee_.SettaDatiCallerID(callNo, sRemote, sRemoteName);
        if (sv) {
            sv->AzzTimerIn();
            // A call first reported as 6 is not ringing yet; its timer waits for the 14 that
            // arrives in the repeated branch above.
            if (st == 14)
                sv->StartTimerOut();
            sv->VisualizzaUscita(callNo, sRemote, sRemoteName);
            sv->MostraAnswerUscita(sRemote);
        }
        break;
    case Passo::Entrata:
        linee_.SettaDatiCallerID(callNo, sRemote, sRemoteName);
        linee_.SettaStato(callNo, 3);
        linee_.InizioInbound(callNo);
        if (sv) {
            sv->AzzTimerOut();
            sv->StartTimerIn();
            sv->VisualizzaEntrata(callNo, sRemote, sRemoteName);
            sv->MostraAnswerEntrata(sRemote, sRemoteName);
        }
        break;
    case Passo::ConnessoUscita:
        if (sv) {
            sv->ChiudiFormAnswer();
            sv->AzzTimer();
        }
        linee_.ConnessoOutBound(callNo);
        if (sv)
            sv->VisualizzaConnesso(sRemoteName);
        linee_.SettaStato(callNo, 2);
        break;
    case Passo::ConnessoEntrata:
        if (sv) {
            sv->ChiudiFormAnswer();
            sv->AzzTimer();
        }
        linee_.ConnessoInbound(callNo);
        if (sv)
            sv->VisualizzaConnesso(sRemoteName);
        linee_.SettaStato(callNo, 4);
        break;
    // A 0 that follows 16 is a different step, so the line then goes through Libera as well.
    case Passo::Disconnessa:
        if (c_.finestra)
            c_.finestra->MessPhone(QStringLiteral("Disconnessione da sistema 16 "), 0);
        linee_.LineaLibera(callNo, QString());
        break;
    case Passo::Occupata:
        // That call is hung up, whichever is selected; the engine then reports it free,
        // which frees the line.
        if (sv)
            sv->Busy();
        if (motore_)
            motore_->dumpCallNumber(callNo);
        break;
    case Passo::Altro: {
        using namespace StatoChiamataIax;
        // States without a step of their own touch no timer or pop-up; the names of their set bits
        // are only added to the trace text.
        const struct {
            std::int32_t bit;
            const char* parola;
        } bits[] = {{Attiva, " Active "},
                    {Selezionata, " Selected "},
                    {Completa, " Complete "},
                    {Squilla, " Ringing "},
                    {Uscente, " Outgoing "}};
        for (const auto& b : bits)
            if (state & b.bit)
                fine += QLatin1String(b.parola);
        break;
    }
    }
    messIax(fine, 2);
}

// Compares the whole value left after the selected bit is cleared, not single bits: 46 gives 14
// and so Uscita, 102 gives 70 and so Occupata, while 71 falls to Altro.
GestoreStatoChiamata::Passo GestoreStatoChiamata::passoControllo(std::int32_t state) {
    const std::int32_t st = state & ~StatoChiamataIax::Selezionata;
    switch (st) {
    case 0:
        return Passo::Libera;
    case 6:
    case 14:
        return Passo::Uscita;
    case 10:
        return Passo::Entrata;
    case 22:
        return Passo::ConnessoUscita;
    case 18:
        return Passo::ConnessoEntrata;
    case 16:
        return Passo::Disconnessa;
    default:
        return st >= 64 && st <= 70 ? Passo::Occupata : Passo::Altro;
    }
}

// The arrays start at zero, which is Libera for one handler and case 0 for the other. A "free"
// event on a line that has had no call therefore counts as repeated and runs no action.
bool GestoreStatoChiamata::ripetuto(std::int32_t callNo, std::int32_t passo, std::int32_t stato,
                                    std::int32_t* statoPrima) {
    if (callNo < 0 || callNo >= static_cast<std::int32_t>(passo_.size()))
        return false;
    const auto i = static_cast<std::size_t>(callNo);
    const bool stesso = passo_[i] == passo;
    // The old state must be read out before the new one overwrites it below.
    if (statoPrima)
        *statoPrima = stato_[i];
    passo_[i] = passo;
    stato_[i] = stato;
    return stesso;
}

// Unlike passoControllo, it has no case for 16 or for 64 to 70, so these give 0 and free the line.
// 54 loses the selected bit, becomes 22 and gives 3.
std::int32_t GestoreStatoChiamata::DecodificaStato(std::int32_t state) {
    switch (state & ~StatoChiamataIax::Selezionata) {
    case 6:
        return 1;
    case 14:
        return 2;
    case 22:
        return 3;
    case 10:
        return 5;
    case 18:
        return 6;
    default:
        return 0;
    }
}

void GestoreStatoChiamata::CBEvState(std::int32_t callNo, std::int32_t state,
                                     const QString& sRemote, const QString& sRemoteName) {
    linee_.SettaStatoIAX(callNo, state);
    // Traced ahead of the repeat test, so repeated events can be seen too.
    if (c_.finestra)
        c_.finestra->Mess(QStringLiteral("CBEvState= %1 CallNo = %2").arg(state).arg(callNo));
    const std::int32_t caso = DecodificaStato(state);
    // The call placed (6) and ringing out (14) are one step: the outgoing call starts at the
    // first of them. A number that answers at once (an application of the PBX) goes from 6
    // straight to 22, and one that fails goes from 6 to 0: both are calls to log.
    const std::int32_t passo = caso == 1 ? 2 : caso;
    // Since 1 is stored as 2, a 14 after 6 stops here, while a 22 after 6 gives step 3 and goes on
    // to connect the line.
    if (ripetuto(callNo, passo, state & ~StatoChiamataIax::Selezionata))
        return;
    ServiziStatoChiamata* sv = c_.servizi;
    // The choice is made on caso, not on passo, so both 1 and 2 need a label for the start of an
    // outgoing call.
    switch (caso) {
    case 0:
        if (sv)
            sv->ChiudiFormAnswer();
        linee_.LineaLibera(callNo, QString());
        break;
    case 1:
    case 2:
        linee_.InizioOutbound(callNo);
        break;
    case 3:
        linee_.ConnessoOutBound(callNo);
        break;
    case 5:
        // The line rings on the phone (its key, the call key that answers it); this engine
        // tells PQ71 only of the freed line. The operator sees who calls on the pop-up.
        linee_.SettaStatoSenzaAvviso(callNo, 3);
        linee_.InizioInbound(callNo);
        if (sv)
            sv->MostraAnswerEntrata(sRemote, sRemoteName);
        break;
    case 6:
        if (sv)
            sv->ChiudiFormAnswer();
        linee_.ConnessoInbound(callNo);
        linee_.SettaStatoSenzaAvviso(callNo, 4);
        break;
    default:
        break;
    }
}
