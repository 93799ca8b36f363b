// Receive path of the manager link: framing, splitting, filtering and field extraction of a
// recorded mix of the PBX's messages, and bursts through a real loopback socket (the longest
// stall of the event loop and the memory the link takes while it reads them).
#include "ami/AmiFramer.h"
#include "ami/AnalizzatoreAmi.h"
#include "ami/CollegamentoAmi.h"
#include "ami/ElencoPeer.h"
#include "ami/MessaggioAmi.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "phone/StatoTelefono.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Starts the link's connect and pumps events until the PBX's banner is in (the login that
// follows is not needed here), at most 5 s.
bool collegaEAttendiBanner(CollegamentoAmi& link) {
    link.cmdConnetti_Click();
    QElapsedTimer t;
    t.start();
    while (!(link.FlagConnesso && link.socketConnesso()) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return link.FlagConnesso && link.socketConnesso();
}

// The longest gap between two turns of the event loop, seen by a 1-ms timer from the moment
// it is made.
struct MisuraBlocco {
    QElapsedTimer tempo;
    QTimer battito;
    qint64 ultimo = 0;
    qint64 blocco = 0;
    MisuraBlocco() {
        battito.setTimerType(Qt::PreciseTimer);
        battito.setInterval(1);
        QObject::connect(&battito, &QTimer::timeout, [this] {
            const qint64 ora = tempo.elapsed();
            blocco = std::max(blocco, ora - ultimo);
            ultimo = ora;
        });
        tempo.start();
        battito.start();
    }
};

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
    for (auto p = f.prossimaVista(); p.tipo != AmiFramer::Tipo::Nessuno; p = f.prossimaVista())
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
    StatoTelefono st;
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
            for (auto p = f.prossimaVista(); p.tipo != AmiFramer::Tipo::Nessuno;
                 p = f.prossimaVista())
                c.an.AnalizzaMessaggio(MessaggioAmi(p.testo));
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
        if (!collegaEAttendiBanner(link)) {
            state.SkipWithError("connessione non riuscita");
            return;
        }
        const quint64 prima = c.an.messaggiVisti;
        for (qsizetype i = 0; i < raffica.size(); i += 256 * 1024)
            lato->write(raffica.mid(i, 256 * 1024));
        MisuraBlocco misura;
        const QElapsedTimer& tempo = misura.tempo;
        while (c.an.messaggiVisti - prima < static_cast<quint64>(kEventi) &&
               tempo.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (c.an.messaggiVisti - prima != static_cast<quint64>(kEventi))
            state.SkipWithError("eventi persi");
        bloccoPeggiore = std::max(bloccoPeggiore, static_cast<double>(misura.blocco));
    }
    state.SetItemsProcessed(state.iterations() * kEventi);
    state.counters["blocco_max_ms"] = bloccoPeggiore;
}
BENCHMARK(BM_RafficaSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in KiB, or -1.
double statoKiB(const char* campo) {
    std::ifstream f("/proc/self/status");
    std::string riga;
    const std::size_t n = std::strlen(campo);
    while (std::getline(f, riga)) {
        if (riga.compare(0, n, campo) == 0)
            return std::stod(riga.substr(n));
    }
    return -1;
}

// Sets the peak resident size back to the current one (Linux 4.0 and later).
bool azzeraPicco() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return static_cast<bool>(f);
}

