// The whole program in softphone mode, in one process, as a user runs it: the real Applicazione
// built as main() builds it (its windows, the skinned phone window with its labels, the command
// link, the database) on the scripted voice engine, driven by PQ71 from another thread, so that
// only the program's own work and the engine's replies run on the main thread.
//
// Each call: PQ71 sends "DIAL:<number>|CAMP7|<case>", the program dials through the phone's
// call key, the engine reports the call going out and ringing at the far end one event-loop turn
// later, and the program tells PQ71 "STAT:32|ring-back "; the far end then answers (the drive
// posts the engine's "complete" state to the main thread) and the program tells PQ71
// "STAT:256|connesso"; PQ71 sends "HANG:", the engine reports the call free one turn after the
// hang-up and the program tells PQ71 "STAT:1|in attesa". A call is driven to its end before the
// next one starts.
//
// Measured per call and reported over the last 100 calls at 100, 1,000 and 10,000 calls (and at
// the last call): DIAL sent -> the engine asked to call, DIAL sent -> ring-back notice, answer
// posted -> connected notice, HANG sent -> idle notice (p50 and p99), the resident memory, the
// lines of the trace lists, the rows of the other lists of the windows and the objects.
//
// Options as bench_programma_manager's: --chiamate=N or $BREVOXTEL_BENCH_CHIAMATE (default 20),
// --durata_max_s=S or $BREVOXTEL_BENCH_DURATA_MAX_S, --pausa_ms=P or $BREVOXTEL_BENCH_PAUSA_MS
// (a wait on the drive's thread before each DIAL, answer and HANG; never on the program's).
#include "BancoProgramma.h"
#include "app/Applicazione.h"
#include "phone/StatoTelefono.h"
#include "phonewindow/SkinPredefinita.h"
#include "shell/DataFolder.h"
#include "shell/SchemaDb.h"
#include "shell/SiteSettings.h"
#include "support/ScriptedVoiceEngine.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/ListaTraccia.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

using namespace banco;

// The far end as the drive plays it: the engine rings out one turn after the program's call and
// tells the drive when it was asked; the answer comes when the drive posts it; a hang-up frees
// the call one turn later (the scripted engine's automatic mode). The operations' record is
// emptied at each call, so that the engine's memory does not grow with the calls.
class MotoreBench : public ScriptedVoiceEngine {
public:
    struct Chiamata {
        Istante quando;
        QString numero;
    };

    MotoreBench() : ScriptedVoiceEngine(std::make_shared<SystemClock>()) { automatico = true; }

    void call(const QString& numero) override {
        const Istante t = Orologio::now();
        azzera();
        QTimer::singleShot(0, this, [this, numero] {
            emitCallState(0, 6, numero, QStringLiteral("Cliente"));
            emitCallState(0, 14, numero, QStringLiteral("Cliente"));
        });
        std::lock_guard<std::mutex> g(m_);
        ultima_ = {t, numero};
        ++contate_;
        cv_.notify_all();
    }

    // The call n (0-based) the program placed, once placed.
    std::optional<Chiamata> attendiChiamata(int n, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> g(m_);
        const Istante limite = Orologio::now() + kAttesa;
        while (contate_ <= n && !stop && Orologio::now() < limite)
            cv_.wait_until(g, std::min(limite, Orologio::now() + milliseconds(50)));
        if (contate_ <= n)
            return std::nullopt;
        return ultima_;
    }

