#include "ami/AmiFramer.h"

#include "shell/TestoRete.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr QByteArrayView kBanner("Asterisk Call Manager");

bool fineRiga(char c) {
    return c == '\r' || c == '\n';
}

// A line ends with CR LF, LF alone or CR alone, and a message ends at its first blank line: a
// line end followed at once by another. Every blank line holds two adjacent line-end bytes that
// are not CR LF ("\n\n", "\n\r", "\r\r", and the second and third bytes of "\r\n\r" and
// "\r\n\n"); and the first such pair is at the start of the first blank line, or one byte
// after it when that one starts with CR LF.
//
// Returns the offset of the first pair at or after `da` whose second byte is in the text, or
// -1. The pairs are searched 16 positions at a time (the bytes at two offsets compared at
// once), so the text is read once at memory speed.
qsizetype trovaCoppia(QByteArrayView dati, qsizetype da) {
    const char* const p = dati.data();
    const qsizetype n = dati.size();
    qsizetype i = da;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i crA = _mm_cmpeq_epi8(a, cr);
        const __m128i lfB = _mm_cmpeq_epi8(b, lf);
        const __m128i coppia = _mm_and_si128(_mm_or_si128(crA, _mm_cmpeq_epi8(a, lf)),
                                             _mm_or_si128(_mm_cmpeq_epi8(b, cr), lfB));
        const int maschera = _mm_movemask_epi8(_mm_andnot_si128(_mm_and_si128(crA, lfB), coppia));
        if (maschera != 0)
            return i + __builtin_ctz(static_cast<unsigned>(maschera));
    }
#endif
    for (; i + 1 < n; ++i) {
        if (fineRiga(p[i]) && fineRiga(p[i + 1]) && !(p[i] == '\r' && p[i + 1] == '\n'))
            return i;
    }
    return -1;
}

// The first line end of `testo`, or -1.
qsizetype primaFineRiga(QByteArrayView testo) {
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (fineRiga(testo[i]))
            return i;
    }
    return -1;
}

} // namespace

void AmiFramer::aggiungi(QByteArrayView dati) {
    compatta();
    // What the PBX sends is text: a byte that decodes to a control character (a NUL inside
    // a caller id, an escape) never reaches a value; CR and LF only ever end lines.
    TestoRete::appendiRighe(buf_, dati);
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

AmiFramer::Vista AmiFramer::prossimaVista() {
    // Every decision below depends only on the bytes, never on where a read ended: a message
    // is handed out, or dropped as too long, the same way however its bytes arrived.
    const QByteArrayView dati(buf_);
    const qsizetype n = dati.size();
    if (!scartando_) {
        // Line ends before a message are skipped: blank lines between messages (the peers
        // table ends with one more) and the rest of the blank line that ended the last one.
        while (pos_ < n && fineRiga(dati[pos_]))
            ++pos_;
        scan_ = std::max(scan_, pos_);
        const QByteArrayView resto = dati.sliced(pos_);
        if (resto.startsWith(kBanner)) {
            const qsizetype fine = primaFineRiga(resto);
            if (fine >= 0 && fine <= cap_) {
                Vista p{Tipo::Banner, resto.first(fine), 0};
                pos_ += fine + 1;
                scan_ = pos_;
                return p;
            }
        }
    }
    const qsizetype coppia = trovaCoppia(dati, std::max(pos_, scan_));
    if (coppia < 0) {
        // The search goes on from the last byte, whose pair with the next byte is unknown.
        scan_ = std::max(pos_, n - 1);
        // A blank line may still start at either of the last two bytes, no earlier: the
        // message is certainly longer than the cap once more than that is known of it, and
        // from then on only those bytes are kept.
        const qsizetype certi = std::max(pos_, n - 2);
        if (!scartando_ && certi - pos_ > cap_) {
            scartando_ = true;
            scartati_ = 0;
        }
        if (scartando_) {
            scartati_ += certi - pos_;
            pos_ = certi;
        }
        return {};
    }
    // The blank line starts at the pair, or at the CR before it when it begins with CR LF.
    const qsizetype fine =
        coppia > pos_ && dati[coppia - 1] == '\r' && dati[coppia] == '\n' ? coppia - 1 : coppia;
    const qsizetype lunghezza = fine - pos_;
    // The blank line's own bytes after its first are skipped with the next message's start.
    if (scartando_ || lunghezza > cap_) {
        Vista p{Tipo::TroppoGrande, {}, scartati_ + lunghezza};
        scartando_ = false;
        scartati_ = 0;
        pos_ = fine + 1;
        scan_ = pos_;
        return p;
    }
    Vista p{Tipo::Messaggio, dati.sliced(pos_, lunghezza), 0};
    pos_ = fine + 1;
    scan_ = pos_;
    return p;
}
