// Receive path of the manager link: framing, splitting, filtering and field extraction of a
// recorded mix of the PBX's messages, and a burst through a real loopback socket.
#include "ami/AmiFramer.h"
#include "ami/AnalizzatoreAmi.h"
#include "ami/CollegamentoAmi.h"
#include "ami/ElencoPeer.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "shell/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

QByteArray leggi(const char* nome) {
    QFile f(QStringLiteral(BREVOXTEL_PBX_FIXTURES "/") + QLatin1String(nome));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray s = f.readAll();
    // The events after the login answer, without the log-off answer.
    const qsizetype a = s.indexOf("Message: Authentication accepted\r\n\r\n");
    if (a >= 0)
        s.remove(0, a + 36);
    const qsizetype z = s.indexOf("Response: Goodbye");
    if (z >= 0)
        s.truncate(z);
    return s;
}

// The recorded call traffic of several calls, repeated to about `minimo` messages.
QByteArray miscela(int minimo, int* messaggi) {
    const QByteArray una = leggi("dial_local_answer.stream") +
                           leggi("originate_600_to_601.stream") + leggi("newcallerid.stream") +
                           leggi("dial_local_busy.stream") + leggi("hangup_action.stream") +
                           leggi("registration_events.stream");
    int perGiro = 0;
    AmiFramer f;
    f.aggiungi(una);
    for (auto p = f.prossimo(); p.tipo != AmiFramer::Tipo::Nessuno; p = f.prossimo())
        ++perGiro;
    QByteArray out;
    int n = 0;
    while (n < minimo) {
        out += una;
        n += perGiro;
    }
    *messaggi = n;
    return out;
}

struct Catena {
    AppState st;
    RinfrescoMonitor rinfresco;
    TabellaLineeAmi linee;
    ElencoPeer peer{st, rinfresco};
    AnalizzatoreAmi an{st, linee, peer, rinfresco};
    Catena() { st.pannello.TxtInterno = QStringLiteral("Local/611@internal-cc4e,1"); }
};

void BM_RicezioneAmi(benchmark::State& state) {
    int messaggi = 0;
    const QByteArray dati = miscela(20000, &messaggi);
    const qsizetype blocco = state.range(0);
    Catena c;
    for (auto _ : state) {
        AmiFramer f;
        for (qsizetype i = 0; i < dati.size(); i += blocco) {
            f.aggiungi(QByteArrayView(dati).sliced(i, std::min(blocco, dati.size() - i)));
            for (auto p = f.prossimo(); p.tipo != AmiFramer::Tipo::Nessuno; p = f.prossimo())
                c.an.AnalizzaMessaggio(p.testo);
        }
    }
    state.SetItemsProcessed(state.iterations() * messaggi);
    state.SetBytesProcessed(state.iterations() * dati.size());
    state.counters["messaggi/s"] = benchmark::Counter(
        static_cast<double>(messaggi), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RicezioneAmi)->Arg(1460)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

// 100,000 events through a loopback socket into the link; reports the time and the longest
// stall of the event loop while the link reads and handles them.
void BM_RafficaSocket(benchmark::State& state) {
    constexpr int kEventi = 100000;
    QByteArray raffica;
    {
        int n = 0;
        const QByteArray una = miscela(1, &n);
        const int perGiro = n;
        QByteArray tutto;
        int tot = 0;
        while (tot + perGiro <= kEventi) {
            tutto += una;
            tot += perGiro;
        }
        // Pad with other channels' state changes to exactly kEventi.
        while (tot < kEventi) {
            tutto += "Event: Newstate\r\nPrivilege: call,all\r\nChannel: SIP/305-x\r\n"
                     "State: Ringing\r\nCallerID: 0612345678\r\nUniqueid: 7.1\r\n\r\n";
            ++tot;
        }
        raffica = tutto;
    }
    double bloccoPeggiore = 0;
    for (auto _ : state) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        Catena c;
        c.st.pannello.wsRemoteHost = QStringLiteral("127.0.0.1");
        c.st.pannello.wsRemotePort = server.serverPort();
        CollegamentoAmi link(c.st, c.an);
        QTcpSocket* lato = nullptr;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            lato = server.nextPendingConnection();
            lato->write("Asterisk Call Manager/1.0\r\n");
        });
        if (!link.Connetti()) {
            state.SkipWithError("connessione non riuscita");
            return;
        }
        const quint64 prima = c.an.messaggiVisti;
        for (qsizetype i = 0; i < raffica.size(); i += 256 * 1024)
            lato->write(raffica.mid(i, 256 * 1024));
        QElapsedTimer tempo;
        qint64 ultimo = 0, blocco = 0;
        QTimer battito;
        battito.setInterval(1);
        QObject::connect(&battito, &QTimer::timeout, [&] {
            const qint64 ora = tempo.elapsed();
            blocco = std::max(blocco, ora - ultimo);
            ultimo = ora;
        });
        tempo.start();
        battito.start();
        while (c.an.messaggiVisti - prima < static_cast<quint64>(kEventi) &&
               tempo.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (c.an.messaggiVisti - prima != static_cast<quint64>(kEventi))
            state.SkipWithError("eventi persi");
        bloccoPeggiore = std::max(bloccoPeggiore, static_cast<double>(blocco));
    }
    state.SetItemsProcessed(state.iterations() * kEventi);
    state.counters["blocco_max_ms"] = bloccoPeggiore;
}
BENCHMARK(BM_RafficaSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
