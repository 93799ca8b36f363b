/*
 * Converts 16-bit linear samples to 8-bit mu-law and A-law codes and back by table lookup. The
 * four arithmetic functions in the unnamed namespace run only while Tabelle is filled, at the
 * first conversion; after that each conversion is one array read.
 */
#include "voice/G711.h"

#include <array>

namespace {

std::uint8_t codificaUlaw(int pcm) {
    constexpr int kBias = 0x84;
    constexpr int kMassimo = 32635;
    const int segno = (pcm >> 8) & 0x80;
    if (segno)
        pcm = -pcm;
    if (pcm > kMassimo)
        pcm = kMassimo;
    // The bias puts a set bit at position 7 or higher, so the search below finds one: 1000 becomes
    // 1132, top bit 10, exponent 3, mantissa 1, code 0xCE. The limit 32635 keeps the sum within 15
    // bits.
    pcm += kBias;
    int esponente = 7;
    for (int maschera = 0x4000; (pcm & maschera) == 0 && esponente > 0; maschera >>= 1)
        --esponente;
    const int mantissa = (pcm >> (esponente + 3)) & 0x0f;
    return static_cast<std::uint8_t>(~(segno | (esponente << 4) | mantissa));
}

std::int16_t decodificaUlaw(std::uint8_t u) {
    u = static_cast<std::uint8_t>(~u);
    const int segno = u & 0x80;
    const int esponente = (u >> 4) & 0x07;
    const int mantissa = u & 0x0f;
    int v = ((mantissa << 3) + 0x84) << esponente;
    v -= 0x84;
    return static_cast<std::int16_t>(segno ? -v : v);
}

std::uint8_t codificaAlaw(int pcm) {
    int segno = 0x80;
    if (pcm < 0) {
        segno = 0;
        // The extra -1 maps -1 to 0 and -32768 to 32767, so both signs share the range 0 to 32767.
        pcm = -pcm - 1;
    }
    if (pcm > 32767)
        pcm = 32767;
    int codice;
    if (pcm < 256) {
        codice = pcm >> 4;
    } else {
        int esponente = 1;
        // For 1000, v goes from 3 to 1 and the exponent ends at 2; with mantissa 15 the code is
        // 0x2F, and 0xFA after the sign and the XOR.
        for (int v = pcm >> 8; v > 1 && esponente < 7; v >>= 1)
            ++esponente;
        codice = (esponente << 4) | ((pcm >> (esponente + 3)) & 0x0f);
    }
    return static_cast<std::uint8_t>((codice | segno) ^ 0x55);
}

std::int16_t decodificaAlaw(std::uint8_t a) {
    a ^= 0x55;
    const int esponente = (a >> 4) & 0x07;
    const int mantissa = a & 0x0f;
    int v = (mantissa << 4) + 8;
    if (esponente != 0)
        v = (v + 0x100) << (esponente - 1);
    return static_cast<std::int16_t>((a & 0x80) ? v : -v);
}

struct Tabelle {
    std::array<std::uint8_t, 65536> ulaw{};
    std::array<std::uint8_t, 65536> alaw{};
    std::array<std::int16_t, 256> daUlaw{};
    std::array<std::int16_t, 256> daAlaw{};
    Tabelle() {
        for (int i = 0; i < 65536; ++i) {
            const int pcm = i - 32768;
            ulaw[i] = codificaUlaw(pcm);
            alaw[i] = codificaAlaw(pcm);
        }
        for (int i = 0; i < 256; ++i) {
            daUlaw[i] = decodificaUlaw(static_cast<std::uint8_t>(i));
            daAlaw[i] = decodificaAlaw(static_cast<std::uint8_t>(i));
        }
    }
};

const Tabelle& tabelle() {
    // Built once even when several threads arrive together, as the language guarantees for a local
    // static.
    static const Tabelle t;
    return t;
}

} // namespace

namespace G711 {
std::uint8_t daLineareUlaw(std::int16_t c) {
    return tabelle().ulaw[static_cast<std::size_t>(c + 32768)];
}
std::int16_t aLineareUlaw(std::uint8_t c) {
    return tabelle().daUlaw[c];
}
std::uint8_t daLineareAlaw(std::int16_t c) {
    return tabelle().alaw[static_cast<std::size_t>(c + 32768)];
}
std::int16_t aLineareAlaw(std::uint8_t c) {
    return tabelle().daAlaw[c];
}
} // namespace G711
