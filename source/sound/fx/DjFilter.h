#pragma once
// The bipolar DJ filter: low-pass below the centre, high-pass above, with more
// resonance further out; bypassed within 0.02 of the centre.

#include "sound/Maths.h"

namespace vlk::fx
{

class DjFilter
{
public:
    void prepare(float sampleRate) noexcept;
    void reset() noexcept;
    // One amount for the whole run, or (amounts != nullptr) one per sample.
    template <typename M>
    void process(float* left, float* right, int n, float amount, const float* amounts) noexcept;
    // Both filters hold only zeros.
    bool silent() const noexcept;
    bool denormalFree() const noexcept;

private:
    float sr = 48000.0f;
    Svf left, right;

    // Sets both filters for the amount; false when the amount bypasses them.
    template <typename M>
    bool setFor(float amount) noexcept;
    void filter(float& l, float& r, bool lowPass) noexcept;
};

extern template void DjFilter::process<ExactMaths>(float*, float*, int, float, const float*) noexcept;
extern template void DjFilter::process<FastMaths>(float*, float*, int, float, const float*) noexcept;

} // namespace vlk::fx
