#include "shell/LavoratoreDb.h"

#include "shell/ConnString.h"
#include "shell/DebugLog.h"
#include "shell/IniFile.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <thread>

Q_LOGGING_CATEGORY(lcLavoratoreDb, "brevoxtel.db")

namespace {

using Orologio = std::chrono::steady_clock;

// The drivers' cancel entry points, taken from the libraries Qt's SQL plug-ins already loaded.
using FnSqlCancel = short (*)(void*);
using FnSqliteInterrupt = void (*)(void*);

FnSqlCancel sqlCancel() {
    static const FnSqlCancel f = [] {
        void* lib = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            lib = dlopen("libodbc.so.2", RTLD_NOW);
        return lib ? reinterpret_cast<FnSqlCancel>(dlsym(lib, "SQLCancel")) : nullptr;
    }();
    return f;
}

FnSqliteInterrupt sqliteInterrupt() {
    static const FnSqliteInterrupt f = [] {
        void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            lib = dlopen("libsqlite3.so.0", RTLD_NOW);
        return lib ? reinterpret_cast<FnSqliteInterrupt>(dlsym(lib, "sqlite3_interrupt")) : nullptr;
    }();
    return f;
}

// The pointer a driver's handle() carries (SQLHANDLE, sqlite3*), or null.
void* puntatore(const QVariant& v) {
    if (!v.isValid() || !v.constData())
        return nullptr;
    // QODBC gives its statement handle as SQLHANDLE (a void*), QSQLITE its connection as
    // sqlite3*.
    const QByteArray tipo = v.typeName();
    if (tipo != "SQLHANDLE" && tipo != "void*" && tipo != "sqlite3*")
        return nullptr;
    return *static_cast<void* const*>(v.constData());
}

bool transitorio(const QSqlError& e) {
    // A database held by another process (SQLite's busy or locked), a cancelled statement, a
    // timeout or a connection fault: the same record may well succeed later.
    const QString codice = e.nativeErrorCode();
    if (codice == QLatin1String("5") || codice == QLatin1String("6") ||
        codice == QLatin1String("9"))
        return true;
    const QString t = e.text().toLower();
    for (const char* parola : {"locked", "busy", "interrupt", "timeout", "timed out", "cancel",
                               "connection", "could not send", "server closed", "no connection"})
        if (t.contains(QLatin1String(parola)))
            return true;
    return false;
}

} // namespace

// The state the caller's side, the worker's thread and the watch share; it outlives the
// facade when a worker stuck in a hung statement has to be left behind at shut-down.
struct LavoratoreDb::Nucleo {
    struct Voce {
        QString descrizione;
        Lavoro lavoro;
        QPointer<QObject> contesto;
        std::function<void(bool)> fatto;
        bool sostituibile = false;
        qint64 accodataMs = 0;
        int errori = 0;
    };

    Regolazioni reg;
    PathMapper paths;
    QElapsedTimer orologio;

    // Queues.
    std::mutex mutex;
    std::condition_variable cambiato;
    std::deque<Voce> letture;
    std::deque<Voce> scritture;
    bool scritturaInCorso = false;
    bool chiusura = false;
    Impostazioni correnti;
    // A wake-up of the worker posted and not yet run: at most one, however many requests come
    // while the worker drains the queues, so that its event queue does not grow with them.
    std::atomic<bool> svegliaInCoda{false};

    // The trace, while the facade lives.
    std::mutex mt;
    LavoratoreDb* facciata = nullptr;

    // The watch over the statement that runs.
    std::mutex mw;
    std::condition_variable cw;
    bool fine = false;
    std::uint64_t seq = 0;      // the statement under watch (0: none)
    std::uint64_t prossima = 0; // the last number given
    Orologio::time_point scadenza;
    int timeoutMs = 5000;
    void* stmt = nullptr;   // ODBC statement handle of the statement under watch
    void* sqlite = nullptr; // sqlite3* of its connection
    bool scaduta = false;
    bool annullando = false;
    bool bloccato = false; // a statement over the timeout has not come back yet
    int abbandonate = 0;

    Nucleo() { orologio.start(); }

