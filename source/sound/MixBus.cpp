#include "sound/MixBus.h"

#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace vlk
{

namespace
{

constexpr float kAllpassSeconds[2] = { 0.0051f, 0.0127f };
constexpr float kCombSeconds[4] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };

std::size_t echoBufferLength(float rate)
{
    const double wanted = 6.0 * static_cast<double>(rate);
    std::size_t n = 1;
    while (static_cast<double>(n) < wanted)
        n <<= 1;
    return n;
}

void resize(std::vector<float>& v, std::size_t n)
{
    v.assign(std::max<std::size_t>(n, 1), 0.0f);
}

// Linear interpolation at `delay` samples behind the write position.
float readBehind(const std::vector<float>& buf, std::uint32_t mask, std::uint32_t write, float delay) noexcept
{
    // Split the delay into whole samples and a fraction so the fraction keeps full
    // precision however far the write position has run.
    const float whole = std::floor(delay);
    const float frac = delay - whole;
    const std::uint32_t back = static_cast<std::uint32_t>(whole);
    const float newer = buf[(write - back) & mask];
    const float older = buf[(write - back - 1u) & mask];
    return newer + (older - newer) * frac;
}

} // namespace

void MixBus::prepare(float sampleRate)
{
    sr = sampleRate;

    const std::size_t n = echoBufferLength(sr);
    resize(echoL, n);
    resize(echoR, n);
    echoMask = static_cast<std::uint32_t>(echoL.size() - 1);
    echoWrite = 0;
    wow1 = wow2 = 0.0f;
    echoLpL = echoLpR = echoHpL = echoHpR = 0.0f;

    for (int i = 0; i < 2; ++i)
    {
        resize(ap[i], static_cast<std::size_t>(kAllpassSeconds[i] * sr));
        apPos[i] = 0;
    }
    for (int i = 0; i < 4; ++i)
    {
        resize(comb[i], static_cast<std::size_t>(kCombSeconds[i] * sr * 1.6f));
        combPos[i] = 0;
        damp[i] = 0.0f;
    }

    riser = Svf {};

    resize(stutL, static_cast<std::size_t>(4.0f * sr));
    resize(stutR, static_cast<std::size_t>(4.0f * sr));
    stutWrite = 0;
    stutStart = 0;
    stutOffset = 0;
    stutLoopLen = 32;
    stutOn = false;
    stutMix = 0.0f;

    djL = Svf {};
    djR = Svf {};
    crushHeldL = crushHeldR = 0.0f;
    crushCount = 0;

    dcL = dcR = 0.0f;
    dcCoef = OnePoleCoef {}.get(15.0f, sr);
    limGain = 1.0f;
}

float MixBus::echoDelaySamples(const Params& p, float bpm) const noexcept
{
    const float d = 60.0f / std::max(30.0f, bpm) * sr * p.echoTime;
    const float longest = static_cast<float>(echoL.size()) / 3.2f;
    return std::min(std::max(d, 64.0f), longest);
}

void MixBus::startStutter(float stutLenBeats, float bpm) noexcept
{
    const int bufferLength = static_cast<int>(stutL.size());
    if (bufferLength <= 0)
        return;
    int len = static_cast<int>(stutLenBeats * 60.0f / std::max(30.0f, bpm) * sr);
    // A loop can never be longer than the audio the buffer remembers.
    len = std::min(std::max(32, len), bufferLength);
    stutLoopLen = len;
    stutStart = (stutWrite - len + bufferLength) % bufferLength;
    stutOffset = 0;
    stutOn = true;
}

void MixBus::stopStutter() noexcept
{
    stutOn = false;
}

bool MixBus::denormalFree() const noexcept
{
    auto clean = [](float x) { return x == 0.0f || !(std::fabs(x) < FLT_MIN); };
    auto cleanAll = [&](const std::vector<float>& v) {
        return std::all_of(v.begin(), v.end(), clean);
    };
    auto cleanSvf = [&](const Svf& f) { return clean(f.ic1) && clean(f.ic2); };

    bool ok = cleanAll(echoL) && cleanAll(echoR) && cleanAll(stutL) && cleanAll(stutR);
    ok = ok && clean(echoLpL) && clean(echoLpR) && clean(echoHpL) && clean(echoHpR);
    for (const auto& line : ap)
        ok = ok && cleanAll(line);
    for (int i = 0; i < 4; ++i)
        ok = ok && cleanAll(comb[i]) && clean(damp[i]);
    ok = ok && cleanSvf(riser) && cleanSvf(djL) && cleanSvf(djR);
    ok = ok && clean(crushHeldL) && clean(crushHeldR) && clean(dcL) && clean(dcR) && clean(stutMix);
    return ok;
}

