#pragma once

#include <array>
#include <cstdint>
#include <span>

/// xoshiro256** (Blackman and Vigna, 2018): a small, fast generator that passes BigCrush and
/// PractRand, seeded from the operating system's entropy so that no two starts repeat.
class RandomSource
{
public:
    using State = std::array<std::uint64_t, 4>;

    /// Seeds from the operating system's entropy source.
    RandomSource();
    /// Starts from a given state (for reproducible tests); an all-zero state is replaced.
    explicit RandomSource(const State &state);

    /// Folds a clock reading into the state. The state moves on with every draw, so two
    /// reseeds with the same reading do not make the draws after them repeat.
    void reseed(std::uint64_t clockReading) { m_state[0] += clockReading; }

    /// Fills the slots of `draws` in order, each with a reseed from `readClock` followed by a
    /// draw, exactly as reseed(readClock()) and draw() one after the other would.
    template<typename ReadClock>
    void reseededDraws(std::span<double> draws, ReadClock readClock)
    {
        // A copy the compiler can keep in registers: the state of this object would be stored
        // and loaded again around every reading of the clock, a call it cannot see into.
        RandomSource copy = *this;
        for (double &r : draws) {
            copy.reseed(readClock());
            r = copy.draw();
        }
        *this = copy;
    }

    /// A uniform value r, 0 <= r < 1, with 53 random bits.
    double draw() { return double(next() >> 11) * 0x1.0p-53; }

    /// The next 64 random bits.
    std::uint64_t next()
    {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    State m_state;
};
