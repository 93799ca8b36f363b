#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

// A manager-interface session with a real PBX of the bundle (user brevox), for what a test
// asks of the PBX itself: a call from the PBX to a client (Action: Originate), and the events
// it reports. Its waits pump the event loop.
class ManagerPbx {
public:
    // Connects and logs in; `eventi`: the PBX's events are wanted.
    bool apri(quint16 porta, bool eventi = false) {
        s_.connectToHost(QHostAddress::LocalHost, porta);
        if (!s_.waitForConnected(5000))
            return false;
        scrivi(QByteArray("Action: Login\r\nUsername: brevox\r\nSecret: brevoxpass\r\nEvents: ") +
               (eventi ? "on" : "off") + "\r\nActionID: l\r\n\r\n");
        return attendiTesto("Response: Success");
    }
    void scrivi(const QByteArray& b) {
        s_.write(b);
        s_.flush();
    }
    // Waits until the PBX has sent `t` (since the session opened).
    bool attendiTesto(const QByteArray& t, int ms = 5000) {
        QElapsedTimer trascorso;
        trascorso.start();
        for (;;) {
            letto_ += s_.readAll();
            if (letto_.contains(t))
                return true;
            if (trascorso.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    // A call from the PBX to `canale` ("IAX2/201") that runs `applicazione` once answered.
    void origina(const QByteArray& canale, const QByteArray& applicazione, const QByteArray& dati,
                 const QByteArray& callerId) {
        scrivi("Action: Originate\r\nChannel: " + canale + "\r\nApplication: " + applicazione +
               "\r\nData: " + dati + "\r\nCallerID: " + callerId +
               "\r\nTimeout: 15000\r\nAsync: true\r\nActionID: o\r\n\r\n");
    }

    const QByteArray& letto() const { return letto_; }

private:
    QTcpSocket s_;
    QByteArray letto_;
};
