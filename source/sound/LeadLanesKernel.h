#pragma once
// Lead voices side by side, one per lane of F (four with F4, eight with F8):
// the engine's fast path for the lead synth. Sample by sample each lane does
// what LeadVoice::tick does, in the same order of operations, with the sines,
// powers of two and per-sample filter tangents of Approx.h in place of the
// library's. A lane whose note finishes inside a run is written back at once,
// exactly as the reference leaves a voice when it stops; the others are
// written back at the end of the run.
//
// Included by LeadLanes.cpp (four lanes) and LeadLanesEight.cpp (eight, built
// for AVX2): everything here has internal linkage, so the two builds of it
// never stand in for each other. Each lane does the same operations whatever
// the width, so both give the same samples, bit for bit.

#include "sound/LeadSynth.h"

#include "core/SoundChoices.h"
#include "sound/LanePrimitives.h"
#include "sound/LeadSounds.h"
#include "sound/Simd.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

namespace vlk
{

namespace
{

using namespace lanes;

// Adds a sample's lanes to its four sums: one register, or the low half and
// then the high one, so that eight lanes add up as two runs of four would.
inline void addToSample(float* four, simd::F4 y)
{
    (simd::F4::load(four) + y).store(four);
}
#if VLK_SIMD_AVX2
inline void addToSample(float* four, simd::F8 y)
{
    const __m128 low = _mm256_castps256_ps128(y.v), high = _mm256_extractf128_ps(y.v, 1);
    _mm_storeu_ps(four, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(four), low), high));
}
#endif

// ---- the voices' state, lane by lane ----------------------------------------------

// Slow modulations (tremolo, the haze filter's drift, the vowel, the pulse
// width) are worked out every kControl samples and followed in straight lines
// in between.
constexpr int kControl = 32;

template <typename F>
struct Lanes
{
    using M = Mask<F>;
    using I = typename simd::PackTraits<F>::I;
    static constexpr int W = simd::PackTraits<F>::kWidth;

    LeadVoice* const* voices;
    LeadVoice::ControlSource source; // the sound and settings the lanes play
    int live = 0;                    // lanes still sounding
    M liveMask;

    F sampleRate, freq, target, glideCoef, vibPhase, vibStep, velocity;
    F level, stage, attackStep, decayCoef, sustain, releaseFactor;
    F modLevel, modStage, modPeak, modAttackStep, modDecayFactor;
    F phase1, phase2, phase3, phase4;
    // The note's age in samples (as a float, exact while the vibrato fades in)
    // for the vibrato delay; the slow modulations read the exact age.
    F ageSamples, secondsStep;
    double slowHz;
    // The slow modulations where they stand and their change per sample (see LeadVoice::Controls).
    int ready = 0;
    std::int64_t nextAt[W] = {};
    F shape, shapeStep, shapeNext;
    F coef[3][3], coefStep[3][3], coefNext[3][3];
    SvfLanesOf<F> svf, formant1, formant2, formant3;
    F held, holdCount;
    I noise;
    std::int64_t age[W] = {};

    template <typename Field>
    F gather(Field field) const
    {
        alignas(32) float x[W];
        for (int j = 0; j < W; ++j)
            x[j] = field(*voices[j]);
        return F::load(x);
    }

