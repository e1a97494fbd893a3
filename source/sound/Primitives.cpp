#include "sound/Primitives.h"

namespace vlk
{

namespace
{

// exp(-1 / (decay x rate / 4.6)): the per-sample factor that loses 4.6 nepers over `decay` seconds.
float envDecayFactor(float decay, float rate) noexcept
{
    return std::exp(-1.0f / (decay * rate / 4.6f));
}

} // namespace

void Env::start(float peakLevel, float attackSeconds, float decaySeconds, float rate) noexcept
{
    peak = peakLevel;
    attack = attackSeconds;
    decay = decaySeconds;
    sampleRate = rate;
    stage = 1;
    // The factor only depends on decay and rate, which stay fixed until the next start.
    decayFactor = envDecayFactor(decay, sampleRate);
}

} // namespace vlk
