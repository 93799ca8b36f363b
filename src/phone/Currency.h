#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// Money: a signed 64-bit count of ten-thousandths (four decimal places). Text is parsed straight
// to fixed point, never through a floating-point number; arithmetic that would leave the range
// gives no value instead of wrapping.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t tenThousandths) {
        return Currency(tenThousandths);
    }
    static constexpr Currency fromUnits(std::int64_t units) { return Currency(units * 10000); }
    static constexpr Currency max() { return Currency(INT64_MAX); }

    constexpr std::int64_t raw() const { return raw_; }
    constexpr bool isZero() const { return raw_ == 0; }

    // The number at the start of the text: blanks skipped, an optional sign, digits, `decimal`
    // separators accepted ('.' by default; ".," accepts either), an optional exponent; more than
    // four decimals are rounded half to even. No digit gives 0; nothing when out of range.
    static std::optional<Currency> leadingValue(const QString& text,
                                                const QString& decimal = QStringLiteral("."));
    // A whole string of digits (no sign, no separator) as a whole amount; nothing when it does
    // not fit.
    static std::optional<Currency> fromDigits(const QString& digits);

    std::optional<Currency> plus(Currency other) const;
    std::optional<Currency> minus(Currency other) const;
    std::optional<Currency> times(std::int64_t factor) const;
    // Division rounded to four places, halves to even.
    std::optional<Currency> dividedBy(std::int64_t divisor) const;
    // Whole cents, toward minus infinity; nothing when that amount lies below the range (the
    // last cents before the lowest value).
    std::optional<Currency> floorToCents() const;

    // Shortest text with the given decimal separator: 12.35 -> "12,35", 12 -> "12", -0.5 -> "-0,5".
    QString toText(QChar decimal = QLatin1Char(',')) const;
    // Amount formatted as Italian currency: "€ 1.234,50", "-€ 0,50".
    QString toCurrencyText() const;

    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};
