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
        alignas(16) float x[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        alignas(16) float st[4] = { stateL, stateR, 0.0f, 0.0f };
        F4 state = F4::load(st);
        for (int i = 0; i < n; ++i)
        {
            x[0] = left[i];
            x[1] = right[i];
            const F4 in = F4::load(x);
            state = settle(state + c * (in - state));
            (in - state).store(x);
            left[i] = x[0];
            right[i] = x[1];
        }
        state.store(st);
        stateL = st[0];
        stateR = st[1];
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
