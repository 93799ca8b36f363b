#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// File work that may wait on a disk, a share or another station's lock (fsync, locked appends,
// whole-file rewrites), done in order on a thread of its own so the window's thread never
// waits for it. A job that cannot be done yet is tried again after a pause, and the jobs given
// after it wait behind it.
class CodaSuThread : public QObject {
public:
    // One try of a job, on the queue's thread: true when it is done with (done or given up),
    // false to be tried again later. `attesaMs` is how long it may wait for a lock.
    using Lavoro = std::function<bool(int attesaMs)>;

    // `pausaMs` gives the pause before the next try (read on the queue's thread).
    CodaSuThread(const QString& nome, std::function<int()> pausaMs, QObject* parent = nullptr);
    // What still waits gets one more try before the thread ends.
    ~CodaSuThread() override;

    void accoda(Lavoro lavoro);
    // Jobs given and not yet done with.
    std::size_t inSospeso() const { return *inSospeso_; }
    // Tries every waiting job now, waiting up to `attesaMs` each for a lock; blocks the caller
    // (shut-down, tests). True when none is left.
    bool scarica(int attesaMs);

private:
    class Esecutore;
    QThread* thread_ = nullptr;
    Esecutore* esecutore_ = nullptr;
    std::shared_ptr<std::atomic<std::size_t>> inSospeso_ =
        std::make_shared<std::atomic<std::size_t>>(0);
};
