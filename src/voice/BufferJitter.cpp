#include "voice/BufferJitter.h"

#include <speex/speex_jitter.h>

#include <algorithm>

namespace {
constexpr int kCampioni = 160;
// The share of late frames the buffer may let go, in percent: it sets the window over which
// late arrivals are remembered (speexdsp keeps the 40 latest of 100 * 40 / rate frames). The
// library's default of 4 remembers 20 s, so one stall kept the delay up for 20 s; 20 keeps
// 4 s.
constexpr spx_int32_t kRitardiAmmessi = 20;
} // namespace

BufferJitter::BufferJitter() : jb_(jitter_buffer_init(kCampioni)) {
    spx_int32_t margine = kCampioni;
    jitter_buffer_ctl(jb_, JITTER_BUFFER_SET_MARGIN, &margine);
    spx_int32_t ritardi = kRitardiAmmessi;
    jitter_buffer_ctl(jb_, JITTER_BUFFER_SET_MAX_LATE_RATE, &ritardi);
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
    const std::uint32_t fine = timestamp + kCampioni;
    if (!iniziato_ || static_cast<std::int32_t>(fine - fineRicevuta_) > 0)
        fineRicevuta_ = fine;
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

void BufferJitter::salta(int frame) {
    std::int16_t scarto[kCampioni];
    for (int i = 0; i < frame && iniziato_; ++i)
        prendi(scarto);
}

int BufferJitter::ritardoMs() const {
    if (!iniziato_)
        return 0;
    const auto prossimo = static_cast<std::uint32_t>(jitter_buffer_get_pointer_timestamp(jb_));
    const auto attesa = static_cast<std::int32_t>(fineRicevuta_ - prossimo);
    return std::max(0, attesa) / 8;
}
