#pragma once

#include <QByteArray>
#include <QString>

// The outgoing side of the command link, as the other subsystems use it: notices to PQ71 on
// the local host, and the command-link trace.
class Pq71Uscita {
public:
    virtual ~Pq71Uscita() = default;
    // One datagram to PQ71 on 127.0.0.1, PQ71's port.
    virtual void inviaAPq71(const QByteArray& datagram) = 0;
    // The command link's trace of what was sent and received.
    virtual void minimess(const QString& s) = 0;
};
