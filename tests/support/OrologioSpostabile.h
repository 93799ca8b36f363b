#pragma once

#include "shell/Clock.h"

#include <atomic>

// The system's clocks moved forward by what a test adds: the program runs in real time, and
// the test jumps it ahead (minutes of idleness, a long call) without waiting for them.
class OrologioSpostabile : public Clock {
public:
    QDateTime now() const override { return sistema_.now().addMSecs(avanti_.load()); }
    qint64 monotonicMs() const override { return sistema_.monotonicMs() + avanti_.load(); }

    void avanza(qint64 ms) { avanti_ += ms; }

private:
    SystemClock sistema_;
    std::atomic<qint64> avanti_{0};
};
