#pragma once

#include <QString>

#include <functional>

// Questions put to the operator. The answer comes back later through `risposta` (true: yes),
// so the command link goes on receiving while the question is open. Texts are shown as plain
// text: they may hold what a datagram carried.
class ConfermeOperatore {
public:
    virtual ~ConfermeOperatore() = default;
    virtual void chiediConferma(const QString& titolo, const QString& testo,
                                std::function<void(bool)> risposta) = 0;
    // A notice with an OK button alone; `chiuso` runs when the operator closes it.
    virtual void avvisa(const QString& titolo, const QString& testo,
                        std::function<void()> chiuso) = 0;
};