    void traccia(const QString& testo) {
        qCWarning(lcLavoratoreDb).noquote() << testo;
        std::lock_guard l(mt);
        if (facciata)
            QMetaObject::invokeMethod(
                facciata, [f = facciata, testo] { emit f->traccia(testo); }, Qt::QueuedConnection);
    }

    static void rispondi(Voce& v, bool ok) {
        if (!v.fatto || !v.contesto)
            return;
        QMetaObject::invokeMethod(
            v.contesto.data(), [f = std::move(v.fatto), ok] { f(ok); }, Qt::QueuedConnection);
        v.fatto = nullptr;
    }

    void annullaLetture() {
        std::deque<Voce> annullate;
        {
            std::lock_guard l(mutex);
            annullate.swap(letture);
        }
        for (Voce& v : annullate)
            rispondi(v, false);
    }

    void iniziaAttesa(void* s, void* lite) {
        std::lock_guard l(mw);
        seq = ++prossima;
        scadenza = Orologio::now() + std::chrono::milliseconds(timeoutMs);
        stmt = s;
        sqlite = lite;
        scaduta = false;
        cw.notify_all();
    }

    // True when the statement went over the timeout.
    bool fineAttesa() {
        std::unique_lock l(mw);
        seq = 0;
        // The cancel may still be using the statement's handle.
        cw.wait(l, [this] { return !annullando; });
        stmt = nullptr;
        sqlite = nullptr;
        const bool s = scaduta;
        scaduta = false;
        bloccato = false;
        return s;
    }

    void sorveglia() {
        std::unique_lock l(mw);
        while (!fine) {
            if (seq == 0 || scaduta) {
                cw.wait(l);
                continue;
            }
            const std::uint64_t s = seq;
            if (cw.wait_until(l, scadenza, [&] { return fine || seq != s || scaduta; }))
                continue;
            scaduta = true;
            bloccato = true;
            annullando = true;
            ++abbandonate;
            void* h = stmt;
            void* lite = sqlite;
            const int ms = timeoutMs;
            l.unlock();
            // What waits for an answer gets it now; the records wait for the database.
            annullaLetture();
            traccia(QStringLiteral("Database: istruzione oltre %1 ms abbandonata, la connessione "
                                   "sarà sostituita")
                        .arg(ms));
            if (lite && sqliteInterrupt())
                sqliteInterrupt()(lite);
            // SQLCancel may itself wait for a server that does not answer: only this thread
            // waits with it.
            if (h && sqlCancel()) {
                const short rc = sqlCancel()(h);
                qCDebug(lcLavoratoreDb) << "SQLCancel:" << rc;
            }
            l.lock();
            annullando = false;
            cw.notify_all();
        }
    }
};

struct ContestoDb::Sorveglianza {
    LavoratoreDb::Nucleo& n;
};

QString ContestoDb::tabella(const QString& nome) const {
    return db_.driver() ? db_.driver()->escapeIdentifier(nome, QSqlDriver::TableName) : nome;
}

QString ContestoDb::campo(const QString& nome) const {
    return db_.driver() ? db_.driver()->escapeIdentifier(nome, QSqlDriver::FieldName) : nome;
}

bool ContestoDb::prepara(QSqlQuery& q, const QString& sql) {
    void* lite = db_.driverName() == QLatin1String("QSQLITE") && db_.driver()
                     ? puntatore(db_.driver()->handle())
                     : nullptr;
    s_.n.iniziaAttesa(nullptr, lite);
    const bool ok = q.prepare(sql);
    if (s_.n.fineAttesa())
        scaduta_ = true;
    if (!ok)
        errore_ = q.lastError();
    return ok;
}

bool ContestoDb::esegui(QSqlQuery& q) {
    void* stmt = q.result() && db_.driverName() == QLatin1String("QODBC")
                     ? puntatore(q.result()->handle())
                     : nullptr;
    void* lite = db_.driver() ? puntatore(db_.driver()->handle()) : nullptr;
    if (db_.driverName() != QLatin1String("QSQLITE"))
        lite = nullptr;
    s_.n.iniziaAttesa(stmt, lite);
    const bool ok = q.exec();
    if (s_.n.fineAttesa())
        scaduta_ = true;
    if (!ok)
        errore_ = q.lastError();
    return ok;
}

