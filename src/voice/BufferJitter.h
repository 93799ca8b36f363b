#pragma once

#include <QByteArray>

#include <cstdint>

struct JitterBuffer_;

// Adaptive jitter buffer of one call (speexdsp): 20 ms frames of 160 samples in, one frame out
// per 20 ms tick. Timestamps are in samples at 8 kHz. Its size is bounded by speexdsp.
class BufferJitter {
public:
    BufferJitter();
    ~BufferJitter();
    BufferJitter(const BufferJitter&) = delete;
    BufferJitter& operator=(const BufferJitter&) = delete;

    void metti(const std::int16_t* pcm160, std::uint32_t timestamp);
    // The next frame into `pcm160`; false (and silence) when the frame is missing.
    bool prendi(std::int16_t* pcm160);
    void azzera();

private:
    JitterBuffer_* jb_ = nullptr;
    bool iniziato_ = false;
};
