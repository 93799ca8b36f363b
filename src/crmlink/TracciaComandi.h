#pragma once

#include <QString>

#include <deque>

class Clock;

// The command-link trace: newest entry first, each entry the time of day, a blank, the text,
// CR LF, a rule of 120 "-" and CR LF. A text equal to the last one traced, or holding "CLEA:",
// is not traced; the trace keeps its newest 32000 characters. Adding an entry costs the same
// however long the trace is; the whole text is put together only when asked for.
class TracciaComandi {
public:
    static constexpr qsizetype kLunghezzaMassima = 32000;

    explicit TracciaComandi(const Clock& clock) : clock_(clock) {}

    // Returns true when the text was added; `ultimaVoce()` then holds its entry.
    bool minimess(const QString& s);
    // Empties the trace; the last traced text is kept.
    void svuota();

    // The trace as shown: the entries newest first, cut at kLunghezzaMassima characters.
    QString testo() const;
    // The length of testo() less its CR characters (a text view keeps CR LF as one break).
    qsizetype lunghezzaSenzaCr() const;
    const QString& ultimaVoce() const { return voci_.empty() ? vuota_ : voci_.front().testo; }

private:
    const Clock& clock_;
    struct Voce {
        QString testo;
        qsizetype cr = 0;
    };
    // Newest first; only entries that still start within the kept characters are held.
    std::deque<Voce> voci_;
    qsizetype totale_ = 0;
    qsizetype crTotali_ = 0;
    QString ultimo_;
    QString vuota_;
};
