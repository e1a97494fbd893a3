#pragma once
// Build and drop: while the build pad is held a noise riser swells over eight
// seconds and pulls the DJ filter towards high-pass; after it the drop level
// falls from 1 to 0 over two beats (the step clock reads it).

#include "sound/Maths.h"

#include <cstdint>

namespace vlk::fx
{

// Performance state the bus reads and, for the build time and the drop, moves on.
struct BuildState
{
    bool build = false;
    float buildTime = 0.0f; // seconds the build has been held
    float drop = 0.0f;
    // Seconds added to buildTime before each sample while the build is held;
    // 0 when the caller moves the build time on itself.
    float buildStep = 0.0f;
};

struct BuildSettings
{
    float filter = 0.0f; // the DJ filter amount the build sweeps from
    float bpm = 120.0f;
};

class BuildDrop
{
public:
    void prepare(float sampleRate) noexcept;
    void reset() noexcept;
    // Adds the riser to left and right while the build is held, and writes the
    // DJ filter amount of each sample to djAmount (only then); lets the drop fall.
    template <typename M>
    void process(float* left, float* right, float* djAmount, int n, BuildState& state, const BuildSettings& s) noexcept;
    // n samples in which nothing sounds and no build is held: the drop falls.
    void skip(int n, BuildState& state, const BuildSettings& s) noexcept;
    // n samples of the build time and the drop moving on as under process, without sound.
    void advance(int n, BuildState& state, const BuildSettings& s) noexcept;
    bool denormalFree() const noexcept;

private:
    float sr = 48000.0f;
    Svf riser;
    std::uint32_t noise = 99u;

    float dropPerSample(const BuildSettings& s) const noexcept;
};

extern template void BuildDrop::process<ExactMaths>(float*, float*, float*, int, BuildState&,
                                                    const BuildSettings&) noexcept;
extern template void BuildDrop::process<FastMaths>(float*, float*, float*, int, BuildState&,
                                                   const BuildSettings&) noexcept;

} // namespace vlk::fx
