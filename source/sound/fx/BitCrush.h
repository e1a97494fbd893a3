/*
 * Rounds both sides in place to a grid that coarsens as the amount rises, four samples at a time,
 * then the rest singly.
 */
#pragma once
// Bit crush: 2^(14 - 11 x amount) levels per unit, halves rounded away from zero.

#include "sound/Primitives.h"

#include <cmath>

namespace vlk::fx
{

class BitCrush
{
public:
    void process(float* left, float* right, int n, float amount) noexcept
    {
        // Negated, so a NaN amount also leaves the samples untouched.
        if (! (amount > 0.01f))
            return;
        if (amount != stepsFor)
        {
            stepsFor = amount;
            // At amount 1 this is 2^3 = 8, so 0.3 scales to 2.4 and comes out as 0.25.
            steps = std::exp2(14.0f - 11.0f * amount);
        }
        const float q = steps;
        int i = 0;
        const simd::F4 q4(q);
        for (; i + 4 <= n; i += 4)
        {
            (roundHalfAway(simd::F4::load(left + i) * q4) / q4).store(left + i);
            (roundHalfAway(simd::F4::load(right + i) * q4) / q4).store(right + i);
        }
        for (; i < n; ++i)
        {
            left[i] = roundHalfAway(left[i] * q) / q;
            right[i] = roundHalfAway(right[i] * q) / q;
        }
    }

private:
    float stepsFor = -1.0f, steps = 0.0f;
};

} // namespace vlk::fx
