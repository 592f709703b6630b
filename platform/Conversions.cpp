/*
 * Turns typed text into numbers and numbers into text by fixed ASCII rules, whatever the locale.
 * Reading trims blanks, narrows the rest to ASCII and checks all of it against one grammar before
 * std::from_chars sees it, so "inf" or "nan" is refused early. When from_chars reports a value out
 * of range, the decimal magnitude decides between an overflow and zero. Whole numbers up to 2^53
 * survive being written and read back.
 */
#include "platform/Conversions.h"

#include <charconv>
#include <cmath>
#include <string>

namespace conversions {

QString integerToText(std::int16_t value)
{
    return QString::number(value);
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The power of ten of the leading digit of a syntactically valid number, saturated: enough to
// tell an overflow (far above 0) from an underflow (far below 0) once from_chars gives up.
long long decimalMagnitude(const std::string &number)
{
    std::size_t i = 0;
    long long leading = 0; // digits of the integer part from the first non-zero one
    long long zerosAfterPoint = 0;
    bool seenNonZero = false;
    bool inFraction = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            inFraction = true;
        } else if (!inFraction) {
            if (seenNonZero || c != '0') {
                seenNonZero = true;
                ++leading;
            }
        } else if (!seenNonZero) {
            if (c == '0')
                ++zerosAfterPoint;
            else
                seenNonZero = true;
        }
    }
    long long exponent = 0;
    if (i < number.size()) {
        ++i;
        // The grammar check has already ensured a digit after the "e" and its optional sign, so
        // these reads stay inside the string.
        const bool negative = number[i] == '-';
        if (number[i] == '-' || number[i] == '+')
            ++i;
        for (; i < number.size(); ++i) {
            // Further digits are dropped once the exponent reaches a billion, which keeps it below
            // 10^10 and the arithmetic free of overflow.
            if (exponent < 1'000'000'000LL)
                exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    // "12.5" has two integer digits and gives 1; "0.05" has one zero after the point and gives -2.
    const long long magnitude = leading > 0 ? leading - 1 : -(zerosAfterPoint + 1);
    return magnitude + exponent;
}

} // namespace

TextNumber textToNumber(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;

    std::string ascii;
    ascii.reserve(std::size_t(end - begin));
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return {};
        ascii.push_back(char(c));
    }

    // The grammar: [+-] digits [. digits] [(e|E) [+-] digits], with a digit on one side of ".".
    std::size_t i = 0;
    const bool negative = i < ascii.size() && ascii[i] == '-';
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
        ++i;
    // The sign stays out of the parsed part because from_chars rejects a leading "+"; a "-" is
    // applied to the result at the end.
    const std::size_t numberStart = i;
    std::size_t mantissaDigits = 0;
    while (i < ascii.size() && isDigit(ascii[i]))
        ++i, ++mantissaDigits;
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        while (i < ascii.size() && isDigit(ascii[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return {};
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        ++i;
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < ascii.size() && isDigit(ascii[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return {};
    }
    if (i != ascii.size())
        return {};

    const std::string number = ascii.substr(numberStart);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars gives the same error for both extremes: "1e400" has magnitude 400 and is
        // refused, "1e-400" has -400 and reads as 0.
        if (decimalMagnitude(number) > 0)
            return {TextNumber::Status::OutOfRange, 0};
        value = 0;
    } else if (ec != std::errc() || ptr != number.data() + number.size()) {
        return {};
    }
    return {TextNumber::Status::Ok, negative ? -value : value};
}

QString numberToText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // Fifteen significant digits would round the largest of these: 9007199254740992 would come out
    // as 9.00719925474099E+15.
    if (std::fabs(value) <= largestPlainWhole && std::trunc(value) == value)
        return QString::number(value, 'f', 0);

    // The longest result, such as "-1.23456789012345e+308", takes 22 characters, so the conversion
    // cannot run out of room.
    char buffer[64];
    const auto result = std::to_chars(
        std::begin(buffer), std::end(buffer), value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text[e] = u'E';
    return text;
}

} // namespace conversions
