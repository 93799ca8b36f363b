// The whole program in manager mode, in one process, as a user runs it: the real Applicazione
// built as main() builds it (its windows, the command link, the manager link, the CT_Monitor
// writer thread and an SQLite database), driven by PQ71 and a PBX that both live on other
// threads, so that only the program's own work runs on the main thread.
//
// Each call: PQ71 sends "DIAL:<number>|CAMP7|<case>", the PBX answers the Originate with the
// events of an own-line outgoing call on SIP/201 in three batches (ringing at the far end,
// answered, hung up), and the program tells PQ71 "STAT:32", "STAT:256" and "STAT:1". A call is
// driven to its end before the next one starts.
//
// Measured per call and reported over the last 100 calls at 100, 1,000 and 10,000 calls (and at
// the last call): DIAL sent -> Originate received by the PBX, each event batch written -> its
// STAT datagram received by PQ71 (p50 and p99), events per second, the program's CPU time per
// event (the process's, less the benchmark's own threads: PBX, PQ71, drive, traffic) and the
// resident memory.
//
// The number of calls: --chiamate=N or $BREVOXTEL_BENCH_CHIAMATE (default 20, short enough for
// the CI run). A time box: --durata_max_s=S or $BREVOXTEL_BENCH_DURATA_MAX_S stops after the
// call running at S seconds and reports the calls made. A pause: --pausa_ms=P or
// $BREVOXTEL_BENCH_PAUSA_MS waits P ms before each DIAL and each event batch, as the seconds
// between a real call's steps do, so that a latency is not a wait for the previous step's
// logging and traces (default 0: steps back to back). Events per second count the time from
// each DIAL or batch to its notice, never the pauses. Other extensions' traffic: --rumore=E or
// $BREVOXTEL_BENCH_RUMORE makes the PBX send E state changes a second of other extensions'
// channels all the while (default 0). The soak run: --chiamate=600 --pausa_ms=333 --rumore=2000
// (a DIAL about every second for ten minutes under 2,000 events a second).
#include "BancoProgramma.h"
#include "ami/CopioniAmi.h"
#include "app/Applicazione.h"
#include "phone/StatoTelefono.h"
#include "shell/DataFolder.h"
#include "shell/SchemaDb.h"
#include "shell/SiteSettings.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef BREVOXTEL_PBX_FIXTURES
#error "BREVOXTEL_PBX_FIXTURES must name the folder of the recorded PBX streams"
#endif

