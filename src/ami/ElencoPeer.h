#pragma once

#include "ami/CampoAmi.h"

#include <QObject>
#include <QString>

#include <cstdint>

class StatoTelefono;
class MonitorInterni;
class RinfrescoMonitor;

// The extension table (StatoTelefono::TabellaInterni) as the PBX fills it: the SIP peers' PeerEntry
// events, the IAX peers table ("Name/Username" header) and the channels of every call event.
class ElencoPeer : public QObject {
    Q_OBJECT
public:
    ElencoPeer(StatoTelefono& state, RinfrescoMonitor& rinfresco, MonitorInterni* monitor = nullptr,
               QObject* parent = nullptr);

    void setMonitor(MonitorInterni* monitor) { monitor_ = monitor; }

    // The main window's monitor check box: peers fill the table only while it is checked (or
    // while the monitor follows the PBX for the speed keys).
    bool chkMonitor = false;
    // The extension states are followed: the monitor is switched on, or the speed keys want
    // them with the monitor off.
    bool segue() const;
    // A peers table was received and its closing "peers" line not seen yet.
    bool ListaPeerInCorso = false;

    // The table index for a channel or peer name, or -1; on success `channel` becomes the bare
    // name (the extension without technology and suffix).
    std::int32_t TrovaInternoDaChannel(QString& channel);

    // A peers table (header "Name/Username", one peer a line, closed by "... peers [...]").
    void AnalizzaListaPeer(const QString& testo);
    // One PeerEntry event.
    void RegistraPeerEntry(const QString& messaggio);

    // The values of one call event as the event handling holds them: the message's bytes, or
    // texts it set.
    struct CampiEvento {
        CampoAmi Channel, Channel2, Source, Destination, State, CallerID, CallerIDName;
    };
    // Mirrors the channels of one call event into the table. A channel is looked up on its
    // bytes, and the values are decoded only for an entry that is written.
    void AggiornaTabellaInterni(const CampiEvento& v);

signals:
    // The receive trace (Inn).
    void ricevuto(const QString& testo);

private:
    // Writes an event's values into entry `k`, found for channel `canale` with bare name `bare`.
    void aggiornaVoce(std::int32_t k, const QString& bare, const QString& canale,
                      const QString& stato, const QString& callerId, const QString& callerIdName);
    // As TrovaInternoDaChannel for a received field: on a match `canale` gets the field's text
    // and `bare` the bare name.
    std::int32_t trovaInterno(const CampoAmi& campo, QString& canale, QString& bare);
    void registra(const QString& nome, const QString& indirizzo, bool nonMonitorato,
                  const QString& riga);

    StatoTelefono& state_;
    RinfrescoMonitor& rinfresco_;
    MonitorInterni* monitor_;
};
