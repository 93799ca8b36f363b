/*
 * Sends each notice as one datagram to the local machine, logging a warning when it is not taken
 * whole, and passes trace lines to an optional callback.
 */
#include "ami/UdpPq71Uscita.h"

#include <QHostAddress>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUscita, "brevoxtel.pq71")

UdpPq71Uscita::UdpPq71Uscita(quint16 portaPq71) : porta_(portaPq71) {}

void UdpPq71Uscita::inviaAPq71(const QByteArray& datagram) {
    if (socket_.writeDatagram(datagram, QHostAddress::LocalHost, porta_) != datagram.size())
        qCWarning(lcUscita) << "notice to PQ71 not sent:" << socket_.errorString();
}

void UdpPq71Uscita::minimess(const QString& s) {
    if (traccia)
        traccia(s);
}
