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
    // Sets the two captions and, when given, the picture tag and the incoming number; shows
    // the pop-up without waiting and keeps it on top. What is not given is left as it was.
    virtual void Mostra(const QString& label0, const QString& label1,
                        const std::optional<QString>& tagImmagine,
                        const std::optional<std::int32_t>& numeroEntrante) = 0;
};
