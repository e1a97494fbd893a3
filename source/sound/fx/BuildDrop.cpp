/*
 * Mixes swelling filtered noise into both sides while a build is held and moves the caller's
 * BuildState on. process makes the sound, advance moves the same state without it, and both finish
 * in skip, so the drop also falls during a build.
 */
#include "sound/fx/BuildDrop.h"

#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace vlk::fx
{

void BuildDrop::prepare(float sampleRate) noexcept
{
    sr = sampleRate;
    reset();
}

void BuildDrop::reset() noexcept
{
    riser = Svf {};
}

float BuildDrop::dropPerSample(const BuildSettings& s) const noexcept
{
    // At 48000 Hz and 120 bpm four beats are 96000 samples, so the step is 1/48000.
    return 2.0f / (4.0f * sr * 60.0f / std::max(1.0f, s.bpm));
}

template <typename M>
void BuildDrop::process(float* left, float* right, float* djAmount, int n, BuildState& state,
                        const BuildSettings& s) noexcept
{
    if (state.build)
    {
        for (int i = 0; i < n; ++i)
        {
            state.buildTime += state.buildStep;
            // After 4 s b is 0.5, giving a DJ amount of at least 0.375 and a 3900 Hz cutoff.
            const float b = std::min(1.0f, state.buildTime / 8.0f);
            djAmount[i] = std::max(s.filter, 0.75f * b);
            M::setSvf(riser, 400.0f + 7000.0f * b, 0.5f, sr);
            const float rise = 0.25f * b * riser.process(uniformBipolar(noise)).band;
            left[i] += rise;
            right[i] += rise;
        }
    }
    skip(n, state, s);
}

void BuildDrop::skip(int n, BuildState& state, const BuildSettings& s) noexcept
{
    if (state.drop <= 0.0f)
        return;
    const float step = dropPerSample(s);
    // The last step may leave the drop just below zero, which counts as finished.
    for (int i = 0; i < n && state.drop > 0.0f; ++i)
        state.drop -= step;
}

void BuildDrop::advance(int n, BuildState& state, const BuildSettings& s) noexcept
{
    // Added sample by sample, so the rounding matches process.
    if (state.build)
        for (int i = 0; i < n; ++i)
            state.buildTime += state.buildStep;
    skip(n, state, s);
}

bool BuildDrop::denormalFree() const noexcept
{
    auto clean = [](float x) { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); };
    return clean(riser.ic1) && clean(riser.ic2);
}

template void BuildDrop::process<ExactMaths>(float*, float*, float*, int, BuildState&, const BuildSettings&) noexcept;
template void BuildDrop::process<FastMaths>(float*, float*, float*, int, BuildState&, const BuildSettings&) noexcept;

} // namespace vlk::fx