    // From the drive's thread: the far end answers; the engine reports it on the main thread.
    Istante rispondeLontano(const QString& numero) {
        const Istante t = Orologio::now();
        QMetaObject::invokeMethod(
            this, [this, numero] { emitCallState(0, 22, numero, QStringLiteral("Cliente")); },
            Qt::QueuedConnection);
        return t;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    Chiamata ultima_;
    int contate_ = 0;
};

struct Misura {
    Istante dial, chiamata, risposta, hang;
    Istante stat[3];
};

// What the program holds, sampled on the main thread: the lines of every trace list, the rows of
// every other list, table and combo box of its windows, and its objects.
struct Contenuto {
    int traccia = 0, righe = 0, oggetti = 0;
};

struct Finestra {
    int chiamate = 0; // calls made when the window closes
    int da = 0;       // first call of the window (1-based)
    double chiamataP50 = 0, chiamataP99 = 0;
    double statP50[3] = {}, statP99[3] = {};
    double rss = 0;
    Contenuto contenuto;
};

Finestra finestra(const std::vector<Misura>& m, int fine, double rss, Contenuto c) {
    Finestra f;
    f.chiamate = fine;
    f.da = std::max(0, fine - kFinestra);
    std::vector<double> chiamata, stat[3];
    for (int i = f.da; i < fine; ++i) {
        const Misura& x = m[static_cast<size_t>(i)];
        chiamata.push_back(ms(x.dial, x.chiamata));
        stat[0].push_back(ms(x.dial, x.stat[0]));
        stat[1].push_back(ms(x.risposta, x.stat[1]));
        stat[2].push_back(ms(x.hang, x.stat[2]));
    }
    f.chiamataP50 = percentile(chiamata, 0.50);
    f.chiamataP99 = percentile(chiamata, 0.99);
    for (int k = 0; k < 3; ++k) {
        f.statP50[k] = percentile(stat[k], 0.50);
        f.statP99[k] = percentile(stat[k], 0.99);
    }
    f.rss = rss;
    f.contenuto = c;
    ++f.da;
    return f;
}

banco::Opzioni opzioni;

Contenuto contenuto(Applicazione& programma) {
    Contenuto c;
    c.oggetti = static_cast<int>(programma.findChildren<QObject*>().size());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        c.oggetti += 1 + static_cast<int>(w->findChildren<QObject*>().size());
        for (ListaTraccia* l : w->findChildren<ListaTraccia*>())
            c.traccia += l->count();
        for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>())
            if (!qobject_cast<ListaTraccia*>(v) && v->model())
                c.righe += v->model()->rowCount();
        for (QComboBox* b : w->findChildren<QComboBox*>())
            c.righe += b->count();
    }
    return c;
}

