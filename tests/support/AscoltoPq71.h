#pragma once

#include "crmlink/Pq71Uscita.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUdpSocket>

// PQ71's side of the status notices: a UDP socket on 127.0.0.1 on a free port that records
// every datagram received.
class AscoltoPq71 {
public:
    AscoltoPq71();
    quint16 porta() const { return socket_.localPort(); }
    // Waits (pumping events) until `quanti` datagrams arrived or `ms` passed; returns them all.
    QList<QByteArray> attendi(int quanti = 1, int ms = 2000);
    const QList<QByteArray>& ricevuti() const { return ricevuti_; }

private:
    void leggi();
    QUdpSocket socket_;
    QList<QByteArray> ricevuti_;
};

// The program's outgoing side for tests: each notice is one real datagram to 127.0.0.1 on
// the given port; the trace lines are kept.
class UscitaUdpProva : public Pq71Uscita {
public:
    explicit UscitaUdpProva(quint16 porta) : porta_(porta) {}
    void inviaAPq71(const QByteArray& datagram) override;
    void minimess(const QString& s) override { traccia << s; }

    QStringList traccia;

private:
    quint16 porta_;
    QUdpSocket socket_;
};
