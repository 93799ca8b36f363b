#pragma once

#include <QString>

// Windows of the operator tools and of the login that the phone's keys and timers open: the
// agenda, the extension monitor and agenda hidden with the phone, and the login shown again by
// the inactivity lock. (The queue view's refresh belongs to the phone's presenter, which runs
// the list window's timer itself.)
class CompagniTelefono {
public:
    virtual ~CompagniTelefono() = default;
    // The agenda docked beside the phone, on its call list; clears the missed-call counter.
    virtual void MostraAgenda() = 0;
    // Docks the agenda beside the phone, or removes it when shown.
    virtual void AgganciaAgenda() = 0;
    // Hides the extension monitor (when the main window's monitor switch is set) and the
    // agenda (when shown), as the phone is hidden.
    virtual void NascondiCompagni() = 0;
    // Shows the login window modally.
    virtual void MostraLogin() = 0;
    // Manager mode's desk phone has a call (ringing, placed or connected): the operator is at
    // work, whatever the softphone's lines show.
    virtual bool TelefonoDaTavoloOccupato() = 0;
};