    Lanes(LeadVoice* const* these, const LeadParams& p, double hz)
        : voices(these), source(LeadVoice::ControlSource::of(p)), slowHz(hz)
    {
        for (int j = 0; j < W; ++j)
        {
            voices[j]->updateRateConstants();
            live |= voices[j]->active ? 1 << j : 0;
            age[j] = voices[j]->age;
        }
        liveMask = simd::PackTraits<F>::maskFromBits(live);
        sampleRate = gather([](const LeadVoice& v) { return v.sampleRate; });
        freq = gather([](const LeadVoice& v) { return v.freq; });
        target = gather([](const LeadVoice& v) { return v.target; });
        glideCoef = gather([](const LeadVoice& v) { return v.glideCoef; });
        vibPhase = gather([](const LeadVoice& v) { return v.vibPhase; });
        vibStep = gather([](const LeadVoice& v) { return v.vibStep; });
        velocity = gather([](const LeadVoice& v) { return v.velocity; });
        level = gather([](const LeadVoice& v) { return v.adsr.level; });
        stage = gather([](const LeadVoice& v) { return static_cast<float>(v.adsr.stage); });
        attackStep = gather([](const LeadVoice& v) { return v.adsr.attackStep; });
        decayCoef = gather([](const LeadVoice& v) { return v.adsr.decayCoef; });
        sustain = gather([](const LeadVoice& v) { return v.adsr.sustain; });
        releaseFactor = gather([](const LeadVoice& v) { return v.adsr.releaseFactor; });
        modLevel = gather([](const LeadVoice& v) { return v.modEnv.level; });
        modStage = gather([](const LeadVoice& v) { return static_cast<float>(v.modEnv.stage); });
        modPeak = gather([](const LeadVoice& v) { return v.modEnv.peak; });
        modAttackStep =
            gather([](const LeadVoice& v) { return v.modEnv.peak / (v.modEnv.attack * v.modEnv.sampleRate); });
        modDecayFactor = gather([](const LeadVoice& v) { return v.modEnv.decayFactor; });
        phase1 = gather([](const LeadVoice& v) { return v.phase1; });
        phase2 = gather([](const LeadVoice& v) { return v.phase2; });
        phase3 = gather([](const LeadVoice& v) { return v.phase3; });
        phase4 = gather([](const LeadVoice& v) { return v.phase4; });
        // The first sample of the run reads the clock one sample on.
        ageSamples = gather([](const LeadVoice& v) { return static_cast<float>(v.age + 1); });
        secondsStep = gather([](const LeadVoice& v) { return static_cast<float>(v.secondsPerSample); });
        for (int j = 0; j < W; ++j)
        {
            // controls made for another sound or other settings are worked out afresh
            const LeadVoice::Controls& c = voices[j]->controls;
            ready |= c.ready && c.madeFor == source ? 1 << j : 0;
            nextAt[j] = voices[j]->controls.nextAt;
        }
        shape = gather([](const LeadVoice& v) { return v.controls.shape; });
        shapeStep = gather([](const LeadVoice& v) { return v.controls.shapeStep; });
        shapeNext = gather([](const LeadVoice& v) { return v.controls.shapeNext; });
        for (int f = 0; f < 3; ++f)
            for (int a = 0; a < 3; ++a)
            {
                coef[f][a] = gather([=](const LeadVoice& v) { return v.controls.coef[f][a]; });
                coefStep[f][a] = gather([=](const LeadVoice& v) { return v.controls.coefStep[f][a]; });
                coefNext[f][a] = gather([=](const LeadVoice& v) { return v.controls.coefNext[f][a]; });
            }
        svf = { gather([](const LeadVoice& v) { return v.svf.ic1; }),
                gather([](const LeadVoice& v) { return v.svf.ic2; }) };
        formant1 = { gather([](const LeadVoice& v) { return v.formant1.ic1; }),
                     gather([](const LeadVoice& v) { return v.formant1.ic2; }) };
        formant2 = { gather([](const LeadVoice& v) { return v.formant2.ic1; }),
                     gather([](const LeadVoice& v) { return v.formant2.ic2; }) };
        formant3 = { gather([](const LeadVoice& v) { return v.formant3.ic1; }),
                     gather([](const LeadVoice& v) { return v.formant3.ic2; }) };
        held = gather([](const LeadVoice& v) { return v.held; });
        holdCount = gather([](const LeadVoice& v) { return static_cast<float>(v.holdCount); });
        std::uint32_t n[W];
        for (int j = 0; j < W; ++j)
            n[j] = voices[j]->noise;
        noise = simd::PackTraits<F>::load(n);
    }

