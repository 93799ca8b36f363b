#pragma once

#include <QString>

#include <cstdint>

// What the voice engine's call-state handling uses besides the lines: the call-progress
// timers and busy signal of the phone, the incoming-call pop-up and the phone's call
// displays.
class ServiziStatoChiamata {
public:
    virtual ~ServiziStatoChiamata() = default;
    // Call-progress timers: stop both, stop the ring-back / ring timer, start the ring-back
    // (outgoing) / ring (incoming) timer.
    virtual void AzzTimer() = 0;
    virtual void AzzTimerOut() = 0;
    virtual void AzzTimerIn() = 0;
    virtual void StartTimerOut() = 0;
    virtual void StartTimerIn() = 0;
    // The busy signal.
    virtual void Busy() = 0;
    // The incoming-call pop-up: closed; shown for an outgoing call; shown for a caller.
    virtual void ChiudiFormAnswer() = 0;
    virtual void MostraAnswerUscita(const QString& sRemote) = 0;
    virtual void MostraAnswerEntrata(const QString& sRemote, const QString& sRemoteName) = 0;
    // The phone's displays of an outgoing, incoming and connected call (line 0-based).
    virtual void VisualizzaUscita(std::int32_t callNo, const QString& sRemote,
                                  const QString& sRemoteName) = 0;
    virtual void VisualizzaEntrata(std::int32_t callNo, const QString& sRemote,
                                   const QString& sRemoteName) = 0;
    virtual void VisualizzaConnesso(const QString& sRemoteName) = 0;
    // A text on the hidden engine window's labels.
    virtual void MessPhoneIax(const QString& Cosa, std::int32_t QualeLabel) = 0;
};
