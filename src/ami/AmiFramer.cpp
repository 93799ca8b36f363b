#include "ami/AmiFramer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr QByteArrayView kSeparatore("\r\n\r\n");
constexpr QByteArrayView kBanner("Asterisk Call Manager");

// The first CR LF CR LF at or after `da`, or -1. The blank line is searched 16 positions at a
// time (the four bytes compared at four offsets), so the text is read once at memory speed.
qsizetype trovaSeparatore(QByteArrayView dati, qsizetype da) {
    const char* const p = dati.data();
    const qsizetype n = dati.size();
    qsizetype i = da;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 19 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 3));
        const __m128i eq =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(b, lf)),
                          _mm_and_si128(_mm_cmpeq_epi8(c, cr), _mm_cmpeq_epi8(d, lf)));
        const int maschera = _mm_movemask_epi8(eq);
        if (maschera != 0)
            return i + __builtin_ctz(static_cast<unsigned>(maschera));
    }
#endif
    for (; i + 4 <= n; ++i) {
        if (p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r' && p[i + 3] == '\n')
            return i;
    }
    return -1;
}

} // namespace

void AmiFramer::aggiungi(QByteArrayView dati) {
    compatta();
    buf_.append(dati);
}

void AmiFramer::azzera() {
    // Everything counts as read; the memory goes at the next aggiungi(), so a view handed out
    // before (a message still being handled when the link restarts) stays valid.
    pos_ = buf_.size();
    scan_ = pos_;
    scartando_ = false;
    scartati_ = 0;
}

void AmiFramer::compatta() {
    if (pos_ == 0)
        return;
    if (pos_ >= buf_.size()) {
        buf_.resize(0); // keeps the capacity for the next read
        scan_ = 0;
        pos_ = 0;
        return;
    }
    if (pos_ > 64 * 1024 || pos_ * 2 > buf_.size()) {
        buf_.remove(0, pos_);
        scan_ = std::max<qsizetype>(0, scan_ - pos_);
        pos_ = 0;
    }
}

AmiFramer::Pezzo AmiFramer::prossimo() {
    const Vista v = prossimaVista();
    if (v.tipo == Tipo::Banner || v.tipo == Tipo::Messaggio)
        return {v.tipo, v.testo.toByteArray(), v.scartati};
    return {v.tipo, {}, v.scartati};
}

AmiFramer::Vista AmiFramer::prossimaVista() {
    const QByteArrayView dati(buf_);
    {
        if (!scartando_) {
            // Blank lines between messages (the peers table ends with one more) are skipped.
            while (pos_ + 1 < dati.size() && dati[pos_] == '\r' && dati[pos_ + 1] == '\n')
                pos_ += 2;
            while (pos_ < dati.size() && dati[pos_] == '\n')
                ++pos_;
            scan_ = std::max(scan_, pos_);
            const QByteArrayView resto = dati.sliced(pos_);
            if (resto.startsWith(kBanner)) {
                const qsizetype fine = resto.indexOf("\r\n");
                if (fine >= 0 && fine <= cap_) {
                    Vista p{Tipo::Banner, resto.first(fine), 0};
                    pos_ += fine + 2;
                    scan_ = pos_;
                    return p;
                }
            }
        }
        const qsizetype da = std::max(pos_, scan_ - 3);
        const qsizetype sep = trovaSeparatore(dati, da);
        if (sep < 0) {
            scan_ = dati.size();
            if (!scartando_ && dati.size() - pos_ > cap_) {
                scartando_ = true;
                scartati_ = 0;
            }
            if (scartando_) {
                // Keep only the last bytes, where a separator may be starting.
                const qsizetype tieni = std::min<qsizetype>(3, dati.size() - pos_);
                scartati_ += dati.size() - pos_ - tieni;
                pos_ = dati.size() - tieni;
                scan_ = dati.size();
            }
            return {};
        }
        const qsizetype lunghezza = sep - pos_;
        if (scartando_ || lunghezza > cap_) {
            Vista p{Tipo::TroppoGrande, {}, scartati_ + lunghezza};
            scartando_ = false;
            scartati_ = 0;
            pos_ = sep + kSeparatore.size();
            scan_ = pos_;
            return p;
        }
        Vista p{Tipo::Messaggio, dati.sliced(pos_, lunghezza), 0};
        pos_ = sep + kSeparatore.size();
        scan_ = pos_;
        return p;
    }
}