    // Writes lane j back into its voice, `samples` samples into the run.
    void writeBack(int j, int samples) const
    {
        alignas(32) float x[W];
        auto lane = [&](F v) {
            v.store(x);
            return x[j];
        };
        LeadVoice& v = *voices[j];
        v.freq = lane(freq);
        v.vibPhase = lane(vibPhase);
        v.age = age[j] + samples;
        v.adsr.level = lane(level);
        v.adsr.stage = static_cast<int>(lane(stage));
        v.modEnv.level = lane(modLevel);
        v.modEnv.stage = static_cast<int>(lane(modStage));
        v.phase1 = lane(phase1);
        v.phase2 = lane(phase2);
        v.phase3 = lane(phase3);
        v.phase4 = lane(phase4);
        v.svf.ic1 = flushDenormal(lane(svf.ic1));
        v.svf.ic2 = flushDenormal(lane(svf.ic2));
        v.formant1.ic1 = flushDenormal(lane(formant1.ic1));
        v.formant1.ic2 = flushDenormal(lane(formant1.ic2));
        v.formant2.ic1 = flushDenormal(lane(formant2.ic1));
        v.formant2.ic2 = flushDenormal(lane(formant2.ic2));
        v.formant3.ic1 = flushDenormal(lane(formant3.ic1));
        v.formant3.ic2 = flushDenormal(lane(formant3.ic2));
        v.held = lane(held);
        v.holdCount = static_cast<int>(lane(holdCount));
        std::uint32_t n[W];
        simd::PackTraits<F>::store(n, noise);
        v.noise = n[j];
        v.controls.ready = true;
        v.controls.madeFor = source;
        v.controls.nextAt = nextAt[j];
        v.controls.shape = lane(shape);
        v.controls.shapeStep = lane(shapeStep);
        v.controls.shapeNext = lane(shapeNext);
        for (int f = 0; f < 3; ++f)
            for (int a = 0; a < 3; ++a)
            {
                v.controls.coef[f][a] = lane(coef[f][a]);
                v.controls.coefStep[f][a] = lane(coefStep[f][a]);
                v.controls.coefNext[f][a] = lane(coefNext[f][a]);
            }
    }

    // The modulation envelope's step (Env::step), lane by lane.
    F stepModEnv()
    {
        const M decay = modStage == F(2.0f);
        if ((simd::bits(decay) & live) == live)
        {
            // every sounding lane decays (the usual case): only that stage's rule
            const F down = modLevel * modDecayFactor;
            const M gone = down < F(1e-5f);
            modLevel = simd::select(gone, F(0.0f), down);
            modStage = simd::select(gone, F(0.0f), modStage);
            return modLevel;
        }
        const M attack = modStage == F(1.0f);
        F up = modLevel + modAttackStep;
        const M top = up >= modPeak;
        up = simd::select(top, modPeak, up);
        F down = modLevel * modDecayFactor;
        const M gone = down < F(1e-5f);
        down = simd::select(gone, F(0.0f), down);
        modLevel = simd::select(attack, up, simd::select(decay, down, modLevel));
        modStage = simd::select(attack & top, F(2.0f), simd::select(decay & gone, F(0.0f), modStage));
        return modLevel;
    }

