#pragma once

#include "crmlink/Pq71Uscita.h"

#include <QUdpSocket>

#include <functional>

// Notices to PQ71 through a UDP socket of their own, to 127.0.0.1 on PQ71's port; stands in
// for the command-link window's outgoing socket until that window is wired in. The trace goes
// to `traccia` when set.
class UdpPq71Uscita : public Pq71Uscita {
public:
    explicit UdpPq71Uscita(quint16 portaPq71);
    void inviaAPq71(const QByteArray& datagram) override;
    void minimess(const QString& s) override;

    std::function<void(const QString&)> traccia;

private:
    quint16 porta_;
    QUdpSocket socket_;
};
