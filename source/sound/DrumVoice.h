#pragma once
// One synthesised drum voice; the engine holds eight, one per drum lane.

#include "sound/Primitives.h"
#include "core/Params.h"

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

    // Restarts the voice as lane `laneType`; pitchOffset is in octaves.
    void trigger(int laneType, float vel, const DrumParams& p, float rate, float pitchOffset) noexcept;
    // One sample; 0 while inactive.
    float tick(const DrumParams& p) noexcept;
};

} // namespace vlk
