#pragma once
// The mix bus as its formulas state it, one frame at a time: part levels and
// sends, tape echo, reverb, build riser and drop, stutter, DJ filter, rate and
// bit crush, drive, DC blocker and limiter, in that order. The executable
// statement of what the master chain does, which the engine's bus is
// null-tested against.
//
// Where the product settled what the formulas leave open, this follows it:
// "DIGITAL" echo heads have no wow; the stutter mix moves 1 % of the remaining
// distance per sample; a stutter loop is never longer than its buffer; the
// drop falls with a tempo of at least 1; the limiter recovers no higher than
// the current frame allows.

#include "ReferencePrimitives.h"
#include "core/Params.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlktest::ref
{

// What the step clock and the pads hand the bus with every frame.
struct BusControl
{
    bool build = false;
    float buildTime = 0.0f; // seconds the build has been held
    float drop = 0.0f;
    float buildStep = 0.0f; // added to buildTime before the frame while the build is held
};

class Bus
{
public:
    explicit Bus(float sampleRate) : sr(sampleRate)
    {
        std::size_t n = 1;
        while (static_cast<double>(n) < 6.0 * static_cast<double>(sr))
            n <<= 1;
        echoL.assign(n, 0.0f);
        echoR.assign(n, 0.0f);
        const float allpassSeconds[2] = { 0.0051f, 0.0127f };
        for (int i = 0; i < 2; ++i)
            allpass[i].assign(static_cast<std::size_t>(allpassSeconds[i] * sr), 0.0f);
        const float combSeconds[4] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };
        for (int k = 0; k < 4; ++k)
            comb[k].assign(static_cast<std::size_t>(combSeconds[k] * sr * 1.6f), 0.0f);
        stutterL.assign(static_cast<std::size_t>(4.0f * sr), 0.0f);
        stutterR.assign(stutterL.size(), 0.0f);
    }

    void startStutter(float lengthBeats, float bpm)
    {
        const int bufferLength = static_cast<int>(stutterL.size());
        const int len = static_cast<int>(lengthBeats * 60.0f / std::max(30.0f, bpm) * sr);
        loopLength = std::min(std::max(32, len), bufferLength);
        loopStart = (static_cast<int>(stutterWrite) - loopLength + bufferLength) % bufferLength;
        loopOffset = 0;
        stutterOn = true;
    }

    void stopStutter() { stutterOn = false; }

    // One frame from the raw sources: the drum sum, the acid voice (its
    // section gain applied), the bass voice and the lead sum.
    void render(float drumSum, float acidOut, float bassOut, float leadSum, const vlk::Params& p, float bpm,
                BusControl& c, float& left, float& right)
    {
        // 1-3. section gains, part levels and sends
        const float drums = 0.55f * drumSum * p.drumGain;
        const float acid = acidOut * 0.9f;
        const float bass = bassOut * p.bass.bassGain;
        const float lead = 0.32f * leadSum * p.lead.leadGain;
        const float D = drums * p.drumVol, A = acid * p.acidVol, B = bass * p.bassVol, L = lead * p.leadVol;
        const float dry = D + A + B + L;
        const float echoIn = p.drumEcho * D + p.acidEcho * A + p.bassEcho * B + p.leadEcho * L;
        const float revIn = p.drumRev * D + p.acidRev * A + p.bassRev * B + p.leadRev * L;

        float echoOutL, echoOutR;
        tapeEcho(echoIn, p, bpm, echoOutL, echoOutR);
        float revL, revR;
        reverb(revIn, p, revL, revR);

        // 6. sum
        left = dry + echoOutL * p.echoMix * 1.6f + revL * p.revMix * 1.4f;
        right = dry + echoOutR * p.echoMix * 1.6f + revR * p.revMix * 1.4f;

        // 7. build riser, which also pulls the DJ filter towards high-pass
        float djAmount = p.filter;
        if (c.build)
        {
            c.buildTime += c.buildStep;
            const float b = std::min(1.0f, c.buildTime / 8.0f);
            djAmount = std::max(p.filter, 0.75f * b);
            riser.set(400.0f + 7000.0f * b, 0.5f, sr);
            const float rise = 0.25f * b * riser.process(drawBipolar(riserNoise)).band;
            left += rise;
            right += rise;
        }

        // 8. drop falls over two beats
        if (c.drop > 0.0f)
            c.drop -= 2.0f / (4.0f * sr * 60.0f / std::max(1.0f, bpm));

        stutter(left, right);
        djFilter(djAmount, left, right);

        // 11. rate crush
        if (p.crushRate > 0.01f)
        {
            const int hold = static_cast<int>(30.0f * (p.crushRate * p.crushRate));
            if (crushCount < hold)
            {
                left = heldL;
                right = heldR;
                ++crushCount;
            }
            else
            {
                crushCount = 0;
                heldL = left;
                heldR = right;
            }
        }

        // 12. bit crush
        if (p.crushBits > 0.01f)
        {
            const float q = std::exp2(14.0f - 11.0f * p.crushBits);
            left = roundAway(left * q) / q;
            right = roundAway(right * q) / q;
        }

        // 13. drive: a gentle saturation even at 0
        const float g = 1.0f + 4.0f * p.drive;
        left = softClip(g * left) / std::sqrt(g);
        right = softClip(g * right) / std::sqrt(g);

        // 14. DC blocker at 15 Hz
        const float dc = onePole(15.0f, sr);
        dcL += dc * (left - dcL);
        dcR += dc * (right - dcR);
        left -= dcL;
        right -= dcR;

        // 15. limiter with the master level
        const float peak = std::max(std::fabs(left), std::fabs(right)) * p.master;
        const float target = peak > 0.89f ? 0.89f / peak : 1.0f;
        if (target < gain)
            gain = target;
        else
            gain = std::min(target, gain + 0.0005f * (1.0f - gain));
        left = left * p.master * gain;
        right = right * p.master * gain;
    }

private:
    float sr;

    std::vector<float> echoL, echoR;
    std::size_t echoWrite = 0;
    float wow1 = 0.0f, wow2 = 0.0f;
    float lpL = 0.0f, lpR = 0.0f, hpL = 0.0f, hpR = 0.0f;

    std::vector<float> allpass[2];
    std::size_t allpassPos[2] = {};
    std::vector<float> comb[4];
    std::size_t combWrite[4] = {};
    float damp[4] = {};

    Svf riser;
    std::uint32_t riserNoise = 99u;

    std::vector<float> stutterL, stutterR;
    std::size_t stutterWrite = 0;
    int loopStart = 0, loopOffset = 0, loopLength = 32;
    bool stutterOn = false;
    float stutterMix = 0.0f;

    Svf djLeft, djRight;
    float heldL = 0.0f, heldR = 0.0f;
    int crushCount = 0;
    float dcL = 0.0f, dcR = 0.0f;
    float gain = 1.0f;

    // 4. tape echo: up to three heads, wow, band-limited and saturated ping-pong repeats
    void tapeEcho(float in, const vlk::Params& p, float bpm, float& outL, float& outR)
    {
        const std::size_t n = echoL.size();
        const int heads = std::clamp(p.echoHeads, 0, 7);
        const bool digital = heads == 0;

        float d = 60.0f / std::max(30.0f, bpm) * sr * p.echoTime;
        d = std::min(std::max(d, 64.0f), static_cast<float>(n) / 3.2f);

        wow1 += 0.55f / sr;
        if (wow1 > 1.0f)
            wow1 -= 1.0f;
        wow2 += 5.8f / sr;
        if (wow2 > 1.0f)
            wow2 -= 1.0f;
        const float w = digital ? 0.0f : (18.0f * sinCycles(wow1) + 2.5f * sinCycles(wow2)) * p.echoWow;

        const int headBits = heads <= 1 ? 1 : heads;
        float sumL = 0.0f, sumR = 0.0f;
        int count = 0;
        for (int k = 1; k <= 3; ++k)
        {
            if ((headBits & (1 << (k - 1))) == 0)
                continue;
            ++count;
            // k (d + w) samples behind the write position, between two neighbours
            const float delay = static_cast<float>(k) * (d + w);
            const std::size_t whole = static_cast<std::size_t>(delay);
            const float part = delay - static_cast<float>(whole);
            const std::size_t newer = (echoWrite + n - whole % n) % n;
            const std::size_t older = (newer + n - 1) % n;
            sumL += echoL[newer] + (echoL[older] - echoL[newer]) * part;
            sumR += echoR[newer] + (echoR[older] - echoR[newer]) * part;
        }

        const float c1 = onePole(3500.0f - 1800.0f * p.echoWow, sr);
        const float c2 = onePole(digital ? 40.0f : 140.0f, sr);
        lpL += c1 * (sumL / static_cast<float>(count) - lpL);
        lpR += c1 * (sumR / static_cast<float>(count) - lpR);
        hpL += c2 * (lpL - hpL);
        hpR += c2 * (lpR - hpR);
        const float yL = lpL - hpL, yR = lpR - hpR;

        const float fb = std::clamp(p.echoFb, 0.0f, 0.95f);
        const float tape = digital ? 1.0f : 1.0f + 2.0f * p.echoWow;
        echoL[echoWrite] = softClip(tape * (fb * yR + in)) / tape;
        echoR[echoWrite] = softClip(tape * (fb * yL + in)) / tape;
        echoWrite = (echoWrite + 1) % n;

        const float h = count == 1 ? 1.0f : count == 2 ? 0.7071f : 0.577f;
        outL = sumL * h;
        outR = sumR * h;
    }

    // 5. reverb: two diffusing all-passes, four damped combs through a shared matrix
    void reverb(float x, const vlk::Params& p, float& outL, float& outR)
    {
        for (int i = 0; i < 2; ++i)
        {
            std::vector<float>& line = allpass[i];
            const float out = line[allpassPos[i]] - 0.6f * x;
            line[allpassPos[i]] = x + 0.6f * out;
            allpassPos[i] = (allpassPos[i] + 1) % line.size();
            x = out;
        }
        for (int k = 0; k < 4; ++k)
        {
            const std::size_t len = comb[k].size();
            const std::size_t tap = std::max<std::size_t>(
                64, static_cast<std::size_t>(static_cast<float>(len) * (0.5f + 0.5f * p.revSize)));
            const float read = comb[k][(combWrite[k] + len - std::min(tap, len)) % len];
            damp[k] += (0.85f - 0.6f * p.revDamp) * (read - damp[k]);
        }
        const float m = 0.5f * (damp[0] + damp[1] + damp[2] + damp[3]);
        const float g = 0.7f + 0.27f * p.revSize;
        for (int k = 0; k < 4; ++k)
        {
            comb[k][combWrite[k]] = g * (damp[k] - m) + x;
            combWrite[k] = (combWrite[k] + 1) % comb[k].size();
        }
        outL = damp[0] + 0.6f * damp[2];
        outR = damp[1] + 0.6f * damp[3];
    }

    // 9. stutter: records always; while on, loops the latest stretch with faded ends
    void stutter(float& left, float& right)
    {
        const std::size_t len = stutterL.size();
        stutterL[stutterWrite] = left;
        stutterR[stutterWrite] = right;
        stutterWrite = (stutterWrite + 1) % len;
        stutterMix += 0.01f * ((stutterOn ? 1.0f : 0.0f) - stutterMix);
        if (stutterMix >= 0.001f)
        {
            const std::size_t read = (static_cast<std::size_t>(loopStart) + static_cast<std::size_t>(loopOffset)) % len;
            loopOffset = (loopOffset + 1) % std::max(1, loopLength);
            const float fade =
                std::min(1.0f, static_cast<float>(std::min(loopOffset, loopLength - loopOffset)) / 64.0f);
            left += stutterMix * (stutterL[read] * fade - left);
            right += stutterMix * (stutterR[read] * fade - right);
        }
    }

    // 10. DJ filter: low-pass below the centre, high-pass above, bypassed near it
    void djFilter(float amount, float& left, float& right)
    {
        if (! (std::fabs(amount) > 0.02f))
            return;
        const bool lowPass = amount < 0.0f;
        const float cutoff =
            lowPass ? std::min(0.45f * sr, 20000.0f * std::exp2(9.0f * amount)) : 20.0f * std::exp2(9.0f * amount);
        const float k = 1.0f / std::max(0.05f, std::fabs(amount) + 0.9f);
        djLeft.set(cutoff, k, sr);
        djRight.set(cutoff, k, sr);
        const Svf::Out l = djLeft.process(left);
        const Svf::Out r = djRight.process(right);
        left = lowPass ? l.low : l.high;
        right = lowPass ? r.low : r.high;
    }
};

} // namespace vlktest::ref