    // The ADSR step of LeadVoice::tick, lane by lane.
    void stepAdsr()
    {
        const M s3 = stage == F(3.0f);
        if ((simd::bits(s3) & live) == live)
        {
            level = sustain; // every sounding lane holds its sustain
            return;
        }
        const M s2 = stage == F(2.0f);
        if ((simd::bits(s2) & live) == live)
        {
            // every sounding lane decays towards its sustain: only that stage's rule
            level = level + decayCoef * (sustain - level);
            stage = simd::select(simd::abs(level - sustain) < F(1e-4f), F(3.0f), stage);
            return;
        }
        const M s4 = stage == F(4.0f);
        if ((simd::bits(s4) & live) == live)
        {
            const F l4 = level * releaseFactor;
            const M silent = l4 < F(1e-5f);
            level = simd::select(silent, F(0.0f), l4);
            stage = simd::select(silent, F(0.0f), stage);
            return;
        }
        const M s1 = stage == F(1.0f);
        F l1 = level + attackStep;
        const M peakReached = l1 >= F(1.0f);
        l1 = simd::select(peakReached, F(1.0f), l1);
        const F l2 = level + decayCoef * (sustain - level);
        const M settled = simd::abs(l2 - sustain) < F(1e-4f);
        F l4 = level * releaseFactor;
        const M silent = l4 < F(1e-5f);
        l4 = simd::select(silent, F(0.0f), l4);
        level = simd::select(s1, l1, simd::select(s2, l2, simd::select(s3, sustain, simd::select(s4, l4, level))));
        stage = simd::select(s1 & peakReached, F(2.0f),
                             simd::select(s2 & settled, F(3.0f), simd::select(s4 & silent, F(0.0f), stage)));
    }

    // Seconds since the note started and the slow modulation's phase at sample
    // `sample` of the run, from the exact sample count.
    void clockAt(int sample, F& seconds, F& slow) const
    {
        alignas(32) float t[W], c[W];
        for (int j = 0; j < W; ++j)
        {
            const double sec = static_cast<double>(age[j] + sample + 1) * voices[j]->secondsPerSample;
            t[j] = static_cast<float>(sec);
            c[j] = leadModulationCycles(sec, slowHz);
        }
        seconds = F::load(t);
        slow = F::load(c);
    }

    // The pitch factor 2^((0.6 v leadVib ramp + 2 bend) / 12) for a vibrato phase and note time.
    static F pitchFactor(F vibratoPhase, F seconds, F vibrato, F bendTerm)
    {
        const F v = approx::sin2pi(vibratoPhase);
        const F ramp = simd::select(seconds <= F(0.25f), F(4.0f) * seconds, F(1.0f));
        return approx::exp2((F(0.6f) * v * vibrato * ramp + bendTerm) / F(12.0f));
    }

    // Lanes whose envelope ended at this sample (sample `samples` of the run) stop here.
    void retire(int samples)
    {
        const int ended = simd::bits(stage == F(0.0f)) & live;
        if (ended == 0)
            return;
        for (int j = 0; j < W; ++j)
            if ((ended >> j) & 1)
            {
                writeBack(j, samples);
                voices[j]->active = false;
            }
        live &= ~ended;
        liveMask = simd::PackTraits<F>::maskFromBits(live);
    }

    void finish(int samples) const
    {
        for (int j = 0; j < W; ++j)
            if ((live >> j) & 1)
                writeBack(j, samples);
    }
};

// Formant centres per vowel interval i (0 .. 3): the lower row and the step to the next.
struct FormantRows
{
    alignas(16) float low[4][4];
    alignas(16) float step[4][4];
};

constexpr FormantRows makeFormantRows()
{
    FormantRows r {};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
        {
            r.low[i][k] = kFormants[i][k];
            r.step[i][k] = kFormants[i + 1][k] - kFormants[i][k];
        }
    return r;
}

constexpr FormantRows kFormantRows = makeFormantRows();

// Everything a sound follows between control points, worked out at sample `at` of the run.
template <typename F>
struct Controls
{
    F shape;            // tremolo gain ("VELVET EP") or pulse width ("BRAIN SQUARE")
    SvfCoefsOf<F> f[3]; // filter coefficients: the tone filter, or the three formants
};

