/*
 * Checks the bytes and samples a voice call is made of: IAX2 frames built and parsed by a pair of
 * functions, G.711 companding, and the codecs behind one encode/decode interface. Frame cases go
 * from a struct to bytes and back, or start from literal datagrams so that the layout is pinned
 * independently of the writer. Malformed and random input must yield an empty result or a frame
 * that can be written again. The codec cases share no state: they run a tone through an encoder
 * and a separate decoder, then feed decoders bad or oversized payloads.
 */
#include "voice/CodecVoce.h"
#include "voice/FrameIax.h"
#include "voice/G711.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray esadecimale(const char* h) {
    return QByteArray::fromHex(h);
}

TEST(FrameIax, FullFrameWithElementsRoundTrips) {
    FrameIax f;
    f.sorgente = 0x1234;
    f.destinazione = 0x0042;
    f.ritrasmesso = true;
    f.timestamp = 0x01020304;
    f.oseq = 7;
    f.iseq = 9;
    f.tipo = Iax2::TipoIax;
    f.sottoclasse = Iax2::RegReq;
    f.elementi.aggiungiTesto(Iax2::IeUsername, QStringLiteral("201"))
        .aggiungi16(Iax2::IeRefresh, 60)
        .aggiungi(Iax2::IeCallToken);
    const QByteArray b = componiFrame(f);
    // The top bit of each call number is a flag: 0x1234 goes out as 9234 because the frame is
    // full, 0x0042 as 8042 because it is retransmitted. Then come the 32-bit timestamp, oseq 07,
    // iseq 09, type 06 and subclass 0d.
    EXPECT_EQ(b.left(12), esadecimale("9234804201020304070906"
                                      "0d"));
    const auto g = analizzaFrame(b);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->completo);
    EXPECT_EQ(g->sorgente, 0x1234);
    EXPECT_EQ(g->destinazione, 0x42);
    EXPECT_TRUE(g->ritrasmesso);
    EXPECT_EQ(g->timestamp, 0x01020304u);
    EXPECT_EQ(g->oseq, 7);
    EXPECT_EQ(g->iseq, 9);
    EXPECT_TRUE(g->isIax(Iax2::RegReq));
    EXPECT_EQ(g->elementi.testo(Iax2::IeUsername), QStringLiteral("201"));
    EXPECT_EQ(g->elementi.numero16(Iax2::IeRefresh), 60);
    // An element with no data must still be found: present with size 0 is a different answer from
    // absent.
    EXPECT_TRUE(g->elementi.valore(Iax2::IeCallToken).has_value());
    EXPECT_EQ(g->elementi.valore(Iax2::IeCallToken)->size(), 0);
    // A number element of the wrong size is not read as a number.
    EXPECT_FALSE(g->elementi.numero32(Iax2::IeRefresh));
}

TEST(FrameIax, SubclassesAbove127UseThePowerOfTwoForm) {
    // Speex is 0x200, that is 2^9, so the byte is 0x80 | 9 = 0x89. Values up to 0x7f are written
    // as they are, and 0x300 has two bits set, so it gets no code.
    EXPECT_EQ(codificaSottoclasse(Iax2::FormatoSpeex), 0x89);
    EXPECT_EQ(codificaSottoclasse(0x7f), 0x7f);
    EXPECT_FALSE(codificaSottoclasse(0x300));
    FrameIax f;
    f.tipo = Iax2::TipoVoce;
    f.sottoclasse = Iax2::FormatoSpeex;
    f.dati = "abc";
    const auto g = analizzaFrame(componiFrame(f));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->sottoclasse, Iax2::FormatoSpeex);
    EXPECT_EQ(g->dati, QByteArray("abc"));
}

TEST(FrameIax, ASubclassWithoutPowerOfTwoFormIsKept) {
    // Asterisk's "stop indications" control frame: it must still be acknowledged.
    const auto g = analizzaFrame(esadecimale("8163000300000010030204ff"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->tipo, Iax2::TipoControllo);
    // The subclass byte ff would mean 2^127, which no integer field here can hold. The parser
    // stores a marker instead, and the writer turns that marker back into ff.
    EXPECT_EQ(g->sottoclasse, Iax2::SottoclasseSenzaForma);
    EXPECT_EQ(g->oseq, 3);
    EXPECT_EQ(componiFrame(*g), esadecimale("8163000300000010030204ff"));
}

TEST(FrameIax, MiniFrameCarriesCallTimestampAndVoice) {
    // A clear top bit makes this a mini frame: call number 5, the 16-bit timestamp fffe, then
    // voice data right after these four bytes.
    const auto g = analizzaFrame(esadecimale("0005fffe") + QByteArray(160, 'x'));
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->completo);
    EXPECT_EQ(g->sorgente, 5);
    EXPECT_EQ(g->timestamp, 0xfffeu);
    EXPECT_EQ(g->dati.size(), 160);
}

TEST(FrameIax, MalformedDatagramsAreRefused) {
    const struct {
        const char* nome;
        QByteArray dati;
    } casi[] = {
        {"empty", QByteArray()},
        {"three bytes", esadecimale("800100")},
        {"meta frame (call 0)", esadecimale("00000000aabb")},
        {"short full header", esadecimale("8001000000000000000006")},
        {"element runs past the end", esadecimale("800100000000000000000601"
                                                  "0605323031")},
        {"element header cut", esadecimale("800100000000000000000601"
                                           "06")},
        {"oversized", QByteArray(Iax2::MaxDatagramma + 1, '\x80')},
    };
    for (const auto& c : casi)
        EXPECT_FALSE(analizzaFrame(c.dati)) << c.nome;
}

