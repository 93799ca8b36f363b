#include "shell/Utilita.h"

#include "shell/Clock.h"

QString TogliNull(QString& text) {
    text.replace(QChar(0), QLatin1Char(' '));
    qsizetype s = 0;
    qsizetype e = text.size();
    while (s < e && text[s] == QLatin1Char(' '))
        ++s;
    while (e > s && text[e - 1] == QLatin1Char(' '))
        --e;
    text = text.mid(s, e - s);
    return text;
}

QString RiempiSpazi(const QString& text, std::int32_t width) {
    if (width <= 0)
        return QString();
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

bool DataDiProva(const Clock& clock) {
    return clock.today() == QDate(2007, 11, 27);
}

std::int32_t DataUnix(const QDateTime& d) {
    // Both ends are wall-clock values: count days and seconds of the day without any zone.
    const qint64 days = QDate(1970, 1, 1).daysTo(d.date());
    const qint64 secs = days * 86400 + d.time().msecsSinceStartOfDay() / 1000;
    return static_cast<std::int32_t>(secs);
}
