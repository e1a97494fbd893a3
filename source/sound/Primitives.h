#pragma once
// Small sound building blocks shared by every voice and the mix bus.

#include <cmath>
#include <cstdint>

namespace vlk
{

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

// Attack/decay envelope. Decay time is the time to fall by 4.6 nepers.
struct Env
{
    float level = 0.0f;
    float peak = 1.0f;
    float spare = 0.0f;
    int stage = 0; // 0 idle, 1 attack, 2 decay
    float attack = 0.0005f;
    float decay = 0.1f;
    float sampleRate = 48000.0f;

    // Restarts the attack from the current level.
    void start(float peakLevel, float attackSeconds, float decaySeconds, float rate) noexcept;
    // Advances one sample and returns the new level.
    float step() noexcept;
};

// Topology-preserving state-variable filter.
struct Svf
{
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    struct Out
    {
        float band, low, high;
    };

    // Cut-off limited to 10 Hz .. 0.45 x sampleRate.
    void set(float cutoff, float damping, float sampleRate) noexcept;
    // Cut-off limited only above, to 0.45 x sampleRate.
    void setCeilingOnly(float cutoff, float damping, float sampleRate) noexcept;
    Out process(float x) noexcept;
};

float softClip(float x) noexcept;

// The polyBLEP correction b(u) for phase u and increment dt (cycles).
float polyBlep(float u, float dt) noexcept;

inline float wrapPhase(float p) noexcept
{
    if (p >= 1.0f)
        p -= 1.0f;
    else if (p < 0.0f)
        p += 1.0f;
    // a second pass for increments above one cycle
    if (p >= 1.0f || p < 0.0f)
        p -= std::floor(p);
    return p;
}

// Band-limited waveforms at phase t with increment dt; the caller advances the phase.
float blepSaw(float t, float dt) noexcept;
float blepSquare(float t, float dt) noexcept;
float blepPulse(float t, float dt, float width) noexcept;

// Rounding with halves away from zero.
inline float roundHalfAway(float x) noexcept { return std::round(x); }

} // namespace vlk
