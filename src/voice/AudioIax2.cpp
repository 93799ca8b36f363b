/*
 * Carries voice between the caller's 8000 Hz mono 16-bit samples and whatever format the sound
 * devices take. daMicrofono converts what the microphone delivers and queues it in microfono_,
 * leggi hands it out through the Speex filters, and scrivi converts and plays. Both leggi and
 * scrivi open the devices on first use through apri. Changing devices or filters only stores the
 * choice and closes, so that the next frame reopens with it.
 */
#include "voice/AudioIax2.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr int kFrequenza = 8000;
// 160 samples at 8000 Hz are 20 ms, the one block length that the Speex filters here are set up
// for.
constexpr int kFrame = 160;
constexpr int kMaxMicrofono = 1600; // 200 ms waiting at most

QAudioFormat formatoPer(const QAudioDevice& d) {
    QAudioFormat f;
    f.setSampleRate(kFrequenza);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    if (d.isFormatSupported(f))
        return f;
    // The device's own format is the fallback. If its samples are neither Int16 nor Float, Int16
    // is tried at the same rate and channel count; should that be refused as well, the format is
    // returned as it is, and the conversions below produce zeros for it.
    f = d.preferredFormat();
    if (f.sampleFormat() != QAudioFormat::Int16 && f.sampleFormat() != QAudioFormat::Float) {
        QAudioFormat g = f;
        g.setSampleFormat(QAudioFormat::Int16);
        if (d.isFormatSupported(g))
            return g;
    }
    return f;
}

QAudioDevice trova(const QList<QAudioDevice>& elenco, const QAudioDevice& predefinito,
                   const QString& nome) {
    if (!nome.isEmpty())
        for (const QAudioDevice& d : elenco)
            if (d.description() == nome)
                return d;
    // Reached with no name chosen, or with one that is no longer in the list, such as a headset
    // that has been unplugged. Of two devices with equal descriptions the first is taken.
    return predefinito;
}
} // namespace

AudioIax2::AudioIax2() {
    // The sound server's devices are listed in the background; asking once now has them ready
    // by the first call.
    QMediaDevices::audioOutputs();
}

AudioIax2::~AudioIax2() {
    chiudi();
}

QVector<std::pair<QString, QString>> AudioIax2::elenco() {
    QVector<std::pair<QString, QString>> r;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        r.append({QStringLiteral("INPUT"), d.description()});
    for (const QAudioDevice& d : QMediaDevices::audioOutputs()) {
        // Each output is listed twice, since it can serve for the voice and for the ringing.
        r.append({QStringLiteral("OUTPUT"), d.description()});
        r.append({QStringLiteral("RING"), d.description()});
    }
    return r;
}

void AudioIax2::scegli(const QString& ingresso, const QString& uscita) {
    nomeIngresso_ = ingresso;
    nomeUscita_ = uscita;
    chiudi();
}

void AudioIax2::volume(int percento) {
    // 50 becomes 0.5. The value is kept so that a speaker opened later starts with it.
    volume_ = static_cast<float>(percento) / 100.0f;
    if (pozzo_)
        pozzo_->setVolume(volume_);
}

void AudioIax2::filtri(bool rumore, bool guadagno, bool eco) {
    rumore_ = rumore;
    guadagno_ = guadagno;
    usaEco_ = eco;
    chiudi();
}