namespace {

using namespace banco;

QByteArray fixture(const char* nome) {
    QFile f(QStringLiteral(BREVOXTEL_PBX_FIXTURES "/") + QLatin1String(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray parteDa(const QByteArray& s, const char* da, const char* finoA) {
    const qsizetype a = s.indexOf(da);
    if (a < 0)
        return {};
    const qsizetype b = s.indexOf(finoA, a + 1);
    return b < 0 ? s.mid(a) : s.mid(a, b - a);
}

QByteArray campo(const QByteArray& messaggio, const QByteArray& nome) {
    for (const QByteArray& riga : messaggio.split('\n')) {
        const qsizetype due = riga.indexOf(':');
        if (due > 0 && riga.left(due).trimmed().toLower() == nome)
            return riga.mid(due + 1).trimmed();
    }
    return {};
}

// --- the PBX: a manager-interface server on its own thread ---

// The event script of call n, an outgoing call placed on the operator's own line SIP/201, in
// the three batches that each end in one notice to PQ71.
struct Copione {
    QByteArray tel, lontano, uidTel, uidLontano, numero;

    Copione(int n, const QByteArray& num) : numero(num) {
        const QByteArray x = QByteArray::number(n, 16).rightJustified(8, '0');
        tel = "SIP/201-" + x;
        lontano = "SIP/trunk-" + x;
        uidTel = "1700000000." + QByteArray::number(2 * n + 1);
        uidLontano = "1700000000." + QByteArray::number(2 * n + 2);
    }
    // The desk phone rings for the Originate, the operator picks up, the far end rings.
    QByteArray squillo() const {
        using namespace CopioniAmi;
        const char* t = tel.constData();
        const char* l = lontano.constData();
        return newchannel(t, "Down", uidTel.constData()) +
               newstate(t, "Ringing", "201", uidTel.constData()) +
               newstate(t, "Up", "201", uidTel.constData()) +
               newchannel(l, "Down", uidLontano.constData()) +
               dial(t, l, "201", "Operatore", uidTel.constData(), uidLontano.constData()) +
               newstate(l, "Ringing", numero.constData(), uidLontano.constData());
    }
    // The far end answers.
    QByteArray risposta() const {
        using namespace CopioniAmi;
        return newstate(lontano.constData(), "Up", numero.constData(), uidLontano.constData()) +
               link("Link", tel.constData(), lontano.constData(), uidTel.constData(),
                    uidLontano.constData());
    }
    // Both channels hang up.
    QByteArray fine() const {
        using namespace CopioniAmi;
        return hangup(lontano.constData(), uidLontano.constData(), "16", "Normal Clearing") +
               hangup(tel.constData(), uidTel.constData(), "16", "Normal Clearing");
    }
};

int eventiIn(const QByteArray& copione) {
    return static_cast<int>(copione.count("Event: "));
}

class PbxFinto {
public:
    struct Originate {
        Istante arrivo;
        Istante squilloScritto;
        QByteArray azione;
        int eventi = 0;
    };

    ~PbxFinto() { ferma(); }

    bool avvia() {
        ascolto_ = socketLocale(SOCK_STREAM, 0);
        if (ascolto_ < 0 || ::listen(ascolto_, 4) != 0)
            return false;
        porta_ = portaDi(ascolto_);
        const QByteArray sip = fixture("sippeers_loaded.stream");
        sippeers_ = parteDa(sip, "Response: Success\r\nActionID: sippeers_loaded-2",
                            "Response: Success\r\nActionID: sippeers_loaded-3");
        const QByteArray iax = fixture("iaxpeers.stream");
        iaxpeers_ =
            parteDa(iax, "ActionID: iaxpeers-2", "Name/Username") +
            parteDa(iax.mid(iax.indexOf("iaxpeers-2")), "Name/Username", "Response: Follows");
        filo_ = std::thread([this] { esegui(); });
        return true;
    }

    void ferma() {
        fermo_ = true;
        if (filo_.joinable())
            filo_.join();
        std::lock_guard<std::mutex> g(scrittura_);
        for (int* fd : {&client_, &ascolto_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    quint16 porta() const { return porta_; }

    // CPU time of the PBX's thread: the benchmark's, not the program's.
    double cpuS() { return cpuFiloS(filo_); }

    int login() {
        std::lock_guard<std::mutex> g(m_);
        return login_;
    }

    // The Originate of call n (0-based), once it has arrived and its first batch is written.
    std::optional<Originate> attendiOriginate(int n, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> g(m_);
        const Istante limite = Orologio::now() + kAttesa;
        while (contati_ <= n && !stop && Orologio::now() < limite)
            cv_.wait_until(g, std::min(limite, Orologio::now() + milliseconds(50)));
        if (contati_ <= n)
            return std::nullopt;
        // Only the latest is kept: the benchmark's own memory must not grow with the calls.
        return ultimo_;
    }

    // Writes one batch of events to the program; the instant of the write.
    std::optional<Istante> invia(const QByteArray& dati) {
        std::lock_guard<std::mutex> g(scrittura_);
        const Istante t = Orologio::now();
        if (client_ < 0 || !scriviTutto(client_, dati))
            return std::nullopt;
        return t;
    }

private:
    void esegui() {
        QByteArray ricevuti;
        char buf[65536];
        while (!fermo_) {
            pollfd p[2] = {{ascolto_, POLLIN, 0}, {client_, POLLIN, 0}};
            const int n = ::poll(p, client_ >= 0 ? 2 : 1, 50);
            if (n <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                const int c = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    const int uno = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
                    std::lock_guard<std::mutex> g(scrittura_);
                    if (client_ >= 0)
                        ::close(client_);
                    client_ = c;
                    ricevuti.clear();
                    scriviTutto(client_, "Asterisk Call Manager/1.0\r\n");
                }
                continue;
            }
            if (client_ < 0 || !(p[1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t letti = ::recv(client_, buf, sizeof buf, 0);
            const Istante arrivo = Orologio::now();
            if (letti <= 0) {
                if (letti < 0 && errno == EINTR)
                    continue;
                std::lock_guard<std::mutex> g(scrittura_);
                ::close(client_);
                client_ = -1;
                continue;
            }
            ricevuti.append(buf, letti);
            for (qsizetype fine = ricevuti.indexOf("\r\n\r\n"); fine >= 0;
                 fine = ricevuti.indexOf("\r\n\r\n")) {
                const QByteArray azione = ricevuti.left(fine + 4);
                ricevuti.remove(0, fine + 4);
                rispondi(azione, arrivo);
            }
        }
    }

    void rispondi(const QByteArray& azione, Istante arrivo) {
        const QByteArray nome = campo(azione, "action").toLower();
        const QByteArray id = campo(azione, "actionid");
        const QByteArray conId = id.isEmpty() ? QByteArray() : "ActionID: " + id + "\r\n";
        if (nome == "login") {
            invia("Response: Success\r\n" + conId + "Message: Authentication accepted\r\n\r\n");
            std::lock_guard<std::mutex> g(m_);
            ++login_;
            cv_.notify_all();
        } else if (nome == "sippeers" && !sippeers_.isEmpty()) {
            invia(sippeers_);
        } else if (nome == "iaxpeers" && !iaxpeers_.isEmpty()) {
            invia(iaxpeers_);
        } else if (nome == "originate") {
            int n = 0;
            {
                std::lock_guard<std::mutex> g(m_);
                n = contati_;
            }
            const QByteArray script = Copione(n, campo(azione, "exten")).squillo();
            const std::optional<Istante> scritto =
                invia("Response: Success\r\n" + conId +
                      "Message: Originate successfully queued\r\n\r\n" + script);
            std::lock_guard<std::mutex> g(m_);
            ultimo_ = {arrivo, scritto.value_or(Orologio::now()), azione, eventiIn(script)};
            ++contati_;
            cv_.notify_all();
        } else if (nome == "logoff") {
            invia("Response: Goodbye\r\n" + conId + "Message: Thanks for all the fish.\r\n\r\n");
        } else {
            invia("Response: Error\r\n" + conId + "Message: Invalid/unknown command\r\n\r\n");
        }
    }

    int ascolto_ = -1;
    int client_ = -1;
    quint16 porta_ = 0;
    QByteArray sippeers_, iaxpeers_;
    std::thread filo_;
    std::atomic<bool> fermo_{false};
    std::mutex scrittura_;
    std::mutex m_;
    std::condition_variable cv_;
    int login_ = 0;
    Originate ultimo_;
    int contati_ = 0;
};

// --- the run ---

struct Misura {
    Istante dial, originate;
    Istante scritto[3];
    Istante stat[3];
    int eventi = 0;
    // The program's CPU time (every thread of the process but the benchmark's own: the PBX,
    // PQ71, the drive and the other extensions' traffic) once the call's last notice arrived.
    double cpuS = 0;
};

struct Finestra {
    int chiamate = 0; // calls made when the window closes
    int da = 0;       // first call of the window (1-based)
    double dialP50 = 0, dialP99 = 0;
    double statP50[3] = {}, statP99[3] = {};
    double eventiAlSecondo = 0;
    double cpuPerEventoUs = 0;
    double rss = 0;
};

Finestra finestra(const std::vector<Misura>& m, int fine, double rss, double cpuInizio) {
    Finestra f;
    f.chiamate = fine;
    f.da = std::max(0, fine - kFinestra);
    std::vector<double> dial, stat[3];
    int eventi = 0;
    for (int i = f.da; i < fine; ++i) {
        const Misura& x = m[static_cast<size_t>(i)];
        dial.push_back(ms(x.dial, x.originate));
        for (int k = 0; k < 3; ++k)
            stat[k].push_back(ms(x.scritto[k], x.stat[k]));
        eventi += x.eventi;
    }
    f.dialP50 = percentile(dial, 0.50);
    f.dialP99 = percentile(dial, 0.99);
    for (int k = 0; k < 3; ++k) {
        f.statP50[k] = percentile(stat[k], 0.50);
        f.statP99[k] = percentile(stat[k], 0.99);
    }
    // Busy time only: from each DIAL to its ring-back notice and from each batch to its notice.
    double s = 0;
    for (int i = f.da; i < fine; ++i) {
        const Misura& x = m[static_cast<size_t>(i)];
        s += (ms(x.dial, x.stat[0]) + ms(x.scritto[1], x.stat[1]) + ms(x.scritto[2], x.stat[2])) /
             1000.0;
    }
    f.eventiAlSecondo = s > 0 ? eventi / s : 0;
    // All the program's CPU between the end of the window's first call's predecessor and the
    // end of its last call, timers and idle turns included, over the window's events.
    const double cpuDa = f.da > 0 ? m[static_cast<size_t>(f.da - 1)].cpuS : cpuInizio;
    const double cpu = m[static_cast<size_t>(fine - 1)].cpuS - cpuDa;
    f.cpuPerEventoUs = eventi > 0 ? cpu * 1e6 / eventi : 0;
    f.rss = rss;
    ++f.da;
    return f;
}

banco::Opzioni opzioni;

void BM_ProgrammaManager(benchmark::State& state) {
    const int chiamate = static_cast<int>(state.range(0));
    static const char* const kStat[3] = {"STAT:32|ring-back \r\n", "STAT:256|connesso\r\n",
                                         "STAT:1|in attesa\r\n"};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const QString home = dir.filePath(QStringLiteral("home"));
    QString erroreDb;
    const QString fileDb = preparaCartella(home, erroreDb);
    if (fileDb.isEmpty()) {
        state.SkipWithError(("database: " + erroreDb.toStdString()).c_str());
        return;
    }

    PbxFinto pbx;
    Pq71Finto pq71;
    if (!pbx.avvia() || !pq71.avvia()) {
        state.SkipWithError("no loopback sockets");
        return;
    }
    const quint16 portaComandi = portaUdpLibera();

    // The operator profile points at the PBX; the settings file turns the manager link on at
    // start-up, leaves the internal phone off and names the database.
    scriviFile(home + QStringLiteral("/Brevox.ini"),
               "127.0.0.1\r\n " + QByteArray::number(pbx.porta()) +
                   " \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n\r\n 0 \r\n 0 \r\n"
                   "False\r\nFalse\r\n\r\n");
    scriviFile(home + QStringLiteral("/Asterisk.ini"),
               "[Asterisk]\r\nConnettiMonitorAsterisk=1\r\nUsaTelefonoInterno=0\r\n"
               "[datiserver]\r\nconnstring=Provider=SQLite;Data Source=" +
                   fileDb.toLocal8Bit() + "\r\n");

    // The settings files are read again at every use while they are a few seconds old (a
    // change within the same tick of the file system's clock would go unseen): the calls
    // start once they have settled, as at a site, where they were written long before.
    const Istante fileScritti = Orologio::now();
    qputenv("BREVOXTEL_HOME", home.toLocal8Bit());
    qputenv("BREVOXTEL_PQ71_PORT", QByteArray::number(pq71.porta()));
    qputenv("BREVOXTEL_PORT", QByteArray::number(portaComandi));

    // As main() does, with PQ71's command line.
    StatoTelefono app;
    app.RigaComando = QStringLiteral("USER:A12|Operatore Uno*PQ71ADO");
    if (!DataFolder::prepara(app)) {
        state.SkipWithError("program folder not ready");
        return;
    }
    app.sito = SiteSettings::load(SiteSettings::defaultPath(app.percorsi));
    Applicazione programma(app);
    if (const std::optional<int> fine = programma.avvia()) {
        state.SkipWithError(("start-up ended with " + std::to_string(*fine)).c_str());
        return;
    }
    // The manager link logs in on its own once the program runs its event loop.
    for (int attesa = 0; pbx.login() < 1 && attesa < 100; ++attesa)
        pompa(100);
    if (pbx.login() < 1) {
        state.SkipWithError("no login on the manager link after start-up");
        programma.chiudi(0);
        return;
    }
    pompa(std::max(200, 3500 - static_cast<int>(ms(fileScritti, Orologio::now()))));
    pq71.svuota();

    // The measurements' table is made resident before the first call (filled, then emptied with
    // its capacity kept), so that the resident-memory figures show the program's memory, not
    // the benchmark's growing table.
    std::vector<Misura> misure(static_cast<size_t>(chiamate));
    misure.clear();
    std::map<int, double> rss;
    std::string errore;
    std::atomic<bool> stop{false};
    std::atomic<bool> finito{false};
    const Istante inizio = Orologio::now();
    // The benchmark's own threads' CPU; the drive's is added by the drive itself.
    std::thread rumore;
    std::atomic<double> cpuGuida{0};
    auto cpuProgramma = [&] {
        return cpuProcessoS() - pbx.cpuS() - pq71.cpuS() - cpuFiloS(rumore) - cpuGuida.load();
    };
    const double cpuInizio = cpuProgramma();

    // Other extensions' calls, all the while: state changes of channels that are not the
    // operator's, in batches every 20 ms at the rate asked for.
    std::atomic<bool> fermaRumore{false};
    std::atomic<long long> eventiRumore{0};
    if (opzioni.rumore > 0) {
        rumore = std::thread([&] {
            const int perLotto = std::max(1, opzioni.rumore / 50);
            long long n = 0;
            Istante prossimo = Orologio::now();
            while (!fermaRumore) {
                QByteArray lotto;
                for (int k = 0; k < perLotto; ++k, ++n) {
                    const QByteArray interno = QByteArray::number(250 + n % 50);
                    lotto += "Event: Newstate\r\nPrivilege: call,all\r\nChannel: SIP/" + interno +
                             "-" + QByteArray::number(n % 100000, 16) +
                             "\r\nState: " + (n % 2 ? "Up" : "Ringing") +
                             "\r\nCallerID: " + interno + "\r\nCallerIDName: Collega " + interno +
                             "\r\nUniqueid: 1765000000." + QByteArray::number(n) + "\r\n\r\n";
                }
                if (pbx.invia(lotto))
                    eventiRumore += perLotto;
                prossimo += milliseconds(20);
                std::this_thread::sleep_until(prossimo);
            }
        });
    }

    for (auto _ : state) {
        QEventLoop loop;
        // The drive runs beside the program; the main thread only runs the program's events.
        std::thread guida([&] {
            for (int i = 0; i < chiamate && !stop; ++i) {
                if (opzioni.durataMaxS > 0 &&
                    ms(inizio, Orologio::now()) / 1000.0 >= opzioni.durataMaxS) {
                    std::fprintf(stderr, "[bench] time box of %.0f s reached after %d calls\n",
                                 opzioni.durataMaxS, i);
                    break;
                }
                if (opzioni.pausaMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(opzioni.pausaMs));
                const QByteArray numero = "06" + QByteArray::number(10000000 + i);
                const QByteArray caso = QByteArray::number(4700 + i % kFinestra);
                Misura x;
                const auto inviato =
                    pq71.comando("DIAL:" + numero + "|CAMP7|" + caso + "\r\n", portaComandi);
                if (!inviato) {
                    errore = "DIAL not sent";
                    break;
                }
                x.dial = *inviato;
                const auto o = pbx.attendiOriginate(i, stop);
                if (!o) {
                    errore = "call " + std::to_string(i + 1) + ": no Originate within 60 s";
                    break;
                }
                if (!o->azione.contains("\r\nExten: " + numero + "\r\n") ||
                    !o->azione.contains("\r\nChannel: SIP/201\r\n")) {
                    errore = "call " + std::to_string(i + 1) +
                             ": unexpected Originate: " + o->azione.toStdString();
                    break;
                }
                x.originate = o->arrivo;
                x.scritto[0] = o->squilloScritto;
                x.eventi = o->eventi;
                const Copione c(i, numero);
                for (int k = 0; k < 3 && errore.empty(); ++k) {
                    if (k > 0) {
                        if (opzioni.pausaMs > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(opzioni.pausaMs));
                        const QByteArray batch = k == 1 ? c.risposta() : c.fine();
                        const auto scritto = pbx.invia(batch);
                        if (!scritto) {
                            errore = "manager link closed";
                            break;
                        }
                        x.scritto[k] = *scritto;
                        x.eventi += eventiIn(batch);
                    }
                    const QByteArray atteso(kStat[k]);
                    const auto d = pq71.attendi(atteso.left(atteso.indexOf('|') + 1), stop);
                    if (!d) {
                        errore = "call " + std::to_string(i + 1) + ": no " +
                                 atteso.trimmed().toStdString() + " within 60 s";
                    } else if (d->dati != atteso) {
                        errore = "call " + std::to_string(i + 1) + ": unexpected notice " +
                                 d->dati.trimmed().toStdString();
                    } else {
                        x.stat[k] = d->arrivo;
                    }
                }
                if (!errore.empty())
                    break;
                cpuGuida = cpuQuestoFiloS();
                x.cpuS = cpuProgramma();
                misure.push_back(x);
                const int fatte = i + 1;
                if (fatte == 100 || fatte == 1000 || fatte == 10000 || fatte == chiamate)
                    rss[fatte] = rssMB();
                if (fatte % 500 == 0) {
                    const Finestra f = finestra(misure, fatte, 0, cpuInizio);
                    std::fprintf(stderr,
                                 "[bench] %d calls, %.1f s; last %d: %.0f events/s, %.1f us CPU "
                                 "an event, event to STAT p50 %.2f ms, RSS %.0f MB\n",
                                 fatte, ms(inizio, Orologio::now()) / 1000.0, kFinestra,
                                 f.eventiAlSecondo, f.cpuPerEventoUs, f.statP50[0], rssMB());
                }
            }
            finito = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        if (!finito) {
            // The loop ended without the drive: the program left its event loop.
            stop = true;
            if (errore.empty())
                errore = "the program's event loop ended during the run";
        }
        guida.join();
    }

    fermaRumore = true;
    if (rumore.joinable())
        rumore.join();
    if (opzioni.rumore > 0)
        std::fprintf(stderr, "[bench] %lld events of other extensions sent besides the calls\n",
                     eventiRumore.load());

    if (!misure.empty() && !rss.count(static_cast<int>(misure.size())))
        rss[static_cast<int>(misure.size())] = rssMB();

    const Pq71Finto::Altri altri = pq71.altri();
    const std::string chiusura = chiudiConQuit(pq71, portaComandi, [&] { programma.chiudi(0); });

    // The report.
    const int fatte = static_cast<int>(misure.size());
    std::vector<Finestra> finestre;
    for (const auto& [n, r] : rss)
        if (n <= fatte)
            finestre.push_back(finestra(misure, n, r, cpuInizio));
    std::fprintf(stderr,
                 "\nWhole program, manager mode: %d calls (%.1f s), windows of the last %d calls; "
                 "times in ms\n",
                 fatte, ms(inizio, Orologio::now()) / 1000.0, kFinestra);
    std::fprintf(stderr, "%7s %13s %15s %15s %15s %15s %9s %10s %8s\n", "calls", "window",
                 "DIAL>Orig p50/99", "ev>STAT:32", "ev>STAT:256", "ev>STAT:1", "events/s",
                 "CPU us/ev", "RSS MB");
    for (const Finestra& f : finestre) {
        char w[32];
        std::snprintf(w, sizeof w, "%d-%d", f.da, f.chiamate);
        std::fprintf(stderr,
                     "%7d %13s %7.2f/%-8.2f %7.2f/%-7.2f %7.2f/%-7.2f %7.2f/%-7.2f %9.1f %10.1f "
                     "%8.1f\n",
                     f.chiamate, w, f.dialP50, f.dialP99, f.statP50[0], f.statP99[0], f.statP50[1],
                     f.statP99[1], f.statP50[2], f.statP99[2], f.eventiAlSecondo, f.cpuPerEventoUs,
                     f.rss);
        const std::string p = "n" + std::to_string(f.chiamate) + "_";
        state.counters[p + "dial_orig_p50_ms"] = f.dialP50;
        state.counters[p + "dial_orig_p99_ms"] = f.dialP99;
        const char* nomi[3] = {"stat32", "stat256", "stat1"};
        for (int k = 0; k < 3; ++k) {
            state.counters[p + nomi[k] + "_p50_ms"] = f.statP50[k];
            state.counters[p + nomi[k] + "_p99_ms"] = f.statP99[k];
        }
        state.counters[p + "events_per_s"] = f.eventiAlSecondo;
        state.counters[p + "cpu_us_per_event"] = f.cpuPerEventoUs;
        state.counters[p + "rss_MB"] = f.rss;
    }
    state.counters["calls"] = fatte;
    concludi(state, altri, errore, chiusura);
}

} // namespace

int main(int argc, char** argv) {
    opzioni = banco::leggiOpzioni(argc, argv, true);
    return banco::eseguiBanco(argc, argv, "BM_ProgrammaManager", BM_ProgrammaManager,
                              opzioni.chiamate);
}
