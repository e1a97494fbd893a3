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
    // The resonance's input k s4 as the fast path carries it from sample to
    // sample, with the k and s4 it belongs to; worked out afresh when either
    // differs.
    float feed = 0.0f, feedK = 0.0f, feedS4 = 0.0f;
    float hpState = 0.0f, hpCoef = 0.0f;
    bool sliding = false;
    float hold = 0.0f;
    // Set once the gate is closed and the release has died to exactly zero: the
    // voice then stops running, and its next note carries on from where it stopped.
    bool parked = false;

    // Coefficients that only change with their inputs, kept with the inputs they came from.
    OnePoleCoef hpCoefFor;
    float glideTc = 0.0f, glideRate = 0.0f, glideCoef = 0.0f;

    // The fast path works the filter gain out in full at the start, middle and
    // end of each kCutRamp samples while the filter envelope decays or rests,
    // and follows the parabola through the three (in the gain's logarithm) in
    // between: two multiplies a sample. A ramp holds only for the cut-off
    // settings it was drawn for and ends at every note start.
    static constexpr int kCutRamp = 16;
    struct CutRamp
    {
        double gain = 0.0, ratio = 1.0, step = 1.0; // this sample's gain, the next ratio, its change
        int left = 0;                               // samples of the ramp still to follow
        float endGain = 0.0f;                       // where the ramp ends, the next one's start
        bool chained = false, endLimited = false;   // endGain holds; it sits at a limit of the cut-off
        bool endAtRest = false;                     // endGain is for the envelope at rest
        float cutBase = 0.0f, envDepth = 0.0f, accentDepth = 0.0f, rate = 0.0f;
    } cutRamp;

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
