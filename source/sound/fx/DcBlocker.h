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
        for (int i = 0; i < n; ++i)
        {
            stateL = settle(stateL + coef * (left[i] - stateL));
            stateR = settle(stateR + coef * (right[i] - stateR));
            left[i] = left[i] - stateL;
            right[i] = right[i] - stateR;
        }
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
