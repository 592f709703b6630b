#pragma once

#include "dice/TextNumber.h"

#include <QString>
#include <QStringView>

#include <cstdint>

/// Conversions between numbers and the texts the player types and sees.
namespace conversions {

/// A non-negative 16-bit integer as decimal digits, without blanks or leading zeros.
QString integerToText(std::int16_t value);

/// Reads a decimal number: blanks (spaces, tabs) around, an optional sign, ASCII digits with an
/// optional "." fraction, an optional exponent. Anything else (empty, "nan", "inf", hexadecimal,
/// a "," separator, other digits, trailing characters) is NotANumber; a value beyond the double
/// range is OutOfRange; a value too small to tell from 0 reads as 0.
TextNumber textToNumber(QStringView text);

/// The largest size of a whole number that numberToText writes as plain digits: 2^53, up to
/// which a double holds every whole number exactly.
constexpr double largestPlainWhole = 0x1p53;

/// A whole number up to largestPlainWhole in size as plain digits, "-" when negative; any other
/// number with 15 significant digits in the shortest form, exponents written like
/// "1.23456789012346E+20".
QString numberToText(double value);

} // namespace conversions
