// What the whole-program benchmarks share: the clock, sockets on 127.0.0.1, the resident
// memory, percentiles, PQ71 on its own thread, pumping the program's events, the program
// folder with its database, the options and the process set-up.
#pragma once

#include "app/Programma.h"
#include "shell/SchemaDb.h"

#include <QApplication>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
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
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace banco {

using Orologio = std::chrono::steady_clock;
using Istante = Orologio::time_point;
using std::chrono::milliseconds;

// Every wait of the drive is bounded by this; a timeout stops the run with a message.
constexpr milliseconds kAttesa{60000};
// Calls in each reporting window.
constexpr int kFinestra = 100;

inline double ms(Istante da, Istante a) {
    return std::chrono::duration<double, std::milli>(a - da).count();
}

// --- CPU time ---

inline double secondi(const timespec& t) {
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The whole process's CPU time, every thread's, in seconds.
inline double cpuProcessoS() {
    timespec t{};
    return ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0 ? secondi(t) : 0;
}

// The calling thread's CPU time.
inline double cpuQuestoFiloS() {
    timespec t{};
    return ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0 ? secondi(t) : 0;
}

// Another running thread's CPU time (0 once it has ended or was never started).
inline double cpuFiloS(std::thread& filo) {
    if (!filo.joinable())
        return 0;
    clockid_t c{};
    timespec t{};
    if (::pthread_getcpuclockid(filo.native_handle(), &c) != 0 || ::clock_gettime(c, &t) != 0)
        return 0;
    return secondi(t);
}

// --- sockets on 127.0.0.1 ---

inline sockaddr_in indirizzoLocale(quint16 porta) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline int socketLocale(int tipo, quint16 porta) {
    const int fd = ::socket(AF_INET, tipo | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int uno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in a = indirizzoLocale(porta);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline quint16 portaDi(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// A UDP port that nobody holds right now, for the program's command link.
inline quint16 portaUdpLibera() {
    const int fd = socketLocale(SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    const quint16 p = portaDi(fd);
    ::close(fd);
    return p;
}

inline bool scriviTutto(int fd, const QByteArray& dati) {
    qsizetype fatto = 0;
    while (fatto < dati.size()) {
        const ssize_t n = ::send(fd, dati.constData() + fatto,
                                 static_cast<size_t>(dati.size() - fatto), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        fatto += n;
    }
    return true;
}

inline double rssMB() {
    std::ifstream f("/proc/self/status");
    std::string riga;
    while (std::getline(f, riga))
        if (riga.rfind("VmRSS:", 0) == 0)
            return std::stod(riga.substr(6)) / 1024.0;
    return 0;
}

// --- PQ71: the notices' port, read on its own thread, and the commands it sends ---

class Pq71Finto {
public:
    struct Datagramma {
        QByteArray dati;
        Istante arrivo;
    };

    ~Pq71Finto() { ferma(); }

    bool avvia() {
        fd_ = socketLocale(SOCK_DGRAM, 0);
        invio_ = socketLocale(SOCK_DGRAM, 0);
        if (fd_ < 0 || invio_ < 0)
            return false;
        porta_ = portaDi(fd_);
        filo_ = std::thread([this] { esegui(); });
        return true;
    }

    void ferma() {
        fermo_ = true;
        if (filo_.joinable())
            filo_.join();
        for (int* fd : {&fd_, &invio_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    quint16 porta() const { return porta_; }

    // CPU time of the thread that reads the notices: the benchmark's, not the program's.
    double cpuS() { return cpuFiloS(filo_); }

    // A command to the program's port, from 127.0.0.1; the instant it left.
    std::optional<Istante> comando(const QByteArray& dati, quint16 portaProgramma) {
        sockaddr_in a = indirizzoLocale(portaProgramma);
        const Istante t = Orologio::now();
        const ssize_t n = ::sendto(invio_, dati.constData(), static_cast<size_t>(dati.size()), 0,
                                   reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (n != dati.size())
            return std::nullopt;
        return t;
    }

    // The next datagram that starts with `prefisso`; those before it are kept aside.
    std::optional<Datagramma> attendi(const QByteArray& prefisso, const std::atomic<bool>& stop,
                                      milliseconds attesa = kAttesa) {
        std::unique_lock<std::mutex> g(m_);
        const Istante limite = Orologio::now() + attesa;
        while (true) {
            while (!coda_.empty()) {
                Datagramma d = std::move(coda_.front());
                coda_.pop_front();
                if (d.dati.startsWith(prefisso))
                    return d;
                if (altri_.quanti++ == 0)
                    altri_.primo = d.dati;
            }
            if (stop || Orologio::now() >= limite)
                return std::nullopt;
            cv_.wait_until(g, std::min(limite, Orologio::now() + milliseconds(50)));
        }
    }

    // Drops what arrived so far (the start-up's notices).
    void svuota() {
        std::lock_guard<std::mutex> g(m_);
        coda_.clear();
        altri_ = {};
    }

    // The datagrams passed over while waiting, counted (the first one kept), so that the
    // benchmark's own memory does not grow with the calls.
    struct Altri {
        int quanti = 0;
        QByteArray primo;
    };
    Altri altri() {
        std::lock_guard<std::mutex> g(m_);
        return altri_;
    }

private:
    void esegui() {
        char buf[65536];
        while (!fermo_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            const Istante t = Orologio::now();
            if (n < 0)
                continue;
            std::lock_guard<std::mutex> g(m_);
            coda_.push_back({QByteArray(buf, n), t});
            cv_.notify_all();
        }
    }

    int fd_ = -1;
    int invio_ = -1;
    quint16 porta_ = 0;
    std::thread filo_;
    std::atomic<bool> fermo_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Datagramma> coda_;
    Altri altri_;
};

inline double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto rango = static_cast<size_t>(std::max(1.0, std::ceil(p * double(v.size()))));
    return v[std::min(rango, v.size()) - 1];
}

inline void scriviFile(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    if (f.open(QIODevice::WriteOnly))
        f.write(dati);
}

// Pumps the program's events for `ms` milliseconds.
inline void pompa(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program folder `home` with the centre's shared log folder, and the centre's database
// (SQLite) in it: the schema and today's telephone rows of the cases dialled (4700 on). Its
// path, or empty with `errore` said.
inline QString preparaCartella(const QString& home, QString& errore) {
    QDir().mkpath(home);
    QDir().mkpath(home + QStringLiteral("/drives/z/work/pq71/dati/log"));
    const QString fileDb = home + QStringLiteral("/centro.db");
    bool ok = false;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench-seme");
        d.setDatabaseName(fileDb);
        ok = d.open() && SchemaDb::crea(d, SchemaDb::Dialetto::SQLite, &errore);
        if (ok) {
            d.transaction();
            QSqlQuery q(d);
            q.prepare(R"(INSERT INTO "Stat_PC" ("contatore", "Data", "Flag1") VALUES (?,?,?))");
            for (int c = 0; c < kFinestra && ok; ++c) {
                q.addBindValue(4700 + c);
                q.addBindValue(QDateTime(QDate::currentDate(), QTime(0, 0, 1)));
                q.addBindValue(QStringLiteral("T"));
                ok = q.exec();
                if (!ok)
                    errore = q.lastError().text();
            }
            d.commit();
        }
        d.close();
    }
    QSqlDatabase::removeDatabase("bench-seme");
    return ok ? fileDb : QString();
}

// PQ71 closes the program with "QUIT:", whose logout notice is the last one; `forza` ends it
// when it has not closed within 15 s. What went wrong, or empty.
inline std::string chiudiConQuit(Pq71Finto& pq71, quint16 portaComandi,
                                 const std::function<void()>& forza) {
    std::string chiusura;
    pq71.svuota();
    pq71.comando("QUIT:\r\n", portaComandi);
    {
        QEventLoop loop;
        bool scaduto = false;
        QTimer::singleShot(15000, &loop, [&] {
            scaduto = true;
            loop.quit();
        });
        loop.exec();
        if (scaduto) {
            chiusura = "the program did not close within 15 s of QUIT:";
            forza();
        }
    }
    const std::atomic<bool> avanti{false};
    if (chiusura.empty() && !pq71.attendi("STAT:-1|LOGOUT", avanti, milliseconds(5000)))
        chiusura = "no STAT:-1|LOGOUT after QUIT:";
    return chiusura;
}

// The end of the report: PQ71's unexpected datagrams, and the run's error (or its closing's)
// as the benchmark's.
inline void concludi(benchmark::State& state, const Pq71Finto::Altri& altri,
                     const std::string& errore, const std::string& chiusura) {
    if (altri.quanti > 0) {
        std::fprintf(stderr, "%d other datagrams to PQ71's port during the calls, first: %s\n",
                     altri.quanti, altri.primo.trimmed().constData());
    }
    const std::string& e = !errore.empty() ? errore : chiusura;
    if (!e.empty()) {
        std::fprintf(stderr, "[bench] error: %s\n", e.c_str());
        state.SkipWithError(e.c_str());
    }
}

// The options of a run: --chiamate=N, --durata_max_s=S, --pausa_ms=P and, where the benchmark
// has other extensions' traffic, --rumore=E, taken out of the command line; the environment
// ($BREVOXTEL_BENCH_CHIAMATE and the others) gives the defaults.
struct Opzioni {
    int chiamate = 20;
    double durataMaxS = 0;
    int pausaMs = 0;
    // Events a second of other extensions' calls that the PBX sends besides the calls' own.
    int rumore = 0;
};

inline Opzioni leggiOpzioni(int& argc, char** argv, bool conRumore) {
    Opzioni o;
    if (const QByteArray v = qgetenv("BREVOXTEL_BENCH_CHIAMATE"); !v.isEmpty())
        o.chiamate = v.toInt();
    if (const QByteArray v = qgetenv("BREVOXTEL_BENCH_DURATA_MAX_S"); !v.isEmpty())
        o.durataMaxS = v.toDouble();
    if (const QByteArray v = qgetenv("BREVOXTEL_BENCH_PAUSA_MS"); !v.isEmpty())
        o.pausaMs = std::max(0, v.toInt());
    if (const QByteArray v = qgetenv("BREVOXTEL_BENCH_RUMORE"); conRumore && !v.isEmpty())
        o.rumore = std::max(0, v.toInt());
    int j = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--chiamate="))
            o.chiamate = a.mid(11).toInt();
        else if (a.startsWith("--durata_max_s="))
            o.durataMaxS = a.mid(15).toDouble();
        else if (a.startsWith("--pausa_ms="))
            o.pausaMs = std::max(0, a.mid(11).toInt());
        else if (conRumore && a.startsWith("--rumore="))
            o.rumore = std::max(0, a.mid(9).toInt());
        else
            argv[j++] = argv[i];
    }
    argc = j;
    argv[argc] = nullptr;
    o.chiamate = std::max(1, o.chiamate);
    return o;
}

// The process as the program's main() sets it up (offscreen, a session runtime folder for the
// instance lock, the application's names), then one run of `fn` over `chiamate` calls.
inline int eseguiBanco(int argc, char** argv, const char* nome, void (*fn)(benchmark::State&),
                       int chiamate) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fissaFusoOrario();
    QTemporaryDir sessione;
    if (!sessione.isValid()) {
        std::fprintf(stderr, "no temporary folder for XDG_RUNTIME_DIR\n");
        return 1;
    }
    qputenv("XDG_RUNTIME_DIR", sessione.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brevoxtel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setQuitOnLastWindowClosed(false);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark(nome, fn)
        ->Arg(chiamate)
        ->ArgName("chiamate")
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace banco
