#pragma once
// Reverb: two diffusing all-passes in series, then four damped comb lines
// through a shared feedback matrix.

#include "sound/fx/RingLine.h"

namespace vlk::fx
{

struct ReverbSettings
{
    float size = 0.6f; // revSize
    float damp = 0.5f; // revDamp
};

class Reverb
{
public:
    // Sizes the lines for the rate. Allocates.
    void prepare(float sampleRate);
    // Clears the lines and damping states, as prepare leaves them.
    void reset() noexcept;
    // Feeds n samples of `in` and writes the two reverb outputs.
    void process(const float* in, float* outL, float* outR, int n, const ReverbSettings& s) noexcept;
    bool silent() const noexcept;
    // n samples of silence while silent().
    void skip(int n) noexcept;
    bool denormalFree() const noexcept;

private:
    static constexpr int kChunk = 64; // samples gathered and scattered at once (comb taps reach back at least this far)

    RingLine allpass[2];
    RingLine comb[4];
    float damp[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

} // namespace vlk::fx
