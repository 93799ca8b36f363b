#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class AudioIax2;
class PresaAudio;
class QThread;

// The sound devices in a thread of their own, so that the engine's thread never waits on them:
// a device that is slow to open, or hangs (a suspended source keeps Qt's open waiting), or gives
// no samples leaves the engine's 20 ms stream going, with silence where nothing was heard. The
// samples cross in bounded buffers; the devices' thread moves them every 20 ms, and lets the
// devices go while no call carries audio.
class FiloAudio : public QObject {
    Q_OBJECT
public:
    FiloAudio();
    // Waits a little for the devices to close; a thread stuck in a device is left to itself.
    ~FiloAudio() override;

    // Engine side, never blocking: the next `n` microphone samples (zeros where none came),
    // the samples to play, and whether a call carries audio.
    void leggi(std::int16_t* pcm, int n);
    void scrivi(const std::int16_t* pcm, int n);
    void inChiamata(bool si);

    // Settings, carried out in the devices' thread.
    void scegli(const QString& ingresso, const QString& uscita);
    void volume(int percento);
    void filtri(bool rumore, bool guadagno, bool eco);

signals:
    void messaggio(const QString& testo);

private:
    QThread* thread_ = nullptr;
    QObject* lavoro_ = nullptr;        // lives in thread_
    AudioIax2* dispositivi_ = nullptr; // lives in thread_
    std::shared_ptr<PresaAudio> scambio_;
    std::shared_ptr<std::atomic<bool>> inChiamata_ = std::make_shared<std::atomic<bool>>(false);
};
