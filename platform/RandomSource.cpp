#include "platform/RandomSource.h"

#include <random>

namespace {

// An all-zero state would make xoshiro256** draw zeros for ever.
RandomSource::State nonZero(RandomSource::State state)
{
    if (state == RandomSource::State {})
        state[0] = 0x9E3779B97F4A7C15ULL;
    return state;
}

RandomSource::State fromEntropy()
{
    std::random_device device; // getrandom(2) on Linux
    RandomSource::State state {};
    for (std::uint64_t &word : state)
        word = (std::uint64_t(device()) << 32) | device();
    return state;
}

} // namespace

RandomSource::RandomSource()
    : m_state(nonZero(fromEntropy()))
{ }

RandomSource::RandomSource(const State &state)
    : m_state(nonZero(state))
{ }
