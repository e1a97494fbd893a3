#include "sound/AcidVoice.h"

#include "sound/VoiceFault.h"

#include <algorithm>

namespace vlk
{

void AcidVoice::prepare(float rate) noexcept
{
    sampleRate = rate;
}

void AcidVoice::noteOn(float hz, bool legato, bool accent, const AcidParams& p) noexcept
{
    if (tap != nullptr)
        tap->acidNoteOn(hz, legato, accent, p);
    target = hz;
    parked = false;
    if (legato && gate != 0.0f)
    {
        sliding = true;
    }
    else
    {
        freq = target;
        filterEnv.start(1.0f, 0.002f, std::max(0.002f, 1.6f * p.acidDec + 0.05f), sampleRate);
        ampEnv.start(1.0f, 0.002f, 0.6f, sampleRate);
        sliding = false;
    }
    gate = 1.0f;

    if (accent)
    {
        // An accent restarts the filter sweep with the short decay, slid or not.
        filterEnv.start(1.0f, 0.002f, std::max(0.002f, 0.4f * p.acidDec + 0.09f), sampleRate);
        accentCharge = std::min(1.0f, 0.6f * accentCharge + 0.6f);
        accentAmt = p.acidAcc;
    }
    else
    {
        accentCharge = flushDenormal(accentCharge * 0.6f);
        accentAmt = 0.0f;
    }
}

// What stays fixed over a run of samples: worked out once per run.
struct AcidRunConstants
{
    float glideCoef, hpCoef, wave, cutBase, envDepth, accentDepth, k, makeup, accentGain;
    bool drives;
    float driveIn, driveOut, gain;
};

namespace
{

// The voice's changing state held in locals for a run; one call of next() is
// one sample of the formulas.
struct AcidFrame
{
    float freq, target, gate, phase, s1, s2, s3, s4, hpState, hold;
    EnvRun filterEnv, ampEnv;
    float sampleRate;

    explicit AcidFrame(const AcidVoice& v) noexcept
        : freq(v.freq), target(v.target), gate(v.gate), phase(v.phase), s1(v.s1), s2(v.s2), s3(v.s3), s4(v.s4),
          hpState(v.hpState), hold(v.hold), filterEnv(v.filterEnv), ampEnv(v.ampEnv), sampleRate(v.sampleRate)
    {
    }

    void store(AcidVoice& v) const noexcept
    {
        v.freq = freq;
        v.phase = phase;
        v.s1 = s1;
        v.s2 = s2;
        v.s3 = s3;
        v.s4 = s4;
        v.hpState = hpState;
        v.hold = hold;
        filterEnv.store(v.filterEnv);
        ampEnv.store(v.ampEnv);
    }

    template <typename M>
    float next(const AcidRunConstants& c) noexcept
    {
        // glide
        freq += c.glideCoef * (target - freq);

        // oscillator: a band-limited saw crossfading into a square at 0.8 of its level
        const float dt = freq / sampleRate;
        const float t = phase;
        const float saw = blepSaw(t, dt);
        const float square = blepSquare(t, dt);
        phase = wrapPhase(phase + dt);
        const float osc = saw + (0.8f * square - saw) * c.wave;

        const float e1 = filterEnv.step();

        // cut-off in octaves above 30 Hz
        const float x = c.cutBase + c.envDepth * e1 + c.accentDepth * e1;
        float fc = 30.0f * M::exp2(x);
        fc = std::min(fc, 0.42f * sampleRate);
        if (fc < 25.0f)
            fc = 25.0f;
        const float G = M::onePoleGain(fc, sampleRate);

        // four one-pole stages with saturated resonance feedback
        const float fb = softClip(c.k * s4);
        const float u = softClip(1.2f * (osc - fb));
        s1 += G * (u - s1);
        s2 += G * (s1 - s2);
        s3 += G * (s2 - s3);
        s4 += G * (s3 - s4);
        float y = s4 * c.makeup;

        hpState += c.hpCoef * (y - hpState);
        y = y - hpState;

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
        hold = flushDenormal(hold);

        float out = y * a * c.accentGain;
        if (c.drives)
            out = softClip(out * c.driveIn) / c.driveOut;
        return out * c.gain;
    }

    // Silent from here on until the next note: nothing below the gate can sound.
    bool silent() const noexcept { return gate == 0.0f && hold == 0.0f; }
};

} // namespace

AcidRunConstants AcidVoice::runConstants(const AcidParams& p) noexcept
{
    const float tc = sliding ? 0.12f * p.acidSlide + 0.02f : 0.0015f;
    if (tc != glideTc || sampleRate != glideRate)
    {
        glideTc = tc;
        glideRate = sampleRate;
        glideCoef = 1.0f - std::exp(-1.0f / (tc * sampleRate));
    }
    hpCoef = hpCoefFor.get(40.0f, sampleRate);
    AcidRunConstants c;
    c.glideCoef = glideCoef;
    c.hpCoef = hpCoef;
    c.wave = std::clamp(p.acidWave, 0.0f, 1.0f);
    c.cutBase = 9.0f * p.acidCut;
    c.envDepth = 5.5f * p.acidEnv;
    c.accentDepth = 2.5f * accentAmt * accentCharge;
    c.k = p.acidRes * (3.95f + 0.3f * accentAmt);
    c.makeup = 1.0f + 0.35f * c.k;
    c.accentGain = 1.0f + 0.8f * accentAmt;
    c.drives = p.acidDrive > 0.01f;
    c.driveIn = 1.0f + 7.0f * p.acidDrive;
    c.driveOut = 1.0f + 1.5f * p.acidDrive;
    c.gain = p.acidGain;
    return c;
}

bool AcidVoice::stateFinite() const noexcept
{
    return allFinite(
        { freq, target, accentAmt, accentCharge, phase, filterEnv.level, ampEnv.level, s1, s2, s3, s4, hpState, hold });
}

void AcidVoice::resetAfterFault() noexcept
{
    resetMonoVoiceAfterFault(*this);
}

template <typename M>
void AcidVoice::render(float* out, int n, const AcidParams& p) noexcept
{
    int i = 0;
    if (! parked && ! stateFinite())
        resetAfterFault();
    if (! parked)
    {
        const AcidRunConstants c = runConstants(p);
        AcidFrame f(*this);
        for (; i < n; ++i)
        {
            out[i] = f.next<M>(c);
            if (f.silent())
            {
                parked = true;
                ++i;
                break;
            }
        }
        f.store(*this);
        // A fault born inside the run ends the voice there; the mix never hears it.
        if (! allFinite(out, i))
        {
            zeroNonFinite(out, i);
            resetAfterFault();
        }
    }
    for (; i < n; ++i)
        out[i] = 0.0f;
    if (tap != nullptr)
        tap->acidRendered(out, n, p);
}

template <typename M>
float AcidVoice::tickWith(const AcidParams& p) noexcept
{
    if (parked)
        return 0.0f;
    const AcidRunConstants c = runConstants(p);
    AcidFrame f(*this);
    const float y = f.next<M>(c);
    f.store(*this);
    parked = f.silent();
    return y;
}

template float AcidVoice::tickWith<ExactMaths>(const AcidParams&) noexcept;
template float AcidVoice::tickWith<FastMaths>(const AcidParams&) noexcept;
template void AcidVoice::render<ExactMaths>(float*, int, const AcidParams&) noexcept;
template void AcidVoice::render<FastMaths>(float*, int, const AcidParams&) noexcept;

} // namespace vlk
