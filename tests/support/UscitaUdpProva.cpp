/*
 * Sends each notice as one UDP datagram to the local host.
 */
#include "support/UscitaUdpProva.h"

#include <QHostAddress>

void UscitaUdpProva::inviaAPq71(const QByteArray& datagram) {
    socket_.writeDatagram(datagram, QHostAddress::LocalHost, porta_);
}
