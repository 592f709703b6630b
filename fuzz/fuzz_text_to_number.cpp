// libFuzzer target: reading any text as a number. Besides crashes and undefined behaviour, it
// checks what the conversion promises: a number read is finite; plain ASCII input agrees with
// the C library's strtod; whole numbers up to 2^53 come back unchanged through numberToText.

#include "platform/Conversions.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const QString texts[] = {QString::fromUtf8(bytes.data(), qsizetype(size)),
        QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2))};
    for (const QString &text : texts) {
        const TextNumber number = conversions::textToNumber(text);
        if (!number.ok())
            continue;
        if (!std::isfinite(number.value))
            std::abort();

        // Accepted text is blanks, a sign, digits, ".", "e": strtod reads the same number.
        std::string ascii = text.trimmed().toStdString();
        if (!ascii.empty() && ascii.front() == '+')
            ascii.erase(0, 1);
        char *end = nullptr;
        const double expected = std::strtod(ascii.c_str(), &end);
        if (expected != number.value && !(std::fabs(expected) < 1e-300))
            std::abort();

        const double value = number.value;
        if (std::fabs(value) <= conversions::largestPlainWhole && std::trunc(value) == value) {
            const TextNumber back = conversions::textToNumber(conversions::numberToText(value));
            if (!back.ok() || back.value != value)
                std::abort();
        }
    }
    return 0;
}
