#include "shell/TestoRete.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool cifraOLettera(char16_t u) {
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// The bytes dropped from a stream: one flag per byte value.
constexpr std::array<bool, 256> byteDiControllo() {
    std::array<bool, 256> t{};
    for (int b = 0; b < 0x20; ++b)
        t[static_cast<std::size_t>(b)] = b != '\r' && b != '\n' && b != '\t';
    t[0x7F] = true;
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        t[static_cast<std::size_t>(b)] = true;
    return t;
}
constexpr std::array<bool, 256> kByteDiControllo = byteDiControllo();

bool daTogliere(char c) {
    return kByteDiControllo[static_cast<unsigned char>(c)];
}

// The first byte to drop at or after `p`, or `fine`. Sixteen bytes at a time where the
// processor allows: the C0 range and 0x80 to 0x9F come out of two compares, and only a block
// that has one of them is looked at byte by byte.
const char* primoDaTogliere(const char* p, const char* const fine) {
#if defined(__SSE2__)
    const __m128i limiteC0 = _mm_set1_epi8(0x1F);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i base80 = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i limite80 = _mm_set1_epi8(0x1F);
    while (fine - p >= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // b <= 0x1F, unsigned, and not one of the line's own bytes.
        __m128i sospetti = _mm_cmpeq_epi8(_mm_min_epu8(b, limiteC0), b);
        sospetti = _mm_andnot_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)),
                         _mm_cmpeq_epi8(b, tab)),
            sospetti);
        sospetti = _mm_or_si128(sospetti, _mm_cmpeq_epi8(b, del));
        // 0x80 to 0x9F: looked at one by one (five of them are dropped).
        const __m128i alti = _mm_sub_epi8(b, base80);
        sospetti = _mm_or_si128(sospetti, _mm_cmpeq_epi8(_mm_min_epu8(alti, limite80), alti));
        if (_mm_movemask_epi8(sospetti) != 0)
            break;
        p += 16;
    }
#endif
    while (p < fine && !daTogliere(*p))
        ++p;
    return p;
}

} // namespace

namespace TestoRete {

QString testo(const QString& t) {
    qsizetype i = 0;
    while (i < t.size() && !controllo(t[i]))
        ++i;
    if (i == t.size())
        return t; // the usual case: nothing to remove, no copy
    QString out = t.left(i);
    out.reserve(t.size());
    for (; i < t.size(); ++i)
        if (!controllo(t[i]))
            out.append(t[i]);
    return out;
}

QString numero(const QString& n) {
    auto tenuto = [](QChar c) {
        const char16_t u = c.unicode();
        return cifraOLettera(u) || u == u'*' || u == u'#' || u == u'+';
    };
    qsizetype i = 0;
    while (i < n.size() && tenuto(n[i]))
        ++i;
    if (i == n.size())
        return n;
    QString out = n.left(i);
    out.reserve(n.size());
    for (; i < n.size(); ++i)
        if (tenuto(n[i]))
            out.append(n[i]);
    return out;
}

void appendiRighe(QByteArray& dest, QByteArrayView src) {
    const char* p = src.data();
    const char* const fine = p + src.size();
    // Runs of clean bytes are appended whole: a stream without control bytes is one append.
    while (p < fine) {
        const char* q = primoDaTogliere(p, fine);
        dest.append(p, q - p);
        p = q;
        while (p < fine && daTogliere(*p))
            ++p;
    }
}

} // namespace TestoRete
