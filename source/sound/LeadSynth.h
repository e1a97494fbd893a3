#pragma once
// The eight-voice lead synthesiser with seven sounds.

#include "sound/Primitives.h"
#include "core/Params.h"

#include <cstdint>

namespace vlk
{

struct Adsr
{
    float attack = 0.01f, decay = 0.1f, sustain = 1.0f, release = 0.1f;
    float sampleRate = 48000.0f;
    float level = 0.0f;
    int stage = 0; // 0 off, 1 attack, 2 decay, 3 sustain, 4 release
    // Per-sample coefficients, worked out from the times and rate whenever a note starts.
    float attackStep = 0.0f, decayCoef = 0.0f, releaseFactor = 0.0f;
};

struct LeadVoice
{
    float sampleRate = 48000.0f;
    float freq = 440.0f, target = 440.0f;
    float note = 0.0f;
    float velocity = 0.0f;
    float time = 0.0f;
    bool active = false;
    float phase1 = 0.0f, phase2 = 0.0f, phase3 = 0.0f, phase4 = 0.0f, vibPhase = 0.0f;
    Adsr adsr;
    Env modEnv;
    Svf svf, formant1, formant2, formant3;
    std::uint32_t noise = 77u;
    float held = 0.0f;
    int holdCount = 0;
    // Rate-dependent constants and the rate they were worked out for.
    float constRate = 0.0f, glideCoef = 0.0f, timeStep = 0.0f, vibStep = 0.0f;

    void start(float midiNote, float vel, const LeadParams& p) noexcept;
    float tick(const LeadParams& p) noexcept;
    // Moves a sounding voice into its release stage.
    void release() noexcept;
};

struct LeadSynth
{
    static constexpr int kVoices = 8;
    LeadVoice voices[kVoices];
    float sampleRate = 48000.0f;
    int roundRobin = 0;

    void prepare(float rate) noexcept;
    // Lowest inactive voice, else the round-robin voice (the counter then advances).
    int allocate() noexcept;
    // Allocates a voice, copies the sample rate into it and starts it.
    void noteOn(float midiNote, float vel, const LeadParams& p) noexcept;
    // Releases every active voice playing that note.
    void noteOff(float midiNote) noexcept;
    // Every voice that is not idle goes into release.
    void releaseAll() noexcept;
    // Sum of the eight voices.
    float tick(const LeadParams& p) noexcept;
};

} // namespace vlk
