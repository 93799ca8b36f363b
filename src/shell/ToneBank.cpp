#include "shell/ToneBank.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One burst of a two-frequency tone inside an otherwise silent recording.
struct Burst {
    int start;  // first sample of the tone
    int length; // samples of tone
    double lowHz;
    double highHz;
    int peak; // amplitude the two sines reach when their crests meet
};

// Raised-cosine fade at both ends of a burst, so that a tone does not start or stop with a click.
constexpr int FadeSamples = 32; // 4 ms

double fadeGain(int n, int length) {
    const int edge = std::min(n, length - 1 - n);
    if (edge >= FadeSamples)
        return 1.0;
    return 0.5 * (1.0 - std::cos(std::numbers::pi * edge / FadeSamples));
}

void appendLe16(QByteArray& out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void appendLe32(QByteArray& out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

QByteArray wavFile(const std::vector<qint16>& samples) {
    constexpr int channels = 1;
    constexpr int bitsPerSample = 16;
    constexpr int blockAlign = channels * bitsPerSample / 8;
    const auto dataBytes = static_cast<quint32>(samples.size() * blockAlign);

    QByteArray out;
    out.reserve(44 + static_cast<qsizetype>(dataBytes));
    out.append("RIFF", 4);
    appendLe32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, channels);
    appendLe32(out, ToneBank::SampleRate);
    appendLe32(out, ToneBank::SampleRate * blockAlign);
    appendLe16(out, blockAlign);
    appendLe16(out, bitsPerSample);
    out.append("data", 4);
    appendLe32(out, dataBytes);
    for (qint16 s : samples)
        appendLe16(out, static_cast<quint16>(s));
    return out;
}

QByteArray synthesise(int totalSamples, const Burst& burst) {
    std::vector<qint16> samples(static_cast<size_t>(totalSamples), 0);
    const double level = burst.peak / 2.0; // each sine carries half of the peak
    const double w1 = 2.0 * std::numbers::pi * burst.lowHz / ToneBank::SampleRate;
    const double w2 = 2.0 * std::numbers::pi * burst.highHz / ToneBank::SampleRate;
    for (int n = 0; n < burst.length; ++n) {
        const double v = level * (std::sin(w1 * n) + std::sin(w2 * n)) * fadeGain(n, burst.length);
        samples[static_cast<size_t>(burst.start + n)] = static_cast<qint16>(std::lround(v));
    }
    return wavFile(samples);
}

// Standard DTMF pairs (ITU-T Q.23), in the order of ToneBank::KeyOrder.
struct DtmfPair {
    double lowHz;
    double highHz;
};
constexpr std::array<DtmfPair, 12> DtmfPairs{{
    {941, 1336}, // 0
    {697, 1209}, // 1
    {697, 1336}, // 2
    {697, 1477}, // 3
    {770, 1209}, // 4
    {770, 1336}, // 5
    {770, 1477}, // 6
    {852, 1209}, // 7
    {852, 1336}, // 8
    {852, 1477}, // 9
    {941, 1209}, // *
    {941, 1477}, // #
}};
static_assert(DtmfPairs.size() == ToneBank::KeyOrder.size());

quint16 le16At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 le32At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

} // namespace

QByteArray ToneBank::sound(int id) {
    // Ring-back: 76 ms silence, 1010 ms of 440 + 480 Hz, silence to 4.006 s.
    static const QByteArray ringBack = synthesise(32051, {608, 8080, 440, 480, 8200});
    // Dial tone: 350 + 440 Hz for the whole 4.643 s.
    static const QByteArray dialTone = synthesise(37140, {0, 37140, 350, 440, 6500});
    // Busy: 508 ms of 475 + 615 Hz, then 484 ms silence.
    static const QByteArray busy = synthesise(7941, {0, 4064, 475, 615, 7500});

    switch (id) {
    case RingBack:
    case IncomingRing: // the incoming ring is the ring-back recording
        return ringBack;
    case DialTone:
        return dialTone;
    case Busy:
        return busy;
    default:
        return {};
    }
}

QByteArray ToneBank::custom(int id) {
    // Each key tone: 50 ms silence, 300 ms of the key's DTMF pair, 50 ms silence.
    static const std::array<QByteArray, DtmfPairs.size()> keyTones = [] {
        std::array<QByteArray, DtmfPairs.size()> tones;
        for (size_t i = 0; i < DtmfPairs.size(); ++i)
            tones[i] = synthesise(3200, {400, 2400, DtmfPairs[i].lowHz, DtmfPairs[i].highHz, 4000});
        return tones;
    }();

    const int index = id - FirstKeyTone - 1;
    if (index < 0 || index >= static_cast<int>(keyTones.size()))
        return {};
    return keyTones[static_cast<size_t>(index)];
}

int ToneBank::keyToneId(QChar key) {
    if (key.unicode() == 0 || key.unicode() > 0x7f)
        return 0;
    const auto pos = KeyOrder.find(static_cast<char>(key.unicode()));
    if (pos == std::string_view::npos)
        return 0;
    return FirstKeyTone + 1 + static_cast<int>(pos);
}

std::optional<ToneBank::WavLayout> ToneBank::parseWav(const QByteArray& wav) {
    const qsizetype size = wav.size();
    if (size < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    const quint64 riffSize = le32At(wav, 4);
    if (riffSize < 4 || 8 + riffSize > static_cast<quint64>(size))
        return std::nullopt;
    const quint64 riffEnd = 8 + riffSize;

    std::optional<WavLayout> layout;
    bool haveFormat = false;
    quint64 pos = 12;
    while (pos + 8 <= riffEnd) {
        const auto at = static_cast<qsizetype>(pos);
        const QByteArray chunkId = wav.mid(at, 4);
        const quint64 chunkSize = le32At(wav, at + 4);
        const quint64 body = pos + 8;
        if (chunkSize > riffEnd - body)
            return std::nullopt;
        if (chunkId == "fmt ") {
            if (chunkSize < 16)
                return std::nullopt;
            const auto b = static_cast<qsizetype>(body);
            layout.emplace();
            layout->formatTag = le16At(wav, b);
            layout->channels = le16At(wav, b + 2);
            layout->sampleRate = static_cast<int>(std::min<quint32>(le32At(wav, b + 4), INT_MAX));
            layout->bitsPerSample = le16At(wav, b + 14);
            haveFormat = true;
        } else if (chunkId == "data") {
            if (!haveFormat) // the format must be known before the samples
                return std::nullopt;
            layout->dataOffset = static_cast<qsizetype>(body);
            layout->dataSize = static_cast<qsizetype>(chunkSize);
            return layout;
        }
        pos = body + chunkSize + (chunkSize & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

bool ToneBank::isPlayableWav(const QByteArray& wav) {
    const auto layout = parseWav(wav);
    if (!layout)
        return false;
    const bool pcm16 = layout->formatTag == 1 && layout->bitsPerSample == 16;
    const bool channelsOk = layout->channels == 1 || layout->channels == 2;
    return pcm16 && channelsOk && layout->sampleRate > 0 &&
           layout->dataSize >= layout->channels * 2;
}
