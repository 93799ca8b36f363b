#pragma once

#include "voice/ServiziStatoChiamata.h"

#include <functional>

class StatoTelefono;
class FinestraIax;
class FinestraTastiera;
class LineeSoftphone;
class PopupAnswer;
class ToniTelefono;

// The call-state handling's services in the softphone: the phone's progress timers and busy
// signal, the shared call pop-up, and the call displays on the phone window. The remote party's
// name and number are shown as plain text.
class ServiziStatoVoce : public ServiziStatoChiamata {
public:
    ServiziStatoVoce(StatoTelefono& stato, LineeSoftphone& linee, ToniTelefono* toni,
                     FinestraTastiera* finestra, FinestraIax* finestraIax, PopupAnswer* popup);

    void AzzTimer() override;
    void AzzTimerOut() override;
    void AzzTimerIn() override;
    void StartTimerOut() override;
    void StartTimerIn() override;
    void Busy() override;
    void ChiudiFormAnswer() override;
    void MostraAnswerUscita(const QString& sRemote) override;
    void MostraAnswerEntrata(const QString& sRemote, const QString& sRemoteName) override;
    void VisualizzaUscita(std::int32_t callNo, const QString& sRemote,
                          const QString& sRemoteName) override;
    void VisualizzaEntrata(std::int32_t callNo, const QString& sRemote,
                           const QString& sRemoteName) override;
    void VisualizzaConnesso(const QString& sRemoteName) override;
    // Engine traces go to the phone's trace list, never over the caller's name.
    void MessPhoneIax(const QString& Cosa, std::int32_t QualeLabel) override;

    // The call-state handler's last description (the message display's tooltip).
    std::function<QString()> lbl_state;

private:
    void visualizza(std::int32_t callNo, const QString& sRemote, const QString& sRemoteName,
                    const QString& conLabel, const QString& senzaLabel);

    StatoTelefono& s_;
    LineeSoftphone& linee_;
    ToniTelefono* toni_;
    FinestraTastiera* finestra_;
    FinestraIax* finestraIax_;
    PopupAnswer* popup_;
};