void BM_ProgrammaSoftphone(benchmark::State& state) {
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

    Pq71Finto pq71;
    if (!pq71.avvia()) {
        state.SkipWithError("no loopback sockets");
        return;
    }
    const quint16 portaComandi = portaUdpLibera();

    // The operator profile, the site settings with the internal phone on the engine, and the
    // IAX profile of extension 201.
    scriviFile(home + QStringLiteral("/Brevox.ini"),
               "127.0.0.1\r\n 5038 \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n\r\n 0 \r\n"
               " 0 \r\nFalse\r\nFalse\r\n\r\n");
    scriviFile(home + QStringLiteral("/Asterisk.ini"),
               "[Asterisk]\r\nConnettiMonitorAsterisk=0\r\nUsaTelefonoInterno=1\r\nUsaActiveX=1\r\n"
               "UsaDLL=0\r\n[datiserver]\r\nconnstring=Provider=SQLite;Data Source=" +
                   fileDb.toLocal8Bit() + "\r\n");
    scriviFile(home + QStringLiteral("/profilo.ini"),
               "201\r\nprova\r\n\r\n127.0.0.1\r\n201\r\nOperatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n"
               "\r\n\r\n");

    qputenv("BREVOXTEL_HOME", home.toLocal8Bit());
    qputenv("BREVOXTEL_PQ71_PORT", QByteArray::number(pq71.porta()));
    qputenv("BREVOXTEL_PORT", QByteArray::number(portaComandi));

    // As main() does, with PQ71's command line and the scripted engine.
    StatoTelefono app;
    app.RigaComando = QStringLiteral("USER:A12|Operatore Uno*PQ71ADO");
    if (!DataFolder::prepara(app)) {
        state.SkipWithError("program folder not ready");
        return;
    }
    if (!SkinPredefinita::installa(app.percorsi.programFolder())) {
        state.SkipWithError("default skin not installed");
        return;
    }
    app.sito = SiteSettings::load(SiteSettings::defaultPath(app.percorsi));
    MotoreBench* motore = nullptr;
    Applicazione programma(app, [&motore] {
        auto m = std::make_unique<MotoreBench>();
        motore = m.get();
        return std::unique_ptr<MotoreIax>(std::move(m));
    });
    if (const std::optional<int> fine = programma.avvia()) {
        state.SkipWithError(("start-up ended with " + std::to_string(*fine)).c_str());
        return;
    }
    // The phone window opens and the engine registers once the program runs its event loop.
    auto telefono = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<Frm_Solo_Telefono*>(w); t && t->isVisible())
                return t;
        return static_cast<Frm_Solo_Telefono*>(nullptr);
    };
    for (int attesa = 0; (!motore || !telefono()) && attesa < 100; ++attesa)
        pompa(100);
    if (!motore || !telefono()) {
        state.SkipWithError("no voice engine or no phone window after start-up");
        programma.chiudi(0);
        return;
    }
    pompa(500);
    pq71.svuota();

    // The measurements' table is made resident before the first call, so that the
    // resident-memory figures show the program's memory, not the benchmark's growing table.
    std::vector<Misura> misure(static_cast<size_t>(chiamate));
    misure.clear();
    std::map<int, double> rss;
    std::map<int, Contenuto> tenuti;
    std::mutex mTenuti;
    std::string errore;
    std::atomic<bool> stop{false};
    std::atomic<bool> finito{false};
    const Istante inizio = Orologio::now();
    const Contenuto iniziale = contenuto(programma);

    for (auto _ : state) {
        QEventLoop loop;
        // The drive runs beside the program; the main thread only runs the program's events.
        std::thread guida([&] {
            auto pausa = [] {
                if (opzioni.pausaMs > 0)
                    std::this_thread::sleep_for(milliseconds(opzioni.pausaMs));
            };
            auto attendiStat = [&](int i, int k) -> std::optional<Istante> {
                const QByteArray atteso(kStat[k]);
                const auto d = pq71.attendi(atteso.left(atteso.indexOf('|') + 1), stop);
                if (!d) {
                    errore = "call " + std::to_string(i + 1) + ": no " +
                             atteso.trimmed().toStdString() + " within 60 s";
                    return std::nullopt;
                }
                if (d->dati != atteso) {
                    errore = "call " + std::to_string(i + 1) + ": unexpected notice " +
                             d->dati.trimmed().toStdString();
                    return std::nullopt;
                }
                return d->arrivo;
            };
            for (int i = 0; i < chiamate && !stop; ++i) {
                if (opzioni.durataMaxS > 0 &&
                    ms(inizio, Orologio::now()) / 1000.0 >= opzioni.durataMaxS) {
                    std::fprintf(stderr, "[bench] time box of %.0f s reached after %d calls\n",
                                 opzioni.durataMaxS, i);
                    break;
                }
                pausa();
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
                const auto c = motore->attendiChiamata(i, stop);
                if (!c) {
                    errore = "call " + std::to_string(i + 1) +
                             ": the engine was not asked to "
                             "call within 60 s";
                    break;
                }
                if (!c->numero.endsWith(QString::fromLatin1(numero))) {
                    errore = "call " + std::to_string(i + 1) + ": the engine called " +
                             c->numero.toStdString();
                    break;
                }
                x.chiamata = c->quando;
                const auto s0 = attendiStat(i, 0);
                if (!s0)
                    break;
                x.stat[0] = *s0;
                pausa();
                x.risposta = motore->rispondeLontano(c->numero);
                const auto s1 = attendiStat(i, 1);
                if (!s1)
                    break;
                x.stat[1] = *s1;
                pausa();
                const auto hang = pq71.comando("HANG:\r\n", portaComandi);
                if (!hang) {
                    errore = "HANG not sent";
                    break;
                }
                x.hang = *hang;
                const auto s2 = attendiStat(i, 2);
                if (!s2)
                    break;
                x.stat[2] = *s2;
                misure.push_back(x);
                const int fatte = i + 1;
                if (fatte == 100 || fatte == 1000 || fatte == 10000 || fatte == chiamate) {
                    rss[fatte] = rssMB();
                    // What the program holds, read between calls on its own thread.
                    QMetaObject::invokeMethod(
                        &programma,
                        [&, fatte] {
                            const Contenuto t = contenuto(programma);
                            std::lock_guard<std::mutex> g(mTenuti);
                            tenuti[fatte] = t;
                        },
                        Qt::QueuedConnection);
                }
                if (fatte % 500 == 0) {
                    const Finestra f = finestra(misure, fatte, 0, {});
                    std::fprintf(stderr,
                                 "[bench] %d calls, %.1f s; last %d: DIAL>STAT:32 p50 %.2f ms, "
                                 "HANG>STAT:1 p50 %.2f ms, RSS %.0f MB\n",
                                 fatte, ms(inizio, Orologio::now()) / 1000.0, kFinestra,
                                 f.statP50[0], f.statP50[2], rssMB());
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
    // The last samples of what the program holds were posted before the loop's end.
    pompa(50);

    if (!misure.empty() && !rss.count(static_cast<int>(misure.size()))) {
        rss[static_cast<int>(misure.size())] = rssMB();
        tenuti[static_cast<int>(misure.size())] = contenuto(programma);
    }

    const Pq71Finto::Altri altri = pq71.altri();
    const std::string chiusura = chiudiConQuit(pq71, portaComandi, [&] { programma.chiudi(0); });

    // The report.
    const int fatte = static_cast<int>(misure.size());
    std::vector<Finestra> finestre;
    for (const auto& [n, r] : rss)
        if (n <= fatte)
            finestre.push_back(finestra(misure, n, r, tenuti[n]));
    std::fprintf(stderr,
                 "\nWhole program, softphone mode: %d calls (%.1f s), windows of the last %d "
                 "calls; times in ms\n",
                 fatte, ms(inizio, Orologio::now()) / 1000.0, kFinestra);
    std::fprintf(stderr, "before the first call: trace lines %d, list rows %d, objects %d\n",
                 iniziale.traccia, iniziale.righe, iniziale.oggetti);
    std::fprintf(stderr, "%7s %11s %15s %15s %15s %15s %8s %6s %6s %8s\n", "calls", "window",
                 "DIAL>call p50/99", "DIAL>STAT:32", "ans>STAT:256", "HANG>STAT:1", "RSS MB",
                 "traces", "rows", "objects");
    for (const Finestra& f : finestre) {
        char w[32];
        std::snprintf(w, sizeof w, "%d-%d", f.da, f.chiamate);
        std::fprintf(stderr,
                     "%7d %11s %7.2f/%-8.2f %7.2f/%-7.2f %7.2f/%-7.2f %7.2f/%-7.2f %8.1f %6d %6d "
                     "%8d\n",
                     f.chiamate, w, f.chiamataP50, f.chiamataP99, f.statP50[0], f.statP99[0],
                     f.statP50[1], f.statP99[1], f.statP50[2], f.statP99[2], f.rss,
                     f.contenuto.traccia, f.contenuto.righe, f.contenuto.oggetti);
        const std::string p = "n" + std::to_string(f.chiamate) + "_";
        state.counters[p + "dial_call_p50_ms"] = f.chiamataP50;
        state.counters[p + "dial_call_p99_ms"] = f.chiamataP99;
        const char* nomi[3] = {"dial_stat32", "answer_stat256", "hang_stat1"};
        for (int k = 0; k < 3; ++k) {
            state.counters[p + nomi[k] + "_p50_ms"] = f.statP50[k];
            state.counters[p + nomi[k] + "_p99_ms"] = f.statP99[k];
        }
        state.counters[p + "rss_MB"] = f.rss;
        state.counters[p + "trace_lines"] = f.contenuto.traccia;
        state.counters[p + "list_rows"] = f.contenuto.righe;
        state.counters[p + "objects"] = f.contenuto.oggetti;
    }
    state.counters["calls"] = fatte;
    concludi(state, altri, errore, chiusura);
}

} // namespace

int main(int argc, char** argv) {
    opzioni = banco::leggiOpzioni(argc, argv, false);
    return banco::eseguiBanco(argc, argv, "BM_ProgrammaSoftphone", BM_ProgrammaSoftphone,
                              opzioni.chiamate);
}
