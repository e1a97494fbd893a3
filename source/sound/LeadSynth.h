#pragma once
// The eight-voice lead synthesiser with seven sounds.

#include "core/Params.h"
#include "sound/Maths.h"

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
    // Samples since the note started. The note's slow modulations (tremolo,
    // drift, vowel wobble, pulse width) are read from it in double precision,
    // so they keep their rates however long a note is held.
    std::int64_t age = 0;
    bool active = false;
    float phase1 = 0.0f, phase2 = 0.0f, phase3 = 0.0f, phase4 = 0.0f, vibPhase = 0.0f;
    Adsr adsr;
    Env modEnv;
    Svf svf, formant1, formant2, formant3;
    std::uint32_t noise = 77u;
    float held = 0.0f;
    int holdCount = 0;
    // Rate-dependent constants and the rate they were worked out for.
    float constRate = 0.0f, glideCoef = 0.0f, vibStep = 0.0f;
    double secondsPerSample = 0.0;

    // What the fast path's slow modulations are worked out from: the sound and
    // the settings they read.
    struct ControlSource
    {
        int sound = -1;
        float bright = 0.0f, vowel = 0.0f, vibrato = 0.0f;

        static ControlSource of(const LeadParams& p) noexcept
        {
            return { p.leadMode, p.leadBright, p.leadVowel, p.leadVib };
        }
        bool operator==(const ControlSource& o) const noexcept
        {
            return sound == o.sound && bright == o.bright && vowel == o.vowel && vibrato == o.vibrato;
        }
    };

    // The fast path's slow modulations (tremolo or pulse width, and the filter
    // coefficients) where they stand now and their change per sample until the
    // next control point; worked out afresh after each start, and at once when
    // the voice plays on with another sound or other settings than they were
    // made for, so that a switch or a step sounds from its first sample.
    struct Controls
    {
        bool ready = false;
        ControlSource madeFor;
        std::int64_t nextAt = -1; // the synth's sample the `Next` values are for
        float shape = 0.0f, shapeStep = 0.0f, shapeNext = 0.0f;
        float coef[3][3] = {}, coefStep[3][3] = {}, coefNext[3][3] = {};
    } controls;

    void start(float midiNote, float vel, const LeadParams& p) noexcept;
    // One sample, with the library's maths: the reference for the synth's fast path.
    float tick(const LeadParams& p) noexcept;
    // Moves a sounding voice into its release stage.
    void release() noexcept;
    // Seconds since the note started, as the modulations read it.
    double seconds() const noexcept { return static_cast<double>(age) * secondsPerSample; }
    // Works out the rate-dependent constants when the rate has changed.
    void updateRateConstants() noexcept;
    // Every state that carries from sample to sample is a finite number.
    bool stateFinite() const noexcept;
    // Silent and free for the next note: what becomes of a voice whose state
    // or output stopped being finite.
    void resetAfterFault() noexcept;
};

// How many voices the fast path runs side by side: four (SSE2, or plain
// arrays), or eight where the build has the AVX2 lanes and the processor runs
// them. Both give the same samples; eight costs about half as much.
enum class LaneWidth
{
    Four,
    Eight
};

// The widest lanes this build and this processor run, asked of the processor once.
LaneWidth widestLanes() noexcept;

struct LeadSynth
{
    static constexpr int kVoices = 8;
    LeadVoice voices[kVoices];
    float sampleRate = 48000.0f;
    int roundRobin = 0;
    // Samples rendered so far. The fast path's control points fall on multiples
    // of its control interval, so runs of any length give the same samples.
    std::int64_t clock = 0;
    // Voices freed because their state stopped being finite, and runs whose
    // samples that were not finite played as silence.
    int faults = 0;

    void prepare(float rate) noexcept;
    // Lowest inactive voice, else the round-robin voice (the counter then advances).
    int allocate() noexcept;
    // Allocates a voice, copies the sample rate into it and starts it.
    void noteOn(float midiNote, float vel, const LeadParams& p) noexcept;
    // Releases every active voice playing that note.
    void noteOff(float midiNote) noexcept;
    // Every voice that is not idle goes into release.
    void releaseAll() noexcept;
    // Sum of the eight voices, one sample, with the library's maths.
    float tick(const LeadParams& p) noexcept;
    bool anyActive() const noexcept;
    // Frees every sounding voice whose state is no longer finite.
    void freeFaultyVoices() noexcept;
    // Writes n samples of the sum of the eight voices to out. With FastMaths the
    // voices run four or eight at a time side by side (LeadLanes.cpp,
    // LeadLanesEight.cpp), as wide as laneWidth().
    template <typename M>
    void render(float* out, int n, const LeadParams& p) noexcept;

    LaneWidth laneWidth() const noexcept { return lanes; }
    // Narrows the lanes to four, or widens them to eight where widestLanes()
    // allows (a wider request gets the widest there is). The samples stay the same.
    void setLaneWidth(LaneWidth w) noexcept;

private:
    LaneWidth lanes = widestLanes();
    void renderLanes(float* out, int n, const LeadParams& p) noexcept;
};

template <>
void LeadSynth::render<ExactMaths>(float* out, int n, const LeadParams& p) noexcept;
template <>
void LeadSynth::render<FastMaths>(float* out, int n, const LeadParams& p) noexcept;

// Renders four voices side by side (LeadLanes.cpp) from sample `clock` of the
// synth: the four floats acc[4 i] to acc[4 i + 3] gather sample i of each
// voice in its own lane, added to what is there.
void renderLeadLanes(LeadVoice* const voices[4], float* acc, int n, std::int64_t clock, const LeadParams& p) noexcept;

// The same for eight voices (LeadLanesEight.cpp, compiled for AVX2): voice j
// adds to float j mod 4 of each sample, voices 0 to 3 first. Only where
// leadEightLanesBuilt() and the processor has AVX2 and FMA.
void renderLeadLanesEight(LeadVoice* const voices[8], float* acc, int n, std::int64_t clock,
                          const LeadParams& p) noexcept;
bool leadEightLanesBuilt() noexcept;

} // namespace vlk