void AudioIax2::apri() {
    if (aperto_)
        return;
    // Set before anything is opened, so that a failure is not tried again at every frame. The next
    // attempt comes only after chiudi.
    aperto_ = true;
    const auto ingressi = QMediaDevices::audioInputs();
    const auto uscite = QMediaDevices::audioOutputs();
    int err = 0;
    // Each side on its own: a missing microphone leaves the speaker working, and the other way.
    if (!ingressi.isEmpty()) {
        const QAudioDevice din = trova(ingressi, QMediaDevices::defaultAudioInput(), nomeIngresso_);
        formatoIngresso_ = formatoPer(din);
        // A resampler exists only where the rates differ; a null one means that samples pass
        // unchanged. It has one channel, because daMicrofono has already reduced the sound to
        // mono.
        if (formatoIngresso_.sampleRate() != kFrequenza)
            resIngresso_ =
                speex_resampler_init(1, formatoIngresso_.sampleRate(), kFrequenza, 3, &err);
        // Echo can only come from a speaker, so no canceller is made without an output. Its tail
        // is 160 * 16 = 2560 samples, or 320 ms.
        if (usaEco_ && !uscite.isEmpty())
            eco_ = speex_echo_state_init(kFrame, kFrame * 16);
        // Also made when only the echo filter is on: linked to the canceller, the preprocessor
        // reduces the echo that the canceller leaves behind.
        if (rumore_ || guadagno_ || eco_) {
            pre_ = speex_preprocess_state_init(kFrame, kFrequenza);
            int si = rumore_ ? 1 : 0;
            speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_DENOISE, &si);
            si = guadagno_ ? 1 : 0;
            speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_AGC, &si);
            if (eco_)
                speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_ECHO_STATE, eco_);
        }
        sorgente_ = new QAudioSource(din, formatoIngresso_, this);
        // About 100 ms of device buffer.
        sorgente_->setBufferSize(formatoIngresso_.bytesForDuration(100000));
        // The device returned belongs to the source, so it is never deleted here; chiudi only
        // forgets the pointer.
        ioIngresso_ = sorgente_->start();
        if (ioIngresso_)
            connect(ioIngresso_, &QIODevice::readyRead, this, &AudioIax2::daMicrofono);
    }
    if (!uscite.isEmpty()) {
        const QAudioDevice dout = trova(uscite, QMediaDevices::defaultAudioOutput(), nomeUscita_);
        formatoUscita_ = formatoPer(dout);
        if (formatoUscita_.sampleRate() != kFrequenza)
            resUscita_ = speex_resampler_init(1, kFrequenza, formatoUscita_.sampleRate(), 3, &err);
        pozzo_ = new QAudioSink(dout, formatoUscita_, this);
        pozzo_->setVolume(volume_);
        pozzo_->setBufferSize(formatoUscita_.bytesForDuration(100000));
        ioUscita_ = pozzo_->start();
    }
    // At most one message until riposa clears the flag. An opening in which both sides work leaves
    // it false, so a later failure is still reported.
    if (avvisato_)
        return;
    avvisato_ = !ioIngresso_ || !ioUscita_;
    if (!ioIngresso_ && !ioUscita_)
        emit messaggio(QStringLiteral("Nessun dispositivo audio: chiamate senza voce"));
    else if (!ioIngresso_)
        emit messaggio(QStringLiteral("Nessun microfono: l'interlocutore non sente"));
    else if (!ioUscita_)
        emit messaggio(QStringLiteral("Nessun altoparlante: chiamate senza voce in ascolto"));
}

void AudioIax2::chiudi() {
    // Deleting source and sink also ends the two I/O devices they own, whose pointers are then
    // cleared. Everything is set back to null, so a second call, such as the destructor's, does
    // nothing harmful.
    if (sorgente_) {
        sorgente_->stop();
        delete sorgente_;
        sorgente_ = nullptr;
    }
    if (pozzo_) {
        pozzo_->stop();
        delete pozzo_;
        pozzo_ = nullptr;
    }
    ioIngresso_ = ioUscita_ = nullptr;
    if (resIngresso_)
        speex_resampler_destroy(resIngresso_);
    if (resUscita_)
        speex_resampler_destroy(resUscita_);
    // Goes before the echo state, because the preprocessor holds a pointer to it.
    if (pre_)
        speex_preprocess_state_destroy(pre_);
    if (eco_)
        speex_echo_state_destroy(eco_);
    resIngresso_ = resUscita_ = nullptr;
    pre_ = nullptr;
    eco_ = nullptr;
    // Otherwise the end of one call's sound would be heard at the start of the next.
    microfono_.clear();
    aperto_ = false;
}

void AudioIax2::riposa() {
    if (!aperto_)
        return;
    chiudi();
    // chiudi alone keeps the flag, so changing a device or filter during a call does not repeat
    // the message. After a rest the next opening may warn again.
    avvisato_ = false;
}

