#pragma once
// Rate crush: holds each sampled pair for trunc(30 x amount^2) further samples.

#include "sound/Primitives.h"

namespace vlk::fx
{

class RateCrush
{
public:
    void reset() noexcept
    {
        heldL = heldR = 0.0f;
        count = 0;
    }

    void process(float* left, float* right, int n, float amount) noexcept
    {
        if (! (amount > 0.01f))
            return;
        const int hold = static_cast<int>(30.0f * (amount * amount));
        for (int i = 0; i < n; ++i)
        {
            if (count < hold)
            {
                left[i] = heldL;
                right[i] = heldR;
                ++count;
            }
            else
            {
                count = 0;
                heldL = settle(left[i]);
                heldR = settle(right[i]);
            }
        }
    }

    // Holds nothing but silence.
    bool silent() const noexcept { return heldL == 0.0f && heldR == 0.0f; }

    // n samples of silence: the hold counter runs on as process would run it.
    void skip(int n, float amount) noexcept
    {
        if (! (amount > 0.01f) || n <= 0)
            return;
        const int hold = static_cast<int>(30.0f * (amount * amount));
        if (count > hold)
        {
            // a counter left above a shortened hold restarts on its next sample
            count = 0;
            --n;
        }
        count = static_cast<int>((static_cast<long long>(count) + n) % (hold + 1));
    }

    bool denormalFree() const noexcept
    {
        auto clean = [](float x) { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); };
        return clean(heldL) && clean(heldR);
    }

private:
    float heldL = 0.0f, heldR = 0.0f;
    int count = 0;
};

} // namespace vlk::fx
