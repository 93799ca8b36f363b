/*
 * Checks the tones that ToneBank hands out, how Suoni passes them to a TonePlayer, and what
 * QtTonePlayer really plays. WAV bytes become plain sample vectors through samplesOf, and
 * toneAmplitude, peakOf and the two non-zero searches measure length, level and pitch on them.
 * Suoni runs against RecordingPlayer, so its tests need no audio device. The last two tests play
 * into a PrivateSink, read the sound back through a Recorder that must be started before the
 * player, and reduce it with dominantPerWindow; they are skipped without a sound server. Delays go
 * through waitFor, which keeps Qt events moving meanwhile.
 */
#include "shell/QtTonePlayer.h"
#include "shell/Suoni.h"
#include "shell/ToneBank.h"
#include "shell/TonePlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// The ids that ToneBank::sound() answers. 107 is also a ToneBank::custom() id, and there it means
// another tone: 475 + 615 Hz here, 941 + 1336 Hz for the key 0.
constexpr int CallProgressIds[] = {103, 104, 105, 107};

// Neither this nor u32At checks bounds: the caller must know that the bytes from `at` on exist.
// The result does not depend on the byte order of the host.
quint16 u16At(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32At(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The samples of one of our own tones, whose header is the canonical 44 bytes.
std::vector<int> samplesOf(const QByteArray& wav) {
    std::vector<int> out;
    // Testing `at + 1` drops an odd last byte, and a file of 44 bytes or fewer gives an empty
    // vector. The cast to qint16 restores the sign, so the bytes FF FF become -1 and not 65535.
    for (int at = 44; at + 1 < wav.size(); at += 2)
        out.push_back(static_cast<qint16>(u16At(wav, at)));
    return out;
}

// Amplitude of the sine of frequency `hz` in samples [from, to), by a Goertzel filter.
double toneAmplitude(const std::vector<int>& s, int from, int to, double hz) {
    // 8000 is the sample rate shared by the tones and the Recorder; samples at another rate would
    // be measured at the wrong frequency.
    const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * hz / 8000.0);
    double s1 = 0, s2 = 0;
    for (int i = from; i < to; ++i) {
        const double s0 = s[static_cast<size_t>(i)] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of amplitude A over N samples gives a magnitude of about A * N / 2, so doubling and
    // dividing by N returns A. With 4100 over 8080 samples, the root is about 4100 * 4040 and the
    // result about 4100. Rounding can leave a tiny negative power, which would make the root NaN,
    // hence the max. The range must not be empty, since its length is the divisor.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / (to - from);
}

// Works on samples [from, to), which must lie inside the vector; an empty range gives 0.
int peakOf(const std::vector<int>& s, int from, int to) {
    int peak = 0;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, std::abs(s[static_cast<size_t>(i)]));
    return peak;
}

// Gives s.size() when the samples are all zero, so a silent tone fails the upper bound its callers
// check.
int firstNonZero(const std::vector<int>& s) {
    const auto it = std::find_if(s.begin(), s.end(), [](int v) { return v != 0; });
    return static_cast<int>(it - s.begin());
}

// Gives -1 for silence. For {0, 5, 0} the reverse search stops one step in, rend() - it is 2, and
// the index is 1.
int lastNonZero(const std::vector<int>& s) {
    const auto it = std::find_if(s.rbegin(), s.rend(), [](int v) { return v != 0; });
    return static_cast<int>(s.rend() - it) - 1;
}

// Pumps events until `done` or the deadline.
template <typename Pred> bool waitFor(Pred done, int timeoutMs) {
    // The condition is tested once more after the deadline, so a change made by the last round of
    // events still counts. A predicate that is always false turns this into a plain delay during
    // which events are still handled.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Sixteen tones: four by sound id and the twelve key tones, 107 to 118. Id 107 is taken from both
// numberings because the two sounds differ.
std::vector<QByteArray> allTones() {
    std::vector<QByteArray> tones;
    for (int id : CallProgressIds)
        tones.push_back(ToneBank::sound(id));
    for (int id = 107; id <= 118; ++id)
        tones.push_back(ToneBank::custom(id));
    return tones;
}

} // namespace

TEST(ToneBankTest, EveryToneIsA16BitMono8kPcmWavFile) {
    for (const QByteArray& wav : allTones()) {
        // 44 bytes of header and at least one sample. This has to be an ASSERT, because the reads
        // below do not check the size.
        ASSERT_GE(wav.size(), 46);
        EXPECT_EQ(wav.left(4), "RIFF");
        // A RIFF size leaves out the 8 bytes of the tag and of the size itself.
        EXPECT_EQ(u32At(wav, 4), static_cast<quint32>(wav.size() - 8));
        EXPECT_EQ(wav.mid(8, 4), "WAVE");
        EXPECT_EQ(wav.mid(12, 4), "fmt ");
        EXPECT_EQ(u32At(wav, 16), 16u);
        EXPECT_EQ(u16At(wav, 20), 1);     // PCM
        EXPECT_EQ(u16At(wav, 22), 1);     // channels
        EXPECT_EQ(u32At(wav, 24), 8000u); // sample rate
        // Bytes per second: 8000 samples of 2 bytes each.
        EXPECT_EQ(u32At(wav, 28), 16000u);
        EXPECT_EQ(u16At(wav, 32), 2); // block align
        EXPECT_EQ(u16At(wav, 34), 16);
        EXPECT_EQ(wav.mid(36, 4), "data");
        EXPECT_EQ(u32At(wav, 40), static_cast<quint32>(wav.size() - 44));
        EXPECT_TRUE(ToneBank::isPlayableWav(wav));
    }
}

TEST(ToneBankTest, CallProgressTonesHaveTheirLengthTimingLevelAndFrequencies) {
    struct Case {
        int id;
        int totalSamples;
        // Positions and lengths are in samples at 8000 Hz: a start of 608 is 76 ms, and 8080
        // samples are 1.01 s.
        int toneStart;
        int toneSamples;
        double low, high;
        std::vector<double> absent; // frequencies of the other call-progress tones
        // Upper limit for the loudest sample. The measured peak may fall at most 5 % below it, so
        // 8200 accepts 7790 to 8200.
        int nominalPeak;
    };
    const Case cases[] = {
        {103, 32051, 608, 8080, 440, 480, {350, 620}, 8200},
        {104, 37140, 0, 37140, 350, 440, {480, 620}, 6500},
        {105, 32051, 608, 8080, 440, 480, {350, 620}, 8200},
        {107, 7941, 0, 4064, 475, 615, {350, 440}, 7500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<int> s = samplesOf(ToneBank::sound(c.id));
        // The measurements below index the samples without bounds checks, so a wrong length must
        // end the test here.
        ASSERT_EQ(static_cast<int>(s.size()), c.totalSamples);
        const int toneEnd = c.toneStart + c.toneSamples;

        // Silence exactly outside the tone (the tone fades in and out over a few samples).
        EXPECT_GE(firstNonZero(s), c.toneStart);
        // A sine can start on a zero sample, so a few samples of slack are allowed at both ends.
        // For id 103 the first non-zero sample must be in 608 to 611 and the last in 8684 to 8687.
        EXPECT_LT(firstNonZero(s), c.toneStart + 4);
        EXPECT_LT(lastNonZero(s), toneEnd);
        EXPECT_GE(lastNonZero(s), toneEnd - 4);

        const int peak = peakOf(s, c.toneStart, toneEnd);
        EXPECT_LE(peak, c.nominalPeak);
        EXPECT_GE(peak, c.nominalPeak * 95 / 100);

        const double low = toneAmplitude(s, c.toneStart, toneEnd, c.low);
        const double high = toneAmplitude(s, c.toneStart, toneEnd, c.high);
        // Two equal sines share the peak, about half each. For 8200 that is 4100 per sine, and the
        // limit is 3690; a single sine at full level would fail the check on the other one.
        EXPECT_GT(low, 0.45 * c.nominalPeak);
        EXPECT_GT(high, 0.45 * c.nominalPeak);
        for (double hz : c.absent)
            EXPECT_LT(toneAmplitude(s, c.toneStart, toneEnd, hz), 0.05 * low) << hz << " Hz";
    }
}

// The comparison with 104 keeps the equality from passing merely because the bank gives the same
// bytes, or none, for each id.
TEST(ToneBankTest, IncomingRingIsTheRingBackRecording) {
    EXPECT_EQ(ToneBank::sound(105), ToneBank::sound(103));
    EXPECT_NE(ToneBank::sound(104), ToneBank::sound(103));
}

// The two numberings must not leak into each other: 108, 117 and 118 are key tones but no sounds,
// 103 to 105 are sounds but no key tones, and 106 is neither. A character that is no key must map
// to an id that custom() refuses. U+0660 is a digit to Unicode but not a telephone key, so a
// general digit test would wrongly accept it.
TEST(ToneBankTest, IdsAndKeysThatAreNoToneGiveNothing) {
    for (int id : {-1, 0, 102, 106, 108, 117, 118, 1000})
        EXPECT_TRUE(ToneBank::sound(id).isEmpty()) << "SOUND " << id;
    for (int id : {-1, 0, 103, 104, 105, 106, 119, 1000})
        EXPECT_TRUE(ToneBank::custom(id).isEmpty()) << "CUSTOM " << id;
    for (QChar key : {QChar('A'), QChar(' '), QChar('+'), QChar(u'\0'), QChar(u'\u0660')})
        EXPECT_TRUE(ToneBank::custom(ToneBank::keyToneId(key)).isEmpty()) << int(key.unicode());
}

TEST(ToneBankTest, KeyTonesCarryTheStandardDtmfPairOfTheirKey) {
    struct Case {
        char key;
        int id;
        double low, high;
    };
    const Case cases[] = {
        {'0', 107, 941, 1336}, {'1', 108, 697, 1209}, {'2', 109, 697, 1336}, {'3', 110, 697, 1477},
        {'4', 111, 770, 1209}, {'5', 112, 770, 1336}, {'6', 113, 770, 1477}, {'7', 114, 852, 1209},
        {'8', 115, 852, 1336}, {'9', 116, 852, 1477}, {'*', 117, 941, 1209}, {'#', 118, 941, 1477},
    };
    const double dtmf[] = {697, 770, 852, 941, 1209, 1336, 1477};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QByteArray wav = ToneBank::custom(c.id);
        // The id and the character must lead to the same bytes, which ties keyToneId() to the
        // table above.
        EXPECT_EQ(ToneBank::custom(ToneBank::keyToneId(QChar(c.key))), wav);
        const std::vector<int> s = samplesOf(wav);
        ASSERT_EQ(s.size(), 3200u);

        // 50 ms silence, 300 ms of tone, 50 ms silence.
        EXPECT_GE(firstNonZero(s), 400);
        EXPECT_LT(firstNonZero(s), 404);
        EXPECT_LT(lastNonZero(s), 2800);
        EXPECT_GE(lastNonZero(s), 2796);
        const int peak = peakOf(s, 400, 2800);
        // The level of a key tone is held only to this wide range, so the checks on its sines are
        // relative to the measured peak rather than to a fixed one.
        EXPECT_GE(peak, 2800);
        EXPECT_LE(peak, 5500);

        // Both sines of the pair at about half the peak each, nothing of the other keys' sines.
        const double low = toneAmplitude(s, 400, 2800, c.low);
        const double high = toneAmplitude(s, 400, 2800, c.high);
        EXPECT_GT(low, 0.45 * peak);
        EXPECT_GT(high, 0.45 * peak);
        EXPECT_LT(std::abs(low - high), 0.1 * low);
        // Over 2400 samples the filter separates frequencies a few Hz apart, while the closest two
        // here, 697 and 770, differ by 73. What leaks from the key's own pair therefore stays well
        // under the 5 % limit.
        for (double hz : dtmf) {
            if (hz != c.low && hz != c.high) {
                EXPECT_LT(toneAmplitude(s, 400, 2800, hz), 0.05 * low) << hz << " Hz";
            }
        }
    }
}

TEST(ToneBankTest, PlayableWavCheckRejectsDamagedAndForeignFiles) {
    // 6444 bytes: 44 of header and 6400 of samples. The cases below are variations of this one
    // file.
    const QByteArray good = ToneBank::custom(115);
    // Overwrites bytes in place and keeps the file length, so a case made with it differs from the
    // good file in one field only.
    auto with = [&](int at, QByteArray bytes) {
        QByteArray w = good;
        w.replace(at, bytes.size(), bytes);
        return w;
    };
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // A file with a chunk of its own before the samples, and one with bytes after its end.
    QByteArray listChunk = good.left(36) + "LIST" + le32(5) + "abcde" + '\0' + good.mid(36);
    // The new chunk takes 14 bytes: tag, size, five bytes of content and the pad byte that RIFF
    // requires after an odd length. The RIFF size grows from 6436 to 6450 to match. A parser that
    // forgot the pad would look for the data chunk one byte too early.
    listChunk.replace(4, 4, le32(static_cast<quint32>(listChunk.size() - 8)));
    const QByteArray trailing = good + QByteArray(7, 'x');

    struct Case {
        const char* what;
        QByteArray wav;
        bool playable;
    };
    // The two sizes past the end are set to 6444, where 6436 and 6400 are the largest that fit.
    // 0xFFFFFFF0 catches arithmetic that overflows: adding an offset in 32 bits wraps to a small
    // number, and read as signed it is -16. The truncated files keep their original sizes, so the
    // header promises more than is there.
    const Case cases[] = {
        {"intact", good, true},
        {"extra chunk before data", listChunk, true},
        {"bytes after the RIFF body", trailing, true},
        {"empty", QByteArray(), false},
        {"RIFF header only", good.left(12), false},
        {"headers only", good.left(44), false},
        {"last byte missing", good.chopped(1), false},
        {"half the samples missing", good.left(44 + 3200), false},
        {"RIFF size past the end", with(4, le32(static_cast<quint32>(good.size()))), false},
        {"data size past the end", with(40, le32(static_cast<quint32>(good.size()))), false},
        {"data size huge", with(40, le32(0xFFFFFFF0u)), false},
        {"not WAVE", with(8, "AVI "), false},
        {"not RIFF", with(0, "RIFX"), false},
        {"fmt chunk too short", with(16, le32(12)), false},
        {"no data chunk", with(36, "junk"), false},
        {"float samples", with(20, le16(3)), false},
        {"8-bit samples", with(34, le16(8)), false},
        {"six channels", with(22, le16(6)), false},
        {"no samples", with(40, le32(0)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToneBank::isPlayableWav(c.wav), c.playable) << c.what;
}

namespace {

// Records what is asked of the player, and which sound would be heard.
class RecordingPlayer : public TonePlayer {
public:
    struct Call {
        bool isPlay;
        QByteArray wav;
    };
    // Plays and stops in the order they arrive; a stop is stored with an empty wav.
    std::vector<Call> calls;
    // The last sound passed to play(), or empty after a stop().
    QByteArray playing;

    void play(const QByteArray& wav) override {
        calls.push_back({true, wav});
        playing = wav;
    }
    void stop() override {
        calls.push_back({false, {}});
        playing.clear();
    }
};

} // namespace

TEST(SuoniTest, SuonaRisorsaLoadsTheToneIntoDatiSuonoAndPlaysIt) {
    for (int id : CallProgressIds) {
        SCOPED_TRACE(id);
        RecordingPlayer player;
        Suoni suoni(player);
        suoni.SuonaRisorsa(id);
        EXPECT_EQ(suoni.DatiSuono, ToneBank::sound(id));
        // Exactly one call: starting a sound does not send a stop to the player first.
        ASSERT_EQ(player.calls.size(), 1u);
        EXPECT_TRUE(player.calls[0].isPlay);
        EXPECT_EQ(player.calls[0].wav, ToneBank::sound(id));
    }
}

TEST(SuoniTest, IncomingRingDuringRingBackPlaysTheWholeRingFromItsStart) {
    RecordingPlayer player;
    Suoni suoni(player);
    suoni.FermaSuono();
    suoni.SuonaRisorsa(103);
    suoni.FermaSuono();
    suoni.SuonaRisorsa(105);

    // Stop, play, stop, play. Since 103 and 105 are the same bytes, the buffers alone could not
    // show that the second ring was started; the recorded calls do.
    ASSERT_EQ(player.calls.size(), 4u);
    EXPECT_FALSE(player.calls[2].isPlay);
    EXPECT_TRUE(player.calls[3].isPlay);
    EXPECT_EQ(player.calls[3].wav, ToneBank::sound(105)); // the whole file, headers included
    EXPECT_EQ(player.playing, ToneBank::sound(105));
    EXPECT_EQ(suoni.DatiSuono, ToneBank::sound(105));
}

TEST(SuoniTest, FermaSuonoWithNothingPlayingIsHarmless) {
    RecordingPlayer player;
    Suoni suoni(player);
    suoni.FermaSuono();
    suoni.FermaSuono();
    // Each FermaSuono() reaches the player, even when there is nothing to stop.
    EXPECT_EQ(player.calls.size(), 2u);
    EXPECT_TRUE(player.playing.isEmpty());
    EXPECT_TRUE(suoni.DatiSuono.isEmpty());
}

TEST(SuoniTest, UnknownIdPlaysNothingAndLeavesTheCurrentSoundAlone) {
    RecordingPlayer player;
    Suoni suoni(player);
    suoni.SuonaRisorsa(104);
    suoni.SuonaRisorsa(106);
    suoni.SuonaCustom(119);
    // Only the play of 104 was recorded, so the unknown ids caused neither a play nor a stop.
    EXPECT_EQ(player.calls.size(), 1u);
    EXPECT_EQ(player.playing, ToneBank::sound(104));
    EXPECT_EQ(suoni.DatiSuono, ToneBank::sound(104));
    EXPECT_TRUE(suoni.DatiCustom.isEmpty());
}

TEST(SuoniTest, KeyToneUsesItsOwnBufferAndTheSamePlayer) {
    RecordingPlayer player;
    Suoni suoni(player);
    suoni.SuonaRisorsa(104);
    suoni.SuonaCustom(115);
    // The key tone replaces what is heard but leaves the buffer of the earlier sound as it was.
    EXPECT_EQ(suoni.DatiSuono, ToneBank::sound(104));
    EXPECT_EQ(suoni.DatiCustom, ToneBank::custom(ToneBank::keyToneId('8')));
    EXPECT_EQ(player.playing, ToneBank::custom(ToneBank::keyToneId('8')));
}

TEST(QtTonePlayerTest, InvalidFilesPlayNothingAndStopIsAlwaysHarmless) {
    QtTonePlayer player;
    player.stop();
    player.stop();
    const QByteArray ring = ToneBank::sound(103);
    // Removing two bytes takes away one whole sample, so the rest is still well aligned but
    // shorter than its header says.
    for (const QByteArray& wav :
         {QByteArray(), ring.left(44), ring.chopped(2), QByteArray("RIFF")}) {
        player.play(wav);
        EXPECT_FALSE(player.isPlaying());
    }
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

TEST(QtTonePlayerTest, PlayReplaceAndStopReturnAtOnceWithOrWithoutAnAudioDevice) {
    // Without an output device play() must still return normally, with isPlaying() staying false;
    // the expectations below follow this flag so that the test runs on both kinds of machine.
    const bool haveOutput = !QMediaDevices::audioOutputs().isEmpty();
    auto player = std::make_unique<QtTonePlayer>();
    // The ring-back and the dial tone last four seconds and more: a play or a stop that waited
    // for the sound would take about that long.
    constexpr qint64 kSuonoMs = 4000;
    QElapsedTimer clock;

    clock.start();
    player->play(ToneBank::sound(103));
    EXPECT_LT(clock.elapsed(), kSuonoMs);
    EXPECT_EQ(player->isPlaying(), haveOutput);
    waitFor([] { return false; }, 100);

    clock.restart();
    player->play(ToneBank::sound(105)); // cuts the ring-back off
    EXPECT_LT(clock.elapsed(), kSuonoMs);
    EXPECT_EQ(player->isPlaying(), haveOutput);
    waitFor([] { return false; }, 100);

    clock.restart();
    player->stop();
    player->stop();
    EXPECT_LT(clock.elapsed(), kSuonoMs);
    EXPECT_FALSE(player->isPlaying());

    // Destroyed in the middle of a sound.
    player->play(ToneBank::custom(ToneBank::keyToneId('#')));
    player.reset();
    // Events still queued when the player was destroyed get their chance to run here, so one that
    // touched the dead object would show up in this test.
    waitFor([] { return false; }, 50);
}

namespace {

// A PulseAudio null sink of the test's own, so that what it records is what its player played
// and nothing that another test plays at the same time. Not available without a sound server.
class PrivateSink {
public:
    // Each early return leaves m_device null, which is what available() reports. Both tools are
    // looked up before anything is loaded, since a sink that cannot be recorded is of no use.
    PrivateSink() {
        m_pactl = QStandardPaths::findExecutable("pactl");
        if (m_pactl.isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
            return;
        m_name = "brevoxtel_test_" + QUuid::createUuid().toString(QUuid::Id128);
        QProcess load;
        load.start(m_pactl, {"load-module", "module-null-sink", "sink_name=" + m_name});
        if (!load.waitForFinished(5000) || load.exitCode() != 0)
            return;
        // pactl prints the index of the loaded module, which the destructor needs to unload it.
        // Output that is no number gives 0, which counts as nothing to unload.
        m_module = load.readAllStandardOutput().trimmed().toInt();
        // Qt may list the new sink only after some events have been handled, so the list is read
        // again until a device whose id is the sink's name turns up.
        waitFor(
            [&] {
                for (const QAudioDevice& output : QMediaDevices::audioOutputs()) {
                    if (output.id() == m_name.toUtf8())
                        m_device = output;
                }
                return !m_device.isNull();
            },
            5000);
    }
    // The tests declare the sink first, so it is destroyed last, after the player and the recorder
    // that use it.
    ~PrivateSink() {
        if (m_module > 0)
            QProcess::execute(m_pactl, {"unload-module", QString::number(m_module)});
    }

    bool available() const { return !m_device.isNull(); }
    const QAudioDevice& device() const { return m_device; }
    // PulseAudio offers what a sink plays as a source with this suffix.
    QString monitor() const { return m_name + ".monitor"; }

private:
    QString m_pactl;
    QString m_name;
    int m_module = 0;
    QAudioDevice m_device;
};

// Records a sink's monitor at 8000 Hz mono with PulseAudio's recorder.
class Recorder {
public:
    bool start(const QString& source) {
        m_process.start(QStandardPaths::findExecutable("parec"),
                        {"--raw", "--format=s16le", "--rate=8000", "--channels=1",
                         "--latency-msec=20", "--device=" + source});
        // Recording counts from the first samples that come through.
        if (!waitFor([&] { return m_process.bytesAvailable() > 0; }, 5000))
            return false;
        // What arrived while the recorder was starting is thrown away, so finish() returns sound
        // from this point on.
        waitFor([] { return false; }, 100);
        m_process.readAllStandardOutput();
        return true;
    }

    // Records for `ms` more, then returns the samples since start().
    std::vector<int> finish(int ms) {
        // Output collects in the process buffer from start() on, so the result also holds what was
        // played before this call.
        waitFor([] { return false; }, ms);
        const QByteArray pcm = m_process.readAllStandardOutput();
        std::vector<int> out;
        for (qsizetype at = 0; at + 1 < pcm.size(); at += 2)
            out.push_back(qFromLittleEndian<qint16>(pcm.constData() + at));
        return out;
    }

    ~Recorder() {
        m_process.terminate();
        // A recorder that ignores the polite request for two seconds is killed; the last wait lets
        // it end before the QProcess is destroyed.
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
};

// Which of the given frequencies dominates each 20 ms window of a recording (-1: silence).
std::vector<int> dominantPerWindow(const std::vector<int>& s, const std::vector<double>& hz) {
    // 160 samples are 20 ms at 8000 Hz. A shorter remainder at the end is dropped.
    constexpr int Window = 160;
    std::vector<int> out;
    for (int from = 0; from + Window <= static_cast<int>(s.size()); from += Window) {
        int best = -1;
        double bestAmplitude = 500; // below this a window counts as silent
        for (size_t i = 0; i < hz.size(); ++i) {
            const double a = toneAmplitude(s, from, from + Window, hz[i]);
            // The comparison is strict, so on equal amplitudes the earlier frequency wins. Results
            // are indexes into `hz`: with {350, 941}, 0 is the dial tone and 1 the key.
            if (a > bestAmplitude) {
                best = static_cast<int>(i);
                bestAmplitude = a;
            }
        }
        out.push_back(best);
    }
    return out;
}

} // namespace

TEST(QtTonePlayerTest, SoundPlaysToItsEndAndThenReleasesTheDevice) {
    PrivateSink sink;
    Recorder recorder;
    if (!sink.available() || !recorder.start(sink.monitor()))
        GTEST_SKIP() << "no sound server to play and record on";

    QtTonePlayer player(sink.device());
    player.play(ToneBank::custom(ToneBank::keyToneId('8')));
    ASSERT_TRUE(player.isPlaying());
    EXPECT_TRUE(waitFor([&] { return !player.isPlaying(); }, 5000));

    // The whole 300 ms of the key's pair came out, nothing cut off at the end.
    const auto windows = dominantPerWindow(recorder.finish(300), {852, 1336, 350, 440});
    const auto keyWindows =
        std::count_if(windows.begin(), windows.end(), [](int w) { return w == 0 || w == 1; });
    // 300 ms fill 15 windows of 20 ms. The tone rarely starts on a window edge, so one more or one
    // less is accepted.
    EXPECT_GE(keyWindows, 14) << ::testing::PrintToString(windows);
    EXPECT_LE(keyWindows, 16) << ::testing::PrintToString(windows);
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](int w) { return w >= 2; }), 0);
}

TEST(QtTonePlayerTest, NewSoundCutsTheOldOneAndPlaysFromItsStart) {
    PrivateSink sink;
    Recorder recorder;
    if (!sink.available() || !recorder.start(sink.monitor()))
        GTEST_SKIP() << "no sound server to play and record on";

    QtTonePlayer player(sink.device());
    player.play(ToneBank::sound(104)); // 4.6 s of dial tone
    waitFor([] { return false; }, 400);
    player.play(ToneBank::custom(ToneBank::keyToneId('#')));
    // 1500 ms leave room for the whole 400 ms key file and for any dial tone that would wrongly
    // resume after it.
    const auto windows = dominantPerWindow(recorder.finish(1500), {350, 941});

    // Dial tone (350 Hz), then the whole key tone (941 Hz) and no more dial tone after it.
    const auto firstKey = std::find(windows.begin(), windows.end(), 1);
    // Without a key window the counts below would start at the end and say nothing.
    ASSERT_NE(firstKey, windows.end());
    // 400 ms of dial tone are 20 windows; half of them are enough, which leaves time for the
    // output to start.
    EXPECT_GE(std::count(windows.begin(), firstKey, 0), 10);
    EXPECT_EQ(std::count(firstKey, windows.end(), 0), 0);
    EXPECT_GE(std::count(firstKey, windows.end(), 1), 14) << ::testing::PrintToString(windows);
}
