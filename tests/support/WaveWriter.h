#pragma once

// Writes the wave files the sound tests play; platform/WaveFile.h is the program's reader.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

/// A RIFF wave file around the given sample bytes.
inline QByteArray waveFile(const QByteArray &samples, std::uint32_t rate = 22050,
    std::uint16_t channels = 1, std::uint16_t bits = 16, std::uint16_t encoding = 1)
{
    auto le32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](std::uint16_t v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const std::uint16_t blockAlign = std::uint16_t(channels * bits / 8);
    QByteArray format = le16(encoding) + le16(channels) + le32(rate) + le32(rate * blockAlign)
        + le16(blockAlign) + le16(bits);
    QByteArray body = QByteArray("WAVE") + "fmt " + le32(std::uint32_t(format.size())) + format
        + "data" + le32(std::uint32_t(samples.size())) + samples;
    return QByteArray("RIFF") + le32(std::uint32_t(body.size())) + body;
}

/// `frames` 16-bit mono samples of a pattern that no silence or conversion would produce.
inline QByteArray patternSamples(int frames)
{
    QByteArray samples;
    for (int i = 0; i < frames; ++i) {
        const auto value = std::int16_t((i * 37) % 20000 - 10000 + 1);
        char bytes[2];
        qToLittleEndian(value, bytes);
        samples.append(bytes, 2);
    }
    return samples;
}
