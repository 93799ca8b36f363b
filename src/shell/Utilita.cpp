/*
 * Trims and pads text, and tests the day reported by the clock passed in.
 */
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
    // For a text of blanks alone s has reached e, so the result is empty.
    text = text.mid(s, e - s);
    return text;
}

QString RiempiSpazi(const QString& text, std::int32_t width) {
    if (width <= 0)
        return QString();
    // left() does the cutting, since leftJustified() only pads by default.
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

bool DataDiProva(const Clock& clock) {
    return clock.today() == QDate(2007, 11, 27);
}
