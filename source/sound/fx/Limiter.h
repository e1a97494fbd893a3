#pragma once
// Peak limiter with the master level: the gain drops at once to keep the
// frame at 0.89 and recovers by 0.05 % of the remaining distance per sample.

#include "sound/Simd.h"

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
        // Only the gain itself runs sample by sample: each frame's ceiling comes
        // before, and applying the gains after, four frames at a time.
        using simd::F4;
        alignas(16) float gains[kChunk];
        const F4 master4(master), ceiling(0.89f);
        for (int start = 0; start < n; start += kChunk)
        {
            const int c = std::min(kChunk, n - start);
            float* l = left + start;
            float* r = right + start;
            int i = 0;
            simd::M4 over4 = F4(0.0f) > F4(0.0f);
            for (; i + 4 <= c; i += 4)
            {
                // max(|r|, |l|) in this order is std::max(|l|, |r|), NaN included
                const F4 peakLevel = simd::max(simd::abs(F4::load(r + i)), simd::abs(F4::load(l + i))) * master4;
                const simd::M4 over = peakLevel > ceiling;
                over4 = over4 | over;
                // (the division only where a frame is over: most of the time none is)
                if (simd::any(over))
                    simd::select(over, ceiling / peakLevel, F4(1.0f)).store(gains + i);
                else
                    F4(1.0f).store(gains + i);
            }
            bool over = simd::bits(over4) != 0;
            for (; i < c; ++i)
            {
                const float peakLevel = std::max(std::fabs(l[i]), std::fabs(r[i])) * master;
                over |= peakLevel > 0.89f;
                gains[i] = peakLevel > 0.89f ? 0.89f / peakLevel : 1.0f;
            }
            // With no frame over the ceiling every target is one, and a gain that
            // its recovery no longer moves stays as it is through the chunk.
            const bool steady = ! over && settled();
            if (steady && gain != 1.0f)
                std::fill(gains, gains + c, gain);
            for (i = steady ? c : 0; i < c; ++i)
            {
                const float target = gains[i];
                if (target < gain)
                    gain = target;
                else // recovering, but never above what this frame allows: the ceiling holds on every sample
                    gain = std::min(target, gain + 0.0005f * (1.0f - gain));
                gains[i] = gain;
            }
            for (i = 0; i + 4 <= c; i += 4)
            {
                const F4 g = F4::load(gains + i);
                (F4::load(l + i) * master4 * g).store(l + i);
                (F4::load(r + i) * master4 * g).store(r + i);
            }
            for (; i < c; ++i)
            {
                l[i] = l[i] * master * gains[i];
                r[i] = r[i] * master * gains[i];
            }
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
    static constexpr int kChunk = 64;
    float gain = 1.0f;
};

} // namespace vlk::fx