template <int Sound, typename F>
Controls<F> controlsAt(const Lanes<F>& s, int at, const LeadParams& p)
{
    using I = typename Lanes<F>::I;
    constexpr int W = Lanes<F>::W;
    Controls<F> c {};
    F seconds, slow;
    s.clockAt(at, seconds, slow);
    if constexpr (Sound == kVelvetEp)
    {
        c.shape = F(1.0f) + F(0.25f * p.leadVib) * approx::sin2pi(slow);
    }
    else if constexpr (Sound == kAnalogHaze)
    {
        const F cutoff = F(300.0f + 4000.0f * p.leadBright) + F(600.0f) * approx::sin2pi(slow);
        c.f[0] = svfCoefs(cutoff, F(1.0f / 0.8f), s.sampleRate);
    }
    else if constexpr (Sound == kVoxFormant)
    {
        F w = F(p.leadVowel) + F(0.18f) * approx::sin2pi(slow);
        w = simd::select(seconds < F(0.12f), w + (F(0.12f) - seconds) * F(2.0f), w);
        w = simd::min(simd::max(w, F(0.0f)), F(0.999f)) * F(4.0f); // a NaN vowel reads as 0, as in tick
        const I index = simd::truncToInt(w);
        const F f = w - simd::toFloat(index);
        alignas(32) std::uint32_t rows[W];
        simd::PackTraits<F>::store(rows, index);
        alignas(32) float low[3][W], step[3][W];
        for (int j = 0; j < W; ++j)
        {
            const std::uint32_t row = rows[j] & 3u; // 0 .. 3 already; a NaN vowel must not read outside the table
            for (int k = 0; k < 3; ++k)
            {
                low[k][j] = kFormantRows.low[row][k];
                step[k][j] = kFormantRows.step[row][k];
            }
        }
        const F low1 = F::load(low[0]), low2 = F::load(low[1]), low3 = F::load(low[2]);
        const F step1 = F::load(step[0]), step2 = F::load(step[1]), step3 = F::load(step[2]);
        c.f[0] = svfCoefs(low1 + step1 * f, F(1.0f / 9.0f), s.sampleRate);
        c.f[1] = svfCoefs(low2 + step2 * f, F(1.0f / 11.0f), s.sampleRate);
        c.f[2] = svfCoefs(low3 + step3 * f, F(1.0f / 13.0f), s.sampleRate);
    }
    else if constexpr (Sound == kBrainSquare)
    {
        c.shape = F(0.5f) + F(0.35f) * approx::sin2pi(slow);
    }
    return c;
}

template <int Sound>
constexpr int rampedFilters()
{
    return Sound == kVoxFormant ? 3 : Sound == kAnalogHaze ? 1 : 0;
}

template <int Sound>
constexpr bool hasShape()
{
    return Sound == kVelvetEp || Sound == kBrainSquare;
}

// Sets the lanes of `lanes` heading from their controls at sample `at` of the
// run to their values `distance` samples on. At a control point the lanes that
// were already running start from the value they were heading for, which is
// what working it out again would give.
template <int Sound, typename F>
void aimControls(Lanes<F>& s, std::int64_t clock, int at, int distance, int lanes, const LeadParams& p)
{
    using M = Mask<F>;
    constexpr int W = Lanes<F>::W;
    int running = 0;
    for (int j = 0; j < W; ++j)
        if (((lanes >> j) & 1) != 0 && ((s.ready >> j) & 1) != 0 && s.nextAt[j] == clock + at)
            running |= 1 << j;
    Controls<F> now;
    if (running == lanes)
    {
        now.shape = s.shapeNext;
        for (int f = 0; f < rampedFilters<Sound>(); ++f)
            now.f[f] = { s.coefNext[f][0], s.coefNext[f][1], s.coefNext[f][2], F(0.0f) };
    }
    else
    {
        now = controlsAt<Sound>(s, at, p);
        const M kept = simd::PackTraits<F>::maskFromBits(running);
        now.shape = simd::select(kept, s.shapeNext, now.shape);
        for (int f = 0; f < rampedFilters<Sound>(); ++f)
        {
            now.f[f].a1 = simd::select(kept, s.coefNext[f][0], now.f[f].a1);
            now.f[f].a2 = simd::select(kept, s.coefNext[f][1], now.f[f].a2);
            now.f[f].a3 = simd::select(kept, s.coefNext[f][2], now.f[f].a3);
        }
    }
    const Controls<F> next = controlsAt<Sound>(s, at + distance, p);
    const F perSample(1.0f / static_cast<float>(distance));
    const M these = simd::PackTraits<F>::maskFromBits(lanes);
    for (int j = 0; j < W; ++j)
        if (((lanes >> j) & 1) != 0)
            s.nextAt[j] = clock + at + distance;
    s.ready |= lanes;
    if constexpr (hasShape<Sound>())
    {
        s.shape = simd::select(these, now.shape, s.shape);
        s.shapeStep = simd::select(these, (next.shape - now.shape) * perSample, s.shapeStep);
        s.shapeNext = simd::select(these, next.shape, s.shapeNext);
    }
    for (int f = 0; f < rampedFilters<Sound>(); ++f)
    {
        const F from[3] = { now.f[f].a1, now.f[f].a2, now.f[f].a3 };
        const F to[3] = { next.f[f].a1, next.f[f].a2, next.f[f].a3 };
        for (int a = 0; a < 3; ++a)
        {
            s.coef[f][a] = simd::select(these, from[a], s.coef[f][a]);
            s.coefStep[f][a] = simd::select(these, (to[a] - from[a]) * perSample, s.coefStep[f][a]);
            s.coefNext[f][a] = simd::select(these, to[a], s.coefNext[f][a]);
        }
    }
}

