/*
 * Collects loopback datagrams in ricevuti_, both on readyRead and from the waiting loop, and sends
 * test datagrams to a chosen loopback port.
 */
#include "support/AscoltoPq71.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>

AscoltoPq71::AscoltoPq71() {
    socket_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] { leggi(); });
}

void AscoltoPq71::leggi() {
    while (socket_.hasPendingDatagrams())
        ricevuti_ << socket_.receiveDatagram().data();
}

QList<QByteArray> AscoltoPq71::attendi(int quanti, int ms) {
    QElapsedTimer t;
    t.start();
    while (ricevuti_.size() < quanti && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        leggi();
    }
    // After a timeout the list may hold fewer than quanti; it is never cleared, so earlier
    // datagrams count towards later waits.
    return ricevuti_;
}

void UscitaUdpProva::inviaAPq71(const QByteArray& datagram) {
    socket_.writeDatagram(datagram, QHostAddress::LocalHost, porta_);
}
