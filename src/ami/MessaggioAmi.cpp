#include "ami/MessaggioAmi.h"

#include "ami/TestoAmi.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

MessaggioAmi::MessaggioAmi(QByteArrayView testo) : testo_(testo) {
    const char* const p = testo.data();
    const qsizetype n = testo.size();
    if (n == 0)
        return;
    inizi_.append(0);
    // A line starts after an LF, and after a CR that is not followed by an LF (a line ended by
    // CR alone).
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the LFs of a block come out of one compare as a bit mask. A CR
    // alone is rare: the blocks only note whether one was seen, and then the line starts are
    // found again byte by byte.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    __m128i crSoli = _mm_setzero_si128();
    for (; i + 17 <= n; i += 16) {
        const __m128i blocco = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i dopo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        crSoli = _mm_or_si128(
            crSoli, _mm_andnot_si128(_mm_cmpeq_epi8(dopo, lf), _mm_cmpeq_epi8(blocco, cr)));
        unsigned maschera = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(blocco, lf)));
        while (maschera != 0) {
            inizi_.append(i + __builtin_ctz(maschera) + 1); // i + 16 < n
            maschera &= maschera - 1;
        }
    }
    if (_mm_movemask_epi8(crSoli) != 0) {
        inizi_.resize(1);
        i = 0;
    }
#endif
    for (; i + 1 < n; ++i) {
        if (p[i] == '\n' || (p[i] == '\r' && p[i + 1] != '\n'))
            inizi_.append(i + 1);
    }
}

namespace {

template <typename Parola> Parola leggi(const char* p) {
    Parola w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The head and the tail word of a key of at least four bytes.
struct Parole {
    Parole(const char* q, qsizetype k) {
        if (k >= 8) {
            testa = leggi<std::uint64_t>(q);
            coda = leggi<std::uint64_t>(q + (k <= 16 ? k - 8 : 0));
        } else {
            testa = leggi<std::uint32_t>(q);
            coda = leggi<std::uint32_t>(q + k - 4);
        }
    }
    // `r` (at least k bytes) starts with the key `q` of k bytes.
    bool uguale(const char* r, const char* q, qsizetype k) const {
        if (k >= 8) {
            if (leggi<std::uint64_t>(r) != testa)
                return false;
            if (k <= 16)
                return leggi<std::uint64_t>(r + k - 8) == coda;
            return std::memcmp(r + 8, q + 8, static_cast<std::size_t>(k - 8)) == 0;
        }
        return leggi<std::uint32_t>(r) == testa && leggi<std::uint32_t>(r + k - 4) == coda;
    }
    std::uint64_t testa;
    std::uint64_t coda;
};

} // namespace

qsizetype MessaggioAmi::riga(QByteArrayView prefisso) const {
    const qsizetype k = prefisso.size();
    if (k == 0)
        return -1;
    const char* const p = testo_.data();
    const qsizetype n = testo_.size();
    const char* const q = prefisso.data();
    const char primo = q[0];
    if (k < 4) {
        for (const qsizetype inizio : inizi_) {
            if (p[inizio] == primo && n - inizio >= k && std::memcmp(p + inizio, q, k) == 0)
                return inizio;
        }
        return -1;
    }
    // Keys of 4 to 16 bytes (all the usual ones) are compared as two machine words, the first
    // and the last bytes of the key, overlapping in the middle: the lines that start like the
    // key ("Channel:", "CallerID:", "CallerIDName:") are told apart without a call. Longer
    // keys compare their first eight bytes so, and the rest with memcmp.
    const Parole chiave(q, k);
    for (const qsizetype inizio : inizi_) {
        if (p[inizio] == primo && n - inizio >= k && chiave.uguale(p + inizio, q, k))
            return inizio;
    }
    return -1;
}

QByteArrayView MessaggioAmi::valore(QByteArrayView chiave) const {
    const qsizetype inizio = riga(chiave);
    if (inizio < 0)
        return {};
    return TestoAmi::valoreDopo(testo_, inizio + chiave.size());
}

bool MessaggioAmi::haRiga(QByteArrayView prefisso) const {
    return riga(prefisso) >= 0;
}

bool MessaggioAmi::daGestire() const {
    for (const qsizetype inizio : inizi_) {
        if (TestoAmi::eMarcatore(testo_.sliced(inizio)))
            return true;
    }
    return false;
}
