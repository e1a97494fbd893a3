#pragma once
// Peak limiter with the master level: the gain drops at once to keep the
// frame at 0.89 and recovers by 0.05 % of the remaining distance per sample.

#include <algorithm>
#include <cmath>

namespace vlk::fx
{

class Limiter
{
public:
    void reset() noexcept { gain = 1.0f; }

    void process(float* left, float* right, int n, float master) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float peakLevel = std::max(std::fabs(left[i]), std::fabs(right[i])) * master;
            const float target = peakLevel > 0.89f ? 0.89f / peakLevel : 1.0f;
            if (target < gain)
                gain = target;
            else // recovering, but never above what this frame allows: the ceiling holds on every sample
                gain = std::min(target, gain + 0.0005f * (1.0f - gain));
            left[i] = left[i] * master * gain;
            right[i] = right[i] * master * gain;
        }
    }

    // n silent frames: the gain recovers as process would let it.
    void skip(int n) noexcept
    {
        for (int i = 0; i < n && ! settled(); ++i)
            gain = std::min(1.0f, gain + 0.0005f * (1.0f - gain));
    }

    // Silence no longer moves the gain.
    bool settled() const noexcept { return std::min(1.0f, gain + 0.0005f * (1.0f - gain)) == gain; }
    float currentGain() const noexcept { return gain; }

private:
    float gain = 1.0f;
};

} // namespace vlk::fx
