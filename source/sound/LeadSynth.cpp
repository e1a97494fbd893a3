/*
 * Turns notes into a mono stream of lead samples. LeadSynth hands each note to a LeadVoice, where
 * start fixes pitch and envelope steps and tick then makes one sample at a time from glide,
 * vibrato, envelope and the oscillators of the chosen sound. Two render paths work on the same
 * voices and the same sample clock: the exact one calls tick for each sample, the fast one goes
 * through renderLanes in blocks. Both run inside renderContained, which frees voices whose state
 * is no longer finite and silences the samples they spoiled.
 */
#include "sound/LeadSynth.h"

#include "sound/LeadSounds.h"
#include "sound/Simd.h"

#include "core/Random.h"
#include "core/SoundChoices.h"

#include <algorithm>
#include <cmath>

namespace vlk
{

namespace
{

float sine(float cycles) noexcept
{
    return sinCycles(cycles);
}

} // namespace

// ---- LeadVoice --------------------------------------------------------------

void LeadVoice::start(float midiNote, float vel, const LeadParams& p) noexcept
{
    note = midiNote;
    velocity = vel;
    // Equal temperament around note 69 at 440 Hz: note 81 is 12 semitones up, so exp2(1) gives 880
    // Hz.
    target = 440.0f * std::exp2((midiNote - 69.0f) / 12.0f);
    // 0.94 is about 1.07 semitones flat; tick's glide closes the gap.
    freq = p.leadMode == kVoxFormant ? 0.94f * target : target; // the formant voice scoops up into pitch
    age = 0;
    active = true;

    const AdsrTimes times = adsrTimesFor(p);
    adsr.attack = times.attack;
    adsr.decay = times.decay;
    adsr.sustain = times.sustain;
    adsr.release = times.release;
    adsr.sampleRate = sampleRate;
    // Stages: 1 attack, 2 decay, 3 sustain, 4 release, 0 finished. The level is not reset here, so
    // a stolen voice attacks from where its envelope stands instead of dropping to zero first.
    adsr.stage = 1;
    // The attack is linear: 0.002 s at 48 kHz is 96 samples, a step of 1/96. The floor of one
    // sample keeps the step at 1 or below and avoids dividing by zero.
    adsr.attackStep = 1.0f / std::max(1.0f, adsr.attack * adsr.sampleRate);
    // exp(-4.6) is about 0.01, so the decay covers 99% of the way to the sustain level in the
    // decay time. The release likewise falls to 1% in its time, and from full level takes about
    // 2.5 times as long to reach the 1e-5 cut-off in tick.
    adsr.decayCoef = 1.0f - std::exp(-4.6f / std::max(1.0f, adsr.decay * adsr.sampleRate));
    adsr.releaseFactor = std::exp(-4.6f / std::max(1.0f, adsr.release * adsr.sampleRate));

    modEnv.start(1.0f, 0.001f, p.leadMode == kGlassBell ? 1.2f : 0.6f, sampleRate);
    controls.ready = false;

    phase1 = uniform01(noise);
    phase2 = uniform01(noise);
    phase3 = uniform01(noise);
    phase4 = uniform01(noise);
}

// Only moves the envelope to its release stage; the voice stays active until tick sees the level
// die away. A second note-off changes nothing.
void LeadVoice::release() noexcept
{
    if (active && adsr.stage != 0 && adsr.stage != 4)
        adsr.stage = 4;
}

// Recomputes the constants only when the rate has changed, so tick can call this for every sample
// without paying for the exponential. The glide has a time constant of 45 ms, 2160 samples at 48
// kHz.
void LeadVoice::updateRateConstants() noexcept
{
    if (constRate == sampleRate)
        return;
    constRate = sampleRate;
    glideCoef = 1.0f - std::exp(-1.0f / (0.045f * sampleRate));
    vibStep = 5.2f / sampleRate;
    secondsPerSample = 1.0 / static_cast<double>(sampleRate);
}

// A NaN or infinity in a filter memory or phase feeds back into itself and would never clear, so
// one bad value condemns the voice. The coefficients are checked through their sum, since a
// non-finite term makes the sum non-finite too.
bool LeadVoice::stateFinite() const noexcept
{
    float coefs = 0.0f; // finite while every coefficient is
    for (int f = 0; f < 3; ++f)
        for (int a = 0; a < 3; ++a)
            coefs += controls.coef[f][a] + controls.coefStep[f][a] + controls.coefNext[f][a];
    return allFinite({ freq,         target,         velocity,           vibPhase,           phase1,       phase2,
                       phase3,       phase4,         adsr.level,         modEnv.level,       svf.ic1,      svf.ic2,
                       formant1.ic1, formant1.ic2,   formant2.ic1,       formant2.ic2,       formant3.ic1, formant3.ic2,
                       held,         controls.shape, controls.shapeStep, controls.shapeNext, coefs });
}

// Drops the note by putting the voice back to its initial state. The sample rate is kept, and the
// noise generator too, so its sequence carries on rather than starting over.
void LeadVoice::resetAfterFault() noexcept
{
    LeadVoice fresh;
    fresh.sampleRate = sampleRate;
    fresh.noise = noise;
    *this = fresh;
}

// The sound is read from p on every sample, while the envelope times were fixed in start. Changing
// leadMode under a held note therefore swaps the oscillators but keeps the old envelope.
float LeadVoice::tick(const LeadParams& p) noexcept
{
    if (! active)
        return 0.0f;

    updateRateConstants();
    // Only the formant voice starts away from its target; for the other sounds the difference is
    // zero and this does nothing.
    freq += glideCoef * (target - freq);

    // delayed vibrato and pitch bend
    const float v = sine(vibPhase);
    ++age;
    const double seconds = this->seconds();
    const float t = static_cast<float>(seconds);
    vibPhase = wrapPhase(vibPhase + vibStep);
    // Vibrato fades in over the first quarter second: at 0.1 s it has 0.4 of its depth. Full depth
    // is 0.6 semitone at leadVib 1, and a bend of 1 adds 2 semitones.
    const float ramp = t <= 0.25f ? 4.0f * t : 1.0f;
    const float pitchFactor = std::exp2((0.6f * v * p.leadVib * ramp + 2.0f * p.bend) / 12.0f);

    switch (adsr.stage)
    {
        case 1:
            adsr.level += adsr.attackStep;
            if (adsr.level >= 1.0f)
            {
                adsr.level = 1.0f;
                adsr.stage = 2;
            }
            break;
        case 2:
            adsr.level += adsr.decayCoef * (adsr.sustain - adsr.level);
            // The level only creeps towards the sustain value, so a small distance ends the stage.
            if (std::fabs(adsr.level - adsr.sustain) < 1e-4f)
                adsr.stage = 3;
            break;
        case 3:
            // With a sustain of zero the voice is silent here but stays active until its note-off.
            adsr.level = adsr.sustain;
            break;
        case 4:
            adsr.level *= adsr.releaseFactor;
            if (adsr.level < 1e-5f)
            {
                adsr.level = 0.0f;
                adsr.stage = 0;
            }
            break;
        default:
            break;
    }

    // Phase step in cycles per sample: 440 Hz at 48 kHz gives about 0.0092. The oscillators below
    // advance by multiples of it.
    const float dt = freq * pitchFactor / sampleRate;
    float y = 0.0f;

    switch (p.leadMode)
    {
        case kVelvetEp:
        {
            // two-operator phase modulation with a bright tine an octave and a half above
            const float m = modEnv.step();
            const float tine = 0.15f * p.leadBright * m * sine(phase3);
            // pm is written back into phase1, so the modulation accumulates and bends the
            // carrier's frequency. With m and leadBright at 1 the factor is 0.5 x 1.3 x 3.3 =
            // 2.145, so the step swings between -1.145 and 3.145 times dt and the phase can run
            // backwards.
            const float pm = wrapPhase(phase1 + 0.5f * dt * (0.3f + m) * (2.5f * p.leadBright + 0.8f) * sine(phase2));
            const float carrier = sine(pm);
            phase1 = wrapPhase(pm + dt);
            phase2 = wrapPhase(phase2 + dt);
            phase3 = wrapPhase(phase3 + 14.0f * dt);
            y = (0.8f * carrier + tine) * (1.0f + 0.25f * p.leadVib * sine(leadModulationCycles(seconds, 4.5)));
            break;
        }

        case kAnalogHaze:
        {
            // Multiplying one saw and dividing the other by h spreads them evenly in pitch, about
            // 17 cents each way at leadDetune 1, so the note stays centred. The third saw sits an
            // octave below.
            const float h = 1.0f + 0.01f * p.leadDetune;
            const float dt1 = dt * h;
            const float dt2 = dt / h;
            const float dt3 = dt / 2.0f;
            const float saw1 = blepSaw(phase1, dt1);
            const float saw2 = blepSaw(phase2, dt2);
            const float saw3 = blepSaw(phase3, dt3);
            phase1 = wrapPhase(phase1 + dt1);
            phase2 = wrapPhase(phase2 + dt2);
            phase3 = wrapPhase(phase3 + dt3);
            const float x = 0.4f * (saw1 + saw2 + 0.5f * saw3);
            svf.set(300.0f + 4000.0f * p.leadBright + 600.0f * sine(leadModulationCycles(seconds, kHazeDriftHz)),
                    1.0f / 0.8f, sampleRate);
            y = svf.process(x).low;
            break;
        }

        case kVoxFormant:
        {
            // The vowel wanders by 0.18 either way, and a note begins up to 0.24 higher, nearly
            // one table row, sliding back within 0.12 s.
            float w = p.leadVowel + 0.18f * sine(leadModulationCycles(seconds, 0.8));
            if (t < 0.12f)
                w += (0.12f - t) * 2.0f;
            // limited to 0 .. 0.999, a NaN to 0: the vowel row is always in the table
            w = (w > 0.0f ? std::min(w, 0.999f) : 0.0f) * 4.0f;
            // Splits the position into a row and a fraction. A vowel of 0.3 gives w = 1.2, row 1
            // and f = 0.2, so the first formant is 530 + (270 - 530) x 0.2 = 478 Hz. The limit
            // above keeps w at 3.996 or less, so i + 1 is at most 4.
            const int i = static_cast<int>(w);
            const int j = std::min(i + 1, 4);
            const float f = w - static_cast<float>(i);

            const float source =
                0.6f * blepSaw(phase1, dt) + 0.4f * blepPulse(phase2, dt, 0.15f) + 0.04f * uniformBipolar(noise);
            phase1 = wrapPhase(phase1 + dt);
            phase2 = wrapPhase(phase2 + dt);

            const float* lo = kFormants[i];
            const float* hi = kFormants[j];
            formant1.set(lo[0] + (hi[0] - lo[0]) * f, 1.0f / 9.0f, sampleRate);
            formant2.set(lo[1] + (hi[1] - lo[1]) * f, 1.0f / 11.0f, sampleRate);
            formant3.set(lo[2] + (hi[2] - lo[2]) * f, 1.0f / 13.0f, sampleRate);
            const float band1 = formant1.process(source).band;
            const float band2 = formant2.process(source).band;
            const float band3 = formant3.process(source).band;
            y = 1.6f * (1.4f * band1 + band2 + (0.4f + 0.6f * p.leadBright) * band3);
            break;
        }

        case kMusicBox:
        {
            const float m = modEnv.step();
            const float pm = wrapPhase(phase1 + 1.2f * dt * m * sine(phase2));
            const float partial = sine(phase3);
            phase3 = wrapPhase(phase3 + 4.0f * dt * (1.0f + 0.003f * p.leadDetune));
            y = 0.8f * sine(pm) + 0.2f * m * partial;
            phase1 = wrapPhase(pm + dt);
            phase2 = wrapPhase(phase2 + 3.5f * dt);
            break;
        }

        case kBrainSquare:
        {
            // The width stays between 0.15 and 0.85, so the pulse never collapses to a constant
            // level.
            const float pw = 0.5f + 0.35f * sine(leadModulationCycles(seconds, brainPulseRate(p)));
            const float dt2 = 2.0f * dt * (1.0f + 0.004f * p.leadDetune);
            const float x = 0.6f * blepPulse(phase1, dt, pw) + 0.25f * blepSquare(phase2, dt2);
            phase1 = wrapPhase(phase1 + dt);
            phase2 = wrapPhase(phase2 + dt2);
            svf.set(400.0f + 6000.0f * p.leadBright, 1.0f / 1.4f, sampleRate);
            const float l = svf.process(x).low;
            // a coarse copy refreshed every third sample, mixed in at half level
            if (holdCount < 2)
            {
                ++holdCount;
            }
            else
            {
                holdCount = 0;
                // Rounds to steps of 1/24: 0.3 becomes 7/24, about 0.292, and the mix below then
                // gives about 0.296.
                held = roundHalfAway(24.0f * l) / 24.0f;
            }
            y = l + 0.5f * (held - l);
            break;
        }

        case kRaveStab:
        {
            const float d = 1.0f + 0.012f * p.leadDetune;
            const float dt2 = dt * d;
            const float dt3 = dt / d;
            const float dt4 = 2.0f * dt;
            const float saw1 = blepSaw(phase1, dt);
            const float saw2 = blepSaw(phase2, dt2);
            const float saw3 = blepSaw(phase3, dt3);
            const float saw4 = blepSaw(phase4, dt4);
            phase1 = wrapPhase(phase1 + dt);
            phase2 = wrapPhase(phase2 + dt2);
            phase3 = wrapPhase(phase3 + dt3);
            phase4 = wrapPhase(phase4 + dt4);
            const float m = modEnv.step();
            // The cutoff follows the modulation envelope: at leadBright 1 it is 7000 Hz for m = 1
            // and 2000 Hz for m = 0.
            svf.set(500.0f + 5000.0f * p.leadBright * (m + 0.3f), 1.0f / 1.2f, sampleRate);
            const float x = 0.3f * (saw1 + saw2 + saw3 + 0.4f * saw4);
            y = svf.process(x).low;
            break;
        }

        case kGlassBell:
        {
            const float m = modEnv.step();
            // Accumulates into phase1 as in the kVelvetEp case. The modulator's ratio of 3.5 falls
            // between harmonics, which gives an inharmonic, bell-like spectrum.
            const float pm = wrapPhase(phase1 + dt * m * (1.0f + 3.0f * p.leadBright) * sine(phase2));
            y = 0.8f * sine(pm);
            phase1 = wrapPhase(pm + dt);
            phase2 = wrapPhase(phase2 + 3.5f * dt);
            break;
        }

        // An unknown sound gives silence, but the envelope has still advanced, so the voice is
        // freed after its release.
        default:
            break;
    }

    if (adsr.stage == 0)
        active = false;
    return adsr.level * y * velocity;
}

// ---- LeadSynth --------------------------------------------------------------

void LeadSynth::prepare(float rate) noexcept
{
    // Running voices notice the new rate at their next tick, but envelope steps are worked out
    // only in start.
    sampleRate = rate;
    for (LeadVoice& v : voices)
        v.sampleRate = rate;
}

// Takes the first idle voice. With none idle it steals in rotation, and the index moves only on a
// steal, so the victim is not necessarily the oldest note.
int LeadSynth::allocate() noexcept
{
    for (int i = 0; i < kVoices; ++i)
        if (! voices[i].active)
            return i;
    const int stolen = roundRobin;
    roundRobin = (roundRobin + 1) % kVoices;
    return stolen;
}

void LeadSynth::noteOn(float midiNote, float vel, const LeadParams& p) noexcept
{
    LeadVoice& v = voices[allocate()];
    v.sampleRate = sampleRate;
    v.start(midiNote, vel, p);
}

// Releases every voice holding this note, which covers a note struck twice. Idle voices still
// remember their last note, but release ignores them.
void LeadSynth::noteOff(float midiNote) noexcept
{
    for (LeadVoice& v : voices)
        if (std::fabs(v.note - midiNote) < 0.01f)
            v.release();
}

void LeadSynth::releaseAll() noexcept
{
    for (LeadVoice& v : voices)
        v.release();
}

float LeadSynth::tick(const LeadParams& p) noexcept
{
    // Counts samples whether or not a voice sounds; renderLanes advances it by the same amount.
    ++clock;
    float sum = 0.0f;
    for (LeadVoice& v : voices)
        sum += v.tick(p);
    return sum;
}

bool LeadSynth::anyActive() const noexcept
{
    for (const LeadVoice& v : voices)
        if (v.active)
            return true;
    return false;
}

void LeadSynth::freeFaultyVoices() noexcept
{
    for (LeadVoice& v : voices)
        if (v.active && ! v.stateFinite())
        {
            v.resetAfterFault();
            ++faults;
        }
}

namespace
{

// A voice that went bad before a run never sounds in it. One that goes bad
// inside a run is freed at the run's end, and the samples it made non-finite
// play as silence (the other voices' share of those samples with them).
template <typename RenderRun>
void renderContained(LeadSynth& synth, float* out, int n, RenderRun renderRun) noexcept
{
    synth.freeFaultyVoices();
    renderRun();
    if (! allFinite(out, n))
    {
        zeroNonFinite(out, n);
        // Counts the spoiled run itself; each voice freed below adds one more.
        ++synth.faults;
        synth.freeFaultyVoices();
    }
}

} // namespace

template <>
void LeadSynth::render<ExactMaths>(float* out, int n, const LeadParams& p) noexcept
{
    renderContained(*this, out, n, [&] {
        for (int i = 0; i < n; ++i)
            out[i] = tick(p);
    });
}

template <>
void LeadSynth::render<FastMaths>(float* out, int n, const LeadParams& p) noexcept
{
    renderContained(*this, out, n, [&] { renderLanes(out, n, p); });
}

LaneWidth widestLanes() noexcept
{
#if VLK_SIMD_SSE2 && (defined(__GNUC__) || defined(__clang__))
    // Asked once and remembered. Eight lanes need both the code built in and a processor with AVX2
    // and FMA.
    static const bool eight = [] {
        __builtin_cpu_init(); // may be asked before the run-time's own initialisers have run
        return leadEightLanesBuilt() && __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    }();
    return eight ? LaneWidth::Eight : LaneWidth::Four;
#else
    return LaneWidth::Four;
#endif
}

void LeadSynth::setLaneWidth(LaneWidth w) noexcept
{
    // A request for eight lanes falls back to four where they cannot run.
    lanes = w == LaneWidth::Eight ? widestLanes() : LaneWidth::Four;
}

void LeadSynth::renderLanes(float* out, int n, const LeadParams& p) noexcept
{
    // Bounds the stack buffer: 600 samples are done as runs of 256, 256 and 88.
    constexpr int kRun = 256;
    for (int done = 0; done < n; done += kRun)
    {
        const int run = std::min(kRun, n - done);
        // Four sums a sample: voice j adds to sum j mod 4.
        alignas(16) float acc[4 * kRun];
        // The lane renderers add into these sums and an idle group is skipped, so they must start
        // at zero.
        std::fill(acc, acc + 4 * run, 0.0f);
        // Lists eight voices by hand, so it must change together with kVoices.
        LeadVoice* const all[kVoices] = { &voices[0], &voices[1], &voices[2], &voices[3],
                                          &voices[4], &voices[5], &voices[6], &voices[7] };
        if (lanes == LaneWidth::Eight)
        {
            if (anyActive())
                renderLeadLanesEight(all, acc, run, clock, p);
        }
        else
        {
            // Four voices at a time; a group with no voice sounding costs nothing.
            for (int group = 0; group < kVoices; group += 4)
            {
                LeadVoice* const* four = all + group;
                if (four[0]->active || four[1]->active || four[2]->active || four[3]->active)
                    renderLeadLanes(four, acc, run, clock, p);
            }
        }
        // Moved on only after all groups have rendered, so each group sees the same starting
        // clock.
        clock += run;
        // Each sample's four sums added, four samples at a time.
        float* o = out + done;
        int i = 0;
        for (; i + 4 <= run; i += 4)
        {
            // Transposing turns four samples of four sums into one vector per sum, so adding the
            // vectors yields four finished samples at once.
            simd::F4 a, b, c, d;
            const float* rows = acc + 4 * i;
            simd::transpose(rows, rows + 4, rows + 8, rows + 12, a, b, c, d);
            ((a + b) + (c + d)).store(o + i);
        }
        // Handles the last one to three samples when the run is not a multiple of four.
        for (; i < run; ++i)
            o[i] = simd::sum(simd::F4::load(acc + 4 * i));
    }
}

} // namespace vlk