// Lives on the worker's thread: owns the connection and runs the jobs.
class LavoratoreDb::Esecutore : public QObject {
public:
    explicit Esecutore(std::shared_ptr<Nucleo> n) : n_(std::move(n)) {
        riprova_.setSingleShot(true);
        connect(&riprova_, &QTimer::timeout, this, [this] { elabora(); });
    }
    ~Esecutore() override { chiudiConnessione(); }

    void elabora() {
        for (;;) {
            Nucleo::Voce v;
            bool lettura = false;
            Impostazioni imp;
            {
                std::lock_guard l(n_->mutex);
                imp = n_->correnti;
                if (!n_->letture.empty()) {
                    v = std::move(n_->letture.front());
                    n_->letture.pop_front();
                    lettura = true;
                } else if (!n_->scritture.empty() && !riprova_.isActive()) {
                    v.lavoro = n_->scritture.front().lavoro;
                    n_->scritturaInCorso = true;
                } else {
                    return;
                }
            }
            {
                std::lock_guard l(n_->mw);
                n_->timeoutMs = imp.timeoutMs;
            }
            if (lettura) {
                // An answer later than the timeout is no use to who asked.
                bool ok = false;
                if (n_->orologio.elapsed() - v.accodataMs <= imp.timeoutMs && connetti(imp))
                    ok = esegui(v.lavoro).first;
                Nucleo::rispondi(v, ok);
                continue;
            }
            bool ok = false;
            bool passeggero = true;
            if (connetti(imp))
                std::tie(ok, passeggero) = esegui(v.lavoro);
            Nucleo::Voce finita;
            bool conclusa = false;
            {
                std::lock_guard l(n_->mutex);
                n_->scritturaInCorso = false;
                Nucleo::Voce& testa = n_->scritture.front();
                if (ok) {
                    conclusa = true;
                } else if (!passeggero && ++testa.errori >= 3) {
                    conclusa = true;
                    n_->traccia(QStringLiteral("Database: %1 non scritto dopo 3 errori")
                                    .arg(testa.descrizione));
                }
                if (conclusa) {
                    finita = std::move(testa);
                    n_->scritture.pop_front();
                }
                n_->cambiato.notify_all();
            }
            if (conclusa) {
                Nucleo::rispondi(finita, ok);
                continue;
            }
            // The database is away, locked or failing: the record waits at the head.
            if (!chiudendo_)
                riprova_.start(n_->reg.riprovaMs);
            return;
        }
    }

    // The shut-down: every waiting record gets one more try, then the thread ends.
    void scaricaEChiudi() {
        chiudendo_ = true;
        riprova_.stop();
        elabora();
        QThread::currentThread()->quit();
    }

private:
    // Runs a job; (done, a failure that may pass).
    std::pair<bool, bool> esegui(const Lavoro& lavoro) {
        bool ok = false;
        bool passeggero = true;
        bool chiudi = false;
        {
            ContestoDb::Sorveglianza s{*n_};
            ContestoDb ctx(s, QSqlDatabase::database(nome_, false));
            ok = lavoro(ctx);
            if (!ok && !ctx.scaduta() && !transitorio(ctx.errore())) {
                n_->traccia(QStringLiteral("Database: ") +
                            DebugLog::mascheraSegreti(ctx.errore().text()));
                // A statement error while the database still answers does not pass by itself.
                QSqlQuery probe(ctx.db());
                passeggero = !ctx.prepara(probe, QStringLiteral("SELECT 1")) || !ctx.esegui(probe);
                chiudi = passeggero;
            } else if (!ok && !ctx.scaduta()) {
                // A connection the server dropped is opened anew for the next job.
                QSqlQuery probe(ctx.db());
                chiudi = !ctx.prepara(probe, QStringLiteral("SELECT 1")) || !ctx.esegui(probe);
            }
            if (ctx.scaduta()) {
                n_->traccia(QStringLiteral("Database: connessione sostituita dopo un'istruzione "
                                           "oltre il tempo massimo"));
                chiudi = true;
            }
        }
        if (chiudi)
            chiudiConnessione();
        return {ok, passeggero};
    }

