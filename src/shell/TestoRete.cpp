#include "shell/TestoRete.h"

#include <array>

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
        const char* q = p;
        while (q < fine && !daTogliere(*q))
            ++q;
        dest.append(p, q - p);
        p = q;
        while (p < fine && daTogliere(*p))
            ++p;
    }
}

} // namespace TestoRete
