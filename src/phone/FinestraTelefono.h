#pragma once

#include <QString>

#include <cstdint>

// What the softphone's lines use of the skinned phone window: its displays, trace, keys and
// duration timer, and the main window's action menu.
class FinestraTelefono {
public:
    virtual ~FinestraTelefono() = default;
    // Shows `Cosa` on the message display (label -1, or a skin without extra labels) or on
    // the extra label `QualeLabel`.
    virtual void MessPhone(const QString& Cosa, std::int32_t QualeLabel) = 0;
    // The same for an outcome the operator must get to read (a transfer's): a window may keep
    // it on its label for a while, whatever the lines write there meanwhile.
    virtual void MessPhoneEsito(const QString& Cosa, std::int32_t QualeLabel) {
        MessPhone(Cosa, QualeLabel);
    }
    // Adds a line to the phone's trace list.
    virtual void Mess(const QString& Cosa) = 0;
    // The ready display: registration state, connected line, budget.
    virtual void AvvisaPronto() = 0;
    // Hang-up key active (and the main window's action menu reads "Hangup") / disabled.
    virtual void AbilitaIconaHangUp() = 0;
    virtual void DisabilitaIconaHangup() = 0;
    // The recording key's normal pictures.
    virtual void SettaIconaNORecord() = 0;
    // Refreshes (opz true) or closes the recordings list.
    virtual void LeggiDirMonitor(bool opz, std::int32_t index) = 0;
    // Caption of the number display.
    virtual QString dispNum() const = 0;
    // Bold font of the number display (manual dialling restricted).
    virtual void SettaDispNumGrassetto(bool grassetto) = 0;
    // Caption of the main window's action menu item ("Chiama" / "Hangup").
    virtual void SettaCaptionAzione(const QString& caption) = 0;
    // Interval of the call-duration timer; 0 stops it.
    virtual void SettaTimerDurata(std::int32_t intervalloMs) = 0;
};
