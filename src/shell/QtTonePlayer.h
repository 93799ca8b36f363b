#pragma once

#include "shell/TonePlayer.h"

#include <QAudio>
#include <QAudioDevice>
#include <QBuffer>
#include <QObject>
#include <QTimer>

class QAudioSink;

// The tone player on Qt Multimedia: the PCM samples of the WAV file go from a buffer of the
// player's own to the audio output (the system's default one, or a given one) through a
// QAudioSink, which pulls them on the event loop. Where there is no audio output, the format is not
// supported or the file is not a playable WAV, play() does nothing: a tone that cannot be played is
// not heard.
class QtTonePlayer : public QObject, public TonePlayer {
    Q_OBJECT

public:
    // Plays on whatever output is the system's default at the time of each play().
    explicit QtTonePlayer(QObject* parent = nullptr);
    // Plays on `output` only.
    explicit QtTonePlayer(const QAudioDevice& output, QObject* parent = nullptr);
    ~QtTonePlayer() override;

    void play(const QByteArray& wav) override;
    void stop() override;

    // True from a play() that reached an audio output until the sound has ended or is stopped.
    bool isPlaying() const { return m_sink != nullptr; }

private:
    void onStateChanged(quint64 generation, QAudio::State state);

    QAudioDevice m_output;        // null: the default output
    QBuffer m_samples;            // PCM of the sound being played, read by m_sink
    QAudioSink* m_sink = nullptr; // owned; null when nothing plays
    quint64 m_generation = 0;     // tells a late notice of an earlier sink from the current one
    QTimer m_release;             // closes the sink once the device has played out its buffer
};
