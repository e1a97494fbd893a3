/*
 * Turns four source streams into a stereo output, with a vectorised mixing stage feeding a serial
 * effect chain. renderBlock cuts a call into runs that fit the scratch arrays. renderRun then
 * either skips a silent run or fills dry, echoIn and revIn, and chain plays those through the
 * units into left and right. The units keep their state between runs, so prepare must come first
 * and runs must arrive in time order. A value that is not finite leads to clearSound, which
 * empties the units so that the fault cannot ring on.
 */
#include "sound/MixBus.h"

#include <algorithm>
#include <cmath>

namespace vlk
{

namespace
{

// Rendering, skipping and the delay query all build their settings here, so they agree on the
// echo's delay for the same parameters and tempo.
fx::EchoSettings echoSettings(const Params& p, float bpm) noexcept
{
    return { p.echoHeads, p.echoTime, p.echoFb, p.echoWow, bpm };
}

// For a finite x the difference is exactly 0. For an infinity or a NaN it is NaN, which compares
// unequal to 0. This relies on IEEE arithmetic, so a build that assumes finite maths would break
// it.
bool finite(float x) noexcept
{
    return x - x == 0.0f;
}

template <typename T>
struct MixedFrame
{
    T dry, echo, rev;
};

// The bus's levels and sends, each as a float or four of it.
template <typename T>
struct MixLevels
{
    T drumGain, bassGain, leadGain, drumVol, acidVol, bassVol, leadVol;
    T drumEcho, acidEcho, bassEcho, leadEcho, drumRev, acidRev, bassRev, leadRev;

    explicit MixLevels(const Params& p) noexcept
        : drumGain(p.drumGain), bassGain(p.bass.bassGain), leadGain(p.lead.leadGain), drumVol(p.drumVol),
          acidVol(p.acidVol), bassVol(p.bassVol), leadVol(p.leadVol), drumEcho(p.drumEcho), acidEcho(p.acidEcho),
          bassEcho(p.bassEcho), leadEcho(p.leadEcho), drumRev(p.drumRev), acidRev(p.acidRev), bassRev(p.bassRev),
          leadRev(p.leadRev)
    {
    }

    // Section gains, part levels and sends of a frame (float) or four (F4).
    MixedFrame<T> mix(T drumSum, T acid, T bass, T leadSum) const noexcept
    {
        // Sends are taken after the part's gain and volume. With drumSum 1, drumGain 1 and drumVol
        // 0.8, D is 0.44, and a drumEcho of 0.5 sends 0.22 to the echo. Turning a part down
        // therefore turns its sends down too.
        const T D = T(0.55f) * drumSum * drumGain * drumVol;
        const T A = acid * T(0.9f) * acidVol;
        const T B = bass * bassGain * bassVol;
        const T L = T(0.32f) * leadSum * leadGain * leadVol;
        return { D + A + B + L, drumEcho * D + acidEcho * A + bassEcho * B + leadEcho * L,
                 drumRev * D + acidRev * A + bassRev * B + leadRev * L };
    }
};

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
    // chain lowers this flag before running any unit, so a row of bad frames clears the units once
    // and not again for each frame.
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
    // The silent promise is not made here, so a single frame never takes the whole-bus skip,
    // though chain may still skip an idle echo or reverb.
    const MixBlock block { &in.drumSum, &in.acid, &in.bass, &in.leadSum, false };
    renderBlock<ExactMaths>(block, 1, p, bpm, ctl, &left, &right);
}

template <typename M>
void MixBus::renderBlock(const MixBlock& in, int n, const Params& p, float bpm, BusControl& ctl, float* left,
                         float* right) noexcept
{
    // Rendering moves ctl on, while the tap is told the state the block began with, so a copy is
    // taken first.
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
            // The scratch arrays hold kMaxBlock frames, so 600 frames go through as 256, 256 and
            // 88.
            const int run = std::min(kMaxBlock, n - done);
            const MixBlock part { in.drumSum + done, in.acid + done, in.bass + done, in.leadSum + done, in.silent };
            renderRun<M>(part, run, p, bpm, ctl, left + done, right + done);
            done += run;
        }
    }
    // The tap hears of the whole block once, after the output is written, and also when the bus is
    // not prepared and played zeros.
    if (tap != nullptr)
        tap->busRendered({ in.drumSum, in.acid, in.bass, in.leadSum, n, &p, bpm, before.build, before.buildTime,
                           before.drop, before.buildStep, left, right });
}

bool MixBus::quiet(const BusControl& ctl) const noexcept
{
    // A running build keeps the bus awake even when the units hold only zeros, so that its riser
    // is still rendered.
    return ! ctl.build && echo.silent() && reverb.silent() && stutter.silent() && dj.silent() && rateCrush.silent()
           && dc.silent();
}

