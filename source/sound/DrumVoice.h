#pragma once
// One synthesised drum voice; the engine holds eight, one per drum lane.

#include "core/Params.h"
#include "sound/Maths.h"

#include <cstdint>

namespace vlk
{

struct DrumVoice
{
    int type = 0;
    float sampleRate = 48000.0f;
    Env amp, sweep, click;
    float phase = 0.0f, phase2 = 0.0f;
    float hatPhase[6] = {};
    Svf svf1, svf2;
    std::uint32_t noise = 1234u;
    float velocity = 0.0f;
    float freq = 0.0f;
    float clapTime = 0.0f;
    int clapBursts = 0;
    bool active = false;
    float crushHeld = 0.0f;
    int crushCount = 0;
    float hatDt[6] = {}; // per-sample increments of the six hat oscillators, fixed for the hit
    // The crush quantiser's step count and the amount it was worked out for.
    float crushAmount = -1.0f, crushSteps = 0.0f;
    // Times the voice was reset because its state or output stopped being finite.
    int faults = 0;

    // Restarts the voice as lane `laneType`; pitchOffset is in octaves.
    void trigger(int laneType, float vel, const DrumParams& p, float rate, float pitchOffset) noexcept;
    // One sample; 0 while inactive. The reference, with the library's maths.
    float tick(const DrumParams& p) noexcept { return tickWith<ExactMaths>(p); }
    template <typename M>
    float tickWith(const DrumParams& p) noexcept;
    // Adds n samples of this voice to out (nothing once it has died away).
    template <typename M>
    void render(float* out, int n, const DrumParams& p) noexcept;
    // Every state that carries from sample to sample is a finite number.
    bool stateFinite() const noexcept;
    // Silent and free until the next hit: what becomes of a voice whose state
    // or output stopped being finite.
    void resetAfterFault() noexcept;

private:
    template <typename M>
    void renderVoice(float* out, int n, const DrumParams& p) noexcept;
};

extern template float DrumVoice::tickWith<ExactMaths>(const DrumParams&) noexcept;
extern template float DrumVoice::tickWith<FastMaths>(const DrumParams&) noexcept;
extern template void DrumVoice::render<ExactMaths>(float*, int, const DrumParams&) noexcept;
extern template void DrumVoice::render<FastMaths>(float*, int, const DrumParams&) noexcept;

} // namespace vlk
