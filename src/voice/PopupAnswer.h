#pragma once

#include <QString>

// The shared call pop-up as the call-state handling uses it.
class PopupAnswer {
public:
    virtual ~PopupAnswer() = default;
    // Closes the shared call pop-up (operator-message pop-ups stay).
    virtual void ChiudiFormAnswer() = 0;
    // Shows it for an outgoing call to `numero` (refusing hangs the call up).
    virtual void mostraUscita(const QString& numero) = 0;
    // Shows it for an incoming call from `numero`, `nome`.
    virtual void mostraEntrata(const QString& numero, const QString& nome) = 0;
};
