// Manager-mode latencies: a "DIAL:" datagram from PQ71 to the Originate action leaving the
// manager socket, and a call-state event from the PBX to the "STAT:" datagram reaching PQ71.
#include "ami/AzioneChiamata.h"
#include "ami/AzioniFinestra.h"
#include "ami/CollegamentoAmi.h"
#include "ami/CtMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "app/AssemblaggioManager.h"
#include "crmlink/AvvisoPq.h"
#include "crmlink/AzioniComandi.h"
#include "crmlink/CollegamentoComandi.h"
#include "phone/StatoTelefono.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Tests the condition before each turn of events and once more on return, so `fatto` runs again
// after it has succeeded and must stay true when repeated. The turns do not wait for events: the
// loop spins, adding no sleep to the measured latency. False means that `ms` milliseconds passed
// without success.
bool pompa(const std::function<bool()>& fatto, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    while (!fatto() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return fatto();
}

// The whole manager-mode path against a PBX stand-in on a loopback socket.
struct Banco {
    // Declared first because the members below are built on it, and so destroyed last, after them.
    StatoTelefono st;
    QTcpServer pbx;
    QTcpSocket* client = nullptr;
    QByteArray ricevuto;
    QUdpSocket pq71;
    AzioniFinestra azioni{st};
    CollegamentoComandi comandi{st, &azioni, nullptr};
    CtMonitor monitor{st};
    // Manager mode as the program puts it together.
    AssemblaggioManager manager{st, CollegamentiManager{comandi, monitor}};
    // These three refer to objects inside `manager`, so they must stay below it.
    TabellaLineeAmi& linee = manager.linee;
    CollegamentoAmi& link = manager.link;
    AzioneChiamata& azione = manager.azione;

    // Settings and ports must be in place before the connect at the end. Port 0 lets the system
    // pick free ports, which are then read back into the program's settings. True only once the
    // link is authenticated, within the 2 s of `pompa`.
    bool avvia() {
        st.SenzaDB = true;
        st.IdTileInterno = QStringLiteral("201");
        st.pannello.TxtInterno = QStringLiteral("SIP/201");
        st.pannello.TxtContext = QStringLiteral("from-internal");
        st.pannello.wsRemoteHost = QStringLiteral("127.0.0.1");
        st.pannello.TxtLogin = QStringLiteral("brevox");
        azioni.azione = &azione;
        azione.mnuNoCheckPrefissi = true;
        if (!pq71.bind(QHostAddress::LocalHost, 0) || !pbx.listen(QHostAddress::LocalHost, 0))
            return false;
        st.PortaPq71 = pq71.localPort();
        st.pannello.wsRemotePort = pbx.serverPort();
        QObject::connect(&pbx, &QTcpServer::newConnection, [this] {
            client = pbx.nextPendingConnection();
            client->write("Asterisk Call Manager/1.0\r\n");
            QObject::connect(client, &QTcpSocket::readyRead, [this] {
                // Accumulated, since TCP may deliver one action in several pieces.
                ricevuto += client->readAll();
                if (ricevuto.contains("Action: login")) {
                    ricevuto.clear();
                    client->write("Response: Success\r\nMessage: Authentication accepted\r\n\r\n");
                }
            });
        });
        link.cmdConnetti_Click();
        return pompa([this] { return link.FlagAutenticato; });
    }
};

void BM_DialAOriginate(benchmark::State& state) {
    Banco b;
    if (!b.avvia()) {
        state.SkipWithError("no loopback");
        return;
    }
    for (auto _ : state) {
        // Without this the previous round's Originate would satisfy the wait at once.
        b.ricevuto.clear();
        // The PBX side never answers the Originate or ends the call, so the line is reset by hand
        // before each dial.
        b.linee.AzzeraStatolineaCorrente(0);
        // Handed straight to the handler, so the time leaves out the UDP reception of the command.
        b.comandi.gestisciDatagramma("DIAL:0612345678", QHostAddress::LocalHost);
        if (!pompa([&] { return b.ricevuto.contains("Action: Originate"); }))
            state.SkipWithError("no Originate");
    }
}
// Wall-clock time, because the latency includes the passage through the loopback socket.
BENCHMARK(BM_DialAOriginate)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EventoAStat(benchmark::State& state) {
    Banco b;
    if (!b.avvia()) {
        state.SkipWithError("no loopback");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // A new Uniqueid each round (1, 2, 3...) keeps the calls distinct although the channel
        // name repeats.
        const QByteArray uid = QByteArray::number(++n);
        const QByteArray script =
            "Event: Newchannel\r\nPrivilege: call,all\r\nChannel: SIP/201-a\r\nState: Down\r\n"
            "Uniqueid: " +
            uid +
            "\r\n\r\nEvent: Newstate\r\nPrivilege: call,all\r\n"
            "Channel: SIP/201-a\r\nState: Dialing\r\nCallerID: 201\r\nUniqueid: " +
            uid +
            "\r\n\r\nEvent: Hangup\r\nPrivilege: call,all\r\nChannel: SIP/201-a\r\n"
            "Uniqueid: " +
            uid + "\r\nCause: 16\r\n\r\n";
        b.client->write(script);
        // Dialing (16) and the freed line (1).
        int arrivati = 0;
        // The count lives outside the lambda, so notices arriving in different turns add up: one
        // now and one later still make 2.
        if (!pompa([&] {
                while (b.pq71.hasPendingDatagrams()) {
                    b.pq71.receiveDatagram();
                    ++arrivati;
                }
                return arrivati >= 2;
            }))
            state.SkipWithError("no STAT");
    }
    // For example, 200 µs shown means 100 µs a notice.
    state.SetLabel("per event: half the time shown (two notices per round)");
}
BENCHMARK(BM_EventoAStat)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

// The application object comes first, as the sockets and event processing rely on it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
