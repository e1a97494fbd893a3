#pragma once
// The shared sound primitives four values side by side, for voices that run
// in lanes. Each gives what its scalar twin in Primitives.h gives, lane by
// lane, special values included (NaN, infinities, signed zeros); where a lane
// version multiplies by a reciprocal instead of dividing, it differs from its
// twin by a rounding.

#include "sound/Approx.h"
#include "sound/Simd.h"

namespace vlk::lanes
{

using simd::F4;
using simd::I4;
using simd::M4;

inline F4 floorOf(F4 x)
{
    const F4 r = approx::roundNearest(x);
    return simd::select(r > x, r - F4(1.0f), r);
}

// wrapPhase, lane by lane, as p - floor(p). (A phase a hair below zero may come
// out as exactly 1, which every waveform here reads as it reads 0.)
inline F4 wrap(F4 p)
{
    return p - floorOf(p);
}

// wrapPhase for a sum that lies in [0, 2).
inline F4 wrapOnce(F4 p)
{
    return simd::select(p >= F4(1.0f), p - F4(1.0f), p);
}

// polyBlep(u, dt) with 1 / dt worked out once by the caller.
inline F4 blep(F4 u, F4 dt, F4 invDt)
{
    const F4 one(1.0f);
    const F4 w1 = u * invDt;
    const F4 w2 = (u - one) * invDt;
    const F4 b1 = F4(2.0f) * w1 - w1 * w1 - one;
    const F4 b2 = w2 * w2 + F4(2.0f) * w2 + one;
    return simd::select(u < dt, b1, simd::select(u > one - dt, b2, F4(0.0f)));
}

// Within dt of the jump at 0 (or 1): the polyBLEP correction is non-zero only there.
inline M4 nearJump(F4 u, F4 dt)
{
    return (u < dt) | (u > F4(1.0f) - dt);
}

// Most samples lie between the jumps, where the correction is exactly zero and
// the band-limited waves are the plain ones; the correction is worked out only
// when some lane is near a jump.
inline F4 saw(F4 t, F4 dt)
{
    const F4 naive = F4(2.0f) * t - F4(1.0f);
    return simd::any(nearJump(t, dt)) ? naive - blep(t, dt, F4(1.0f) / dt) : naive;
}

// blepPulse: the level and the correction at the fall both read the phase
// past the fall as it rounds. Whether a lane is near a jump is read from that
// phase wrapped once (a phase and a width within [0, 1) put it in [0, 2), and
// anything beyond counts as near); the correction reads it wrapped fully, as
// the scalar does.
inline F4 pulse(F4 t, F4 dt, F4 width)
{
    const F4 past = t + F4(1.0f) - width;
    const F4 level = simd::select(past < F4(1.0f), F4(1.0f), F4(-1.0f));
    if (simd::none(nearJump(t, dt) | nearJump(wrapOnce(past), dt)))
        return level;
    const F4 invDt = F4(1.0f) / dt;
    return level + blep(t, dt, invDt) - blep(wrap(past), dt, invDt);
}

// blepSquare with 1 / dt worked out once by the caller, corrected whether or
// not a lane is near an edge.
inline F4 squareCorrected(F4 t, F4 dt, F4 invDt)
{
    const F4 past = t + F4(0.5f);
    const F4 level = simd::select(past < F4(1.0f), F4(1.0f), F4(-1.0f));
    return level + blep(t, dt, invDt) - blep(wrap(past), dt, invDt);
}

inline F4 square(F4 t, F4 dt)
{
    const F4 past = t + F4(0.5f);
    if (simd::none(nearJump(t, dt) | nearJump(wrapOnce(past), dt)))
        return simd::select(past < F4(1.0f), F4(1.0f), F4(-1.0f));
    return squareCorrected(t, dt, F4(1.0f) / dt);
}

// Coefficients of a state-variable filter set every sample, as Svf::setApprox.
struct SvfCoefs
{
    F4 a1, a2, a3, k;
};

inline SvfCoefs svfCoefs(F4 cutoff, F4 k, F4 sampleRate)
{
    cutoff = simd::min(F4(0.45f) * sampleRate, simd::max(F4(10.0f), cutoff)); // a NaN passes, as in Svf
    F4 num, den;
    approx::tanPi(cutoff / sampleRate, num, den);
    const F4 inv = F4(1.0f) / (den * den + num * num + k * num * den);
    return { den * den * inv, num * den * inv, num * num * inv, k };
}

struct SvfLanes
{
    F4 ic1, ic2;

    struct Out
    {
        F4 band, low;
    };

    Out process(F4 x, const SvfCoefs& c)
    {
        const F4 t = x - ic2;
        const F4 band = c.a1 * ic1 + c.a2 * t;
        const F4 low = ic2 + c.a2 * ic1 + c.a3 * t;
        // No flush here: the engine renders with flush-to-zero on, and the
        // states are flushed where the lanes hand them back to their voices.
        ic1 = F4(2.0f) * band - ic1;
        ic2 = F4(2.0f) * low - ic2;
        return { band, low };
    }
};

} // namespace vlk::lanes
