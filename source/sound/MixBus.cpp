#include "sound/MixBus.h"

#include <algorithm>
#include <cmath>

namespace vlk
{

namespace
{

fx::EchoSettings echoSettings(const Params& p, float bpm) noexcept
{
    return { p.echoHeads, p.echoTime, p.echoFb, p.echoWow, bpm };
}

bool finite(float x) noexcept
{
    return x - x == 0.0f;
}

bool allZero(const float* x, int n) noexcept
{
    bool zero = true;
    for (int i = 0; i < n; ++i)
        zero &= x[i] == 0.0f;
    return zero;
}

} // namespace

void MixBus::prepare(float sampleRate)
{
    sr = sampleRate;
    echo.prepare(sr);
    reverb.prepare(sr);
    buildDrop.prepare(sr);
    stutter.prepare(sr);
    dj.prepare(sr);
    rateCrush.reset();
    dc.prepare(sr);
    limiter.reset();
    prepared = true;
    clean = true;
}

void MixBus::clearSound() noexcept
{
    if (clean)
        return;
    echo.reset();
    reverb.reset();
    buildDrop.reset();
    stutter.clearAudio();
    dj.reset();
    rateCrush.reset();
    dc.reset();
    limiter.reset();
    clean = true;
}

float MixBus::echoDelaySamples(const Params& p, float bpm) const noexcept
{
    return echo.delaySamples(echoSettings(p, bpm));
}

bool MixBus::denormalFree() const noexcept
{
    return echo.denormalFree() && reverb.denormalFree() && buildDrop.denormalFree() && stutter.denormalFree()
           && dj.denormalFree() && rateCrush.denormalFree() && dc.denormalFree();
}

void MixBus::render(const MixSources& in, const Params& p, float bpm, BusControl& ctl, float& left,
                    float& right) noexcept
{
    const MixBlock block { &in.drumSum, &in.acid, &in.bass, &in.leadSum, false };
    renderBlock<ExactMaths>(block, 1, p, bpm, ctl, &left, &right);
}

template <typename M>
void MixBus::renderBlock(const MixBlock& in, int n, const Params& p, float bpm, BusControl& ctl, float* left,
                         float* right) noexcept
{
    const BusControl before = ctl;
    if (! prepared)
    {
        // not prepared yet: nothing to play through
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
    }
    else
    {
        for (int done = 0; done < n;)
        {
            const int run = std::min(kMaxBlock, n - done);
            const MixBlock part { in.drumSum + done, in.acid + done, in.bass + done, in.leadSum + done, in.silent };
            renderRun<M>(part, run, p, bpm, ctl, left + done, right + done);
            done += run;
        }
    }
    if (tap != nullptr)
        tap->busRendered({ in.drumSum, in.acid, in.bass, in.leadSum, n, &p, bpm, before.build, before.buildTime,
                           before.drop, before.buildStep, left, right });
}

bool MixBus::quiet(const BusControl& ctl) const noexcept
{
    return ! ctl.build && echo.silent() && reverb.silent() && stutter.silent() && dj.silent() && rateCrush.silent()
           && dc.silent();
}

void MixBus::skip(int n, const Params& p, float bpm, BusControl& ctl) noexcept
{
    echo.skip(n, echoSettings(p, bpm));
    reverb.skip(n);
    buildDrop.skip(n, ctl, { p.filter, bpm });
    stutter.skip(n);
    rateCrush.skip(n, p.crushRate);
    limiter.skip(n);
    skipped += n;
}

template <typename M>
void MixBus::renderRun(const MixBlock& in, int n, const Params& p, float bpm, BusControl& ctl, float* left,
                       float* right) noexcept
{
    // Nothing playing into a bus that holds only zeros: it would put out zeros.
    if (in.silent && skipsSilence && quiet(ctl))
    {
        skip(n, p, bpm, ctl);
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
        return;
    }

    // 1-3. section gains, part levels and sends
    float probe = 0.0f; // stays 0 while every frame is finite
    for (int i = 0; i < n; ++i)
    {
        const float drums = 0.55f * in.drumSum[i] * p.drumGain;
        const float acidOut = in.acid[i] * 0.9f;
        const float bassOut = in.bass[i] * p.bass.bassGain;
        const float leadOut = 0.32f * in.leadSum[i] * p.lead.leadGain;
        const float D = drums * p.drumVol;
        const float A = acidOut * p.acidVol;
        const float B = bassOut * p.bassVol;
        const float L = leadOut * p.leadVol;
        dry[i] = D + A + B + L;
        echoIn[i] = p.drumEcho * D + p.acidEcho * A + p.bassEcho * B + p.leadEcho * L;
        revIn[i] = p.drumRev * D + p.acidRev * A + p.bassRev * B + p.leadRev * L;
        probe += dry[i] - dry[i];
    }

    if (finite(probe))
    {
        chain<M>(0, n, p, bpm, ctl, left, right);
        return;
    }

    // A frame that is not finite would stay in the lines for good: it clears
    // the bus and plays as silence; the frames around it play as usual.
    for (int i = 0; i < n; ++i)
    {
        if (finite(dry[i]))
        {
            chain<M>(i, 1, p, bpm, ctl, left, right);
        }
        else
        {
            clearSound();
            left[i] = right[i] = 0.0f;
            ++contained;
        }
    }
}

template <typename M>
void MixBus::chain(int from, int n, const Params& p, float bpm, BusControl& ctl, float* left, float* right) noexcept
{
    float* l = left + from;
    float* r = right + from;
    clean = false;

    // 4-5. echo and reverb. A unit fed silence that holds only zeros would
    // return zeros: it moves its state on as running would and is not run.
    if (skipsSilence && echo.silent() && allZero(echoIn + from, n))
    {
        echo.skip(n, echoSettings(p, bpm));
        std::fill(echoL, echoL + n, 0.0f);
        std::fill(echoR, echoR + n, 0.0f);
        echoSkipped += n;
    }
    else
    {
        echo.process<M>(echoIn + from, echoL, echoR, n, echoSettings(p, bpm));
    }
    if (skipsSilence && reverb.silent() && allZero(revIn + from, n))
    {
        reverb.skip(n);
        std::fill(revL, revL + n, 0.0f);
        std::fill(revR, revR + n, 0.0f);
        reverbSkipped += n;
    }
    else
    {
        reverb.process(revIn + from, revL, revR, n, { p.revSize, p.revDamp });
    }

    // 6. sum
    for (int i = 0; i < n; ++i)
    {
        l[i] = dry[from + i] + echoL[i] * p.echoMix * 1.6f + revL[i] * p.revMix * 1.4f;
        r[i] = dry[from + i] + echoR[i] * p.echoMix * 1.6f + revR[i] * p.revMix * 1.4f;
    }

    // 7-8. build riser and drop
    const bool building = ctl.build;
    buildDrop.process<M>(l, r, djAmount, n, ctl, { p.filter, bpm });

    // 9-15
    stutter.process(l, r, n);
    dj.process<M>(l, r, n, p.filter, building ? djAmount : nullptr);
    rateCrush.process(l, r, n, p.crushRate);
    bitCrush.process(l, r, n, p.crushBits);
    drive.process(l, r, n, p.drive);
    dc.process(l, r, n);
    limiter.process(l, r, n, p.master);

    // A fault inside the chain (none is known) is contained the same way.
    float probe = 0.0f;
    for (int i = 0; i < n; ++i)
        probe += (l[i] - l[i]) + (r[i] - r[i]);
    if (! finite(probe))
    {
        for (int i = 0; i < n; ++i)
            if (! finite(l[i]) || ! finite(r[i]))
            {
                clearSound();
                std::fill(l + i, l + n, 0.0f);
                std::fill(r + i, r + n, 0.0f);
                contained += n - i;
                break;
            }
    }
}

template void MixBus::renderBlock<ExactMaths>(const MixBlock&, int, const Params&, float, BusControl&, float*,
                                              float*) noexcept;
template void MixBus::renderBlock<FastMaths>(const MixBlock&, int, const Params&, float, BusControl&, float*,
                                             float*) noexcept;

} // namespace vlk
