#pragma once
// The monophonic bass voice with five sounds.

#include "core/Params.h"
#include "sound/Maths.h"
#include "sound/SoundTap.h"

namespace vlk
{

struct BassVoice
{
    float sampleRate = 48000.0f;
    float freq = 55.0f, target = 55.0f;
    bool gate = false;
    float phase1 = 0.0f, phase2 = 0.0f, phase3 = 0.0f, modPhase = 0.0f;
    Svf svf;
    Env toneEnv, pitchEnv;
    float amp = 0.0f;
    // Set once the gate is closed and the release has died to exactly zero: the
    // voice then stops running, and its next note carries on from where it stopped.
    bool parked = false;

    // Coefficients that only change with their inputs, kept with the inputs they came from.
    float glideTc = 0.0f, glideRate = 0.0f, glideCoef = 0.0f;
    float releaseRate = 0.0f, releaseFactor = 0.0f;

    // While the tone envelope decays, the fast path sets the tone filter the
    // full way every kToneRamp samples and follows its coefficients in a
    // straight line in between (steps per sample, samples left, and the
    // settings the line was drawn for).
    static constexpr int kToneRamp = 16;
    struct ToneRamp
    {
        float d1 = 0.0f, d2 = 0.0f, d3 = 0.0f;
        int left = 0;
        float cut = 0.0f, wah = 0.0f;
        int mode = -1;
    } toneRamp;

    SoundTap* tap = nullptr;
    // Times the voice was reset because its state or output stopped being finite.
    int faults = 0;

    void prepare(float rate) noexcept;
    // velocity 0..1; glides without restarting when legato is asked for and the gate is held.
    void noteOn(float hz, bool legato, float velocity, const BassParams& p) noexcept;
    void closeGate() noexcept
    {
        gate = false;
        if (tap != nullptr)
            tap->bassGateClosed();
    }
    bool gateOpen() const noexcept { return gate; }
    // One sample, with the library's maths: the reference.
    float tick(const BassParams& p) noexcept { return tickWith<ExactMaths>(p); }
    template <typename M>
    float tickWith(const BassParams& p) noexcept;
    // Writes n samples to out.
    template <typename M>
    void render(float* out, int n, const BassParams& p) noexcept;
    // Every state that carries from sample to sample is a finite number.
    bool stateFinite() const noexcept;
    // Back to a fresh voice, silent until its next note: what becomes of a
    // voice whose state or output stopped being finite.
    void resetAfterFault() noexcept;
};

extern template float BassVoice::tickWith<ExactMaths>(const BassParams&) noexcept;
extern template float BassVoice::tickWith<FastMaths>(const BassParams&) noexcept;
extern template void BassVoice::render<ExactMaths>(float*, int, const BassParams&) noexcept;
extern template void BassVoice::render<FastMaths>(float*, int, const BassParams&) noexcept;

} // namespace vlk