void AudioIax2::daMicrofono() {
    if (!ioIngresso_)
        return;
    const int bpf = formatoIngresso_.bytesPerFrame();
    const int canali = formatoIngresso_.channelCount();
    // Bounded reads: what one 20 ms tick can hold, at most a few times over.
    const QByteArray b = ioIngresso_->read(std::max(bpf, formatoIngresso_.bytesForDuration(80000)));
    const int frame = bpf > 0 ? static_cast<int>(b.size()) / bpf : 0;
    QVector<std::int16_t> mono(frame);
    for (int i = 0; i < frame; ++i) {
        // Points at the first channel of frame i; the others are not read. With stereo Int16 a
        // frame is 4 bytes, and frame 3 starts at byte 12.
        const char* p = b.constData() + i * bpf;
        if (formatoIngresso_.sampleFormat() == QAudioFormat::Float) {
            float v = 0;
            // Copied with memcpy because the bytes carry no promise of alignment.
            std::memcpy(&v, p, sizeof v);
            // Clamped first, since a float beyond the 16-bit range has no defined conversion. 1.0
            // becomes 32767 and -1.0 becomes -32767.
            mono[i] = static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        } else if (formatoIngresso_.sampleFormat() == QAudioFormat::Int16) {
            std::int16_t v = 0;
            std::memcpy(&v, p, sizeof v);
            mono[i] = v;
        } else {
            mono[i] = 0;
        }
        Q_UNUSED(canali);
    }
    if (resIngresso_) {
        QVector<std::int16_t> out(frame + 16);
        // Both lengths work in two directions: they go in as the samples offered and the room
        // available, and come back as the samples used and written. At 48000 Hz, 960 frames give
        // about 160 samples.
        spx_uint32_t inLen = static_cast<spx_uint32_t>(frame);
        spx_uint32_t outLen = static_cast<spx_uint32_t>(out.size());
        speex_resampler_process_int(resIngresso_, 0, mono.constData(), &inLen, out.data(), &outLen);
        out.resize(static_cast<int>(outLen));
        mono.swap(out);
    }
    microfono_ += mono;
    // The oldest samples go first: with 1700 waiting, the first 100 are dropped. The delay stays
    // bounded at the cost of a small gap.
    if (microfono_.size() > kMaxMicrofono)
        microfono_.remove(0, microfono_.size() - kMaxMicrofono);
}

void AudioIax2::leggi(std::int16_t* pcm, int n) {
    apri();
    // Never waits for the microphone. If 100 samples are queued and 160 are asked for, the last 60
    // are silence.
    const int k = std::min<int>(n, static_cast<int>(microfono_.size()));
    std::copy(microfono_.constBegin(), microfono_.constBegin() + k, pcm);
    std::fill(pcm + k, pcm + n, std::int16_t{0});
    microfono_.remove(0, k);
    // The filters accept only whole blocks of kFrame; any other length passes unfiltered. The echo
    // is removed before the preprocessor runs, which needs the canceller's result for this same
    // block.
    if (n == kFrame && (eco_ || pre_)) {
        if (eco_) {
            std::int16_t pulito[kFrame];
            speex_echo_capture(eco_, pcm, pulito);
            std::copy(pulito, pulito + kFrame, pcm);
        }
        if (pre_)
            speex_preprocess_run(pre_, pcm);
    }
}

void AudioIax2::scrivi(const std::int16_t* pcm, int n) {
    apri();
    if (!ioUscita_ || !pozzo_)
        return;
    // The canceller gets the samples before they are resampled, as it works at the same 8000 Hz as
    // the microphone side.
    if (eco_ && n == kFrame)
        speex_echo_playback(eco_, pcm);
    QVector<std::int16_t> dati(pcm, pcm + n);
    if (resUscita_) {
        // 160 samples for a 48000 Hz device need 960, plus 16 to spare. The array is then cut to
        // what was really written.
        QVector<std::int16_t> out(n * formatoUscita_.sampleRate() / kFrequenza + 16);
        spx_uint32_t inLen = static_cast<spx_uint32_t>(n);
        spx_uint32_t outLen = static_cast<spx_uint32_t>(out.size());
        speex_resampler_process_int(resUscita_, 0, dati.constData(), &inLen, out.data(), &outLen);
        out.resize(static_cast<int>(outLen));
        dati.swap(out);
    }
    const int canali = formatoUscita_.channelCount();
    const int bpc = formatoUscita_.bytesPerSample();
    // The mono sample is repeated on each channel: 160 samples in stereo Float take 160 * 2 * 4 =
    // 1280 bytes. The buffer starts as zeros, which is what stays for a sample format that the
    // loop does not write.
    QByteArray b(dati.size() * canali * bpc, '\0');
    char* p = b.data();
    for (std::int16_t v : dati)
        for (int c = 0; c < canali; ++c) {
            if (formatoUscita_.sampleFormat() == QAudioFormat::Float) {
                // Dividing by 32768 keeps the lowest sample, -32768, at exactly -1.0.
                const float f = v / 32768.0f;
                std::memcpy(p, &f, sizeof f);
            } else if (formatoUscita_.sampleFormat() == QAudioFormat::Int16) {
                std::memcpy(p, &v, sizeof v);
            }
            p += bpc;
        }
    // A device that falls behind loses frames rather than the engine waiting for it.
    if (pozzo_->bytesFree() >= b.size())
        ioUscita_->write(b);
}
