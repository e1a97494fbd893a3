#pragma once
// The monophonic acid voice: saw/square oscillator into a saturating
// four-stage ladder, accent charge, glide and gate-driven release.

#include "core/Params.h"
#include "sound/Maths.h"
#include "sound/SoundTap.h"

namespace vlk
{

struct AcidRunConstants;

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
    // Set once the gate is closed and the release has died to exactly zero: the
    // voice then stops running, and its next note carries on from where it stopped.
    bool parked = false;

    // Coefficients that only change with their inputs, kept with the inputs they came from.
    OnePoleCoef hpCoefFor;
    float glideTc = 0.0f, glideRate = 0.0f, glideCoef = 0.0f;

    SoundTap* tap = nullptr;
    // Times the voice was reset because its state or output stopped being finite.
    int faults = 0;

    void prepare(float rate) noexcept;
    // Starts a note at `hz`; glides without restarting when legato is asked
    // for and the gate is still open.
    void noteOn(float hz, bool legato, bool accent, const AcidParams& p) noexcept;
    void closeGate() noexcept
    {
        gate = 0.0f;
        if (tap != nullptr)
            tap->acidGateClosed();
    }
    bool gateOpen() const noexcept { return gate != 0.0f; }
    // One sample, with the library's maths: the reference.
    float tick(const AcidParams& p) noexcept { return tickWith<ExactMaths>(p); }
    template <typename M>
    float tickWith(const AcidParams& p) noexcept;
    // Writes n samples to out.
    template <typename M>
    void render(float* out, int n, const AcidParams& p) noexcept;
    // What stays fixed while no note starts and no parameter moves.
    AcidRunConstants runConstants(const AcidParams& p) noexcept;
    // Every state that carries from sample to sample is a finite number.
    bool stateFinite() const noexcept;
    // Back to a fresh voice, silent until its next note: what becomes of a
    // voice whose state or output stopped being finite.
    void resetAfterFault() noexcept;
};

extern template float AcidVoice::tickWith<ExactMaths>(const AcidParams&) noexcept;
extern template float AcidVoice::tickWith<FastMaths>(const AcidParams&) noexcept;
extern template void AcidVoice::render<ExactMaths>(float*, int, const AcidParams&) noexcept;
extern template void AcidVoice::render<FastMaths>(float*, int, const AcidParams&) noexcept;

} // namespace vlk
