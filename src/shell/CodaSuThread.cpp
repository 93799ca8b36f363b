/*
 * Runs jobs in order on a worker thread: accoda() and scarica() post calls to an Esecutore living
 * there, and the deque and retry timer are touched only on that thread. A job that returns false
 * stays at the front and holds back the rest until a retry. The count of unfinished jobs rises on
 * the caller's thread and falls through an event posted back to the facade.
 */
#include "shell/CodaSuThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <deque>

class CodaSuThread::Esecutore : public QObject {
public:
    Esecutore(QObject* facciata, std::function<int()> pausaMs,
              std::shared_ptr<std::atomic<std::size_t>> conta)
        : facciata_(facciata), pausaMs_(std::move(pausaMs)), conta_(std::move(conta)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { prova(0); });
    }
    void accoda(Lavoro l) {
        coda_.push_back(std::move(l));
        // An active timer means the front job is waiting for its retry, so the new one just queues
        // behind it.
        if (!timer_.isActive())
            prova(0);
    }
    // Tries the waiting jobs in order; stops at the first that must wait.
    bool prova(int attesaMs) {
        timer_.stop();
        while (!coda_.empty()) {
            if (!coda_.front()(attesaMs)) {
                timer_.start(pausaMs_ ? std::max(0, pausaMs_()) : 200);
                return false;
            }
            coda_.pop_front();
            // Counted on the caller's thread, after what the job posted there.
            QMetaObject::invokeMethod(
                facciata_, [c = conta_] { --*c; }, Qt::QueuedConnection);
        }
        return true;
    }

private:
    QObject* facciata_;
    std::function<int()> pausaMs_;
    std::shared_ptr<std::atomic<std::size_t>> conta_;
    std::deque<Lavoro> coda_;
    // Child of the executor, so that moveToThread() takes the timer along.
    QTimer timer_{this};
};

CodaSuThread::CodaSuThread(const QString& nome, std::function<int()> pausaMs, QObject* parent)
    : QObject(parent) {
    thread_ = new QThread(this);
    thread_->setObjectName(nome);
    esecutore_ = new Esecutore(this, std::move(pausaMs), inSospeso_);
    esecutore_->moveToThread(thread_);
    connect(thread_, &QThread::finished, esecutore_, &QObject::deleteLater);
    thread_->start();
}

CodaSuThread::~CodaSuThread() {
    // Blocks until the last try is over; it must not run on the queue's own thread, which would
    // wait for itself.
    QMetaObject::invokeMethod(
        esecutore_, [e = esecutore_] { e->prova(0); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void CodaSuThread::accoda(Lavoro lavoro) {
    ++*inSospeso_;
    QMetaObject::invokeMethod(
        esecutore_, [e = esecutore_, l = std::move(lavoro)]() mutable { e->accoda(std::move(l)); },
        Qt::QueuedConnection);
}

bool CodaSuThread::scarica(int attesaMs) {
    bool vuota = false;
    QMetaObject::invokeMethod(
        esecutore_, [e = esecutore_, attesaMs] { return e->prova(attesaMs); },
        Qt::BlockingQueuedConnection, &vuota);
    // What the jobs posted here (their results, the count) is taken in now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return vuota;
}