    void chiudiConnessione() {
        if (QSqlDatabase::contains(nome_)) {
            QSqlDatabase::database(nome_, false).close();
            QSqlDatabase::removeDatabase(nome_);
        }
        aperta_.clear();
    }

    bool connetti(const Impostazioni& imp) {
        if (imp.connstring.isEmpty())
            return false;
        if (!aperta_.isEmpty() && imp.connstring == aperta_ && QSqlDatabase::contains(nome_) &&
            QSqlDatabase::database(nome_, false).isOpen())
            return true;
        if (fallito_ && imp.connstring == fallita_ &&
            n_->orologio.elapsed() - fallitoAlleMs_ < n_->reg.attesaDopoFallimentoMs)
            return false;
        chiudiConnessione();
        const ConnString cs = ConnString::traduci(imp.connstring, n_->paths);
        bool ok = false;
        QString errore = cs.errore;
        if (cs.valida()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(cs.driver, nome_);
            // A connect that hangs is watched like a statement: lookups are answered meanwhile.
            n_->iniziaAttesa(nullptr, nullptr);
            // SQLite's own wait for a held file ends just after the watch has interrupted it.
            ok = cs.apri(db, n_->reg.loginTimeoutSec, imp.timeoutMs + 250);
            const bool scaduta = n_->fineAttesa();
            if (!ok)
                errore = DebugLog::mascheraSegreti(db.lastError().text());
            if (ok && db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
                // The server itself ends a statement that runs too long.
                ContestoDb::Sorveglianza s{*n_};
                ContestoDb ctx(s, db);
                QSqlQuery q(db);
                if (ctx.prepara(q, QStringLiteral("SET statement_timeout = %1").arg(imp.timeoutMs)))
                    ctx.esegui(q);
            }
            if (ok && scaduta)
                n_->traccia(QStringLiteral("Database: connessione aperta oltre il tempo massimo"));
        }
        if (ok) {
            fallito_ = false;
            aperta_ = imp.connstring;
            return true;
        }
        chiudiConnessione();
        fallito_ = true;
        fallitoAlleMs_ = n_->orologio.elapsed();
        fallita_ = imp.connstring;
        n_->traccia(QStringLiteral("Database: connessione non riuscita: ") + errore);
        return false;
    }

    std::shared_ptr<Nucleo> n_;
    const QString nome_ =
        QStringLiteral("LavoratoreDb-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    QString aperta_;
    bool fallito_ = false;
    qint64 fallitoAlleMs_ = 0;
    QString fallita_;
    bool chiudendo_ = false;
    QTimer riprova_{this};
};

LavoratoreDb::LavoratoreDb(std::function<Impostazioni()> impostazioni, PathMapper paths,
                           QObject* parent)
    : QObject(parent), impostazioni_(std::move(impostazioni)), n_(std::make_shared<Nucleo>()) {
    n_->paths = std::move(paths);
    n_->facciata = this;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("database"));
    esecutore_ = new Esecutore(n_);
    esecutore_->moveToThread(thread_);
    connect(thread_, &QThread::finished, esecutore_, &QObject::deleteLater);
    thread_->start();
    sorvegliante_ = std::thread([n = n_] { n->sorveglia(); });
}

LavoratoreDb::~LavoratoreDb() {
    {
        std::lock_guard l(n_->mt);
        n_->facciata = nullptr;
    }
    {
        std::lock_guard l(n_->mutex);
        n_->chiusura = true;
    }
    QMetaObject::invokeMethod(
        esecutore_, [e = esecutore_] { e->scaricaEChiudi(); }, Qt::QueuedConnection);
    const bool finito = thread_->wait(n_->reg.attesaChiusuraMs);
    {
        std::lock_guard l(n_->mutex);
        for (const Nucleo::Voce& v : n_->scritture)
            qCWarning(lcLavoratoreDb).noquote()
                << "database: not written at shut-down:" << v.descrizione;
    }
    {
        std::lock_guard l(n_->mw);
        n_->fine = true;
        n_->cw.notify_all();
    }
    if (finito) {
        delete thread_;
        sorvegliante_.join();
    } else {
        // A statement still hangs: the worker and its watch are left to the end of the process
        // (they share nothing with this object but the state they own together).
        qCWarning(lcLavoratoreDb) << "database: a statement still hangs at shut-down";
        sorvegliante_.detach();
    }
}

