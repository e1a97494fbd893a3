#pragma once
// Master drive: softClip(g x) / sqrt(g) with g = 1 + 4 x drive; a gentle
// saturation even at 0, never a bypass.

#include "sound/Primitives.h"

#include <cmath>

namespace vlk::fx
{

class Drive
{
public:
    void process(float* left, float* right, int n, float drive) noexcept
    {
        const float g = 1.0f + 4.0f * drive;
        if (g != gainFor)
        {
            gainFor = g;
            norm = std::sqrt(g);
        }
        // four frames side by side: the same operations as the scalar curve, the same results
        int i = 0;
        const simd::F4 g4(g), norm4(norm);
        if (norm == 1.0f) // drive at 0: dividing by one changes nothing
        {
            for (; i + 4 <= n; i += 4)
            {
                softClip(g4 * simd::F4::load(left + i)).store(left + i);
                softClip(g4 * simd::F4::load(right + i)).store(right + i);
            }
        }
        for (; i + 4 <= n; i += 4)
        {
            (softClip(g4 * simd::F4::load(left + i)) / norm4).store(left + i);
            (softClip(g4 * simd::F4::load(right + i)) / norm4).store(right + i);
        }
        for (; i < n; ++i)
        {
            left[i] = softClip(g * left[i]) / norm;
            right[i] = softClip(g * right[i]) / norm;
        }
    }

private:
    float gainFor = -1.0f, norm = 1.0f;
};

} // namespace vlk::fx
