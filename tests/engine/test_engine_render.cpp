// How the engine renders: the voices and the bus run in stretches between the
// step clock's events, and a stopped, silent engine skips its work. Neither may
// change a sample: block sizes give identical output, and so does skipping.

#include "EngineDriver.h"
#include "ProgramSupport.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vlktest;

namespace
{

// A program with swing and the DJ filter, then the fill, build and stutter
// pads and a host that takes over and loops back, rendered in blocks of `block`.
std::vector<float> performance(int block, bool exact)
{
    EngineDriver d;
    loadProgram(*d, 26);
    d->exactMaths = exact;
    d->params.swing = 0.45f;
    d->params.filter = -0.3f;
    d.play();
    const int bar = 4 * static_cast<int>(d.samplesPerBeat());
    d.render(bar, block);
    d.command(vlk::CommandKind::Pad, 4, 1); // FILL
    d.render(bar / 2, block);
    d.command(vlk::CommandKind::Pad, 4, 0);
    d.command(vlk::CommandKind::Pad, 6, 1); // BUILD
    d.render(bar, block);
    d.command(vlk::CommandKind::Pad, 6, 0); // ... and DROP
    d.command(vlk::CommandKind::Pad, 5, 1); // STUTTER
    d.render(bar / 3, block);
    d.command(vlk::CommandKind::Pad, 5, 0);
    d.render(bar, block);
    d.host.playing = true; // the host takes over and loops a beat back
    d.host.bpm = 133.0;
    d.host.beats = 7.0;
    d.render(bar / 2, block);
    d.host.beats = 6.0;
    d.render(bar, block);
    std::vector<float> both = d.left;
    both.insert(both.end(), d.right.begin(), d.right.end());
    return both;
}

bool identical(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (! (a[i] == b[i]))
            return false;
    return true;
}

} // namespace

TEST(EngineRender, BlockSizeChangesNoSample)
{
    // In blocks of one sample the clock is checked before every sample; in
    // longer blocks the engine finds the clock's next event ahead of time. The
    // fast maths keep their control points on their own sample counts, so
    // they too give the same samples however the host cuts its blocks.
    for (bool exact : { true, false })
    {
        const std::vector<float> perSample = performance(1, exact);
        ASSERT_GT(rms(perSample), 1e-3);
        for (int block : { 37, 512, 4096 })
            EXPECT_TRUE(identical(performance(block, exact), perSample))
                << "blocks of " << block << (exact ? ", exact maths" : ", fast maths");
    }
}

TEST(EngineRender, FastMathsStayWithinSixtyDecibelsThroughPadsScenesAndHostLoops)
{
    EXPECT_LT(differenceDb(performance(512, false), performance(512, true)), -60.0);
}

TEST(EngineRender, AStoppedEngineSkipsItsSilenceAndPlaysOnAsIfItHadNot)
{
    auto session = [](bool skip, std::int64_t* skipped) {
        EngineDriver d;
        loadProgram(*d, 0);
        d->bus.skipsSilence = skip;
        // blocks of 100: the skipped stretches are no multiple of any control interval
        d.play();
        d.render(2 * 48000, 100);
        d.stop();
        d.render(40 * 48000, 100); // every tail dies away
        d.play();
        d.render(2 * 48000, 100);
        if (skipped != nullptr)
            *skipped = d->bus.framesSkipped();
        return d.left;
    };
    std::int64_t skipped = 0;
    const std::vector<float> skipping = session(true, &skipped);
    const std::vector<float> working = session(false, nullptr);
    EXPECT_GT(skipped, 10 * 48000) << "a stopped instance should go idle once its tails have died";
    EXPECT_TRUE(identical(skipping, working));
    // and the idle stretch is digital silence, with sound on both sides of it
    EXPECT_GT(rms(std::vector<float>(skipping.begin(), skipping.begin() + 96000)), 1e-3);
    EXPECT_EQ(peakAbs(std::vector<float>(skipping.begin() + 36 * 48000, skipping.begin() + 42 * 48000)), 0.0f);
    EXPECT_GT(rms(std::vector<float>(skipping.end() - 96000, skipping.end())), 1e-3);
}

TEST(EngineRender, EchoAndReverbFedSilenceAreSkippedAndPlayOnAsIfTheyHadRun)
{
    // The pattern plays on while every send to the echo and the reverb is
    // closed for long enough that both tails die away, then the sends open again.
    auto session = [](bool skip, std::int64_t* echoSkipped, std::int64_t* reverbSkipped) {
        EngineDriver d;
        loadProgram(*d, 0);
        d->bus.skipsSilence = skip;
        vlk::Params& p = d->params;
        const vlk::Params open = p;
        d.play();
        d.render(2 * 48000, 100);
        p.drumEcho = p.acidEcho = p.bassEcho = p.leadEcho = 0.0f;
        p.drumRev = p.acidRev = p.bassRev = p.leadRev = 0.0f;
        d.render(40 * 48000, 100);
        p.drumEcho = open.drumEcho, p.acidEcho = open.acidEcho, p.bassEcho = open.bassEcho, p.leadEcho = open.leadEcho;
        p.drumRev = open.drumRev, p.acidRev = open.acidRev, p.bassRev = open.bassRev, p.leadRev = open.leadRev;
        d.render(3 * 48000, 100);
        if (echoSkipped != nullptr)
        {
            *echoSkipped = d->bus.echoFramesSkipped();
            *reverbSkipped = d->bus.reverbFramesSkipped();
        }
        return d.left;
    };
    std::int64_t echoSkipped = 0, reverbSkipped = 0;
    const std::vector<float> skipping = session(true, &echoSkipped, &reverbSkipped);
    const std::vector<float> working = session(false, nullptr, nullptr);
    EXPECT_GT(echoSkipped, 5 * 48000) << "the echo should go idle once its tail has died";
    EXPECT_GT(reverbSkipped, 20 * 48000) << "the reverb should go idle once its tail has died";
    ASSERT_GT(rms(std::vector<float>(skipping.end() - 48000, skipping.end())), 1e-3);
    EXPECT_TRUE(identical(skipping, working));
}