LavoratoreDb::Regolazioni& LavoratoreDb::regolazioni() {
    return n_->reg;
}

int LavoratoreDb::abbandonate() const {
    std::lock_guard l(n_->mw);
    return n_->abbandonate;
}

void LavoratoreDb::leggi(QObject* contesto, Lavoro lavoro, std::function<void(bool ok)> fatto) {
    const Impostazioni imp = impostazioni_ ? impostazioni_() : Impostazioni{};
    Nucleo::Voce v{QString(), std::move(lavoro),      contesto, std::move(fatto),
                   false,     n_->orologio.elapsed(), 0};
    bool bloccato = false;
    {
        std::lock_guard l(n_->mw);
        bloccato = n_->bloccato;
    }
    if (bloccato || imp.connstring.isEmpty()) {
        // The database does not answer now: the caller goes on without.
        Nucleo::rispondi(v, false);
        return;
    }
    std::optional<Nucleo::Voce> scartata;
    {
        std::lock_guard l(n_->mutex);
        n_->correnti = imp;
        if (n_->letture.size() >= n_->reg.maxLetture) {
            scartata = std::move(n_->letture.front());
            n_->letture.pop_front();
        }
        n_->letture.push_back(std::move(v));
    }
    if (scartata)
        Nucleo::rispondi(*scartata, false);
    sveglia();
}

void LavoratoreDb::scrivi(const QString& descrizione, Lavoro lavoro, QObject* contesto,
                          std::function<void(bool ok)> fatto, bool sostituibile) {
    const Impostazioni imp = impostazioni_ ? impostazioni_() : Impostazioni{};
    Nucleo::Voce v{descrizione,  std::move(lavoro),      contesto, std::move(fatto),
                   sostituibile, n_->orologio.elapsed(), 0};
    std::optional<Nucleo::Voce> scartata;
    {
        std::lock_guard l(n_->mutex);
        n_->correnti = imp;
        if (n_->scritture.size() >= n_->reg.maxScritture && !n_->scritture.empty()) {
            // The head may be under way: it stays.
            const std::size_t primo = n_->scritturaInCorso ? 1 : 0;
            std::size_t i = primo;
            while (i < n_->scritture.size() && !n_->scritture[i].sostituibile)
                ++i;
            if (i == n_->scritture.size())
                i = primo;
            if (i < n_->scritture.size()) {
                scartata = std::move(n_->scritture[i]);
                n_->scritture.erase(n_->scritture.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        n_->scritture.push_back(std::move(v));
    }
    if (scartata) {
        n_->traccia(QStringLiteral("Database: coda piena, %1 scartato").arg(scartata->descrizione));
        Nucleo::rispondi(*scartata, false);
    }
    sveglia();
}

void LavoratoreDb::sveglia() {
    // The wake-up waiting finds this request too: it is taken off before the queues are read.
    if (n_->svegliaInCoda.exchange(true))
        return;
    QMetaObject::invokeMethod(
        esecutore_,
        [e = esecutore_, n = n_] {
            n->svegliaInCoda.store(false);
            e->elabora();
        },
        Qt::QueuedConnection);
}

std::size_t LavoratoreDb::scrittureInAttesa() const {
    std::lock_guard l(n_->mutex);
    return n_->scritture.size();
}

bool LavoratoreDb::attendiScritture(int attesaMs) {
    std::unique_lock l(n_->mutex);
    return n_->cambiato.wait_for(l, std::chrono::milliseconds(attesaMs),
                                 [this] { return n_->scritture.empty() && !n_->scritturaInCorso; });
}

int LavoratoreDb::timeoutMsDaIni(const QString& pathIni) {
    if (pathIni.isEmpty())
        return 5000;
    bool ok = false;
    const int s = LeggiIni(pathIni, QStringLiteral("datiserver"), QStringLiteral("TimeoutSql"),
                           QStringLiteral("5"))
                      .trimmed()
                      .toInt(&ok);
    return ok && s >= 1 && s <= 300 ? s * 1000 : 5000;
}
