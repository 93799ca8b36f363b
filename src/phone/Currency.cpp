/*
 * Parses, computes and prints money as whole ten-thousandths. Intermediate results are held in 128
 * bits and pass through `fromWide`, which gives nothing when they no longer fit 64 bits. Parsing,
 * division and the currency text round halves to even, while `floorToCents` cuts downward.
 */
#include "phone/Currency.h"

#include <limits>

namespace {

using i128 = __int128;

std::optional<Currency> fromWide(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() ||
        v < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(v));
}

// Divides with rounding half to even.
i128 divideHalfEven(i128 num, i128 den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // C++ division truncates toward zero; the correction below makes `q` the floor and leaves 0 <=
    // r < den, so one rounding test serves both signs. For -25 / 10, q goes from -2 to -3 with r =
    // 5, a tie on an odd q, and the result is -2.
    i128 q = num / den;
    i128 r = num % den;
    if (r < 0) {
        r += den;
        q -= 1;
    }
    const i128 twice = 2 * r;
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += 1;
    return q;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<Currency> Currency::leadingValue(const QString& text, const QString& decimal) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Mantissa as digits with a count of decimals.
    QString digits;
    qsizetype decimals = 0;
    bool seenPoint = false;
    bool any = false;
    // Blanks between digits are skipped, so "1 234.5" reads as 1234.5. A second separator ends the
    // number: "1.2.3" gives 1.2.
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c)) {
            any = true;
            if (digits.isEmpty() && c == QLatin1Char('0') && !seenPoint)
                continue; // leading zeros of the whole part
            digits += c;
            if (seenPoint)
                ++decimals;
        } else if (!seenPoint && decimal.contains(c)) {
            seenPoint = true;
        } else if (!isBlank(c)) {
            break;
        }
    }
    if (!any)
        return Currency();
    // The exponent's digits beyond what can matter are read but not added: past 10^9 every
    // value is out of range or rounds to 0 whatever the mantissa.
    qint64 exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        // `i` is not moved: an "e" without digits after it is ignored, and "12e" reads as 12.
        qsizetype j = i + 1;
        bool expNeg = false;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            expNeg = text[j++] == QLatin1Char('-');
        qint64 e = 0;
        bool expDigits = false;
        while (j < n && isAsciiDigit(text[j])) {
            if (e < 1000000000)
                e = e * 10 + (text[j].unicode() - '0');
            ++j;
            expDigits = true;
        }
        if (expDigits)
            exponent = expNeg ? -e : e;
    }
    // Strip leading zeros of the fraction-only numbers.
    qsizetype first = 0;
    // `decimals` still counts the zeros dropped here: "0.05" leaves sig "5" with two decimals, so
    // shift is 2 and the value 500.
    while (first < digits.size() && digits[first] == QLatin1Char('0'))
        ++first;
    const QStringView sig = QStringView(digits).sliced(first);
    if (sig.isEmpty())
        return Currency();
    // value = sig * 10^shift in ten-thousandths; every term is far from the 64-bit limits.
    const qint64 shift = exponent - decimals + 4;
    // `sig` starts with a nonzero digit, so the sum is the result's digit count, and 64 bits hold
    // at most 19 digits. The bound also keeps the loops below short and `value` well inside 128
    // bits.
    if (sig.size() + shift > 20)
        return std::nullopt; // certainly beyond the 64-bit range
    i128 value = 0;
    if (shift >= 0) {
        for (QChar c : sig)
            value = value * 10 + (c.unicode() - '0');
        for (qint64 k = 0; k < shift; ++k)
            value *= 10;
    } else if (sig.size() + shift < 0) {
        // Every significant digit lies below the rounding digit: less than half of the last
        // place.
        value = 0;
    } else {
        // The digits that survive, then the rounding digit and whether anything follows it.
        const qsizetype keep = sig.size() + shift; // 0 <= keep < sig.size()
        // "1.23456" has shift -1 and keep 5: 12345 survives, the rounding digit 6 makes it 12346.
        // With keep 0 nothing survives and the first digit decides the rounding.
        for (qsizetype k = 0; k < keep; ++k)
            value = value * 10 + (sig[k].unicode() - '0');
        const int roundDigit = sig[keep].unicode() - '0';
        bool rest = false;
        for (qsizetype k = keep + 1; k < sig.size() && !rest; ++k)
            rest = sig[k] != QLatin1Char('0');
        // An exact half goes to the even neighbour: "0.00015" and "0.00025" both give 2
        // ten-thousandths, but "0.000251" gives 3.
        if (roundDigit > 5 || (roundDigit == 5 && (rest || value % 2 != 0)))
            value += 1;
    }
    // The sign comes before the range check because the lowest 64-bit value has a magnitude one
    // above the highest.
    return fromWide(negative ? -value : value);
}

// An empty string gives 0.
std::optional<Currency> Currency::fromDigits(const QString& digits) {
    i128 value = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Checked after each digit, so a long string cannot overflow `value`; the largest amount
        // accepted is 922337203685477.
        if (value > std::numeric_limits<std::int64_t>::max() / 10000)
            return std::nullopt;
    }
    return fromWide(value * 10000);
}

std::optional<Currency> Currency::plus(Currency o) const {
    return fromWide(static_cast<i128>(raw_) + o.raw_);
}

std::optional<Currency> Currency::minus(Currency o) const {
    return fromWide(static_cast<i128>(raw_) - o.raw_);
}

std::optional<Currency> Currency::times(std::int64_t factor) const {
    // The product of two 64-bit numbers fits 128 bits, so the range check sees the exact result.
    return fromWide(static_cast<i128>(raw_) * factor);
}

std::optional<Currency> Currency::dividedBy(std::int64_t divisor) const {
    if (divisor == 0)
        return std::nullopt;
    // The check matters even here: the lowest value divided by -1 does not fit.
    return fromWide(divideHalfEven(raw_, divisor));
}

std::optional<Currency> Currency::floorToCents() const {
    i128 cents = raw_ / 100;
    // Division has cut toward zero, so a negative remainder needs one cent less: raw -150 gives
    // -1, then -2, thus -200.
    if (raw_ % 100 < 0)
        cents -= 1;
    return fromWide(cents * 100);
}

QString Currency::toText(QChar decimal) const {
    const bool negative = raw_ < 0;
    // Negated as unsigned, since the lowest value has no positive counterpart in signed 64 bits.
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw_)
                                            : static_cast<unsigned long long>(raw_);
    QString out = QString::number(mag / 10000);
    // Padded to four digits before the trailing zeros go: raw 500 gives "0500", then "05", and the
    // text is "0,05".
    QString frac = QStringLiteral("%1").arg(mag % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        out += decimal + frac;
    return negative ? QLatin1Char('-') + out : out;
}

QString Currency::toCurrencyText() const {
    const bool negative = raw_ < 0;
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw_)
                                            : static_cast<unsigned long long>(raw_);
    // Two decimals, halves to even as the amount is shown.
    const i128 cents = divideHalfEven(static_cast<i128>(mag), 100);
    QString whole = QString::number(static_cast<unsigned long long>(cents / 100));
    // Going from right to left keeps the remaining positions valid: "1234567" becomes "1234.567",
    // then "1.234.567".
    for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, QLatin1Char('.'));
    const QString text = QStringLiteral("€ %1,%2").arg(whole).arg(static_cast<int>(cents % 100), 2,
                                                                  10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}
