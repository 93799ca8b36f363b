#pragma once

#include "phone/FinestraTelefono.h"

#include <QString>

#include <cstdint>

// The skinned phone window as the keypad sees it: besides what the lines use, the number
// display's caption, the recording and mute pictures, the saved labels, the microphone slider,
// the park and message panel, the debug list, the popup menu and the phone's companions that
// the window itself opens (extension monitor, queue view).
class FinestraTastiera : public FinestraTelefono {
public:
    // Sets the caption of the number display.
    virtual void setDispNum(const QString& testo) = 0;
    // The recording key's "on" pictures ("Reg.vocale in corso").
    virtual void SettaIconaRecord() = 0;
    // Microphone muted / active pictures and texts.
    virtual void SettaIconaMuto() = 0;
    virtual void SettaIconaNoMuto() = 0;
    // Save / restore the captions of the displays and extra labels.
    virtual void SalvaLabel() = 0;
    virtual void RipristinaLabel() = 0;
    // The microphone-level slider.
    virtual std::int32_t valoreSliderMic() const = 0;
    virtual void setValoreSliderMic(std::int32_t valore) = 0;
    // Hides key `k` of the key array (the voicemail key until new messages arrive).
    virtual void NascondiTasto(std::int32_t k) = 0;
    // Shows or hides the missed-call key by the missed-call counter.
    virtual void CheckMissedCall() = 0;
    // Puts `testo` on the clipboard, after clearing it (nothing for an empty text).
    virtual void CopiaNegliAppunti(const QString& testo) = 0;
    // The park and message panel: shown for telling a colleague where a parked call waits
    // (with the input focus on its recipient box), in choose-a-slot mode, hidden.
    virtual bool PannelloParkVisibile() const = 0;
    virtual void VisualizzaPicAvvisaInternoPerPark() = 0;
    virtual void VisualizzaScegliCasellaPark() = 0;
    virtual void NascondiPannelloPark() = 0;
    // Inverts the debug list's visibility (placed over the phone when shown).
    virtual void InvertiListDebug() = 0;
    // The phone's popup menu at the mouse position.
    virtual void MostraMenu() = 0;
    // Hides the phone window.
    virtual void NascondiTelefono() = 0;
    // The extension monitor beside the phone (opened, or closed when open).
    virtual void ApriMonitor() = 0;
    // The queue window on or off (the phone menu's queue item).
    virtual void mnuCoda_Click() = 0;
};
