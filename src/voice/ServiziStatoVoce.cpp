/*
 * Passes the call-state handler's requests on to the phone's tones, the call pop-up and the phone
 * window. The tones, pop-up and windows are optional pointers, and a request whose target is null
 * does nothing. Outgoing and incoming displays share visualizza, which picks one of two layouts by
 * whether the phone has additional labels. The objects are held by reference or plain pointer, so
 * they must outlive this one.
 */
#include "voice/ServiziStatoVoce.h"

#include "phone/FinestraTastiera.h"
#include "phone/LineeSoftphone.h"
#include "phone/StatoTelefono.h"
#include "phone/ToniTelefono.h"
#include "voice/FinestraIax.h"
#include "voice/PopupAnswer.h"

ServiziStatoVoce::ServiziStatoVoce(StatoTelefono& stato, LineeSoftphone& linee, ToniTelefono* toni,
                                   FinestraTastiera* finestra, FinestraIax* finestraIax,
                                   PopupAnswer* popup)
    : s_(stato), linee_(linee), toni_(toni), finestra_(finestra), finestraIax_(finestraIax),
      popup_(popup) {}

void ServiziStatoVoce::AzzTimer() {
    if (toni_)
        toni_->AzzTimer();
}
void ServiziStatoVoce::AzzTimerOut() {
    if (toni_)
        toni_->AzzTimerOut();
}
void ServiziStatoVoce::AzzTimerIn() {
    if (toni_)
        toni_->AzzTimerIn();
}
void ServiziStatoVoce::StartTimerOut() {
    if (toni_)
        toni_->StartTimerOut();
}
void ServiziStatoVoce::StartTimerIn() {
    if (toni_)
        toni_->StartTimerIn();
}
void ServiziStatoVoce::Busy() {
    if (toni_)
        toni_->Busy();
}

void ServiziStatoVoce::ChiudiFormAnswer() {
    if (popup_)
        popup_->ChiudiFormAnswer();
}

void ServiziStatoVoce::MostraAnswerUscita(const QString& sRemote) {
    if (popup_)
        popup_->mostraUscita(sRemote);
}

void ServiziStatoVoce::MostraAnswerEntrata(const QString& sRemote, const QString& sRemoteName) {
    if (popup_)
        popup_->mostraEntrata(sRemote, sRemoteName);
}

// With additional labels the line text goes to label 0, the name to -1 and the number to 1.
// Without them, prefix and name share label -1 and the handler's description becomes the tooltip.
void ServiziStatoVoce::visualizza(std::int32_t callNo, const QString& sRemote,
                                  const QString& sRemoteName, const QString& conLabel,
                                  const QString& senzaLabel) {
    if (!finestra_)
        return;
    finestra_->setDispNum(sRemote);
    if (linee_.tasti().NumLabelAggiuntive != 0) {
        // callNo counts from 0 and the operator's lines from 1: callNo 0 shows as "Linea 1".
        finestra_->MessPhone(conLabel + QString::number(callNo + 1), 0);
        finestra_->MessPhone(sRemoteName, -1);
        finestra_->MessPhone(sRemote, 1);
    } else {
        finestra_->MessPhone(senzaLabel + sRemoteName, -1);
        // lbl_state is tested because calling an empty std::function throws.
        if (finestraIax_ && lbl_state)
            finestraIax_->tooltipDispMex(lbl_state());
    }
}

void ServiziStatoVoce::VisualizzaUscita(std::int32_t callNo, const QString& sRemote,
                                        const QString& sRemoteName) {
    visualizza(callNo, sRemote, sRemoteName, QStringLiteral("Chiamata in uscita su Linea "),
               QStringLiteral("Chiamata A "));
}

void ServiziStatoVoce::VisualizzaEntrata(std::int32_t callNo, const QString& sRemote,
                                         const QString& sRemoteName) {
    visualizza(callNo, sRemote, sRemoteName, QStringLiteral("Chiamata in ingresso su Linea "),
               QStringLiteral("Chiamata da "));
}

void ServiziStatoVoce::VisualizzaConnesso(const QString& sRemoteName) {
    if (!finestra_)
        return;
    // Same choice of layout as visualizza, but LineaCorrente is shown as stored, with no 1 added.
    // The number display is left alone.
    if (linee_.tasti().NumLabelAggiuntive != 0)
        finestra_->MessPhone(
            QStringLiteral("Connesso su Linea ") + QString::number(s_.LineaCorrente), 0);
    else
        finestra_->MessPhone(QStringLiteral("Chiamata da ") + sRemoteName, -1);
}

// The label index is ignored: every text goes to Mess, whichever label was meant.
void ServiziStatoVoce::MessPhoneIax(const QString& Cosa, std::int32_t) {
    if (finestra_)
        finestra_->Mess(Cosa);
}
