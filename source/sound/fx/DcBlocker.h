#pragma once
// DC blocker: takes away a 15 Hz one-pole low-pass of each side.

#include "sound/Primitives.h"

#include <cstring>

namespace vlk::fx
{

class DcBlocker
{
public:
    void prepare(float sampleRate) noexcept
    {
        coef = OnePoleCoef {}.get(15.0f, sampleRate);
        reset();
    }
    void reset() noexcept { stateL = stateR = 0.0f; }

    // Settling the state only changes it where it has fallen below the
    // silence floor without reaching zero, which a dying tail does once. So
    // each chunk first runs without the settle, whose test would otherwise
    // lengthen the wait from one frame to the next, and runs again with it
    // only where that happened: the same frames either way.
    void process(float* left, float* right, int n) noexcept
    {
        alignas(16) float inL[kChunk], inR[kChunk];
        for (int start = 0; start < n; start += kChunk)
        {
            const int count = std::min(kChunk, n - start);
            float* l = left + start;
            float* r = right + start;
            const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(count);
            std::memcpy(inL, l, bytes);
            std::memcpy(inR, r, bytes);
            const float fromL = stateL, fromR = stateR;
            if (! run<false>(l, r, count))
            {
                stateL = fromL;
                stateR = fromR;
                std::memcpy(l, inL, bytes);
                std::memcpy(r, inR, bytes);
                run<true>(l, r, count);
            }
        }
    }

    bool silent() const noexcept { return stateL == 0.0f && stateR == 0.0f; }
    bool denormalFree() const noexcept
    {
        auto clean = [](float x) { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); };
        return clean(stateL) && clean(stateR);
    }

private:
    static constexpr int kChunk = 64;

    // One chunk of frames. Without the settle: false where a state fell below
    // the floor without reaching zero, and the chunk's frames are then not
    // the settled ones.
    template <bool settles>
    bool run(float* left, float* right, int n) noexcept
    {
        // the two sides side by side in two lanes
        using simd::F4;
        const F4 c(coef), zero(0.0f), floor(kSilenceFloor);
        F4 state = simd::pair(stateL, stateR);
        simd::M4 unsettled = zero != zero;
        const auto next = [&](F4 in) {
            state = state + c * (in - state);
            if constexpr (settles)
                state = settle(state);
            else
                unsettled = unsettled | ((simd::abs(state) < floor) & (state != zero));
        };
        int i = 0;
#if VLK_SIMD_SSE2
        // four frames a loop, each frame's pair in the two low lanes (the high
        // lanes carry copies nobody reads): the same sums as one at a time
        const auto frame = [&](__m128 pairIn) {
            const F4 in(pairIn);
            next(in);
            return (in - state).v;
        };
        for (; i + 4 <= n; i += 4)
        {
            const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
            const __m128 pairs01 = _mm_unpacklo_ps(l, r), pairs23 = _mm_unpackhi_ps(l, r);
            const __m128 out0 = frame(pairs01), out1 = frame(_mm_movehl_ps(pairs01, pairs01));
            const __m128 out2 = frame(pairs23), out3 = frame(_mm_movehl_ps(pairs23, pairs23));
            const __m128 out01 = _mm_movelh_ps(out0, out1), out23 = _mm_movelh_ps(out2, out3);
            _mm_storeu_ps(left + i, _mm_shuffle_ps(out01, out23, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(right + i, _mm_shuffle_ps(out01, out23, _MM_SHUFFLE(3, 1, 3, 1)));
        }
#endif
        for (; i < n; ++i)
        {
            const F4 in = simd::pair(left[i], right[i]);
            next(in);
            const F4 out = in - state;
            left[i] = simd::lane0(out);
            right[i] = simd::lane1(out);
        }
        stateL = simd::lane0(state);
        stateR = simd::lane1(state);
        // (only the two low lanes are frames)
        return (simd::bits(unsettled) & 3) == 0;
    }

    float coef = 0.0f, stateL = 0.0f, stateR = 0.0f;
};

} // namespace vlk::fx
