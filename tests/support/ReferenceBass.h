#pragma once
// The bass voice as its formulas state it, one sample at a time, in all five
// sounds: the executable statement of what the bass sounds like, which the
// engine's voice is null-tested against. Besides the formulas it keeps two
// habits of the product's voice: a release that falls below the smallest
// normal float is zero, and once the gate is closed and the release is exactly
// zero the voice stops running until its next note.

#include "ReferencePrimitives.h"
#include "core/Params.h"
#include "core/SoundChoices.h"

#include <algorithm>
#include <cmath>

namespace vlktest::ref
{

struct BassVoice
{
    float rate = 48000.0f;
    float freq = 55.0f, target = 55.0f;
    bool gate = false;
    float phase1 = 0.0f, phase2 = 0.0f, phase3 = 0.0f, modPhase = 0.0f;
    Svf svf;
    Env toneEnv, pitchEnv;
    float amp = 0.0f;
    bool waiting = false; // stopped until the next note

    explicit BassVoice(float sampleRate) : rate(sampleRate) {}

    void noteOn(float hz, bool legato, float velocity, const vlk::BassParams& p)
    {
        target = hz;
        waiting = false;
        if (! (legato && gate))
        {
            freq = target;
            const float toneDecay = p.bassMode == vlk::kRubberWah ? 0.28f : p.bassMode == vlk::kSlap ? 0.12f : 0.35f;
            toneEnv.start(velocity, 0.002f, toneDecay, rate);
            pitchEnv.start(1.0f, 0.0005f, p.bassMode == vlk::kRubberWah ? 0.09f : 0.03f, rate);
        }
        gate = true;
        amp = 1.0f;
    }

    void closeGate() { gate = false; }

    float tick(const vlk::BassParams& p)
    {
        if (waiting)
            return 0.0f;

        // 1. glide, always
        const float tc = 0.15f * p.bassGlide + 0.002f;
        freq += (1.0f - std::exp(-1.0f / (tc * rate))) * (target - freq);

        // 2. envelopes
        const float eP = pitchEnv.step();
        const float eT = toneEnv.step();

        // 3. increment, with the slap's blip up and the wah's dip down
        float dt = freq / rate;
        if (p.bassMode == vlk::kSlap)
            dt = freq * (1.0f + 0.05f * eP) / rate;
        else if (p.bassMode == vlk::kRubberWah)
            dt = freq * (1.0f - 0.09f * eP) / rate;

        // 4. the sound's oscillators and filter
        float y = 0.0f;
        switch (p.bassMode)
        {
            case vlk::kSub:
                y = 0.9f * sinCycles(phase1) + 0.12f * (4.0f * std::fabs(phase2 - 0.5f) - 1.0f);
                phase1 = frac(phase1 + dt);
                phase2 = frac(phase2 + 2.0f * dt);
                break;
            case vlk::kReese:
            {
                const float h = 1.0f + 0.012f * p.bassDetune;
                const float saw1 = saw(phase1, dt * h);
                const float saw2 = saw(phase2, dt / h);
                const float sub = sinCycles(phase3);
                phase1 = frac(phase1 + dt * h);
                phase2 = frac(phase2 + dt / h);
                phase3 = frac(phase3 + dt / 2.0f);
                const float x = 0.5f * (saw1 + saw2) + 0.5f * sub;
                svf.set(120.0f + 1800.0f * p.bassCut, 1.0f / 0.9f, rate);
                y = svf.process(x).low;
                break;
            }
            case vlk::kRubberWah:
            {
                const float sawWave = saw(phase1, dt);
                const float pulseWave = pulse(phase2, dt / 2.0f, 0.35f);
                phase1 = frac(phase1 + dt);
                phase2 = frac(phase2 + dt / 2.0f);
                const float x = 0.7f * sawWave + 0.4f * pulseWave;
                svf.set(150.0f * std::exp2(3.0f * p.bassCut + 4.0f * p.bassWah * eT),
                        1.0f / std::max(0.05f, 2.5f + 4.0f * p.bassWah), rate);
                const Svf::Out o = svf.process(x);
                y = 1.1f * o.band + 0.6f * o.low;
                break;
            }
            case vlk::kSlap:
            {
                const float sawWave = saw(phase1, dt);
                const float pulseWave = pulse(phase2, dt, 0.25f);
                phase1 = frac(phase1 + dt);
                phase2 = frac(phase2 + dt);
                const float x = 0.6f * sawWave + 0.3f * pulseWave;
                svf.set(90.0f * std::exp2(2.5f * p.bassCut + 5.0f * eT), 1.0f / 1.2f, rate);
                y = svf.process(x).low + 0.4f * sinCycles(phase3);
                phase3 = frac(phase3 + dt);
                break;
            }
            case vlk::kFmBass:
            {
                const float m = sinCycles(modPhase);
                phase1 = frac(phase1 + 0.02f * (1.0f + 4.0f * p.bassWah * eT) * m);
                y = sinCycles(phase1);
                phase1 = frac(phase1 + dt);
                modPhase = frac(modPhase + 2.0f * dt);
                break;
            }
            default:
                break;
        }

        // 5. amplitude: 1 while held, a 60 ms release after
        amp = gate ? 1.0f : flushTiny(amp * std::exp(-1.0f / (0.06f * rate)));
        y *= amp;

        // 6. drive
        if (p.bassDrive > 0.01f)
            y = softClip(y * (1.0f + 5.0f * p.bassDrive)) / (1.0f + p.bassDrive);

        if (! gate && amp == 0.0f)
            waiting = true;
        return y;
    }
};

} // namespace vlktest::ref
