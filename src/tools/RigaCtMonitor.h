#pragma once

#include <QString>

// One row of the shared table CT_Monitor as the monitor reads it: every column as text (a null
// column is empty; the keep-alive written in the system's date-time format).
struct RigaCtMonitor {
    QString Interno;
    QString ID_Agent;
    QString Descrizione;
    QString statolog;
    QString statoLinea;
    QString statoAction;
    QString statoACD;
    QString OraLogin;
    QString gruppi;
    QString Keepalive;
};
