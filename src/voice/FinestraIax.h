#pragma once

#include <QString>

#include <cstdint>

// What the voice engine's binding shows on the phone window and the main window besides the
// phone's labels: the message display's tooltip, the voicemail key, the tray icon and a
// non-modal error notice. The skinned phone window implements it; until it exists the program
// traces these.
class FinestraIax {
public:
    virtual ~FinestraIax() = default;
    // Tooltip of the message display.
    virtual void tooltipDispMex(const QString& testo) = 0;
    // The skin has a voicemail key.
    virtual bool haTastoMailBox() const = 0;
    // The voicemail key shown or hidden, with its tooltip.
    virtual void SettaTastoMailBox(bool visibile, const QString& tooltip) = 0;
    // The voicemail key by the count of new messages (shown when there are any).
    virtual void SettaIconaMailBox(std::int32_t nuovi) = 0;
    // The tray icon in its connected or not connected form, with its tooltip.
    virtual void trayConnesso(bool connesso, const QString& tooltip) = 0;
    // A notice to the operator that does not wait for an answer.
    virtual void avvisoCritico(const QString& testo) = 0;
};
