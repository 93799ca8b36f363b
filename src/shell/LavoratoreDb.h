#pragma once

#include "shell/PathMapper.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QSqlQuery;
class QThread;

// What a job sees on the worker's thread: the worker's connection, the driver's quoting, and
// the way to run its statements under the worker's watch.
class ContestoDb {
public:
    struct Sorveglianza;
    ContestoDb(Sorveglianza& sorveglianza, QSqlDatabase db) : s_(sorveglianza), db_(db) {}
    QSqlDatabase db() const { return db_; }
    QString tabella(const QString& nome) const;
    QString campo(const QString& nome) const;
    // Prepares `sql` on `q` under the statement timeout (SQLite reads its schema here, and may
    // wait for a file another process holds). False when it failed.
    bool prepara(QSqlQuery& q, const QString& sql);
    // Runs `q` (prepared, values bound) under the statement timeout: past it the statement is
    // cancelled where the driver allows and the connection is replaced afterwards. False when
    // it failed; the error is kept for the worker.
    bool esegui(QSqlQuery& q);
    const QSqlError& errore() const { return errore_; }
    // A statement of the job went over the timeout.
    bool scaduta() const { return scaduta_; }

private:
    Sorveglianza& s_;
    QSqlDatabase db_;
    QSqlError errore_;
    bool scaduta_ = false;
};

// The centre's database on a thread and a connection of its own, so no statement ever runs on
// the window's thread and a hung or locked database holds up nothing but this worker.
// - Lookups (leggi) are answered on the caller's thread, by a queued call of `fatto`; one the
//   database cannot answer in time (no connection, a statement over the timeout, more than
//   `maxLetture` waiting, or waiting longer than the timeout) is answered "failed" at once.
// - Records (scrivi: Stat_PC, CT_Monitor) are written once each and in the order given. While
//   the database is away or locked they wait and are tried again; the queue holds at most
//   `maxScritture` records: when full, the oldest record marked replaceable (a CT_Monitor row,
//   which a newer row of the queue supersedes) is dropped first, else the oldest record, each
//   with a trace line. A record whose statement keeps failing while the database answers
//   (three tries) is dropped with a trace line.
// - A statement running longer than the timeout (datiserver/TimeoutSql, seconds, default 5) is
//   abandoned: SQLCancel through the ODBC statement handle, sqlite3_interrupt on SQLite, and on
//   PostgreSQL the server's own statement_timeout; the connection is replaced once the driver
//   gives the statement back, and a trace line says so. SQLite's busy timeout is the same.
// - The connection string and the timeout are read on the caller's thread at every request, so
//   a corrected settings file takes effect without a restart; a failed connect is not retried
//   for `attesaDopoFallimentoMs` unless the string changes.
// - On destruction the waiting records get one more try, bounded by `attesaChiusuraMs`; what is
//   still waiting then is traced as not written.
class LavoratoreDb : public QObject {
    Q_OBJECT
public:
    // The statements of a job; true when they did what was asked.
    using Lavoro = std::function<bool(ContestoDb&)>;
    // The settings read for every request: connection string and timeout in milliseconds.
    struct Impostazioni {
        QString connstring;
        int timeoutMs = 5000;
    };

    LavoratoreDb(std::function<Impostazioni()> impostazioni, PathMapper paths,
                 QObject* parent = nullptr);
    ~LavoratoreDb() override;

    // A lookup; `fatto(ok)` runs on `contesto`'s thread unless `contesto` is gone.
    void leggi(QObject* contesto, Lavoro lavoro, std::function<void(bool ok)> fatto);
    // A record to write once; `fatto(ok)` (optional) as above, once it is written or dropped.
    // `sostituibile`: a newer record of the queue supersedes it.
    void scrivi(const QString& descrizione, Lavoro lavoro, QObject* contesto = nullptr,
                std::function<void(bool ok)> fatto = {}, bool sostituibile = false);

    // Records waiting to be written.
    std::size_t scrittureInAttesa() const;
    // Waits up to `attesaMs` for every record given so far to be written (tests; the shut-down
    // waits in the destructor).
    bool attendiScritture(int attesaMs);

    // The timeout of datiserver/TimeoutSql in a settings file (default 5 s, 1 to 300 s).
    static int timeoutMsDaIni(const QString& pathIni);

    // Tunables (tests shorten them before the first request).
    struct Regolazioni {
        int loginTimeoutSec = 5;
        qint64 attesaDopoFallimentoMs = 30000;
        int riprovaMs = 1000;
        std::size_t maxScritture = 1000;
        std::size_t maxLetture = 16;
        int attesaChiusuraMs = 3000;
    };
    Regolazioni& regolazioni();

    // Statements abandoned over the timeout, and connections replaced, so far.
    int abbandonate() const;

signals:
    // A line for the program's trace (timeouts, replaced connections, dropped records).
    void traccia(const QString& testo);

private:
    friend class ContestoDb;
    struct Nucleo;
    class Esecutore;
    // Posts a wake-up to the worker unless one is waiting already.
    void sveglia();
    std::function<Impostazioni()> impostazioni_;
    std::shared_ptr<Nucleo> n_;
    std::thread sorvegliante_;
    QThread* thread_ = nullptr;
    Esecutore* esecutore_ = nullptr;
};
