/*
 * Stands between manager clients and the PBX on loopback, passing bytes both ways while keeping a
 * copy of each direction per connection. The handlers set up for each accepted client fill the
 * copies as the event loop runs, and the query methods split them into messages only when asked.
 */
#include "RelayAmi.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

RelayAmi::RelayAmi(quint16 portaPbx) : portaPbx_(portaPbx), server_(new QTcpServer(this)) {
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &RelayAmi::nuovoClient);
}

// The sockets are cut before the records are deleted because their handlers write through raw
// `Sessione` pointers. The sockets themselves belong to their Qt parents.
RelayAmi::~RelayAmi() {
    taglia();
    qDeleteAll(sessioni_);
}

bool RelayAmi::ok() const {
    return server_->isListening();
}

quint16 RelayAmi::porta() const {
    return server_->serverPort();
}

void RelayAmi::nuovoClient() {
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket* client = server_->nextPendingConnection()) {
        auto* s = new Sessione;
        sessioni_.append(s);
        s->client = client;
        s->pbx = new QTcpSocket(this);
        QTcpSocket* pbx = s->pbx;
        // What the client sends before the PBX answers the connect waits in the socket.
        connect(client, &QTcpSocket::readyRead, this, [s, client, pbx] {
            // Returning without reading leaves the bytes in the socket; the `connected` handler
            // below forwards them.
            if (pbx->state() != QAbstractSocket::ConnectedState)
                return;
            const QByteArray d = client->readAll();
            s->versoPbx += d;
            pbx->write(d);
        });
        connect(pbx, &QTcpSocket::connected, this, [s, client, pbx] {
            const QByteArray d = client->readAll();
            s->versoPbx += d;
            pbx->write(d);
        });
        connect(pbx, &QTcpSocket::readyRead, this, [s, client, pbx] {
            const QByteArray d = pbx->readAll();
            s->dalPbx += d;
            client->write(d);
        });
        // Either side closing closes the other: the client sees what it would see directly.
        connect(client, &QTcpSocket::disconnected, pbx, &QTcpSocket::disconnectFromHost);
        connect(pbx, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        // A refused connect never emits `disconnected`, so without this the client would stay open
        // with nobody behind it.
        connect(pbx, &QTcpSocket::errorOccurred, client, [client, pbx] {
            if (pbx->state() == QAbstractSocket::UnconnectedState)
                client->disconnectFromHost();
        });
        pbx->connectToHost(QHostAddress::LocalHost, portaPbx_);
    }
}

// `abort()` drops unsent data and closes at once. The listener stays open, so a client can
// reconnect as a new session, and the old copies stay readable.
void RelayAmi::taglia() {
    for (Sessione* s : sessioni_) {
        if (s->client)
            s->client->abort();
        if (s->pbx)
            s->pbx->abort();
    }
}

// "A: 1\r\n\r\nB: 2" gives "A: 1\r\n" and "B: 2": a complete message keeps its last line break, an
// unfinished tail is returned as it is.
QList<QByteArray> RelayAmi::messaggi(const QByteArray& flusso) {
    QList<QByteArray> out;
    QByteArray resto = flusso;
    // The banner is one line without an empty line after it.
    if (resto.startsWith("Asterisk Call Manager/")) {
        const qsizetype fine = resto.indexOf("\r\n");
        resto = fine < 0 ? QByteArray() : resto.mid(fine + 2);
    }
    qsizetype da = 0;
    while (da < resto.size()) {
        const qsizetype fine = resto.indexOf("\r\n\r\n", da);
        if (fine < 0) {
            out.append(resto.mid(da));
            break;
        }
        // Skips the empty piece that an extra blank line would produce.
        if (fine > da)
            out.append(resto.mid(da, fine + 2 - da));
        da = fine + 4;
    }
    return out;
}

// Grouped by session in order of acceptance, not by time across sessions.
QList<QByteArray> RelayAmi::azioni() const {
    QList<QByteArray> out;
    for (const Sessione* s : sessioni_)
        out += messaggi(s->versoPbx);
    return out;
}

// Sessions count from 0; an index out of range gives an empty list, as does a silent session.
QList<QByteArray> RelayAmi::messaggiDalPbx(qsizetype sessione) const {
    if (sessione < 0 || sessione >= sessioni_.size())
        return {};
    return messaggi(sessioni_[sessione]->dalPbx);
}
