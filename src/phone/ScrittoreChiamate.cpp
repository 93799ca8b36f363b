#include "phone/ScrittoreChiamate.h"

#include "shell/IniFile.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcScrittoreChiamate, "brevoxtel.calllog")

// Lives on the writer's thread: tries the waiting lines, and again on its timer while some are
// left.
class ScrittoreChiamate::Lavoratore : public QObject {
public:
    explicit Lavoratore(ScrittoreChiamate& padre) : padre_(padre) {
        riprova_.setSingleShot(true);
        connect(&riprova_, &QTimer::timeout, this, [this] { lavora(); });
    }
    void lavora() {
        if (!padre_.prova())
            riprova_.start(padre_.intervalloRiprovaMs_);
    }

private:
    ScrittoreChiamate& padre_;
    QTimer riprova_{this};
};

ScrittoreChiamate::ScrittoreChiamate(QObject* parent) : QObject(parent) {
    thread_.setObjectName(QStringLiteral("chiamate.txt"));
    lavoratore_ = new Lavoratore(*this);
    lavoratore_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, lavoratore_, &QObject::deleteLater);
    thread_.start();
}

ScrittoreChiamate::~ScrittoreChiamate() {
    scarica(5000);
    thread_.quit();
    thread_.wait();
    // What still waits (the file stayed locked) gets one last try here.
    prova();
}

void ScrittoreChiamate::accoda(const QString& percorso, const QByteArray& riga) {
    {
        QMutexLocker l(&mutex_);
        if (!inAttesa_.isEmpty() && percorso != percorso_) {
            // A new file: the lines for the old one are written first.
            l.unlock();
            scarica(2000);
            l.relock();
        }
        percorso_ = percorso;
        inAttesa_.prepend(riga);
    }
    QMetaObject::invokeMethod(
        lavoratore_, [this] { lavoratore_->lavora(); }, Qt::QueuedConnection);
}

bool ScrittoreChiamate::prova() {
    QString percorso;
    QByteArray righe;
    {
        QMutexLocker l(&mutex_);
        if (inAttesa_.isEmpty() || inCorso_)
            return inAttesa_.isEmpty();
        inCorso_ = true;
        percorso = percorso_;
        righe = inAttesa_;
    }
    const IniFile::Esito esito = IniFile::prependi(percorso, righe, 0);
    bool segnala = false;
    bool vuoto = false;
    {
        QMutexLocker l(&mutex_);
        inCorso_ = false;
        if (esito == IniFile::Esito::Fatto) {
            // Lines given meanwhile stay for the next try.
            inAttesa_.chop(righe.size());
            erroreSegnalato_ = false;
        } else if (!erroreSegnalato_) {
            erroreSegnalato_ = true;
            segnala = true;
        }
        vuoto = inAttesa_.isEmpty();
        fatto_.wakeAll();
    }
    if (esito == IniFile::Esito::Fatto) {
        emit scritte();
    } else if (segnala) {
        // Held by another process or not writable now: the lines wait, in order.
        qCWarning(lcScrittoreChiamate).noquote() << "chiamate.txt not written yet:" << percorso;
        emit nonScritte(percorso);
    }
    return vuoto;
}

bool ScrittoreChiamate::scarica(int attesaMs) {
    QDeadlineTimer scadenza(attesaMs);
    QMutexLocker l(&mutex_);
    while (!inAttesa_.isEmpty() || inCorso_) {
        if (!inCorso_) {
            // Nothing under way (the writer waits on its timer): try now, on this thread.
            l.unlock();
            prova();
            l.relock();
            if (inAttesa_.isEmpty())
                break;
        }
        if (scadenza.hasExpired())
            break;
        fatto_.wait(&mutex_, QDeadlineTimer(std::min<qint64>(50, scadenza.remainingTime())));
    }
    return inAttesa_.isEmpty();
}

bool ScrittoreChiamate::inSospeso() const {
    QMutexLocker l(&mutex_);
    return !inAttesa_.isEmpty() || inCorso_;
}
