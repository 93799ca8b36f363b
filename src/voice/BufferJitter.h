#pragma once

#include <QByteArray>

#include <cstdint>

struct JitterBuffer_;

// Adaptive jitter buffer of one call (speexdsp): 20 ms frames of 160 samples in, one frame out
// per 20 ms tick. Timestamps are in samples at 8 kHz. Its size is bounded by speexdsp.
// The delay it adds follows the late arrivals of the last few seconds only: after a burst of
// late packets (a loaded machine or network) it grows to cover them, and shrinks back once
// they are a few seconds old.
class BufferJitter {
public:
    BufferJitter();
    ~BufferJitter();
    BufferJitter(const BufferJitter&) = delete;
    BufferJitter& operator=(const BufferJitter&) = delete;

    void metti(const std::int16_t* pcm160, std::uint32_t timestamp);
    // The next frame into `pcm160`; false (and silence) when the frame is missing.
    bool prendi(std::int16_t* pcm160);
    // Drops the next `frame` frames: the player missed their turn (a stalled thread).
    void salta(int frame);
    // The delay the buffer adds now: the voice received and not yet played, in ms.
    int ritardoMs() const;

private:
    JitterBuffer_* jb_ = nullptr;
    bool iniziato_ = false;
    // The end of the newest frame received, in samples.
    std::uint32_t fineRicevuta_ = 0;
};
