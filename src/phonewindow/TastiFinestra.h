#pragma once

#include <QChar>
#include <QString>
#include <QUrl>

#include <cstdint>

// What the phone window's keys depend on at the moment a key arrives.
struct StatoTastiFinestra {
    bool listDebugVisibile = false;
    // The park and message panel: while shown, characters go to its boxes.
    bool pannelloVisibile = false;
    // The Enter that sent a message from the panel is skipped once.
    bool saltaInvio = false;
    QString dispNum;
    // Current line 1 to 6, 0 none; its state code and whether it is connected.
    std::int32_t LineaCorrente = 0;
    std::int32_t statoLinea = 0;
    bool connessa = false;
    bool monitorVisibile = false;
};

// The phone window's keyboard: which action a function key, Esc or a typed character starts.
// The window carries the actions out; these rules need no widget.
namespace TastiFinestra {

enum class Azione {
    Nessuna,
    Aiuto,            // F1: the help window, on top
    PannelloMessaggi, // F2: the message panel
    Trasferimento,    // F4, or Enter while the line waits for the transfer target
    ApriMonitor,      // F7 while the monitor is not shown
    Voicemail,        // F8: the PBX's web voicemail in the browser
    Park,             // F9
    NascondiTraccia,  // Esc over the trace list
    NascondiPannello, // Esc over the park and message panel
    Hangup,           // Esc while an outgoing call is being set up
    SvuotaDisplay,    // Esc otherwise
    CancellaUltimo,   // Backspace
    SaltaInvio,       // the Enter after a message sent from the panel: clear the flag only
    CercaOperatore,   // Enter on a name: search the operators
    TastoChiama,      // Enter on a number: the call key
    Cifra,            // "0"-"9", "*", "#": the keypad, dialled by hand
    Aggiungi,         // any other character: appended to the display
};

struct Esito {
    Azione azione = Azione::Nessuna;
    // The character goes no further (to the focused control).
    bool consumato = false;
};

// A function key (Qt::Key_F1 ...). Esc is not one of them: see esc().
Azione tastoFunzione(int tasto, const StatoTastiFinestra& s);

// Esc, handled once: the press that hides the trace list or the panel does nothing else.
Esito esc(const StatoTastiFinestra& s);

// A typed character (Backspace, Tab, Enter, printable characters); not Esc.
Esito carattere(QChar c, const StatoTastiFinestra& s);

// The web voicemail of the IAX server `host`: "http://<host>/recordings"; an empty address when
// `host` is not a plain host name or address.
QUrl indirizzoVoicemail(const QString& host);

} // namespace TastiFinestra
