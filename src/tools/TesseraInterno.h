#pragma once

#include <QString>

// One extension tile of the monitor: what the program writes into it and reads back. The
// window draws each tile from these values.
struct TesseraInterno {
    QString id;            // the extension (digits) or a peer name
    QString Stato_Interno; // "IDLE", "IN USE", "TALKING", "3", "4" or the database's text
    QString StatoLogin;    // "LOGGED_IN", "LOGGED_OUT" or the database's text
    QString Timbro;        // "+DaMonitor:" and a time, or the database row's summary
    QString IdAgente;      // the operator's user code
    QString Operatore;     // the operator's name
    QString ToolTipText;
    bool Evidenzia = false;
    // Place in the monitor window, in twips.
    int Left = 0;
    int Top = 0;
};