void MixBus::skip(int n, const Params& p, float bpm, BusControl& ctl) noexcept
{
    // Time still passes in a skipped run: these units, and the build state in ctl, move on by n
    // frames so that later sound comes out as if the run had been rendered.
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

    // 1-3. section gains, part levels and sends, four frames at a time, noting
    // whether either send carries anything
    using simd::F4;
    const F4 zero(0.0f);
    F4 probe4(0.0f); // stays 0 while every frame is finite
    // Comparing zero with itself gives a mask with no lane set, the empty start for the OR in the
    // loop.
    simd::M4 echoAny4 = zero != zero, revAny4 = zero != zero;
    const MixLevels<F4> levels4(p);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const MixedFrame<F4> f = levels4.mix(F4::load(in.drumSum + i), F4::load(in.acid + i), F4::load(in.bass + i),
                                             F4::load(in.leadSum + i));
        f.dry.store(dry + i);
        f.echo.store(echoIn + i);
        f.rev.store(revIn + i);
        echoAny4 = echoAny4 | (f.echo != zero);
        revAny4 = revAny4 | (f.rev != zero);
        // Once NaN enters a lane it stays there. Watching dry alone catches a bad source, because
        // an infinity or NaN times any gain, even 0, is still not finite and carries into the sum.
        probe4 += f.dry - f.dry;
    }
    float probe = simd::sum(probe4);
    bool echoAny = simd::bits(echoAny4) != 0, revAny = simd::bits(revAny4) != 0;
    // The last zero to three frames go through the same formula one by one: with n = 10 the loop
    // above covers frames 0 to 7 and this one 8 and 9.
    const MixLevels<float> levels(p);
    for (; i < n; ++i)
    {
        const MixedFrame<float> f = levels.mix(in.drumSum[i], in.acid[i], in.bass[i], in.leadSum[i]);
        dry[i] = f.dry;
        echoIn[i] = f.echo;
        revIn[i] = f.rev;
        echoAny = echoAny || f.echo != 0.0f;
        revAny = revAny || f.rev != 0.0f;
        probe += f.dry - f.dry;
    }
    const SendsHeard heard { echoAny, revAny };

    if (finite(probe))
    {
        chain<M>(0, n, heard, p, bpm, ctl, left, right);
        return;
    }

    // A frame that is not finite would stay in the lines for good: it clears
    // the bus and plays as silence; the frames around it play as usual.
    for (int k = 0; k < n; ++k)
    {
        // Frames go singly here, because a bad one must clear the units after its predecessors
        // have played and before its successors enter.
        if (finite(dry[k]))
        {
            chain<M>(k, 1, { echoIn[k] != 0.0f, revIn[k] != 0.0f }, p, bpm, ctl, left, right);
        }
        else
        {
            clearSound();
            left[k] = right[k] = 0.0f;
            ++contained;
        }
    }
}

template <typename M>
void MixBus::chain(int from, int n, SendsHeard heard, const Params& p, float bpm, BusControl& ctl, float* left,
                   float* right) noexcept
{
    // The outputs and the scratch inputs are offset by from, but the echo and reverb returns and
    // djAmount are filled from index 0.
    float* l = left + from;
    float* r = right + from;
    clean = false;

    // 4-5. echo and reverb. A unit fed silence that holds only zeros would
    // return zeros: it moves its state on as running would and is not run.
    const bool echoSkips = skipsSilence && ! heard.echo && echo.silent();
    // A silent send is not enough, since an earlier sound may still be ringing; the unit itself
    // must be empty too.
    const bool reverbSkips = skipsSilence && ! heard.reverb && reverb.silent();
    if (echoSkips)
    {
        echo.skip(n, echoSettings(p, bpm));
        echoSkipped += n;
    }
    else
    {
        echo.process<M>(echoIn + from, echoL, echoR, n, echoSettings(p, bpm));
    }
    if (reverbSkips)
    {
        reverb.skip(n);
        reverbSkipped += n;
    }
    else
    {
        reverb.process(revIn + from, revL, revR, n, { p.revSize, p.revDamp });
    }

    // 6. sum
    if (echoSkips && reverbSkips)
    {
        // both returns are zeros: what they add is the same for every frame
        const float echoAdds = 0.0f * p.echoMix * 1.6f, reverbAdds = 0.0f * p.revMix * 1.4f;
        // The zeros are still added because it can matter: a dry value of -0 plus +0 gives +0, as
        // the full sum below would.
        for (int i = 0; i < n; ++i)
            l[i] = r[i] = dry[from + i] + echoAdds + reverbAdds;
    }
    else
    {
        if (echoSkips)
        {
            // The skipped unit wrote no return, so the buffer still holds old samples that would
            // be heard again.
            std::fill(echoL, echoL + n, 0.0f);
            std::fill(echoR, echoR + n, 0.0f);
        }
        if (reverbSkips)
        {
            std::fill(revL, revL + n, 0.0f);
            std::fill(revR, revR + n, 0.0f);
        }
        for (int i = 0; i < n; ++i)
        {
            l[i] = dry[from + i] + echoL[i] * p.echoMix * 1.6f + revL[i] * p.revMix * 1.4f;
            r[i] = dry[from + i] + echoR[i] * p.echoMix * 1.6f + revR[i] * p.revMix * 1.4f;
        }
    }

    // 7-8. build riser and drop
    const bool building = ctl.build;
    // This call takes ctl by reference and may change it, so the build flag was read beforehand;
    // the DJ filter below gets djAmount only if a build was on when the run began.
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
    if (! allFinite(l, n) || ! allFinite(r, n))
    {
        // Frames before the first bad one are kept. The rest were computed from state the fault
        // had already reached, so they are silenced: a fault at frame 100 of 256 counts 156
        // contained.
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

// The template bodies live in this source file and the header declares these two instances extern,
// so rendering with another maths type needs its own line here to link.
template void MixBus::renderBlock<ExactMaths>(const MixBlock&, int, const Params&, float, BusControl&, float*,
                                              float*) noexcept;
template void MixBus::renderBlock<FastMaths>(const MixBlock&, int, const Params&, float, BusControl&, float*,
                                             float*) noexcept;

} // namespace vlk
