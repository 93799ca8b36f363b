#include "shell/QtTonePlayer.h"

#include "shell/ToneBank.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <utility>

namespace {

// Allowance on top of the device buffer's length before a finished sound's sink is closed.
constexpr int ReleaseMarginMs = 250;

} // namespace

QtTonePlayer::QtTonePlayer(QObject* parent) : QtTonePlayer(QAudioDevice(), parent) {}

QtTonePlayer::QtTonePlayer(const QAudioDevice& output, QObject* parent)
    : QObject(parent), m_output(output), m_samples(this), m_release(this) {
    m_release.setSingleShot(true);
    connect(&m_release, &QTimer::timeout, this, &QtTonePlayer::stop);
}

QtTonePlayer::~QtTonePlayer() {
    stop();
}

void QtTonePlayer::play(const QByteArray& wav) {
    stop();

    if (!ToneBank::isPlayableWav(wav))
        return;
    const auto layout = ToneBank::parseWav(wav);
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    const QAudioDevice device = m_output.isNull() ? QMediaDevices::defaultAudioOutput() : m_output;
    if (device.isNull())
        return;

    QAudioFormat format;
    format.setSampleRate(layout->sampleRate);
    format.setChannelCount(layout->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!format.isValid() || !device.isFormatSupported(format))
        return;

    const int frameBytes = format.bytesPerFrame();
    m_samples.setData(wav.mid(layout->dataOffset, layout->dataSize / frameBytes * frameBytes));
    if (!m_samples.open(QIODevice::ReadOnly))
        return;

    m_sink = new QAudioSink(device, format, this);
    const quint64 generation = ++m_generation;
    // Queued, so that the sink is never deleted from inside its own signal.
    connect(
        m_sink, &QAudioSink::stateChanged, this,
        [this, generation](QAudio::State state) { onStateChanged(generation, state); },
        Qt::QueuedConnection);
    m_sink->start(&m_samples);
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState)
        stop();
}

void QtTonePlayer::stop() {
    m_release.stop();
    if (QAudioSink* sink = std::exchange(m_sink, nullptr)) {
        sink->disconnect(this);
        sink->reset(); // drop what the device still holds: the sound ends now
        sink->stop();
        delete sink;
    }
    m_samples.close();
    m_samples.setData(QByteArray());
}

void QtTonePlayer::onStateChanged(quint64 generation, QAudio::State state) {
    if (generation != m_generation || !m_sink)
        return;
    switch (state) {
    case QAudio::StoppedState: // the device gave up (lost, or an error)
        stop();
        break;
    case QAudio::IdleState:
        // The sink turns idle once it has handed over the last sample; the device still holds up
        // to a buffer's worth, which is played out before the sink is closed. An idle spell with
        // samples left to read is an underrun and passes.
        if (m_samples.atEnd() && !m_release.isActive()) {
            const qint64 bufferMs = m_sink->format().durationForBytes(m_sink->bufferSize()) / 1000;
            m_release.start(static_cast<int>(bufferMs) + ReleaseMarginMs);
        }
        break;
    case QAudio::ActiveState:
        m_release.stop();
        break;
    case QAudio::SuspendedState:
        break;
    }
}
