// The extension monitor under load: a grid of 200 tiles fed 2,000 PBX events a second through
// the manager link's loopback socket, while the window polls a CT_Monitor of 500 rows every
// second. Each iteration is one second of that traffic; the counters are the longest stall of
// the event loop and the program's CPU time (the process's, less the PBX stand-in's thread) as a
// share of one core.
#include "ami/AzioniFinestra.h"
#include "ami/CtMonitor.h"
#include "app/AssemblaggioManager.h"
#include "app/MonitorApp.h"
#include "crmlink/CollegamentoComandi.h"
#include "phone/StatoTelefono.h"
#include "shell/IniFile.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

namespace {

constexpr int kTessere = 200;
constexpr int kRighe = 500;
constexpr int kEventiAlSecondo = 2000;

qint64 cpuProcessoNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool pompa(const std::function<bool()>& fatto, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!fatto() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return fatto();
}

// A program folder with the database of 500 operator rows.
struct Cartella {
    QTemporaryDir dir;
    Cartella() {
        qputenv("BREVOXTEL_HOME", dir.path().toLocal8Bit());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "semina");
            db.setDatabaseName(dir.filePath(QStringLiteral("monitor.db")));
            db.open();
            QSqlQuery q(db);
            q.exec(R"(CREATE TABLE "CT_Monitor" ("Interno" VARCHAR(20), "ID_Agent" VARCHAR(20),
                      "Descrizione" VARCHAR(100), "statolog" VARCHAR(20), "statoLinea" VARCHAR(20),
                      "statoACD" VARCHAR(10), "OraLogin" VARCHAR(8), "OraLogout" VARCHAR(8),
                      "KeepAlive" TEXT))");
            db.transaction();
            q.prepare(R"(INSERT INTO "CT_Monitor" VALUES (?, ?, ?, ?, ?, 'AST', '08:00:00', NULL,
                         '2026-03-02T09:00:00.000'))");
            const char* stati[] = {"IDLE", "TALKING", "IN USE", "OFF"};
            for (int i = 0; i < kRighe; ++i) {
                q.addBindValue(QString::number(3000 + i));
                q.addBindValue(QStringLiteral("A%1").arg(i));
                q.addBindValue(QStringLiteral("Operatore %1").arg(i));
                q.addBindValue(i % 5 ? QStringLiteral("LOGGED_IN") : QStringLiteral("LOGGED_OUT"));
                q.addBindValue(QString::fromLatin1(stati[i % 4]));
                q.exec();
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase("semina");
        IniFile::write(dir.filePath(QStringLiteral("Asterisk.ini")), QStringLiteral("datiserver"),
                       QStringLiteral("connstring"),
                       QStringLiteral("Provider=SQLite;Data Source=monitor.db"));
    }
};

qint64 cpuThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The PBX stand-in, on a thread of its own so that only the program's work runs on the main
// thread: it answers the login and, once started, sends a slice of call events every 10 ms
// (ringing, answered, hung up on the extensions in turn). Its own CPU time is kept apart.
class PbxFinto : public QObject {
public:
    QTcpServer server{this};
    QTcpSocket* client = nullptr;
    QByteArray ricevuto;
    QTimer invio{this};
    int prossimo = 0;
    std::atomic<qint64> cpuNs{0};
    std::atomic<bool> collegato{false};

    void prepara() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            client = server.nextPendingConnection();
            client->write("Asterisk Call Manager/1.0\r\n");
            QObject::connect(client, &QTcpSocket::readyRead, this, [this] {
                ricevuto += client->readAll();
                if (ricevuto.contains("Action: login")) {
                    ricevuto.clear();
                    client->write("Response: Success\r\nMessage: Authentication accepted\r\n\r\n");
                    collegato = true;
                }
            });
        });
        invio.setTimerType(Qt::PreciseTimer);
        invio.setInterval(10);
        QObject::connect(&invio, &QTimer::timeout, this, [this] {
            const qint64 t0 = cpuThreadNs();
            if (client)
                client->write(eventi(kEventiAlSecondo / 100));
            cpuNs += cpuThreadNs() - t0;
        });
    }

    QByteArray eventi(int n) {
        QByteArray out;
        static const char* stati[] = {"Ringing", "Up", "Down"};
        for (int i = 0; i < n; ++i, ++prossimo) {
            const QByteArray canale = "SIP/" + QByteArray::number(3000 + (prossimo / 3) % 100) +
                                      "-" + QByteArray::number(prossimo / 300, 16);
            const QByteArray uid = QByteArray::number(1700000000 + prossimo / 3);
            if (prossimo % 3 == 2)
                out += "Event: Hangup\r\nPrivilege: call,all\r\nChannel: " + canale +
                       "\r\nUniqueid: " + uid + "\r\nCause: 16\r\n\r\n";
            else
                out += "Event: Newstate\r\nPrivilege: call,all\r\nChannel: " + canale +
                       "\r\nState: " + stati[prossimo % 3] +
                       "\r\nCallerID: 3355551234\r\nCallerIDName: Cliente\r\nUniqueid: " + uid +
                       "\r\n\r\n";
        }
        return out;
    }
};

// The program's manager mode with the monitor open, against the PBX stand-in on loopback.
struct Banco {
    Cartella cartella;
    StatoTelefono st;
    QThread filo;
    PbxFinto* pbx = new PbxFinto;
    AzioniFinestra azioni{st};
    CollegamentoComandi comandi{st, &azioni, nullptr};
    CtMonitor ctMonitor{st};
    Frm_Main_Asterisk main{st};
    MonitorApp monitor{st, main};
    AssemblaggioManager manager{
        st, CollegamentiManager{comandi, ctMonitor, nullptr, nullptr, nullptr, nullptr, &monitor}};