TEST(FrameIax, RandomBytesNeverCrashTheParser) {
    // The fixed seed gives the same datagrams on every run, so a failure can be reproduced.
    QRandomGenerator g(4569);
    int validi = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray b(1 + static_cast<int>(g.bounded(63)), '\0');
        for (char& c : b)
            c = static_cast<char>(g.bounded(256));
        // Odd rounds set the full-frame bit; half of those also get the IAX type at byte 10, so
        // that the element parser is reached often enough.
        if (i % 2)
            b[0] = static_cast<char>(b[0] | 0x80);
        if (i % 4 == 1 && b.size() > 10)
            b[10] = Iax2::TipoIax;
        if (const auto f = analizzaFrame(b)) {
            ++validi;
            // What parses writes back to the same bytes.
            if (f->completo && f->tipo == Iax2::TipoIax) {
                // Only the bytes after the 12-byte header are compared, since a subclass can have
                // two spellings: 0x83 and 0x08 both mean 8.
                EXPECT_EQ(componiFrame(*f).mid(12), b.mid(12));
            }
        }
    }
    // Without this the loop would also pass if the parser refused everything.
    EXPECT_GT(validi, 0);
}

TEST(G711, KnownCodesAndBoundedError) {
    EXPECT_EQ(G711::daLineareUlaw(0), 0xff);
    EXPECT_EQ(G711::daLineareAlaw(0), 0xd5);
    EXPECT_EQ(G711::aLineareUlaw(0xff), 0);
    EXPECT_EQ(G711::aLineareUlaw(0x80), 32124);
    // A-law has no code for zero, so silence comes back as 8, half of its smallest step.
    EXPECT_EQ(G711::aLineareAlaw(0xd5), 8);
    EXPECT_EQ(G711::aLineareAlaw(0x2a), -32256);
    for (int v = -32768; v <= 32767; v += 7) {
        const auto x = static_cast<std::int16_t>(v);
        // The step grows with the level: the error stays within 1/16 of the value (plus the
        // smallest step).
        const int eu = std::abs(G711::aLineareUlaw(G711::daLineareUlaw(x)) - v);
        const int ea = std::abs(G711::aLineareAlaw(G711::daLineareAlaw(x)) - v);
        // For example 32767 decodes to 32124 at most in u-law: an error of 643 against a limit of
        // 2047 + 140.
        ASSERT_LE(eu, std::abs(v) / 16 + 140) << v;
        ASSERT_LE(ea, std::abs(v) / 16 + 16) << v;
    }
}

TEST(CodecVoce, EveryCodecCarriesATone) {
    for (std::uint32_t formato : {Iax2::FormatoUlaw, Iax2::FormatoAlaw, Iax2::FormatoGsm,
                                  Iax2::FormatoSpeex, Iax2::FormatoG729}) {
        auto enc = CodecVoce::crea(formato);
        auto dec = CodecVoce::crea(formato);
        ASSERT_TRUE(enc && dec) << CodecVoce::nome(formato);
        QVector<std::int16_t> uscita;
        double errore = 0, segnale = 0;
        for (int k = 0; k < 50; ++k) {
            std::int16_t pcm[160];
            for (int i = 0; i < 160; ++i)
                pcm[i] = static_cast<std::int16_t>(
                    8000 * std::sin(2 * M_PI * 440 * (k * 160 + i) / 8000.0));
            const QByteArray b = enc->codifica(pcm);
            ASSERT_FALSE(b.isEmpty());
            QVector<std::int16_t> fuori;
            ASSERT_TRUE(dec->decodifica(b, fuori, 960)) << CodecVoce::nome(formato);
            ASSERT_EQ(fuori.size(), 160) << CodecVoce::nome(formato);
            // The first ten frames (200 ms) are left out, so a codec's start-up and delay do not
            // weigh on the energy comparison.
            if (k >= 10)
                for (int i = 0; i < 160; ++i) {
                    segnale += double(pcm[i]) * pcm[i];
                    uscita.append(fuori[i]);
                }
        }
        double energia = 0;
        for (auto x : uscita)
            energia += double(x) * x;
        // The tone comes out at about its level (lossy codecs change the wave, not its power).
        EXPECT_GT(energia / segnale, 0.3) << CodecVoce::nome(formato);
        EXPECT_LT(energia / segnale, 2.0) << CodecVoce::nome(formato);
        Q_UNUSED(errore);
    }
    // The factory and the mask of available formats must agree: a codec that cannot be created
    // must not be listed either.
    EXPECT_FALSE(CodecVoce::crea(Iax2::FormatoIlbc));
    EXPECT_FALSE(CodecVoce::formatiDisponibili() & Iax2::FormatoIlbc);
}

TEST(CodecVoce, DecodersRefuseOrBoundBadPayloads) {
    auto gsm = CodecVoce::crea(Iax2::FormatoGsm);
    QVector<std::int16_t> pcm;
    // A GSM full-rate frame takes 33 bytes, so 32 hold no whole frame.
    EXPECT_FALSE(gsm->decodifica(QByteArray(32, 'x'), pcm, 960));
    // Many frames in one datagram: only as many samples as allowed.
    auto ulaw = CodecVoce::crea(Iax2::FormatoUlaw);
    pcm.clear();
    // u-law gives one sample per byte, so 4000 bytes would make 4000 samples; the output stops at
    // exactly 960.
    ulaw->decodifica(QByteArray(4000, 'x'), pcm, 960);
    EXPECT_EQ(pcm.size(), 960);
    auto speex = CodecVoce::crea(Iax2::FormatoSpeex);
    pcm.clear();
    // The return value is not checked, because garbage may be refused or decoded; only the sample
    // limit matters.
    speex->decodifica(QByteArray(3000, '\xff'), pcm, 960);
    EXPECT_LE(pcm.size(), 960);
}

} // namespace
