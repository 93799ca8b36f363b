#pragma once

#include "shell/Clock.h"
#include "shell/TonePlayer.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// A tone player for the tests: records which tone was started and when it was stopped, with
// the monotonic time of the clock it is given. Tones are named from their bytes: "dial",
// "ring" (the ring-back and the incoming ring share one recording), "busy", "key 5".
class TonePlayerRegistrato : public TonePlayer {
public:
    struct Evento {
        qint64 ms = 0;
        QString cosa; // "play dial", "stop"
    };

    explicit TonePlayerRegistrato(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

    void play(const QByteArray& wav) override;
    void stop() override;

    // The tone names of the events, in order ("play ring", "stop").
    QStringList elenco() const;
    // Only the tones started, without the stops.
    QStringList suonati() const;
    // Times of the starts of one tone.
    QVector<qint64> istanti(const QString& tono) const;
    const QVector<Evento>& eventi() const { return eventi_; }
    void azzera() { eventi_.clear(); }

    static QString nomeTono(const QByteArray& wav);

private:
    std::shared_ptr<const Clock> clock_;
    QVector<Evento> eventi_;
};