template <int Sound, typename F>
void renderSound(LeadVoice* const* voices, float* acc, int n, std::int64_t clock, const LeadParams& p, double slowHz)
{
    using M = Mask<F>;
    Lanes<F> s(voices, p, slowHz);
    const F bright(p.leadBright), vibrato(p.leadVib), bendTerm(2.0f * p.bend);
    constexpr int filters = rampedFilters<Sound>();
    constexpr bool slowControls = filters > 0 || hasShape<Sound>();
    const F filterK[3] = { F(Sound == kAnalogHaze ? 1.0f / 0.8f : 1.0f / 9.0f), F(1.0f / 11.0f), F(1.0f / 13.0f) };

    // A filter whose cut-off holds still is set once, the exact way.
    Svf fixed;
    if constexpr (Sound == kBrainSquare)
        fixed.set(400.0f + 6000.0f * p.leadBright, 1.0f / 1.4f, voices[0]->sampleRate);
    const SvfCoefsOf<F> fixedCoefs { F(fixed.a1), F(fixed.a2), F(fixed.a3), F(fixed.k) };

    int fresh = s.live & ~s.ready; // notes started since the lanes last ran
    int done = 0;
    while (done < n && s.live != 0)
    {
        // Control points fall on the synth's own clock, wherever a run begins.
        const int intoInterval = static_cast<int>(static_cast<std::uint64_t>(clock + done) % kControl);
        const int m = std::min(kControl - intoInterval, n - done);
        if constexpr (slowControls)
        {
            if (intoInterval == 0)
                aimControls<Sound>(s, clock, done, kControl, s.live, p);
            else if (fresh != 0)
                aimControls<Sound>(s, clock, done, kControl - intoInterval, fresh, p);
        }
        fresh = 0;

        for (int i = 0; i < m; ++i)
        {
            // The pitch follows the vibrato sample by sample: a straight line between
            // control points would bend it by a hair the same way each cycle, and
            // a phase drift of that size shows in the sounds that quantise.
            s.freq = s.freq + s.glideCoef * (s.target - s.freq);
            const F pitch = Lanes<F>::pitchFactor(s.vibPhase, s.ageSamples * s.secondsStep, vibrato, bendTerm);
            s.vibPhase = wrapOnce(s.vibPhase + s.vibStep);
            s.stepAdsr();
            // divided, not multiplied by a rounded 1 / rate: that would tilt every
            // pitch by the same hair, and the phases would drift away from the reference
            const F dt = s.freq * pitch / s.sampleRate;
            const F shape = s.shape;
            SvfCoefsOf<F> ramp[3];
            for (int f = 0; f < filters; ++f)
                ramp[f] = { s.coef[f][0], s.coef[f][1], s.coef[f][2], filterK[f] };
            F y(0.0f);

            if constexpr (Sound == kVelvetEp)
            {
                const F m1 = s.stepModEnv();
                const F tine = F(0.15f) * bright * m1 * approx::sin2pi(s.phase3);
                const F pm = wrap(
                    s.phase1 + F(0.5f) * dt * (F(0.3f) + m1) * (F(2.5f) * bright + F(0.8f)) * approx::sin2pi(s.phase2));
                const F carrier = approx::sin2pi(pm);
                s.phase1 = wrap(pm + dt);
                s.phase2 = wrap(s.phase2 + dt);
                s.phase3 = wrap(s.phase3 + F(14.0f) * dt);
                y = (F(0.8f) * carrier + tine) * shape;
            }
            else if constexpr (Sound == kAnalogHaze)
            {
                const F h(1.0f + 0.01f * p.leadDetune);
                const F dt1 = dt * h, dt2 = dt / h, dt3 = dt * F(0.5f);
                const F saw1 = saw(s.phase1, dt1);
                const F saw2 = saw(s.phase2, dt2);
                const F saw3 = saw(s.phase3, dt3);
                s.phase1 = wrap(s.phase1 + dt1);
                s.phase2 = wrap(s.phase2 + dt2);
                s.phase3 = wrap(s.phase3 + dt3);
                const F x = F(0.4f) * (saw1 + saw2 + F(0.5f) * saw3);
                y = s.svf.process(x, ramp[0]).low;
            }
            else if constexpr (Sound == kVoxFormant)
            {
                s.noise = s.noise ^ simd::shiftLeft<13>(s.noise);
                s.noise = s.noise ^ simd::shiftRight<17>(s.noise);
                s.noise = s.noise ^ simd::shiftLeft<5>(s.noise);
                const F noise = simd::toFloat(simd::shiftRight<8>(s.noise)) * F(2.0f / 16777216.0f) - F(1.0f);
                const F source =
                    F(0.6f) * saw(s.phase1, dt) + F(0.4f) * pulse(s.phase2, dt, F(0.15f)) + F(0.04f) * noise;
                s.phase1 = wrap(s.phase1 + dt);
                s.phase2 = wrap(s.phase2 + dt);
                const F band1 = s.formant1.process(source, ramp[0]).band;
                const F band2 = s.formant2.process(source, ramp[1]).band;
                const F band3 = s.formant3.process(source, ramp[2]).band;
                y = F(1.6f) * (F(1.4f) * band1 + band2 + F(0.4f + 0.6f * p.leadBright) * band3);
            }
            else if constexpr (Sound == kMusicBox)
            {
                const F m1 = s.stepModEnv();
                const F pm = wrap(s.phase1 + F(1.2f) * dt * m1 * approx::sin2pi(s.phase2));
                const F partial = approx::sin2pi(s.phase3);
                s.phase3 = wrap(s.phase3 + F(4.0f) * dt * F(1.0f + 0.003f * p.leadDetune));
                y = F(0.8f) * approx::sin2pi(pm) + F(0.2f) * m1 * partial;
                s.phase1 = wrap(pm + dt);
                s.phase2 = wrap(s.phase2 + F(3.5f) * dt);
            }
            else if constexpr (Sound == kBrainSquare)
            {
                const F dt2 = F(2.0f) * dt * F(1.0f + 0.004f * p.leadDetune);
                const F x = F(0.6f) * pulse(s.phase1, dt, shape) + F(0.25f) * square(s.phase2, dt2);
                s.phase1 = wrap(s.phase1 + dt);
                s.phase2 = wrap(s.phase2 + dt2);
                const F l = s.svf.process(x, fixedCoefs).low;
                const M counting = s.holdCount < F(2.0f);
                s.holdCount = simd::select(counting, s.holdCount + F(1.0f), F(0.0f));
                s.held = simd::select(counting, s.held, roundHalfAway(F(24.0f) * l) / F(24.0f));
                y = l + F(0.5f) * (s.held - l);
            }
            else if constexpr (Sound == kRaveStab)
            {
                const F d(1.0f + 0.012f * p.leadDetune);
                const F dt2 = dt * d, dt3 = dt / d, dt4 = F(2.0f) * dt;
                const F saw1 = saw(s.phase1, dt);
                const F saw2 = saw(s.phase2, dt2);
                const F saw3 = saw(s.phase3, dt3);
                const F saw4 = saw(s.phase4, dt4);
                s.phase1 = wrap(s.phase1 + dt);
                s.phase2 = wrap(s.phase2 + dt2);
                s.phase3 = wrap(s.phase3 + dt3);
                s.phase4 = wrap(s.phase4 + dt4);
                // the envelope sweeps this filter within a millisecond: set every sample
                const F m1 = s.stepModEnv();
                const F cutoff = F(500.0f) + F(5000.0f) * bright * (m1 + F(0.3f));
                const F x = F(0.3f) * (saw1 + saw2 + saw3 + F(0.4f) * saw4);
                y = s.svf.process(x, svfCoefs(cutoff, F(1.0f / 1.2f), s.sampleRate)).low;
            }
            else if constexpr (Sound == kGlassBell)
            {
                const F m1 = s.stepModEnv();
                const F pm = wrap(s.phase1 + dt * m1 * (F(1.0f) + F(3.0f) * bright) * approx::sin2pi(s.phase2));
                y = F(0.8f) * approx::sin2pi(pm);
                s.phase1 = wrap(pm + dt);
                s.phase2 = wrap(s.phase2 + F(3.5f) * dt);
            }

            addToSample(acc + 4 * (done + i), simd::select(s.liveMask, s.level * y * s.velocity, F(0.0f)));
            s.ageSamples = s.ageSamples + F(1.0f);
            if constexpr (hasShape<Sound>())
                s.shape = s.shape + s.shapeStep;
            for (int f = 0; f < filters; ++f)
                for (int a = 0; a < 3; ++a)
                    s.coef[f][a] = s.coef[f][a] + s.coefStep[f][a];
            s.retire(done + i + 1);
        }
        done += m;
    }
    s.finish(done);
}