void MixBus::render(const MixSources& in, const Params& p, float bpm, BusControl& ctl, float& left, float& right) noexcept
{
    if (echoL.empty())
    {
        // not prepared yet: nothing to play through
        left = right = 0.0f;
        return;
    }

    // 1-2. sources and part levels
    const float drums = 0.55f * in.drumSum * p.drumGain;
    const float acidOut = in.acid * 0.9f;
    const float bassOut = in.bass * p.bass.bassGain;
    const float leadOut = 0.32f * in.leadSum * p.lead.leadGain;
    const float D = drums * p.drumVol;
    const float A = acidOut * p.acidVol;
    const float B = bassOut * p.bassVol;
    const float L = leadOut * p.leadVol;
    const float dry = D + A + B + L;

    // 3. sends
    const float echoIn = p.drumEcho * D + p.acidEcho * A + p.bassEcho * B + p.leadEcho * L;
    const float revIn = p.drumRev * D + p.acidRev * A + p.bassRev * B + p.leadRev * L;

    // 4. tape echo
    const int heads = std::clamp(p.echoHeads, 0, 7);
    const bool digital = heads == 0;
    const float d = echoDelaySamples(p, bpm);

    wow1 += 0.55f / sr;
    if (wow1 > 1.0f)
        wow1 -= 1.0f;
    wow2 += 5.8f / sr;
    if (wow2 > 1.0f)
        wow2 -= 1.0f;
    float w = 0.0f;
    if (!digital)
        w = (18.0f * sinCycles(wow1) + 2.5f * sinCycles(wow2)) * p.echoWow;

    const int headBits = heads <= 1 ? 1 : heads;
    float sumL = 0.0f, sumR = 0.0f;
    int n = 0;
    for (int k = 1; k <= 3; ++k)
    {
        if ((headBits & (1 << (k - 1))) == 0)
            continue;
        const float delay = static_cast<float>(k) * (d + w);
        sumL += readBehind(echoL, echoMask, echoWrite, delay);
        sumR += readBehind(echoR, echoMask, echoWrite, delay);
        ++n;
    }

    const float echoLpCoef = echoLpTone.get(3500.0f - 1800.0f * p.echoWow, sr);
    const float echoHpCoef = echoHpTone.get(digital ? 40.0f : 140.0f, sr);
    const float fn = static_cast<float>(n);
    echoLpL = flushDenormal(echoLpL + echoLpCoef * (sumL / fn - echoLpL));
    echoLpR = flushDenormal(echoLpR + echoLpCoef * (sumR / fn - echoLpR));
    echoHpL = flushDenormal(echoHpL + echoHpCoef * (echoLpL - echoHpL));
    echoHpR = flushDenormal(echoHpR + echoHpCoef * (echoLpR - echoHpR));
    const float yL = echoLpL - echoHpL;
    const float yR = echoLpR - echoHpR;

    const float fb = std::clamp(p.echoFb, 0.0f, 0.95f);
    const float tape = digital ? 1.0f : 1.0f + 2.0f * p.echoWow;
    // ping-pong: each side is fed from the other side's repeat
    echoL[echoWrite] = flushDenormal(softClip(tape * (fb * yR + echoIn)) / tape);
    echoR[echoWrite] = flushDenormal(softClip(tape * (fb * yL + echoIn)) / tape);
    echoWrite = (echoWrite + 1u) & echoMask;

    const float headGain = n == 1 ? 1.0f : (n == 2 ? 0.7071f : 0.577f);
    const float echoOutL = sumL * headGain;
    const float echoOutR = sumR * headGain;

    // 5. reverb: two series all-passes, then four combs through a shared feedback matrix
    float x = revIn;
    for (int i = 0; i < 2; ++i)
    {
        std::vector<float>& line = ap[i];
        const float out = line[static_cast<std::size_t>(apPos[i])] - 0.6f * x;
        line[static_cast<std::size_t>(apPos[i])] = flushDenormal(x + 0.6f * out);
        if (++apPos[i] == static_cast<int>(line.size()))
            apPos[i] = 0;
        x = out;
    }

    const float tapScale = 0.5f + 0.5f * p.revSize;
    const float dampCoef = 0.85f - 0.6f * p.revDamp;
    for (int i = 0; i < 4; ++i)
    {
        const int len = static_cast<int>(comb[i].size());
        const int tap = std::min(std::max(64, static_cast<int>(static_cast<float>(len) * tapScale)), len);
        int readPos = combPos[i] - tap;
        if (readPos < 0)
            readPos += len;
        damp[i] = flushDenormal(damp[i] + dampCoef * (comb[i][static_cast<std::size_t>(readPos)] - damp[i]));
    }
    const float m = 0.5f * (damp[0] + damp[1] + damp[2] + damp[3]);
    const float g = 0.7f + 0.27f * p.revSize;
    for (int i = 0; i < 4; ++i)
    {
        comb[i][static_cast<std::size_t>(combPos[i])] = flushDenormal(g * (damp[i] - m) + x);
        if (++combPos[i] == static_cast<int>(comb[i].size()))
            combPos[i] = 0;
    }
    const float revL = damp[0] + 0.6f * damp[2];
    const float revR = damp[1] + 0.6f * damp[3];

    // 6. sum
    float outL = dry + echoOutL * p.echoMix * 1.6f + revL * p.revMix * 1.4f;
    float outR = dry + echoOutR * p.echoMix * 1.6f + revR * p.revMix * 1.4f;

    // 7. build riser
    float djAmount = p.filter;
    if (ctl.build)
    {
        const float b = std::min(1.0f, ctl.buildTime / 8.0f);
        djAmount = std::max(p.filter, 0.75f * b);
        riser.set(400.0f + 7000.0f * b, 0.5f, sr);
        const float rise = 0.25f * b * riser.process(uniformBipolar(buildNoise)).band;
        outL += rise;
        outR += rise;
    }

    // 8. drop: falls from 1 to 0 over two beats
    if (ctl.drop > 0.0f)
        ctl.drop -= 2.0f / (4.0f * sr * 60.0f / std::max(1.0f, bpm));

    // 9. stutter: always recording, so a loop always holds the most recent audio
    const int stutLength = static_cast<int>(stutL.size());
    stutL[static_cast<std::size_t>(stutWrite)] = flushDenormal(outL);
    stutR[static_cast<std::size_t>(stutWrite)] = flushDenormal(outR);
    if (++stutWrite == stutLength)
        stutWrite = 0;
    stutMix = flushDenormal(stutMix + 0.01f * ((stutOn ? 1.0f : 0.0f) - stutMix));
    if (stutMix >= 0.001f)
    {
        int readPos = stutStart + stutOffset;
        if (readPos >= stutLength)
            readPos -= stutLength;
        if (++stutOffset >= stutLoopLen)
            stutOffset = 0;
        const float fade = std::min(1.0f, static_cast<float>(std::min(stutOffset, stutLoopLen - stutOffset)) / 64.0f);
        outL += stutMix * (stutL[static_cast<std::size_t>(readPos)] * fade - outL);
        outR += stutMix * (stutR[static_cast<std::size_t>(readPos)] * fade - outR);
    }

    // 10. DJ filter: low-pass below the centre, high-pass above, more resonance further out
    if (std::fabs(djAmount) > 0.02f)
    {
        const bool lowPass = djAmount < 0.0f;
        const float cutoff = lowPass ? std::min(0.45f * sr, 20000.0f * std::exp2(9.0f * djAmount))
                                     : 20.0f * std::exp2(9.0f * djAmount);
        djL.set(cutoff, 1.0f / std::max(0.05f, std::fabs(djAmount) + 0.9f), sr);
        djR.g = djL.g;
        djR.k = djL.k;
        djR.a1 = djL.a1;
        djR.a2 = djL.a2;
        djR.a3 = djL.a3;
        const Svf::Out l = djL.process(outL);
        const Svf::Out r = djR.process(outR);
        outL = lowPass ? l.low : l.high;
        outR = lowPass ? r.low : r.high;
    }

    // 11. rate crush
    if (p.crushRate > 0.01f)
    {
        const int hold = static_cast<int>(30.0f * (p.crushRate * p.crushRate));
        if (crushCount < hold)
        {
            outL = crushHeldL;
            outR = crushHeldR;
            ++crushCount;
        }
        else
        {
            crushCount = 0;
            crushHeldL = flushDenormal(outL);
            crushHeldR = flushDenormal(outR);
        }
    }

    // 12. bit crush
    if (p.crushBits > 0.01f)
    {
        const float q = std::exp2(14.0f - 11.0f * p.crushBits);
        outL = roundHalfAway(outL * q) / q;
        outR = roundHalfAway(outR * q) / q;
    }

    // 13. drive, never a bypass
    const float drive = 1.0f + 4.0f * p.drive;
    const float norm = std::sqrt(drive);
    outL = softClip(drive * outL) / norm;
    outR = softClip(drive * outR) / norm;

    // 14. DC blocker
    dcL = flushDenormal(dcL + dcCoef * (outL - dcL));
    dcR = flushDenormal(dcR + dcCoef * (outR - dcR));
    outL = outL - dcL;
    outR = outR - dcR;

    // 15. peak limiter with the master level: instant attack, slow recovery
    const float peakLevel = std::max(std::fabs(outL), std::fabs(outR)) * p.master;
    const float targetGain = peakLevel > 0.89f ? 0.89f / peakLevel : 1.0f;
    if (targetGain < limGain)
        limGain = targetGain;
    else // recovering, but never above what this frame allows: the ceiling holds on every sample
        limGain = std::min(targetGain, limGain + 0.0005f * (1.0f - limGain));

    left = outL * p.master * limGain;
    right = outR * p.master * limGain;
}

} // namespace vlk
