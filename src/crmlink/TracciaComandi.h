#pragma once

#include <QString>

class Clock;

// The command-link trace: newest entry first, each entry the time of day, a blank, the text,
// CR LF, a rule of 120 "-" and CR LF. A text equal to the last one traced, or holding "CLEA:",
// is not traced; the trace keeps its newest 32000 characters.
class TracciaComandi {
public:
    static constexpr qsizetype kLunghezzaMassima = 32000;

    explicit TracciaComandi(const Clock& clock) : clock_(clock) {}

    // Returns true when the text was added.
    bool minimess(const QString& s);
    // Empties the trace; the last traced text is kept.
    void svuota() { testo_.clear(); }

    const QString& testo() const { return testo_; }

private:
    const Clock& clock_;
    QString testo_;
    QString ultimo_;
};
