#pragma once

#include "ami/CtMonitor.h"
#include "shell/LavoratoreDb.h"
#include "shell/PathMapper.h"

#include <QObject>

#include <atomic>
#include <memory>

// Writes the operator's CT_Monitor rows through the database worker (its own thread and
// connection), so the status notices never wait for the database and the database never waits
// for them. Every row is written once, in the order of the notices; while the database is away
// the rows wait in the worker's queue (where a newer row may replace an older one when the
// queue is full). On destruction of the worker the waiting rows are still tried.
class ScrittoreCtMonitor : public QObject {
    Q_OBJECT
public:
    // On the program's worker, which must outlive this object.
    explicit ScrittoreCtMonitor(LavoratoreDb& lavoratore, QObject* parent = nullptr);
    ~ScrittoreCtMonitor() override;

    // Queues `riga` (its oraLogin is written only until one write has succeeded).
    void accoda(const RigaMonitor& riga);

    LavoratoreDb& lavoratore() { return *lavoratore_; }

signals:
    // A row was written.
    void scritta(std::int32_t codice);
    // A row was given up (the trace of the worker says why).
    void errore(const QString& testo);

private:
    LavoratoreDb* lavoratore_ = nullptr;
    std::shared_ptr<std::atomic<bool>> oraLoginScritta_ =
        std::make_shared<std::atomic<bool>>(false);
};
