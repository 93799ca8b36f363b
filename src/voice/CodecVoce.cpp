/*
 * Converts 160-sample blocks of 8 kHz PCM to codec payloads and back for five IAX2 voice formats.
 * Callers choose a bit from the format mask, pass it to the factory and work through the CodecVoce
 * interface, since the concrete classes are local here. The G.711 pair keeps no state, while GSM,
 * Speex and G.729 hold one library state for encoding and another for decoding, created and
 * released with the object. Those states carry over from frame to frame, so an object serves one
 * call and its payloads are decoded in the order they were spoken.
 */
#include "voice/CodecVoce.h"

#include "voice/FrameIax.h"
#include "voice/G711.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <gsm.h>
#include <speex/speex.h>
}

namespace {

class CodecUlaw final : public CodecVoce {
public:
    std::uint32_t formato() const override { return Iax2::FormatoUlaw; }
    QByteArray codifica(const std::int16_t* pcm) override {
        QByteArray out(CampioniFrame, '\0');
        for (int i = 0; i < CampioniFrame; ++i)
            out[i] = static_cast<char>(G711::daLineareUlaw(pcm[i]));
        return out;
    }
    bool decodifica(const QByteArray& d, QVector<std::int16_t>& pcm, int massimo) override {
        // Each byte is one sample, so every length is valid and an empty payload succeeds with
        // nothing appended. Bytes past `massimo` are ignored: 240 bytes with a limit of 160 give
        // 160 samples.
        const int n = std::min<int>(d.size(), massimo);
        for (int i = 0; i < n; ++i)
            pcm.append(G711::aLineareUlaw(static_cast<std::uint8_t>(d[i])));
        return true;
    }
};

// Differs from CodecUlaw in the G711 conversion and the format bit alone, so a change to the
// length handling of one applies to the other.
class CodecAlaw final : public CodecVoce {
public:
    std::uint32_t formato() const override { return Iax2::FormatoAlaw; }
    QByteArray codifica(const std::int16_t* pcm) override {
        QByteArray out(CampioniFrame, '\0');
        for (int i = 0; i < CampioniFrame; ++i)
            out[i] = static_cast<char>(G711::daLineareAlaw(pcm[i]));
        return out;
    }
    bool decodifica(const QByteArray& d, QVector<std::int16_t>& pcm, int massimo) override {
        const int n = std::min<int>(d.size(), massimo);
        for (int i = 0; i < n; ++i)
            pcm.append(G711::aLineareAlaw(static_cast<std::uint8_t>(d[i])));
        return true;
    }
};

// GSM 06.10 full rate: 33 bytes per 160 samples.
class CodecGsm final : public CodecVoce {
public:
    // Both directions predict from the samples they handled before, so a single shared state would
    // let encoding disturb decoding.
    CodecGsm() : enc_(gsm_create()), dec_(gsm_create()) {}
    ~CodecGsm() override {
        gsm_destroy(enc_);
        gsm_destroy(dec_);
    }
    std::uint32_t formato() const override { return Iax2::FormatoGsm; }
    QByteArray codifica(const std::int16_t* pcm) override {
        // gsm_encode takes a non-const pointer, hence the copy of the caller's samples.
        gsm_signal in[CampioniFrame];
        std::copy(pcm, pcm + CampioniFrame, in);
        QByteArray out(33, '\0');
        gsm_encode(enc_, in, reinterpret_cast<gsm_byte*>(out.data()));
        return out;
    }
    bool decodifica(const QByteArray& d, QVector<std::int16_t>& pcm, int massimo) override {
        // Only whole frames are taken, and the check comes before the decoder state is touched: 66
        // bytes are two frames (320 samples), 40 bytes are refused.
        if (d.isEmpty() || d.size() % 33 != 0)
            return false;
        for (qsizetype i = 0; i + 33 <= d.size() && pcm.size() + CampioniFrame <= massimo;
             i += 33) {
            gsm_signal out[CampioniFrame];
            gsm_byte in[33];
            std::copy(d.constData() + i, d.constData() + i + 33, reinterpret_cast<char*>(in));
            // gsm_decode fails when a frame lacks the GSM signature in its first four bits. Frames
            // decoded before it stay in `pcm` although the result is false.
            if (gsm_decode(dec_, in, out) != 0)
                return false;
            pcm.append(QVector<std::int16_t>(out, out + CampioniFrame));
        }
        return true;
    }

private:
    gsm enc_;
    gsm dec_;
};

// Speex narrow band, 20 ms frames, quality 4 (about 11 kbit/s).
class CodecSpeex final : public CodecVoce {
public:
    CodecSpeex() {
        enc_ = speex_encoder_init(&speex_nb_mode);
        dec_ = speex_decoder_init(&speex_nb_mode);
        int qualita = 4;
        speex_encoder_ctl(enc_, SPEEX_SET_QUALITY, &qualita);
        speex_bits_init(&bitsEnc_);
        speex_bits_init(&bitsDec_);
    }
    ~CodecSpeex() override {
        speex_bits_destroy(&bitsEnc_);
        speex_bits_destroy(&bitsDec_);
        speex_encoder_destroy(enc_);
        speex_decoder_destroy(dec_);
    }
    std::uint32_t formato() const override { return Iax2::FormatoSpeex; }
    QByteArray codifica(const std::int16_t* pcm) override {
        spx_int16_t in[CampioniFrame];
        std::copy(pcm, pcm + CampioniFrame, in);
        // Without the reset the bits of the previous frame would go out again ahead of this one.
        speex_bits_reset(&bitsEnc_);
        speex_encode_int(enc_, in, &bitsEnc_);
        // 200 bytes is only the room offered to the library; the array is then cut to the bytes
        // written.
        QByteArray out(200, '\0');
        const int n = speex_bits_write(&bitsEnc_, out.data(), out.size());
        out.resize(n);
        return out;
    }
    bool decodifica(const QByteArray& d, QVector<std::int16_t>& pcm, int massimo) override {
        if (d.isEmpty())
            return false;
        speex_bits_read_from(&bitsDec_, d.constData(), static_cast<int>(d.size()));
        bool uno = false;
        // The payload does not say how many frames it holds, so decoding goes on until the bits
        // run out. A narrow band frame starts with five header bits (one wideband flag, four for
        // the mode), so a shorter rest can only be padding.
        while (pcm.size() + CampioniFrame <= massimo && speex_bits_remaining(&bitsDec_) >= 5) {
            spx_int16_t out[CampioniFrame];
            if (speex_decode_int(dec_, &bitsDec_, out) != 0)
                break;
            pcm.append(QVector<std::int16_t>(out, out + CampioniFrame));
            uno = true;
        }
        // A terminator or a damaged frame ends the loop but keeps what came before it; the result
        // is false only if no frame at all was decoded.
        return uno;
    }

private:
    void* enc_ = nullptr;
    void* dec_ = nullptr;
    SpeexBits bitsEnc_;
    SpeexBits bitsDec_;
};

// G.729 Annex A through bcg729: two 10-byte frames per 20 ms.
class CodecG729 final : public CodecVoce {
public:
    // The 0 turns voice activity detection off, so the encoder produces full speech frames and no
    // silence descriptors.
    CodecG729() : enc_(initBcg729EncoderChannel(0)), dec_(initBcg729DecoderChannel()) {}
    ~CodecG729() override {
        closeBcg729EncoderChannel(enc_);
        closeBcg729DecoderChannel(dec_);
    }
    std::uint32_t formato() const override { return Iax2::FormatoG729; }
    QByteArray codifica(const std::int16_t* pcm) override {
        QByteArray out;
        // G.729 works on 10 ms, so the 160 samples go in as 0-79 and 80-159, and the two 10-byte
        // results are joined into 20 bytes.
        for (int k = 0; k < 2; ++k) {
            std::uint8_t bit[10];
            std::uint8_t n = 0;
            bcg729Encoder(enc_, pcm + k * 80, bit, &n);
            out.append(reinterpret_cast<const char*>(bit), n);
        }
        return out;
    }
    bool decodifica(const QByteArray& d, QVector<std::int16_t>& pcm, int massimo) override {
        if (d.isEmpty())
            return false;
        const auto* p = reinterpret_cast<const std::uint8_t*>(d.constData());
        qsizetype i = 0;
        while (i < d.size() && pcm.size() + 80 <= massimo) {
            // 10-byte speech frames; a 2-byte frame is a silence descriptor.
            const qsizetype resto = d.size() - i;
            // A silence descriptor is recognised only as the last two bytes: 22 bytes split into
            // 10, 10 and 2, giving 240 samples. With 15 bytes the first 10 are decoded, then the 5
            // left over make the result false.
            const std::uint8_t n = resto >= 10 ? 10 : (resto == 2 ? 2 : 0);
            if (n == 0)
                return false;
            std::int16_t out[80];
            // The fifth argument marks a silence descriptor, for which the decoder generates 80
            // samples of comfort noise; the zeros around it say that no frame was lost and that
            // the payload is not in RFC 3389 form.
            bcg729Decoder(dec_, p + i, n, 0, n == 2 ? 1 : 0, 0, out);
            pcm.append(QVector<std::int16_t>(out, out + 80));
            i += n;
        }
        return true;
    }

private:
    bcg729EncoderChannelContextStruct* enc_;
    bcg729DecoderChannelContextStruct* dec_;
};

} // namespace

