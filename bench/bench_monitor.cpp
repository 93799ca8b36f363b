// The extension monitor under load: a grid of 200 tiles fed 2,000 PBX events a second through
// the manager link's loopback socket, while the window polls a CT_Monitor of 500 rows every
// second. Each iteration is one second of that traffic; the counters are the longest stall of
// the event loop and the process's CPU time as a share of one core.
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
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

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

// The program's manager mode with the monitor open, against a PBX stand-in on loopback.
struct Banco {
    Cartella cartella;
    StatoTelefono st;
    QTcpServer pbx;
    QTcpSocket* client = nullptr;
    QByteArray ricevuto;
    AzioniFinestra azioni{st};
    CollegamentoComandi comandi{st, &azioni, nullptr};
    CtMonitor ctMonitor{st};
    Frm_Main_Asterisk main{st};
    MonitorApp monitor{st, main};
    AssemblaggioManager manager{
        st, CollegamentiManager{comandi, ctMonitor, nullptr, nullptr, nullptr, nullptr, &monitor}};
    int prossimo = 0;

    bool avvia() {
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
        if (!pbx.listen(QHostAddress::LocalHost, 0))
            return false;
        st.pannello.wsRemotePort = pbx.serverPort();
        QObject::connect(&pbx, &QTcpServer::newConnection, [this] {
            client = pbx.nextPendingConnection();
            client->write("Asterisk Call Manager/1.0\r\n");
            QObject::connect(client, &QTcpSocket::readyRead, [this] {
                ricevuto += client->readAll();
                if (ricevuto.contains("Action: login")) {
                    ricevuto.clear();
                    client->write("Response: Success\r\nMessage: Authentication accepted\r\n\r\n");
                }
            });
        });
        main.show();
        manager.peer.chkMonitor = true;
        monitor.chkMonitor_Click(true);
        monitor.finestra().impostaIntervallo(1000);
        manager.link.cmdConnetti_Click();
        return pompa([this] { return manager.link.FlagAutenticato; });
    }

    // `n` call events on the extensions in turn: ringing, answered, hung up.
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

void BM_MonitorSottoCarico(benchmark::State& state) {
    Banco b;
    if (!b.avvia() || !b.client) {
        state.SkipWithError("no loopback");
        return;
    }
    Frm_Monitor_Asterisk& f = b.monitor.finestra();
    // The event loop's turns, seen by a 2-ms timer.
    QElapsedTimer tempo;
    qint64 ultimo = 0, blocco = 0;
    QTimer battito;
    battito.setTimerType(Qt::PreciseTimer);
    QObject::connect(&battito, &QTimer::timeout, [&] {
        const qint64 ora = tempo.elapsed();
        blocco = std::max(blocco, ora - ultimo);
        ultimo = ora;
    });
    // The PBX sends a slice of events every 10 ms.
    QTimer pbx;
    pbx.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pbx, &QTimer::timeout,
                     [&] { b.client->write(b.eventi(kEventiAlSecondo / 100)); });
    double cpuMassima = 0, bloccoMassimo = 0;
    qint64 cpuTotale = 0, msTotali = 0;
    const int ridisegniPrima = f.ridisegni();
    for (auto _ : state) {
        tempo.start();
        ultimo = 0;
        blocco = 0;
        battito.start(2);
        pbx.start(10);
        const qint64 cpu0 = cpuProcessoNs();
        QElapsedTimer secondo;
        secondo.start();
        while (secondo.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 cpu = cpuProcessoNs() - cpu0;
        const qint64 ms = secondo.elapsed();
        pbx.stop();
        battito.stop();
        cpuTotale += cpu;
        msTotali += ms;
        cpuMassima = std::max(cpuMassima, 100.0 * static_cast<double>(cpu) / (ms * 1.0e6));
        bloccoMassimo = std::max(bloccoMassimo, static_cast<double>(blocco));
    }
    state.counters["stallo_max_ms"] = bloccoMassimo;
    state.counters["cpu_media_%"] =
        100.0 * static_cast<double>(cpuTotale) / (static_cast<double>(msTotali) * 1.0e6);
    state.counters["cpu_max_%"] = cpuMassima;
    state.counters["eventi_analizzati"] = static_cast<double>(b.manager.an.messaggiVisti);
    state.counters["ridisegni_al_s"] = 1000.0 * (f.ridisegni() - ridisegniPrima) /
                                       static_cast<double>(std::max<qint64>(1, msTotali));
    state.counters["tessere"] = f.griglia().conta();
}
BENCHMARK(BM_MonitorSottoCarico)->Unit(benchmark::kMillisecond)->UseRealTime();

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
