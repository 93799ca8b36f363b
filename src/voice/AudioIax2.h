#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <utility>

class QAudioSink;
class QAudioSource;
class QIODevice;
struct SpeexResamplerState_;
struct SpeexEchoState_;
struct SpeexPreprocessState_;

// The engine's sound devices through Qt Multimedia, in a thread of their own: 8 kHz mono frames
// in and out, resampled to what the device takes, with optional echo cancellation, noise
// reduction and automatic gain (speexdsp). Opened at a call's first frame and let go when no
// call carries audio; without a device the frames are silence and dropped, and the operator is
// told once per call.
class AudioIax2 : public QObject {
    Q_OBJECT
public:
    AudioIax2();
    ~AudioIax2() override;

    // Every device as ("INPUT" or "OUTPUT" or "RING", name).
    static QVector<std::pair<QString, QString>> elenco();

    void scegli(const QString& ingresso, const QString& uscita);
    void volume(int percento);
    void filtri(bool rumore, bool guadagno, bool eco);
    // The next `n` microphone samples (zeros when none arrived).
    void leggi(std::int16_t* pcm, int n);
    void scrivi(const std::int16_t* pcm, int n);
    // Microphone samples waiting to be read.
    int disponibili() const { return static_cast<int>(microfono_.size()); }
    // Opens the devices now (the first frame read or written opens them too).
    void apri();
    // No call carries audio: the devices are let go (opened again by the next frame).
    void riposa();

signals:
    void messaggio(const QString& testo);

private:
    void chiudi();
    void daMicrofono();

    QString nomeIngresso_, nomeUscita_;
    bool aperto_ = false;
    bool avvisato_ = false;
    QAudioSource* sorgente_ = nullptr;
    QAudioSink* pozzo_ = nullptr;
    QIODevice* ioIngresso_ = nullptr;
    QIODevice* ioUscita_ = nullptr;
    QAudioFormat formatoIngresso_, formatoUscita_;
    SpeexResamplerState_* resIngresso_ = nullptr;
    SpeexResamplerState_* resUscita_ = nullptr;
    SpeexEchoState_* eco_ = nullptr;
    SpeexPreprocessState_* pre_ = nullptr;
    bool rumore_ = false, guadagno_ = false, usaEco_ = false;
    QVector<std::int16_t> microfono_; // 8 kHz, bounded
    float volume_ = 1.0f;
};