// Has to list the same formats as the cases of crea(), otherwise a format could be agreed on for
// which no codec can be made.
std::uint32_t CodecVoce::formatiDisponibili() {
    return Iax2::FormatoUlaw | Iax2::FormatoAlaw | Iax2::FormatoGsm | Iax2::FormatoSpeex |
           Iax2::FormatoG729;
}

// Expects exactly one bit: a mask of several, such as ulaw and alaw together (0x000c), matches no
// case and gives null.
std::unique_ptr<CodecVoce> CodecVoce::crea(std::uint32_t formato) {
    switch (formato) {
    case Iax2::FormatoUlaw:
        return std::make_unique<CodecUlaw>();
    case Iax2::FormatoAlaw:
        return std::make_unique<CodecAlaw>();
    case Iax2::FormatoGsm:
        return std::make_unique<CodecGsm>();
    case Iax2::FormatoSpeex:
        return std::make_unique<CodecSpeex>();
    case Iax2::FormatoG729:
        return std::make_unique<CodecG729>();
    default:
        return nullptr;
    }
}

// Covers iLBC and G.723 too, which crea() does not make, so that traces can still name them. The
// strings are literals and need no freeing.
const char* CodecVoce::nome(std::uint32_t formato) {
    switch (formato) {
    case Iax2::FormatoUlaw:
        return "ulaw";
    case Iax2::FormatoAlaw:
        return "alaw";
    case Iax2::FormatoGsm:
        return "gsm";
    case Iax2::FormatoSpeex:
        return "speex";
    case Iax2::FormatoG729:
        return "g729";
    case Iax2::FormatoIlbc:
        return "ilbc";
    case Iax2::FormatoG723:
        return "g723";
    default:
        return "?";
    }
}
