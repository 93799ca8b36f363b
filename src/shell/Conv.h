#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Conversions of text to numbers and truth values with the rules the settings files were
// written for.
namespace Conv {

// The number at the start of the text: blanks skipped, '.' as the decimal separator, an optional
// sign and exponent; 0 when the text does not begin with a number.
double numericValue(const QString& text);

// Round to the nearest whole number, halves to the even neighbour, as a 32-bit signed integer;
// nothing when the value does not fit.
std::optional<std::int32_t> roundToLong(double value);

// The numeric value of the text, rounded as above ("number" settings).
std::optional<std::int32_t> numberSetting(const QString& text);

// The whole text as a number, rounded as above; nothing when the text is not a number
// (blanks around it allowed).
std::optional<std::int32_t> toLong(const QString& text);

// A number (0 false, any other true) or the words True and False, in any case; nothing for
// any other text.
std::optional<bool> toBoolean(const QString& text);

} // namespace Conv
