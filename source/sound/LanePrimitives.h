#pragma once
// The shared sound primitives for values side by side (F4, and F8 where a unit
// is compiled for it), for voices that run in lanes. Each gives what its
// scalar twin in Primitives.h gives, lane by lane, special values included
// (NaN, infinities, signed zeros); where a lane version multiplies by a
// reciprocal instead of dividing, it differs from its twin by a rounding.

#include "sound/Approx.h"
#include "sound/Simd.h"

namespace vlk::lanes
{

using simd::F4;
using simd::I4;
using simd::M4;

// Templates over the lane type F; the mask of a comparison is Mask<F>.
template <typename F>
using Mask = typename simd::PackTraits<F>::M;

template <typename F>
inline F floorOf(F x)
{
    const F r = approx::roundNearest(x);
    return simd::select(r > x, r - F(1.0f), r);
}

// wrapPhase, lane by lane, as p - floor(p). (A phase a hair below zero may come
// out as exactly 1, which every waveform here reads as it reads 0.)
template <typename F>
inline F wrap(F p)
{
    return p - floorOf(p);
}

// wrapPhase for a sum that lies in [0, 2).
template <typename F>
inline F wrapOnce(F p)
{
    return simd::select(p >= F(1.0f), p - F(1.0f), p);
}

// polyBlep(u, dt) with 1 / dt worked out once by the caller.
template <typename F>
inline F blep(F u, F dt, F invDt)
{
    const F one(1.0f);
    const F w1 = u * invDt;
    const F w2 = (u - one) * invDt;
    const F b1 = F(2.0f) * w1 - w1 * w1 - one;
    const F b2 = w2 * w2 + F(2.0f) * w2 + one;
    return simd::select(u < dt, b1, simd::select(u > one - dt, b2, F(0.0f)));
}

// Within dt of the jump at 0 (or 1): the polyBLEP correction is non-zero only there.
template <typename F>
inline Mask<F> nearJump(F u, F dt)
{
    return (u < dt) | (u > F(1.0f) - dt);
}

// Most samples lie between the jumps, where the correction is exactly zero and
// the band-limited waves are the plain ones; the correction is worked out only
// when some lane is near a jump.
template <typename F>
inline F saw(F t, F dt)
{
    const F naive = F(2.0f) * t - F(1.0f);
    return simd::any(nearJump(t, dt)) ? naive - blep(t, dt, F(1.0f) / dt) : naive;
}

// blepPulse: the level and the correction at the fall both read the phase
// past the fall as it rounds. Whether a lane is near a jump is read from that
// phase wrapped once (a phase and a width within [0, 1) put it in [0, 2), and
// anything beyond counts as near); the correction reads it wrapped fully, as
// the scalar does.
template <typename F>
inline F pulse(F t, F dt, F width)
{
    const F past = t + F(1.0f) - width;
    const F level = simd::select(past < F(1.0f), F(1.0f), F(-1.0f));
    if (simd::none(nearJump(t, dt) | nearJump(wrapOnce(past), dt)))
        return level;
    const F invDt = F(1.0f) / dt;
    return level + blep(t, dt, invDt) - blep(wrap(past), dt, invDt);
}

// blepSquare with 1 / dt worked out once by the caller, corrected whether or
// not a lane is near an edge.
template <typename F>
inline F squareCorrected(F t, F dt, F invDt)
{
    const F past = t + F(0.5f);
    const F level = simd::select(past < F(1.0f), F(1.0f), F(-1.0f));
    return level + blep(t, dt, invDt) - blep(wrap(past), dt, invDt);
}

template <typename F>
inline F square(F t, F dt)
{
    const F past = t + F(0.5f);
    if (simd::none(nearJump(t, dt) | nearJump(wrapOnce(past), dt)))
        return simd::select(past < F(1.0f), F(1.0f), F(-1.0f));
    return squareCorrected(t, dt, F(1.0f) / dt);
}

// Coefficients of a state-variable filter set every sample, as Svf::setApprox.
template <typename F>
struct SvfCoefsOf
{
    F a1, a2, a3, k;
};
using SvfCoefs = SvfCoefsOf<F4>;

template <typename F>
inline SvfCoefsOf<F> svfCoefs(F cutoff, F k, F sampleRate)
{
    cutoff = simd::min(F(0.45f) * sampleRate, simd::max(F(10.0f), cutoff)); // a NaN passes, as in Svf
    F num, den;
    approx::tanPi(cutoff / sampleRate, num, den);
    const F inv = F(1.0f) / (den * den + num * num + k * num * den);
    return SvfCoefsOf<F> { den * den * inv, num * den * inv, num * num * inv, k };
}

template <typename F>
struct SvfLanesOf
{
    F ic1, ic2;

    struct Out
    {
        F band, low;
    };

    Out process(F x, const SvfCoefsOf<F>& c)
    {
        const F t = x - ic2;
        const F band = c.a1 * ic1 + c.a2 * t;
        const F low = ic2 + c.a2 * ic1 + c.a3 * t;
        // No flush here: the engine renders with flush-to-zero on, and the
        // states are flushed where the lanes hand them back to their voices.
        ic1 = F(2.0f) * band - ic1;
        ic2 = F(2.0f) * low - ic2;
        return { band, low };
    }
};
using SvfLanes = SvfLanesOf<F4>;

} // namespace vlk::lanes
