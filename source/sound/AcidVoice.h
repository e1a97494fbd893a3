#pragma once
// The monophonic acid voice: saw/square oscillator into a saturating
// four-stage ladder, accent charge, glide and gate-driven release.

#include "sound/Primitives.h"
#include "core/Params.h"

namespace vlk
{

struct AcidVoice
{
    float sampleRate = 48000.0f;
    float freq = 110.0f, target = 110.0f;
    float gate = 0.0f;
    float accentAmt = 0.0f;
    float accentCharge = 0.0f;
    float phase = 0.0f;
    Env filterEnv, ampEnv;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float hpState = 0.0f, hpCoef = 0.0f;
    bool sliding = false;
    float hold = 0.0f;

    // Coefficients that only change with their inputs, kept with the inputs they came from.
    OnePoleCoef hpCoefFor;
    float glideTc = 0.0f, glideRate = 0.0f, glideCoef = 0.0f;

    void prepare(float rate) noexcept;
    // Starts a note at `hz`; glides without restarting when legato is asked
    // for and the gate is still open.
    void noteOn(float hz, bool legato, bool accent, const AcidParams& p) noexcept;
    void closeGate() noexcept { gate = 0.0f; }
    bool gateOpen() const noexcept { return gate != 0.0f; }
    float tick(const AcidParams& p) noexcept;
};

} // namespace vlk
