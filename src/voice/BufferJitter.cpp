#include "voice/BufferJitter.h"

#include <speex/speex_jitter.h>

#include <algorithm>

namespace {
constexpr int kCampioni = 160;
}

BufferJitter::BufferJitter() : jb_(jitter_buffer_init(kCampioni)) {
    spx_int32_t margine = kCampioni;
    jitter_buffer_ctl(jb_, JITTER_BUFFER_SET_MARGIN, &margine);
}

BufferJitter::~BufferJitter() {
    jitter_buffer_destroy(jb_);
}

void BufferJitter::metti(const std::int16_t* pcm, std::uint32_t timestamp) {
    JitterBufferPacket p{};
    p.data = const_cast<char*>(reinterpret_cast<const char*>(pcm));
    p.len = kCampioni * sizeof(std::int16_t);
    p.timestamp = timestamp;
    p.span = kCampioni;
    jitter_buffer_put(jb_, &p);
    iniziato_ = true;
}

bool BufferJitter::prendi(std::int16_t* pcm) {
    if (!iniziato_) {
        std::fill(pcm, pcm + kCampioni, std::int16_t{0});
        return false;
    }
    JitterBufferPacket p{};
    p.data = reinterpret_cast<char*>(pcm);
    p.len = kCampioni * sizeof(std::int16_t);
    spx_int32_t offset = 0;
    const int r = jitter_buffer_get(jb_, &p, kCampioni, &offset);
    jitter_buffer_tick(jb_);
    if (r != JITTER_BUFFER_OK || p.len != kCampioni * sizeof(std::int16_t)) {
        std::fill(pcm, pcm + kCampioni, std::int16_t{0});
        return false;
    }
    return true;
}

void BufferJitter::azzera() {
    jitter_buffer_reset(jb_);
    iniziato_ = false;
}
