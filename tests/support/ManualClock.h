#pragma once

#include "shell/Clock.h"

// A clock that tests set by hand: the wall clock and the monotonic clock move only when told.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0)))
        : now_(std::move(start)) {}
    QDateTime now() const override { return now_; }
    qint64 monotonicMs() const override { return mono_; }

    void set(const QDateTime& t) { now_ = t; }
    // Moves both clocks forward.
    void advanceMs(qint64 ms) {
        now_ = now_.addMSecs(ms);
        mono_ += ms;
    }
    // Moves only the wall clock (a clock change: the monotonic clock does not jump).
    void jumpWallClock(const QDateTime& t) { now_ = t; }

private:
    QDateTime now_;
    qint64 mono_ = 0;
};
