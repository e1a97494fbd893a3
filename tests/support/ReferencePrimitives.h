#pragma once
// The sound's small building blocks, written out plainly from their formulas
// for the reference voices and bus (ReferenceAcid.h, ReferenceBass.h,
// ReferenceBus.h). They share no code with the product's sound code: a fault
// there cannot hide here. Single-precision floats and the library's maths,
// one sample at a time, in the order the formulas give.

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace vlktest::ref
{

constexpr float kPi = 3.14159265358979323846f;

// The voices' noise: 32-bit xorshift (shifts 13, 17, 5); a draw is the top 24
// bits times 2^-24.
inline float draw01(std::uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

inline float drawBipolar(std::uint32_t& x)
{
    return draw01(x) * 2.0f - 1.0f;
}

// Fraction of a phase in cycles: the phase wrapped into [0, 1).
inline float frac(float p)
{
    p -= std::floor(p);
    return p >= 1.0f ? 0.0f : p; // a hair below zero rounds up to 1: that is 0
}

inline float sinCycles(float cycles)
{
    return std::sin(2.0f * kPi * cycles);
}

// 1 beyond 3, -1 below -3, else x (27 + x^2) / (27 + 9 x^2).
inline float softClip(float x)
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// The band-limiting correction at phase u for increment dt.
inline float blep(float u, float dt)
{
    if (u < dt)
    {
        const float w = u / dt;
        return 2.0f * w - w * w - 1.0f;
    }
    if (u > 1.0f - dt)
    {
        const float w = (u - 1.0f) / dt;
        return w * w + 2.0f * w + 1.0f;
    }
    return 0.0f;
}

inline float saw(float t, float dt)
{
    return 2.0f * t - 1.0f - blep(t, dt);
}

// A pulse is high while the phase is below its width: while t + 1 - width,
// the phase past the fall, is below 1. Read from that one sum, the level and
// the correction at the fall agree even where t lies within a rounding of the
// width.
inline float pulse(float t, float dt, float width)
{
    const float past = t + 1.0f - width;
    return (past < 1.0f ? 1.0f : -1.0f) + blep(t, dt) - blep(frac(past), dt);
}

inline float square(float t, float dt)
{
    const float past = t + 0.5f;
    return (past < 1.0f ? 1.0f : -1.0f) + blep(t, dt) - blep(frac(past), dt);
}

// Rounded to the nearest whole number, halves away from zero.
inline float roundAway(float x)
{
    return std::round(x);
}

// One-pole smoothing coefficient 1 - exp(-2 pi f / rate), f limited to 0.49 x rate.
inline float onePole(float hz, float rate)
{
    return 1.0f - std::exp(-2.0f * kPi * std::fmin(0.49f * rate, hz) / rate);
}

// Attack/decay envelope: a straight rise to its peak, then a fall of 4.6
// nepers over the decay time; idle below 1e-5.
struct Env
{
    float level = 0.0f, peak = 1.0f, attack = 0.0005f, decay = 0.1f, rate = 48000.0f;
    int stage = 0; // 0 idle, 1 attack, 2 decay

    void start(float peakLevel, float attackSeconds, float decaySeconds, float sampleRate)
    {
        peak = peakLevel;
        attack = attackSeconds;
        decay = decaySeconds;
        rate = sampleRate;
        stage = 1;
    }

    float step()
    {
        if (stage == 1)
        {
            level += peak / (attack * rate);
            if (level >= peak)
            {
                level = peak;
                stage = 2;
            }
        }
        else if (stage == 2)
        {
            level *= std::exp(-1.0f / (decay * rate / 4.6f));
            if (level < 1e-5f)
            {
                level = 0.0f;
                stage = 0;
            }
        }
        return level;
    }
};

// State-variable filter (trapezoidal integrators), set up every sample.
struct Svf
{
    float ic1 = 0.0f, ic2 = 0.0f;
    float k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    struct Out
    {
        float band, low, high;
    };

    // Cut-off raised to 10 Hz and limited to 0.45 x rate.
    void set(float cutoff, float damping, float rate)
    {
        if (cutoff < 10.0f)
            cutoff = 10.0f;
        if (cutoff > 0.45f * rate)
            cutoff = 0.45f * rate;
        const float g = std::tan(kPi * cutoff / rate);
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    Out process(float x)
    {
        const float t = x - ic2;
        const float band = a1 * ic1 + a2 * t;
        const float low = ic2 + a2 * ic1 + a3 * t;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return { band, low, x - k * band - low };
    }
};

// Decaying states that reach the subnormal range are taken as zero (the
// product flushes them; it changes nothing audible and lets silence be exact).
inline float flushTiny(float x)
{
    return std::fabs(x) < FLT_MIN ? 0.0f : x;
}

} // namespace vlktest::ref
