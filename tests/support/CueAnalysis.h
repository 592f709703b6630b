#pragma once

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

/// Interleaved samples in [-1, 1] at a rate and channel count.
struct Sound
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;

    std::int64_t frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
    double lengthMs() const { return rate ? double(frames()) * 1000 / rate : 0; }
};

/// The samples of a canonical 8- or 16-bit PCM wave file (a "fmt " chunk, then "data");
/// nothing for anything else.
inline std::optional<Sound> readPcmWave(const QByteArray &file)
{
    if (file.size() < 44 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    Sound sound;
    int bits = 0;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(file.constData() + at + 4));
        const char *body = file.constData() + at + 8;
        if (id == "fmt " && size >= 16) {
            if (qFromLittleEndian<quint16>(body) != 1)
                return std::nullopt;
            sound.channels = qFromLittleEndian<quint16>(body + 2);
            sound.rate = int(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data" && sound.channels > 0) {
            const qsizetype count = std::min(size, file.size() - at - 8) / (bits / 8);
            for (qsizetype i = 0; i < count; ++i) {
                if (bits == 8)
                    sound.samples.push_back((quint8(body[i]) - 128) / 128.0f);
                else if (bits == 16)
                    sound.samples.push_back(qFromLittleEndian<qint16>(body + 2 * i) / 32768.0f);
                else
                    return std::nullopt;
            }
            return sound;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

/// Where a sound is heard: its first and last frame louder than `fraction` of its loudest
/// sample, so that the recording and the file are measured alike whatever their gain.
struct Extent
{
    std::int64_t first = -1;
    std::int64_t last = -1;
    bool empty() const { return first < 0; }
};

inline Extent audibleExtent(
    const Sound &sound, std::int64_t from, std::int64_t to, double fraction = 0.05)
{
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, sound.frames());
    float peak = 0;
    for (std::int64_t i = from * sound.channels; i < to * sound.channels; ++i)
        peak = std::max(peak, std::fabs(sound.samples[std::size_t(i)]));
    Extent extent;
    if (peak < 1e-4f) // nothing but silence and dither
        return extent;
    const float threshold = float(fraction) * peak;
    for (std::int64_t frame = from; frame < to; ++frame) {
        for (int c = 0; c < sound.channels; ++c) {
            if (std::fabs(sound.samples[std::size_t(frame * sound.channels + c)]) >= threshold) {
                if (extent.first < 0)
                    extent.first = frame;
                extent.last = frame;
            }
        }
    }
    return extent;
}

/// The best match of `reference` inside `recording` (same rate and channel count) among the
/// starting frames `from` to `to`: the normalised cross-correlation over every channel, from
/// -1 to 1, and the frame at which the reference's first frame lies.
struct Match
{
    double correlation = 0;
    std::int64_t at = -1;
};

inline Match bestMatch(
    const Sound &reference, const Sound &recording, std::int64_t from, std::int64_t to)
{
    const auto frames = reference.frames();
    const int channels = reference.channels;
    double referenceEnergy = 0;
    for (float s : reference.samples)
        referenceEnergy += double(s) * s;
    Match best;
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, recording.frames() - frames);
    if (referenceEnergy <= 0 || channels != recording.channels)
        return best;
    const float *r = reference.samples.data();
    for (std::int64_t at = from; at <= to; ++at) {
        const float *x = recording.samples.data() + at * channels;
        double dot = 0;
        double energy = 0;
        for (std::int64_t i = 0; i < frames * channels; ++i) {
            dot += double(r[i]) * x[i];
            energy += double(x[i]) * x[i];
        }
        if (energy <= 0)
            continue;
        const double correlation = dot / std::sqrt(referenceEnergy * energy);
        if (correlation > best.correlation)
            best = {correlation, at};
    }
    return best;
}
