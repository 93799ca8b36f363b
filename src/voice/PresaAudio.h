#pragma once

#include <QMutex>
#include <QVector>

#include <cstdint>

// The engine's audio tap: stands in for the sound devices. What is injected is sent as the
// microphone (silence when nothing is waiting); what the engine would play is recorded. Both
// sides are bounded (the oldest samples go first) and safe to use from any thread.
class PresaAudio {
public:
    // Capacity of each side, in samples at 8 kHz.
    explicit PresaAudio(int capacita = 8000 * 60);

    void inietta(const QVector<std::int16_t>& pcm);
    // Takes and clears what was recorded so far.
    QVector<std::int16_t> prendiRegistrato();
    // How many samples were recorded so far (not yet taken).
    int registrati() const;

    // Engine side: the next `n` microphone samples (zeros where nothing was injected); the
    // samples played.
    void leggiMicrofono(std::int16_t* pcm, int n);
    void registra(const std::int16_t* pcm, int n);

private:
    mutable QMutex mutex_;
    const int capacita_;
    QVector<std::int16_t> ingresso_;
    QVector<std::int16_t> uscita_;
};
