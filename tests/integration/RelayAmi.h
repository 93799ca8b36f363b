#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;

// A recording relay between the program and a real PBX's manager interface: it listens on a
// free loopback port, opens a connection to the PBX for each client and passes the bytes both
// ways unchanged, keeping a copy of each direction per connection. Cutting it drops the
// client's connection as a PBX or a network that goes away would.
class RelayAmi : public QObject {
public:
    struct Sessione {
        QByteArray versoPbx;
        QByteArray dalPbx;
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> pbx;
    };

    explicit RelayAmi(quint16 portaPbx);
    ~RelayAmi() override;

    bool ok() const;
    quint16 porta() const;
    const QList<Sessione*>& sessioni() const { return sessioni_; }
    // Every action the client sent, across connections, each a whole message.
    QList<QByteArray> azioni() const;
    // The PBX's messages of one connection (the banner line apart).
    QList<QByteArray> messaggiDalPbx(qsizetype sessione) const;
    // Drops every open connection on both sides at once.
    void taglia();

    // The messages of an AMI byte stream, split at the empty line.
    static QList<QByteArray> messaggi(const QByteArray& flusso);

private:
    void nuovoClient();

    quint16 portaPbx_;
    QTcpServer* server_;
    QList<Sessione*> sessioni_;
};
