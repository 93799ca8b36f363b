#pragma once

#include <QString>

class FinestraTelefonoTraccia;
class LineeSoftphone;
class ServiziChiamataApp;
class StatoTelefono;
class TrasferimentoAmi;

// The transfers the operator starts outside the phone's own keys: a call dropped on a monitor
// tile or on a speed key, the monitor's transfer button and Enter in its find box. In softphone
// mode they are blind transfers of the phone's current line through the call services (the
// keypad and the voice engine), whose outcome the phone shows when the PBX answers; in manager
// mode the far end of the desk phone's call is redirected (TrasferimentoAmi), which reports on
// the main window.
class TrasferimentiApp {
public:
    TrasferimentiApp(StatoTelefono& stato, LineeSoftphone& linee, ServiziChiamataApp& servizi,
                     TrasferimentoAmi& manager, FinestraTelefonoTraccia& telefono)
        : s_(stato), linee_(linee), servizi_(servizi), manager_(manager), telefono_(telefono) {}

    // The current call can be transferred: the phone's current line is connected (softphone
    // mode), or the desk phone's call is bridged with a far end (manager mode).
    bool chiamataInCorso() const;
    // Transfers the current call to `achi`; without one, "Nessuna telefonata da trasferire" on
    // the phone. True when the transfer was handed on (its outcome follows later).
    bool trasferisci(const QString& achi);
    // A monitor tile picked with the mouse in softphone mode: the phone shows where dropping it
    // would go ("Rilascia per Call/XFER", the extension, the operator).
    void tesseraPresa(const QString& id, const QString& operatore);

private:
    StatoTelefono& s_;
    LineeSoftphone& linee_;
    ServiziChiamataApp& servizi_;
    TrasferimentoAmi& manager_;
    FinestraTelefonoTraccia& telefono_;
};
