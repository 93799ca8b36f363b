#pragma once

#include "crmlink/Pq71Uscita.h"

#include <QStringList>
#include <QUdpSocket>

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
