#pragma once

#include <QByteArray>
#include <QChar>

#include <optional>
#include <string_view>

// The program's tone resources: the call-progress tones (type SOUND) and the keypad's key tones
// (type CUSTOM), each a complete WAV file in memory (RIFF/WAVE, PCM, mono, 8000 Hz, 16-bit).
// The tones are synthesised once, on first use, as the sum of two equal sines and are the same
// bytes on every run. The returned arrays are implicitly shared: copying them is cheap.
class ToneBank {
public:
    static constexpr int SampleRate = 8000;

    // SOUND resources.
    static constexpr int RingBack = 103;
    static constexpr int DialTone = 104;
    static constexpr int IncomingRing = 105;
    static constexpr int Busy = 107;

    // CUSTOM resources: FirstKeyTone + position (1..12) of the key in KeyOrder.
    static constexpr int FirstKeyTone = 106;
    static constexpr std::string_view KeyOrder = "0123456789*#";

    // The WAV file of SOUND resource `id`; empty for an id that is not a tone.
    static QByteArray sound(int id);
    // The WAV file of CUSTOM resource `id` (107..118); empty for any other id.
    static QByteArray custom(int id);
    // The CUSTOM resource of a keypad key's tone ('0'..'9', '*', '#'); 0 for any other
    // character.
    static int keyToneId(QChar key);

    // Where the parts of a RIFF/WAVE file lie, as read from its headers.
    struct WavLayout {
        int formatTag = 0;
        int channels = 0;
        int sampleRate = 0;
        int bitsPerSample = 0;
        qsizetype dataOffset = 0; // first byte of the 'data' chunk's payload
        qsizetype dataSize = 0;   // payload length in bytes
    };

    // Reads the RIFF header, the 'fmt ' chunk and the 'data' chunk. Fails when a chunk is
    // missing or any declared size runs past the end of the buffer (a truncated file).
    static std::optional<WavLayout> parseWav(const QByteArray& wav);

    // True for a well-formed WAV file holding 16-bit PCM, mono or stereo, with at least one
    // whole frame of audio: the kind of file the tone player can hand to the audio device.
    static bool isPlayableWav(const QByteArray& wav);
};
