/*
 * Datagrams are appended to one list from the readyRead signal, so they arrive only while an event
 * loop runs. The two waits pump that loop themselves, and callers then read the list. Sending is
 * separate and uses a short-lived socket of its own.
 */
#include "support/Pq71Listener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

Pq71Listener::Pq71Listener(const QHostAddress& address) : socket_(new QUdpSocket(this)) {
    socket_->bind(address, 0);
    connect(socket_, &QUdpSocket::readyRead, this, &Pq71Listener::leggi);
}

Pq71Listener::~Pq71Listener() = default;

quint16 Pq71Listener::port() const {
    return socket_->localPort();
}

QList<QByteArray> Pq71Listener::dati() const {
    QList<QByteArray> out;
    for (const Datagramma& d : ricevuti_)
        out << d.dati;
    return out;
}

void Pq71Listener::leggi() {
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        if (!d.isValid())
            break;
        ricevuti_.append({d.data(), d.senderAddress(), d.destinationAddress()});
    }
}

// The count covers what was recorded since the last clear(), so with two datagrams already there
// waitFor(2) returns true at once.
bool Pq71Listener::waitFor(int count, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (ricevuti_.size() < count && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ricevuti_.size() >= count;
}

void Pq71Listener::settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool Pq71Listener::send(const QByteArray& data, const QHostAddress& from, const QHostAddress& to,
                        quint16 port) {
    QUdpSocket s;
    if (!s.bind(from, 0))
        return false;
    // True means the whole payload was handed to the system, not that it arrived.
    return s.writeDatagram(data, to, port) == data.size();
}
