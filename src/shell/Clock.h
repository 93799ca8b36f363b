#pragma once

#include <QDateTime>

// Wall clock and monotonic clock of the program. Dates and times of day come from now();
// waits and durations from monotonicMs(), which never jumps with the time of day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;

    QDate today() const { return now().date(); }
    // Seconds since midnight of the local time of day, with fractions (the design's Timer).
    double secondsSinceMidnight() const;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
};
