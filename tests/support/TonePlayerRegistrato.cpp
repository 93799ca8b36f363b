/*
 * Turns each start and stop of a tone into a timed event, naming the tone by comparing its bytes
 * with those of the tone bank. The lists a test reads are all derived from that one event vector,
 * in the order of the calls.
 */
#include "support/TonePlayerRegistrato.h"

#include "shell/ToneBank.h"

QString TonePlayerRegistrato::nomeTono(const QByteArray& wav) {
    if (wav == ToneBank::sound(ToneBank::DialTone))
        return QStringLiteral("dial");
    if (wav == ToneBank::sound(ToneBank::RingBack))
        return QStringLiteral("ring");
    if (wav == ToneBank::sound(ToneBank::Busy))
        return QStringLiteral("busy");
    // Key tones are compared one by one after the three line tones; bytes that match nothing are
    // named "?".
    for (char c : ToneBank::KeyOrder)
        if (wav == ToneBank::custom(ToneBank::keyToneId(QLatin1Char(c))))
            return QStringLiteral("key ") + QLatin1Char(c);
    return QStringLiteral("?");
}

void TonePlayerRegistrato::play(const QByteArray& wav) {
    eventi_.append({clock_->monotonicMs(), QStringLiteral("play ") + nomeTono(wav)});
}

void TonePlayerRegistrato::stop() {
    eventi_.append({clock_->monotonicMs(), QStringLiteral("stop")});
}

QStringList TonePlayerRegistrato::elenco() const {
    QStringList out;
    for (const Evento& e : eventi_)
        out.append(e.cosa);
    return out;
}

QStringList TonePlayerRegistrato::suonati() const {
    QStringList out;
    // Stops are left out and the five characters of "play " are cut: "play key 5" gives "key 5".
    for (const Evento& e : eventi_)
        if (e.cosa.startsWith(QStringLiteral("play ")))
            out.append(e.cosa.mid(5));
    return out;
}

// Expects a name as nomeTono() gives it, such as "busy", without "play ".
QVector<qint64> TonePlayerRegistrato::istanti(const QString& tono) const {
    QVector<qint64> out;
    for (const Evento& e : eventi_)
        if (e.cosa == QStringLiteral("play ") + tono)
            out.append(e.ms);
    return out;
}
