#pragma once
// DC blocker: takes away a 15 Hz one-pole low-pass of each side.

#include "sound/Primitives.h"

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

    void process(float* left, float* right, int n) noexcept
    {
        // the two sides side by side in two lanes
        using simd::F4;
        const F4 c(coef);
        F4 state = simd::pair(stateL, stateR);
        for (int i = 0; i < n; ++i)
        {
            const F4 in = simd::pair(left[i], right[i]);
            state = settle(state + c * (in - state));
            const F4 out = in - state;
            left[i] = simd::lane0(out);
            right[i] = simd::lane1(out);
        }
        stateL = simd::lane0(state);
        stateR = simd::lane1(state);
    }

    bool silent() const noexcept { return stateL == 0.0f && stateR == 0.0f; }
    bool denormalFree() const noexcept
    {
        auto clean = [](float x) { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); };
        return clean(stateL) && clean(stateR);
    }

private:
    float coef = 0.0f, stateL = 0.0f, stateR = 0.0f;
};

} // namespace vlk::fx
