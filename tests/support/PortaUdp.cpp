/*
 * Finds a bound UDP port by text search in the kernel's IPv4 and IPv6 tables, skipping one that
 * cannot be opened.
 */
#include "support/PortaUdp.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

bool portaUdpInAscolto(quint16 porta) {
    // The tables write ports as four upper-case hex digits: 4569 becomes ":11D9" and 80 ":0050".
    const QByteArray cerca = ':' + QByteArray::number(porta, 16).toUpper().rightJustified(4, '0');
    for (const char* tabella : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile f(QString::fromLatin1(tabella));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& riga : f.readAll().split('\n')) {
            // "  sl  local_address rem_address ...": the local address ends with ":PORT".
            const QList<QByteArray> campi = riga.simplified().split(' ');
            if (campi.size() > 2 && campi[1].endsWith(cerca))
                return true;
        }
    }
    return false;
}
