#pragma once

#include "ami/CtMonitor.h"
#include "shell/PathMapper.h"

#include <QMutex>
#include <QObject>
#include <QThread>

#include <optional>

// Writes the operator's CT_Monitor row on a thread and a database connection of its own, so
// the status notices never wait for the database and the database never waits for them. Only
// the latest row matters: while a write is under way, newer rows replace the one waiting.
// The connection string is read anew for every row; a failed connect is not retried for a
// while unless the string changes. On destruction the waiting row is still written.
class ScrittoreCtMonitor : public QObject {
    Q_OBJECT
public:
    // `connstring` gives the connection string to use for the next row (read on the caller's
    // thread); `paths` maps the file of an SQLite connection string.
    ScrittoreCtMonitor(std::function<QString()> connstring, PathMapper paths,
                       QObject* parent = nullptr);
    ~ScrittoreCtMonitor() override;

    // Queues `riga` (its oraLogin is written only until one write has succeeded).
    void accoda(const RigaMonitor& riga);

    // Tunables (tests shorten them).
    int loginTimeoutSec = 5;
    qint64 attesaDopoFallimentoMs = 30000;

signals:
    // A row was written (on the writer's thread; delivered queued to receivers elsewhere).
    void scritta(std::int32_t codice);
    // A write failed: the error text, secrets masked.
    void errore(const QString& testo);

private:
    class Lavoratore;
    struct Lavoro {
        RigaMonitor riga;
        QString connstring;
    };
    std::optional<Lavoro> prendi();

    std::function<QString()> connstring_;
    PathMapper paths_;
    QThread thread_;
    Lavoratore* lavoratore_ = nullptr;
    QMutex mutex_;
    std::optional<Lavoro> inAttesa_;
    bool inCorso_ = false;
};