    ~Banco() {
        QMetaObject::invokeMethod(
            pbx, [this] { delete pbx; }, Qt::BlockingQueuedConnection);
        filo.quit();
        filo.wait();
    }

    // `conMonitor` false: the same traffic with the monitor never opened, for comparison.
    bool avvia(bool conMonitor = true) {
        st.PathIni = cartella.dir.filePath(QStringLiteral("Asterisk.ini"));
        st.IdTileInterno = QStringLiteral("201");
        st.pannello.TxtInterno = QStringLiteral("SIP/201");
        st.pannello.wsRemoteHost = QStringLiteral("127.0.0.1");
        st.pannello.TxtLogin = QStringLiteral("brevox");
        st.QuantiInterni = kTessere;
        st.PrimoInterno = 3000;
        // The PBX's extensions as the peer list fills the table.
        for (int i = 0; i < 100; ++i) {
            DatiLinea& e = st.TabellaInterni[static_cast<std::size_t>(i)];
            e.Interno = QString::number(3000 + i);
            e.IndirizzoIP = QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1);
            e.StatoTesto = QStringLiteral("IDLE");
        }
        pbx->moveToThread(&filo);
        filo.start();
        QMetaObject::invokeMethod(
            pbx, [this] { pbx->prepara(); }, Qt::BlockingQueuedConnection);
        if (!pbx->server.isListening())
            return false;
        st.pannello.wsRemotePort = pbx->server.serverPort();
        main.show();
        if (conMonitor) {
            manager.peer.chkMonitor = true;
            monitor.chkMonitor_Click(true);
            monitor.finestra().impostaIntervallo(1000);
        }
        manager.link.cmdConnetti_Click();
        return pompa([this] { return manager.link.FlagAutenticato && pbx->collegato; });
    }
    void invia(bool si) {
        QMetaObject::invokeMethod(
            pbx, [this, si] { si ? pbx->invio.start() : pbx->invio.stop(); },
            Qt::BlockingQueuedConnection);
    }
};

void BM_MonitorSottoCarico(benchmark::State& state) {
    Banco b;
    const bool conMonitor = state.range(0) != 0;
    if (!b.avvia(conMonitor)) {
        state.SkipWithError("no loopback");
        return;
    }
    Frm_Monitor_Asterisk* f = b.monitor.finestraCaricata();
    // The window shown, painted and filled once before the measure (fonts loaded, first read).
    {
        QEventLoop giro;
        QTimer::singleShot(1500, &giro, &QEventLoop::quit);
        giro.exec();
    }
    // The event loop's turns, seen by a 10-ms timer.
    QElapsedTimer tempo;
    qint64 ultimo = 0, blocco = 0;
    // The main thread's own CPU time between two turns: a gap that is not the program's work
    // is the machine's scheduling.
    qint64 cpuUltimo = 0, bloccoCpu = 0;
    QTimer battito;
    battito.setTimerType(Qt::PreciseTimer);
    QObject::connect(&battito, &QTimer::timeout, [&] {
        const qint64 ora = tempo.elapsed();
        blocco = std::max(blocco, ora - ultimo);
        ultimo = ora;
        const qint64 c = cpuThreadNs();
        if (cpuUltimo)
            bloccoCpu = std::max(bloccoCpu, c - cpuUltimo);
        cpuUltimo = c;
    });
    double cpuMassima = 0, bloccoMassimo = 0, bloccoCpuMassimo = 0;
    qint64 cpuTotale = 0, msTotali = 0;
    const int ridisegniPrima = f ? f->ridisegni() : 0;
    for (auto _ : state) {
        tempo.start();
        ultimo = 0;
        blocco = 0;
        cpuUltimo = 0;
        battito.start(10);
        b.invia(true);
        const qint64 cpu0 = cpuProcessoNs() - b.pbx->cpuNs;
        QElapsedTimer secondo;
        secondo.start();
        QEventLoop giro;
        QTimer::singleShot(1000, &giro, &QEventLoop::quit);
        giro.exec();
        // The program's CPU time: the process's, less the stand-in's.
        const qint64 cpu = cpuProcessoNs() - b.pbx->cpuNs - cpu0;
        const qint64 ms = secondo.elapsed();
        b.invia(false);
        battito.stop();
        cpuTotale += cpu;
        msTotali += ms;
        cpuMassima = std::max(cpuMassima, 100.0 * static_cast<double>(cpu) / (ms * 1.0e6));
        bloccoMassimo = std::max(bloccoMassimo, static_cast<double>(blocco));
        bloccoCpuMassimo = std::max(bloccoCpuMassimo, static_cast<double>(bloccoCpu) / 1.0e6);
    }
    state.counters["stallo_max_ms"] = bloccoMassimo;
    state.counters["lavoro_max_tra_turni_ms"] = bloccoCpuMassimo;
    state.counters["cpu_media_%"] =
        100.0 * static_cast<double>(cpuTotale) / (static_cast<double>(msTotali) * 1.0e6);
    state.counters["cpu_max_%"] = cpuMassima;
    state.counters["eventi_analizzati"] = static_cast<double>(b.manager.an.messaggiVisti);
    if (f) {
        state.counters["ridisegni_al_s"] = 1000.0 * (f->ridisegni() - ridisegniPrima) /
                                           static_cast<double>(std::max<qint64>(1, msTotali));
        state.counters["tessere"] = f->griglia().conta();
    }
}
// Argument 1: the monitor open (the measure); 0: the same PBX traffic without it.
BENCHMARK(BM_MonitorSottoCarico)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
