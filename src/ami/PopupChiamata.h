#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The call pop-up (the shared instance of Frm_Answer) as the manager link's call-state actions
// use it.
class PopupChiamata {
public:
    virtual ~PopupChiamata() = default;
    // An incoming-call pop-up is open (its first caption reads "Chiamata in entrata").
    virtual bool entrataAperta() const = 0;
    // Sets the two captions and, when given, the accept picture's tag and the incoming number
    // (its text; empty: none); shows the pop-up without waiting and keeps it on top. What is not
    // given is left as it was. `linea`: the AMI line (0 to 2) whose call the pop-up now shows,
    // so that it closes when that call ends; -1 for a notice (missed calls, congestion, no
    // answer), which stays until the operator closes it.
    virtual void Mostra(std::int32_t linea, const QString& label0, const QString& label1,
                        const std::optional<QString>& tagImmagine,
                        const std::optional<QString>& numeroEntrante) = 0;
    // The call of AMI line `linea` has ended: the pop-up that shows it closes.
    virtual void chiamataFinita(std::int32_t linea) = 0;
};
