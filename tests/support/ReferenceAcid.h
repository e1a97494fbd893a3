#pragma once
// The acid voice as its formulas state it, one sample at a time: the
// executable statement of what the acid line sounds like, which the engine's
// voice is null-tested against. Besides the formulas it keeps two habits of
// the product's voice: a release that falls below the smallest normal float
// is zero, and once the gate is closed and the release is exactly zero the
// voice stops running (phase, filter and envelopes wait where they are) until
// its next note.

#include "ReferencePrimitives.h"
#include "core/Params.h"

#include <algorithm>
#include <cmath>

namespace vlktest::ref
{

struct AcidVoice
{
    float rate = 48000.0f;
    float freq = 110.0f, target = 110.0f;
    float gate = 0.0f;
    float accentAmt = 0.0f, accentCharge = 0.0f;
    float phase = 0.0f;
    Env filterEnv, ampEnv;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float hpState = 0.0f;
    bool sliding = false;
    float hold = 0.0f;
    bool waiting = false; // stopped until the next note

    explicit AcidVoice(float sampleRate) : rate(sampleRate) {}

    void noteOn(float hz, bool legato, bool accent, const vlk::AcidParams& p)
    {
        target = hz;
        waiting = false;
        if (legato && gate != 0.0f)
        {
            sliding = true;
        }
        else
        {
            freq = target;
            filterEnv.start(1.0f, 0.002f, std::max(0.002f, 1.6f * p.acidDec + 0.05f), rate);
            ampEnv.start(1.0f, 0.002f, 0.6f, rate);
            sliding = false;
        }
        gate = 1.0f;
        if (accent)
        {
            filterEnv.start(1.0f, 0.002f, std::max(0.002f, 0.4f * p.acidDec + 0.09f), rate);
            accentCharge = std::min(1.0f, 0.6f * accentCharge + 0.6f);
            accentAmt = p.acidAcc;
        }
        else
        {
            accentCharge = flushTiny(accentCharge * 0.6f);
            accentAmt = 0.0f;
        }
    }

    void closeGate() { gate = 0.0f; }

    float tick(const vlk::AcidParams& p)
    {
        if (waiting)
            return 0.0f;

        // 1. glide
        const float tc = sliding ? 0.12f * p.acidSlide + 0.02f : 0.0015f;
        freq += (1.0f - std::exp(-1.0f / (tc * rate))) * (target - freq);

        // 2. oscillator: saw crossfading into a square at 0.8 of its level
        const float dt = freq / rate;
        const float t = phase;
        const float sawWave = saw(t, dt);
        const float squareWave = square(t, dt);
        phase = frac(phase + dt);
        const float w = std::clamp(p.acidWave, 0.0f, 1.0f);
        const float osc = sawWave + (0.8f * squareWave - sawWave) * w;

        // 3-4. filter envelope and cut-off
        const float e1 = filterEnv.step();
        const float x = 9.0f * p.acidCut + 5.5f * p.acidEnv * e1 + 2.5f * accentAmt * accentCharge * e1;
        float fc = 30.0f * std::exp2(x);
        fc = std::min(fc, 0.42f * rate);
        if (fc < 25.0f)
            fc = 25.0f;
        const float g = std::tan(kPi * fc / rate);
        const float G = g / (1.0f + g);

        // 5-6. resonance and the four saturating stages
        const float k = p.acidRes * (3.95f + 0.3f * accentAmt);
        const float fb = softClip(k * s4);
        const float u = softClip(1.2f * (osc - fb));
        s1 += G * (u - s1);
        s2 += G * (s1 - s2);
        s3 += G * (s2 - s3);
        s4 += G * (s3 - s4);
        float y = s4 * (1.0f + 0.35f * k);

        // 7. high-pass at 40 Hz
        hpState += onePole(40.0f, rate) * (y - hpState);
        y = y - hpState;

        // 8-9. amplitude, gate-driven release
        const float e2 = ampEnv.step();
        float a;
        if (gate != 0.0f)
        {
            a = e2;
            hold = std::max(0.999f * hold, e2);
        }
        else
        {
            hold = 0.995f * hold;
            a = hold;
        }
        hold = flushTiny(hold);

        // 10-12. accent level, drive, section gain
        float out = y * a * (1.0f + 0.8f * accentAmt);
        if (p.acidDrive > 0.01f)
            out = softClip(out * (1.0f + 7.0f * p.acidDrive)) / (1.0f + 1.5f * p.acidDrive);
        out *= p.acidGain;

        if (gate == 0.0f && hold == 0.0f)
            waiting = true;
        return out;
    }
};

} // namespace vlktest::ref
