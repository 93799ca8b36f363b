#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <memory>

// One direction-pair of a voice codec for one call: 8 kHz mono, 20 ms (160 samples) frames.
class CodecVoce {
public:
    static constexpr int CampioniFrame = 160;

    virtual ~CodecVoce() = default;
    // The IAX2 format bit.
    virtual std::uint32_t formato() const = 0;
    // Encodes one 20 ms frame.
    virtual QByteArray codifica(const std::int16_t* pcm) = 0;
    // Decodes a payload (one or more codec frames) and appends the samples to `pcm`; at most
    // `massimo` samples are appended. False when the payload is not valid for the codec.
    virtual bool decodifica(const QByteArray& dati, QVector<std::int16_t>& pcm, int massimo) = 0;

    // The formats this engine can encode and decode.
    static std::uint32_t formatiDisponibili();
    // A codec for one format bit; null when it is not available.
    static std::unique_ptr<CodecVoce> crea(std::uint32_t formato);
    // The name of a format, for traces ("ulaw", "gsm" ...).
    static const char* nome(std::uint32_t formato);
};