// A PBX on a thread of its own with plain POSIX sockets: it accepts one connection, greets it
// with the banner, and on the go writes `eventi` messages of the recorded traffic, 64 KiB a
// write, from one small buffer (its memory does not grow with the burst).
class PbxRaffica {
public:
    PbxRaffica(QByteArray giro, int perGiro, int eventi)
        : giro_(std::move(giro)), perGiro_(perGiro), eventi_(eventi) {
        ascolto_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        if (ascolto_ < 0 || ::bind(ascolto_, reinterpret_cast<sockaddr*>(&a), l) != 0 ||
            ::listen(ascolto_, 1) != 0 ||
            ::getsockname(ascolto_, reinterpret_cast<sockaddr*>(&a), &l) != 0)
            return;
        porta_ = ntohs(a.sin_port);
        filo_ = std::thread([this] { lavora(); });
    }
    ~PbxRaffica() {
        via_ = true;
        fermo_ = true;
        if (ascolto_ >= 0)
            ::shutdown(ascolto_, SHUT_RDWR);
        if (filo_.joinable())
            filo_.join();
        if (ascolto_ >= 0)
            ::close(ascolto_);
    }
    quint16 porta() const { return porta_; }
    void via() { via_ = true; }

private:
    bool scrivi(int s, const char* p, std::size_t n) {
        while (n > 0 && !fermo_) {
            const ssize_t k = ::send(s, p, n, MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return n == 0;
    }
    void lavora() {
        const int s = ::accept(ascolto_, nullptr, nullptr);
        if (s < 0)
            return;
        const char banner[] = "Asterisk Call Manager/1.0\r\n";
        scrivi(s, banner, sizeof banner - 1);
        while (!via_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Whole rounds of the recorded traffic, then other channels' state changes to make up
        // the count; the bytes go out in 64 KiB writes whatever the message boundaries.
        const QByteArray pad = "Event: Newstate\r\nPrivilege: call,all\r\nChannel: SIP/305-x\r\n"
                               "State: Ringing\r\nCallerID: 0612345678\r\nUniqueid: 7.1\r\n\r\n";
        QByteArray blocco;
        int mandati = 0;
        while (mandati < eventi_ && !fermo_) {
            if (eventi_ - mandati >= perGiro_) {
                blocco += giro_;
                mandati += perGiro_;
            } else {
                blocco += pad;
                ++mandati;
            }
            if (blocco.size() >= 64 * 1024 || mandati == eventi_) {
                if (!scrivi(s, blocco.constData(), static_cast<std::size_t>(blocco.size())))
                    break;
                blocco.clear();
            }
        }
        // Keeps the connection open until the benchmark is done with it.
        while (!fermo_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(s);
    }

    QByteArray giro_;
    int perGiro_;
    int eventi_;
    int ascolto_ = -1;
    quint16 porta_ = 0;
    std::atomic<bool> via_{false};
    std::atomic<bool> fermo_{false};
    std::thread filo_;
};

// A flood of 1,000,000 events from a PBX on another thread, through loopback TCP, into the
// real link and parser. Reports the longest gap of a 1-ms timer on the receiving thread (the
// event loop's longest stall) and the resident memory: idle before the burst, and the peak
// during it.
void BM_Raffica1M(benchmark::State& state) {
    constexpr int kEventi = 1000000;
    int perGiro = 0;
    const QByteArray giro = miscela(1, &perGiro);
    double bloccoPeggiore = 0, rssRiposo = 0, rssPicco = 0, secondi = 0;
    for (auto _ : state) {
        PbxRaffica pbx(giro, perGiro, kEventi);
        if (pbx.porta() == 0) {
            state.SkipWithError("nessuna porta in ascolto");
            return;
        }
        Catena c;
        c.st.pannello.wsRemoteHost = QStringLiteral("127.0.0.1");
        c.st.pannello.wsRemotePort = pbx.porta();
        CollegamentoAmi link(c.st, c.an);
        if (!collegaEAttendiBanner(link)) {
            state.SkipWithError("connessione non riuscita");
            return;
        }
        const quint64 prima = c.an.messaggiVisti;
        QCoreApplication::processEvents();
        const bool piccoAzzerato = azzeraPicco();
        const double riposo = statoKiB("VmRSS:");
        MisuraBlocco misura;
        const QElapsedTimer& tempo = misura.tempo;
        pbx.via();
        while (c.an.messaggiVisti - prima < static_cast<quint64>(kEventi) &&
               tempo.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        secondi = static_cast<double>(tempo.elapsed()) / 1000.0;
        misura.battito.stop();
        if (c.an.messaggiVisti - prima != static_cast<quint64>(kEventi))
            state.SkipWithError("eventi persi");
        if (!piccoAzzerato)
            state.SkipWithError("/proc/self/clear_refs non scrivibile: picco non misurabile");
        bloccoPeggiore = std::max(bloccoPeggiore, static_cast<double>(misura.blocco));
        rssRiposo = riposo;
        rssPicco = std::max(rssPicco, statoKiB("VmHWM:"));
    }
    state.SetItemsProcessed(state.iterations() * kEventi);
    state.counters["blocco_max_ms"] = bloccoPeggiore;
    state.counters["rss_riposo_MiB"] = rssRiposo / 1024.0;
    state.counters["rss_picco_MiB"] = rssPicco / 1024.0;
    state.counters["picco/riposo"] = rssRiposo > 0 ? rssPicco / rssRiposo : 0;
    state.counters["eventi/s"] = secondi > 0 ? kEventi / secondi : 0;
    state.SetLabel("PBX su un altro thread, loopback TCP, traffico registrato");
}
BENCHMARK(BM_Raffica1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
