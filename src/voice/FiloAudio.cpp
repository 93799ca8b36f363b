#include "voice/FiloAudio.h"

#include "voice/AudioIax2.h"
#include "voice/PresaAudio.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kFrame = 160;
// At most 200 ms waits on either side: a stalled side loses its oldest samples, never delays
// the stream for good.
constexpr int kScambio = 1600;
// How long the engine's shut-down waits for the devices to close.
constexpr unsigned long kAttesaFineMs = 2000;
} // namespace

FiloAudio::FiloAudio() : scambio_(std::make_shared<PresaAudio>(kScambio)) {
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("iax2-audio"));
    lavoro_ = new QObject;
    dispositivi_ = new AudioIax2;
    dispositivi_->setParent(lavoro_);
    connect(dispositivi_, &AudioIax2::messaggio, this, &FiloAudio::messaggio);
    lavoro_->moveToThread(thread_);
    connect(thread_, &QThread::finished, lavoro_, &QObject::deleteLater);
    thread_->start(QThread::TimeCriticalPriority);

    QMetaObject::invokeMethod(
        lavoro_, [l = lavoro_, d = dispositivi_, scambio = scambio_, attivo = inChiamata_] {
            auto* timer = new QTimer(l);
            timer->setTimerType(Qt::PreciseTimer);
            timer->setInterval(20);
            QObject::connect(timer, &QTimer::timeout, l, [d, scambio, attivo] {
                if (!attivo->load()) {
                    d->riposa();
                    // Nothing of this call is left for the next one.
                    scambio->prendiRegistrato();
                    std::int16_t vecchio[kScambio];
                    scambio->leggiMicrofono(vecchio, kScambio);
                    return;
                }
                // What the engine played, to the output device (which opens both devices).
                const QVector<std::int16_t> suono = scambio->prendiRegistrato();
                for (qsizetype k = 0; k + kFrame <= suono.size(); k += kFrame)
                    d->scrivi(suono.constData() + k, kFrame);
                if (suono.isEmpty())
                    d->apri();
                // What the microphone gave, to the engine.
                std::int16_t mic[kFrame];
                while (d->disponibili() >= kFrame) {
                    d->leggi(mic, kFrame);
                    scambio->inietta(QVector<std::int16_t>(mic, mic + kFrame));
                }
            });
            timer->start();
        });
}

FiloAudio::~FiloAudio() {
    disconnect(dispositivi_, nullptr, this, nullptr);
    // The devices are closed in their own thread as it ends, before the program goes on to
    // close the sound system. A thread that a device holds is not waited on for long: it ends
    // when the device lets it go, or never.
    thread_->quit();
    if (thread_->wait(kAttesaFineMs))
        delete thread_;
    else
        connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
}

void FiloAudio::leggi(std::int16_t* pcm, int n) {
    scambio_->leggiMicrofono(pcm, n);
}

void FiloAudio::scrivi(const std::int16_t* pcm, int n) {
    scambio_->registra(pcm, n);
}

void FiloAudio::inChiamata(bool si) {
    inChiamata_->store(si);
}

void FiloAudio::scegli(const QString& ingresso, const QString& uscita) {
    QMetaObject::invokeMethod(
        lavoro_, [d = dispositivi_, ingresso, uscita] { d->scegli(ingresso, uscita); });
}

void FiloAudio::volume(int percento) {
    QMetaObject::invokeMethod(lavoro_, [d = dispositivi_, percento] { d->volume(percento); });
}

void FiloAudio::filtri(bool rumore, bool guadagno, bool eco) {
    QMetaObject::invokeMethod(
        lavoro_, [d = dispositivi_, rumore, guadagno, eco] { d->filtri(rumore, guadagno, eco); });
}