double slowHzFor(const LeadParams& p)
{
    switch (p.leadMode)
    {
        case kVelvetEp:
            return 4.5;
        case kAnalogHaze:
            return kHazeDriftHz;
        case kVoxFormant:
            return 0.8;
        case kBrainSquare:
            return brainPulseRate(p);
        default:
            return 0.0;
    }
}

using RenderSound = void (*)(LeadVoice* const*, float*, int, std::int64_t, const LeadParams&, double);

// renderSound for each of the lead's sounds, in the order of LeadSound.
template <typename F, int... Sound>
constexpr auto renderersFor(std::integer_sequence<int, Sound...>)
{
    return std::array<RenderSound, sizeof...(Sound)> { &renderSound<Sound, F>... };
}

// Renders W voices side by side, adding sample i of voice j to the four floats
// of sample i in acc at lane j mod 4 (lanes 0 to 3 first, then 4 to 7).
template <typename F>
void renderLeadLanesOf(LeadVoice* const* voices, float* acc, int n, std::int64_t clock, const LeadParams& p) noexcept
{
    static constexpr auto kRenderers = renderersFor<F>(std::make_integer_sequence<int, kNumLeadSounds>());
    const bool known = p.leadMode >= 0 && p.leadMode < kNumLeadSounds;
    const RenderSound render = known ? kRenderers[static_cast<std::size_t>(p.leadMode)] : &renderSound<-1, F>;
    render(voices, acc, n, clock, p, slowHzFor(p));
}

} // namespace

} // namespace vlk
