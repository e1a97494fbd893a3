#pragma once
// The two ways the sound code can do its per-sample maths. Voices and effect
// units are written once, as templates over one of these:
//   ExactMaths  the standard library: the reference the formulas are defined by;
//   FastMaths   the approximations of Approx.h, within a few float roundings.
// The engine renders with FastMaths; tests render both and compare.

#include "core/Constants.h"
#include "sound/Approx.h"
#include "sound/Primitives.h"

#include <cmath>

namespace vlk
{

struct ExactMaths
{
    static constexpr bool kFast = false;
    static float sin2pi(float cycles) noexcept { return std::sin(kTwoPi * cycles); }
    static float exp2(float x) noexcept { return std::exp2(x); }
    static float exp(float x) noexcept { return std::exp(x); }
    static void setSvf(Svf& f, float cutoff, float damping, float sampleRate) noexcept
    {
        f.set(cutoff, damping, sampleRate);
    }
    // The gain g / (1 + g) of a one-pole stage with g = tan(pi cutoff / rate).
    static float onePoleGain(float cutoff, float sampleRate) noexcept
    {
        const float g = std::tan(kPi * cutoff / sampleRate);
        return g / (1.0f + g);
    }
};

struct FastMaths
{
    static constexpr bool kFast = true;
    static float sin2pi(float cycles) noexcept { return approx::sin2pi(cycles); }
    static float exp2(float x) noexcept { return approx::exp2(x); }
    static float exp(float x) noexcept { return approx::exp2(x * 1.44269504088896341f); }
    static void setSvf(Svf& f, float cutoff, float damping, float sampleRate) noexcept
    {
        f.setApprox(cutoff, damping, sampleRate);
    }
    static float onePoleGain(float cutoff, float sampleRate) noexcept
    {
        float num, den;
        approx::tanPi(cutoff / sampleRate, num, den);
        return num / (num + den);
    }
};

} // namespace vlk
