#include "sound/AcidVoice.h"

#include <algorithm>

namespace vlk
{

void AcidVoice::prepare(float rate) noexcept
{
    sampleRate = rate;
}

void AcidVoice::noteOn(float hz, bool legato, bool accent, const AcidParams& p) noexcept
{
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

template <typename M>
void AcidVoice::render(float* out, int n, const AcidParams& p) noexcept
{
    int i = 0;
    for (; i < n && ! parked; ++i)
        out[i] = tickWith<M>(p);
    for (; i < n; ++i)
        out[i] = 0.0f;
}

template <typename M>
float AcidVoice::tickWith(const AcidParams& p) noexcept
{
    if (parked)
        return 0.0f;

    // glide
    const float tc = sliding ? 0.12f * p.acidSlide + 0.02f : 0.0015f;
    if (tc != glideTc || sampleRate != glideRate)
    {
        glideTc = tc;
        glideRate = sampleRate;
        glideCoef = 1.0f - std::exp(-1.0f / (tc * sampleRate));
    }
    freq += glideCoef * (target - freq);

    // oscillator: a band-limited saw crossfading into a square at 0.8 of its level
    const float dt = freq / sampleRate;
    const float t = phase;
    const float saw = blepSaw(t, dt);
    const float square = blepSquare(t, dt);
    phase = wrapPhase(phase + dt);
    const float w = std::clamp(p.acidWave, 0.0f, 1.0f);
    const float osc = saw + (0.8f * square - saw) * w;

    const float e1 = filterEnv.step();

    // cut-off in octaves above 30 Hz
    const float x = 9.0f * p.acidCut + 5.5f * p.acidEnv * e1 + 2.5f * accentAmt * accentCharge * e1;
    float fc = 30.0f * M::exp2(x);
    fc = std::min(fc, 0.42f * sampleRate);
    if (fc < 25.0f)
        fc = 25.0f;
    const float G = M::onePoleGain(fc, sampleRate);

    const float k = p.acidRes * (3.95f + 0.3f * accentAmt);

    // four one-pole stages with saturated resonance feedback
    const float fb = softClip(k * s4);
    const float u = softClip(1.2f * (osc - fb));
    s1 += G * (u - s1);
    s2 += G * (s1 - s2);
    s3 += G * (s2 - s3);
    s4 += G * (s3 - s4);
    float y = s4 * (1.0f + 0.35f * k);

    hpCoef = hpCoefFor.get(40.0f, sampleRate);
    hpState += hpCoef * (y - hpState);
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
    // Silent from here on until the next note: nothing below the gate can sound.
    parked = gate == 0.0f && hold == 0.0f;

    float out = y * a * (1.0f + 0.8f * accentAmt);
    if (p.acidDrive > 0.01f)
        out = softClip(out * (1.0f + 7.0f * p.acidDrive)) / (1.0f + 1.5f * p.acidDrive);

    return out * p.acidGain;
}

template float AcidVoice::tickWith<ExactMaths>(const AcidParams&) noexcept;
template float AcidVoice::tickWith<FastMaths>(const AcidParams&) noexcept;
template void AcidVoice::render<ExactMaths>(float*, int, const AcidParams&) noexcept;
template void AcidVoice::render<FastMaths>(float*, int, const AcidParams&) noexcept;

} // namespace vlk
