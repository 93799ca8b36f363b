#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

// Stands where PQ71 (or another instance) listens: a UDP socket on a free port that records
// every datagram it receives, with its source and destination addresses.
class Pq71Listener : public QObject {
public:
    struct Datagramma {
        QByteArray dati;
        QHostAddress mittente;
        QHostAddress destinazione;
    };

    // Binds `address` (every IPv4 address by default) on a free port.
    explicit Pq71Listener(const QHostAddress& address = QHostAddress::AnyIPv4);
    ~Pq71Listener() override;

    quint16 port() const;
    const QList<Datagramma>& ricevuti() const { return ricevuti_; }
    // The payloads received so far, in order.
    QList<QByteArray> dati() const;
    void clear() { ricevuti_.clear(); }

    // Pumps events until at least `count` datagrams have arrived or `timeoutMs` passed.
    bool waitFor(int count, int timeoutMs = 2000);
    // The same wait; returns every payload received so far.
    QList<QByteArray> attendi(int quanti = 1, int ms = 2000) {
        waitFor(quanti, ms);
        return dati();
    }
    // Pumps events for `ms` (to show that nothing more arrives).
    void settle(int ms = 50);

    // Sends one datagram from a socket bound to `from` (any port) to `to`:`port`.
    static bool send(const QByteArray& data, const QHostAddress& from, const QHostAddress& to,
                     quint16 port);

private:
    void leggi();

    QUdpSocket* socket_;
    QList<Datagramma> ricevuti_;
};
