#pragma once
// Small sound building blocks shared by every voice and the mix bus.

#include "core/Constants.h"
#include "sound/Approx.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace vlk
{

// Replaces a subnormal value by a zero of the same sign. Decaying states pass
// through this so that they never linger in the slow subnormal range when the
// caller has not switched flush-to-zero on; with flush-to-zero on it changes nothing.
inline float flushDenormal(float x) noexcept
{
    return std::fabs(x) < FLT_MIN ? x * 0.0f : x;
}

// Below this level a decaying effect tail is taken as silence (about -400 dB).
// With flush-to-zero on, a tail that only ever shrinks by a factor can stick a
// hair above the smallest normal float, where its decrement underflows to
// nothing; ending tails here instead is far below anything a float output can
// carry next to sound, and lets the bus tell when it holds nothing but zeros.
constexpr float kSilenceFloor = 1e-20f;

inline float settle(float x) noexcept
{
    return std::fabs(x) < kSilenceFloor ? 0.0f : x;
}

// True when none of the values is an infinity or a NaN: each times zero is a
// zero then, and the sum of zeros is zero; anything else makes the sum NaN.
inline bool allFinite(std::initializer_list<float> values) noexcept
{
    float probe = 0.0f;
    for (float v : values)
        probe += v * 0.0f;
    return probe == 0.0f;
}

inline bool allFinite(const float* x, int n) noexcept
{
    simd::F4 lanes(0.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        lanes += simd::F4::load(x + i) * simd::F4(0.0f);
    float probe = simd::sum(lanes);
    for (; i < n; ++i)
        probe += x[i] * 0.0f;
    return probe == 0.0f;
}

// Silences every value that is not finite.
inline void zeroNonFinite(float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (! (x[i] - x[i] == 0.0f))
            x[i] = 0.0f;
}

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
    // Per-sample decay factor, worked out once per start from decay and sampleRate.
    float decayFactor = 0.0f;

    // Restarts the attack from the current level.
    void start(float peakLevel, float attackSeconds, float decaySeconds, float rate) noexcept;
    // Advances one sample and returns the new level.
    float step() noexcept
    {
        if (stage == 1)
        {
            level += peak / (attack * sampleRate);
            if (level >= peak)
            {
                level = peak;
                stage = 2;
            }
        }
        else if (stage == 2)
        {
            level *= decayFactor;
            if (level < 1e-5f)
            {
                level = 0.0f;
                stage = 0;
            }
        }
        return level;
    }
};

// An envelope's running state held in locals for a run of samples; steps as Env::step.
struct EnvRun
{
    float level, peak, rise, factor;
    int stage;

    explicit EnvRun(const Env& e) noexcept
        : level(e.level), peak(e.peak), rise(e.peak / (e.attack * e.sampleRate)), factor(e.decayFactor), stage(e.stage)
    {
    }

    // The usual case first: a decay that stays above its floor takes two tests
    // (its stage, then its next level), as does an idle envelope (a kick's click
    // and sweep long before its end); only attack and the fall below the floor
    // take the full step.
    float step() noexcept
    {
        if (stage == 2 && level * factor >= 1e-5f)
            level *= factor;
        else if (stage != 0)
            fullStep();
        return level;
    }

    void fullStep() noexcept
    {
        if (stage == 1)
        {
            level += rise;
            if (level >= peak)
            {
                level = peak;
                stage = 2;
            }
        }
        else if (stage == 2)
        {
            level *= factor;
            if (level < 1e-5f)
            {
                level = 0.0f;
                stage = 0;
            }
        }
    }

    void store(Env& e) const noexcept
    {
        e.level = level;
        e.stage = stage;
    }
};

// Topology-preserving state-variable filter.
struct Svf
{
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    // The (limited) cut-off and rate the coefficients were worked out for: setting the
    // same values again skips the tangent, so filters set every sample cost nothing extra
    // while their cut-off holds still.
    float setCutoff = -1.0f, setRate = 0.0f;

    struct Out
    {
        float band, low, high;
    };

    // Cut-off limited to 10 Hz .. 0.45 x sampleRate.
    void set(float cutoff, float damping, float sampleRate) noexcept
    {
        if (cutoff < 10.0f)
            cutoff = 10.0f;
        setCeilingOnly(cutoff, damping, sampleRate);
    }

    // Cut-off limited only above, to 0.45 x sampleRate.
    void setCeilingOnly(float cutoff, float damping, float sampleRate) noexcept
    {
        if (! changes(cutoff, damping, sampleRate))
            return;
        g = std::tan(kPi * setCutoff / sampleRate);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // As set, with the tangent from approx::tanPi: with g = num / den the three
    // coefficients share one division (a1 = den^2 / D, a2 = num den / D,
    // a3 = num^2 / D with D = den^2 + num^2 + k num den).
    void setApprox(float cutoff, float damping, float sampleRate) noexcept
    {
        if (cutoff < 10.0f)
            cutoff = 10.0f;
        if (! changes(cutoff, damping, sampleRate))
            return;
        float num, den;
        approx::tanPi(setCutoff / sampleRate, num, den);
        const float inv = 1.0f / (den * den + num * num + damping * num * den);
        a1 = den * den * inv;
        a2 = num * den * inv;
        a3 = num * num * inv;
        g = num / den;
    }

    // Limits the cut-off above and remembers the request; false when nothing changed.
    bool changes(float cutoff, float damping, float sampleRate) noexcept
    {
        const float ceiling = 0.45f * sampleRate;
        if (cutoff > ceiling)
            cutoff = ceiling;
        if (cutoff == setCutoff && damping == k && sampleRate == setRate)
            return false;
        setCutoff = cutoff;
        setRate = sampleRate;
        k = damping;
        return true;
    }

    Out process(float x) noexcept
    {
        const float t = x - ic2;
        const float band = a1 * ic1 + a2 * t;
        const float low = ic2 + a2 * ic1 + a3 * t;
        ic1 = flushDenormal(2.0f * band - ic1);
        ic2 = flushDenormal(2.0f * low - ic2);
        return { band, low, x - k * band - low };
    }
};

// Rational saturation: odd, unity slope at 0, reaches exactly +-1 at +-3.
inline float softClip(float x) noexcept
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// softClip for values side by side (F4, F8), the same results as the scalar
// one: beyond +-3 the curve is exactly +-1, which is what it gives at +-3, and
// a NaN passes through the bounds (it comes last in each) and stays NaN.
template <typename F, int = simd::PackTraits<F>::kWidth>
inline F softClip(F x) noexcept
{
    x = simd::min(F(3.0f), simd::max(F(-3.0f), x));
    const F x2 = x * x;
    return x * (F(27.0f) + x2) / (F(27.0f) + F(9.0f) * x2);
}

// settle for values side by side.
template <typename F, int = simd::PackTraits<F>::kWidth>
inline F settle(F x) noexcept
{
    return simd::select(simd::abs(x) < F(kSilenceFloor), F(0.0f), x);
}

// The polyBLEP correction b(u) for phase u and increment dt (cycles).
inline float polyBlep(float u, float dt) noexcept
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

inline float wrapPhase(float p) noexcept
{
    if (p >= 1.0f)
        p -= 1.0f;
    else if (p < 0.0f)
        p += 1.0f;
    else
        return p; // already in [0, 1) (or NaN, which passes through as before): most calls end here
    // a second pass for increments above one cycle
    if (p >= 1.0f || p < 0.0f)
        p -= std::floor(p);
    return p;
}

// Band-limited waveforms at phase t with increment dt; the caller advances the phase.
inline float blepSaw(float t, float dt) noexcept
{
    return 2.0f * t - 1.0f - polyBlep(t, dt);
}

// A pulse of the given width falls where the phase passes the width. Its
// level and the correction at the fall both read the phase past the fall,
// t + 1 - width, as it rounds: it stays below 1 exactly while the pulse is
// high. (Comparing t with the width instead can put the two on opposite sides
// of the fall when t lies within a rounding of it, which spikes that sample
// by 2.)
inline float blepPulse(float t, float dt, float width) noexcept
{
    const float fall = t + 1.0f - width;
    return (fall < 1.0f ? 1.0f : -1.0f) + polyBlep(t, dt) - polyBlep(wrapPhase(fall), dt);
}

inline float blepSquare(float t, float dt) noexcept
{
    const float fall = t + 0.5f;
    return (fall < 1.0f ? 1.0f : -1.0f) + polyBlep(t, dt) - polyBlep(wrapPhase(fall), dt);
}

// Coefficient of a one-pole smoother, 1 - exp(-2 pi f / rate) with f limited to
// 0.49 x rate, remembered with the inputs it was worked out for: asking again with
// the same corner and rate skips the exponential.
struct OnePoleCoef
{
    float hz = -1.0f, rate = 0.0f, value = 0.0f;

    float get(float cornerHz, float sampleRate) noexcept
    {
        if (cornerHz != hz || sampleRate != rate)
        {
            hz = cornerHz;
            rate = sampleRate;
            value = 1.0f - std::exp(-kTwoPi * std::fmin(0.49f * sampleRate, cornerHz) / sampleRate);
        }
        return value;
    }
};

// sin(2 pi x) for x in cycles.
inline float sinCycles(float x) noexcept
{
    return std::sin(kTwoPi * x);
}

// Rounding with halves away from zero; the same result as std::round, zero signs
// included, without a library call.
inline float roundHalfAway(float x) noexcept
{
    if (! (std::fabs(x) < 8388608.0f))
        return x; // 2^23 and beyond every float is whole (infinities and NaN pass through)
    const float whole = std::copysign(static_cast<float>(static_cast<std::int32_t>(x)), x); // toward zero
    const float rest = x - whole;                                                           // exact
    if (rest >= 0.5f)
        return whole + 1.0f;
    if (rest <= -0.5f)
        return whole - 1.0f;
    return whole;
}

// roundHalfAway for values side by side (F4, F8), the same results.
template <typename F, int = simd::PackTraits<F>::kWidth>
inline F roundHalfAway(F x) noexcept
{
    const F whole = simd::copySign(simd::toFloat(simd::truncToInt(x)), x);
    const F rest = x - whole;
    F r = simd::select(rest >= F(0.5f), whole + F(1.0f), whole);
    r = simd::select(rest <= F(-0.5f), whole - F(1.0f), r);
    return simd::select(simd::abs(x) < F(8388608.0f), r, x);
}

} // namespace vlk
