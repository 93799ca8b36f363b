/*
 * Keeps two bounded sample queues under one mutex: injected samples come back out as microphone
 * input, and recorded ones pile up until a caller takes them all.
 */
#include "voice/PresaAudio.h"

#include <algorithm>

PresaAudio::PresaAudio(int capacita) : capacita_(std::max(capacita, 160)) {}

void PresaAudio::inietta(const QVector<std::int16_t>& pcm) {
    QMutexLocker l(&mutex_);
    ingresso_ += pcm;
    // The oldest samples go first: at capacity 160, 100 queued plus 100 new drops the first 40.
    if (ingresso_.size() > capacita_)
        ingresso_.remove(0, ingresso_.size() - capacita_);
}

QVector<std::int16_t> PresaAudio::prendiRegistrato() {
    QMutexLocker l(&mutex_);
    QVector<std::int16_t> r;
    // The swap leaves the queue empty, so no sample is handed out twice.
    r.swap(uscita_);
    return r;
}

int PresaAudio::registrati() const {
    QMutexLocker l(&mutex_);
    return static_cast<int>(uscita_.size());
}

void PresaAudio::leggiMicrofono(std::int16_t* pcm, int n) {
    QMutexLocker l(&mutex_);
    const int k = std::min<int>(n, static_cast<int>(ingresso_.size()));
    std::copy(ingresso_.constBegin(), ingresso_.constBegin() + k, pcm);
    // A short queue never blocks the reader: 100 samples for a request of 160 gives 60 zeros.
    std::fill(pcm + k, pcm + n, std::int16_t{0});
    ingresso_.remove(0, k);
}

void PresaAudio::registra(const std::int16_t* pcm, int n) {
    QMutexLocker l(&mutex_);
    uscita_.append(QVector<std::int16_t>(pcm, pcm + n));
    if (uscita_.size() > capacita_)
        uscita_.remove(0, uscita_.size() - capacita_);
}
