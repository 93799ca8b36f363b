/*
 * Wall-clock readings come from the system's local time, elapsed ones from a timer started at the
 * first monotonicMs() call.
 */
#include "shell/Clock.h"

#include <QElapsedTimer>

double Clock::secondsSinceMidnight() const {
    return now().time().msecsSinceStartOfDay() / 1000.0;
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
