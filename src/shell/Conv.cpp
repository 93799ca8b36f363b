/*
 * Turns settings text into numbers and truth values with two degrees of strictness. numericValue
 * and numberSetting read the number at the start of the text through parseNumber and take 0 when
 * there is none, so "12 abc" gives 12. toLong and toBoolean want the whole text to be valid and
 * return nothing otherwise. Whole-number results pass through roundToLong, which sets the rounding
 * and the range.
 */
#include "shell/Conv.h"

#include <cmath>
#include <limits>

namespace Conv {

namespace {
bool isSkippedBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// Parses a decimal number starting at `pos`, skipping blanks between its characters.
// Sets `any` when at least one digit was read.
double parseNumber(const QString& s, qsizetype& pos, bool& any) {
    QString digits;
    any = false;
    auto skip = [&] {
        while (pos < s.size() && isSkippedBlank(s[pos]))
            ++pos;
    };
    skip();
    if (pos < s.size() && (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-'))) {
        digits += s[pos++];
        skip();
    }
    bool dot = false;
    while (pos < s.size()) {
        const QChar c = s[pos];
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
        } else if (c == QLatin1Char('.') && !dot) {
            digits += c;
            dot = true;
        } else if (!isSkippedBlank(c)) {
            break;
        }
        ++pos;
    }
    // The exponent counts when digits follow it directly: "1d3" gives 1000, while "12e" and "1e 3"
    // leave `pos` at the letter and keep 12 and 1.
    if (any && pos < s.size()) {
        const QChar e = s[pos].toLower();
        if (e == QLatin1Char('e') || e == QLatin1Char('d')) {
            qsizetype p = pos + 1;
            QString exp = QStringLiteral("e");
            if (p < s.size() && (s[p] == QLatin1Char('+') || s[p] == QLatin1Char('-')))
                exp += s[p++];
            bool expDigits = false;
            while (p < s.size() && s[p].isDigit() && s[p].unicode() < 128) {
                exp += s[p++];
                expDigits = true;
            }
            if (expDigits) {
                digits += exp;
                pos = p;
            }
        }
    }
    if (!any)
        return 0.0;
    return digits.toDouble();
}
} // namespace

double numericValue(const QString& text) {
    qsizetype pos = 0;
    bool any = false;
    const double v = parseNumber(text, pos, any);
    return any ? v : 0.0;
}

std::optional<std::int32_t> roundToLong(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    // The range is tested after rounding, because a cast outside it is undefined: 2147483647.4
    // becomes 2147483647 and fits, 2147483647.5 goes to the even 2147483648 and gives nothing.
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::optional<std::int32_t> numberSetting(const QString& text) {
    return roundToLong(numericValue(text));
}

std::optional<std::int32_t> toLong(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return roundToLong(v);
}

std::optional<bool> toBoolean(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // The value is not rounded first, so "0.4" is true, although toLong turns it into 0.
    return v != 0.0;
}

} // namespace Conv
