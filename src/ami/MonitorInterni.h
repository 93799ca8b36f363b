#pragma once

#include <QString>
#include <QStringList>

// The extension monitor as the manager link sees it.
class MonitorInterni {
public:
    virtual ~MonitorInterni() = default;

    // Whether the monitor window is shown (asking may load it, and loading shows it).
    virtual bool visibile() = 0;
    // Whether its tiles follow the PBX with the monitor switched off, for the agenda's speed
    // keys: the peers and call events then keep filling the extension table, and its grid is
    // built and refreshed without showing a window.
    virtual bool perTastiRapidi() { return false; }
    // The extensions of its tiles, first to last.
    virtual QStringList idTessere() = 0;
    // Index of the first tile whose extension is exactly `id`, -1 when none.
    virtual int indiceTessera(const QString& id) { return idTessere().indexOf(id); }
    // Builds the tile grid and docks the window.
    virtual void CaricaGraficaInterni() = 0;
    // Refreshes every tile from the extension table.
    virtual void DumpMonitor() = 0;
    // Interval of the monitor's database refresh timer, in milliseconds (0 stops it).
    virtual void impostaIntervalloAggiornamento(int ms) = 0;
};
