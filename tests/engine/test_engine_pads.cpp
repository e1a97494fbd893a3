// The performance pads, pressed on a playing engine.

#include "EngineDriver.h"

#include <gtest/gtest.h>

#include <string>

using namespace vlk;
using vlktest::drumStep;
using vlktest::EngineDriver;
using vlktest::noteStep;

namespace
{
constexpr int kStep = 6000; // at 120 bpm, 48 kHz

struct PadFixture : ::testing::Test
{
    void SetUp() override
    {
        d->pattern = vlktest::emptyPattern(16, 120.0f);
        d->params.swing = 0.0f;
        for (int k = 0; k < 16; ++k)
        {
            d->pattern.tracks[kDrums].steps[k] = drumStep(1u << kClosedHat, 90);
            d->pattern.tracks[kAcid].steps[k] = noteStep(40 + k);
            d->pattern.tracks[kBass].steps[k] = noteStep(30 + k);
            d->pattern.tracks[kLead].steps[k] = noteStep(60 + k);
        }
    }
    EngineDriver d;
};
} // namespace

TEST_F(PadFixture, MutesToggleOnPressOnly)
{
    for (int pad = 0; pad < 4; ++pad)
    {
        d->pad(pad, true);
        EXPECT_TRUE(d->mute[pad]);
        d->pad(pad, false);
        EXPECT_TRUE(d->mute[pad]) << "a release changes nothing";
        d.command(CommandKind::Pad, pad, 1);
        EXPECT_FALSE(d->mute[pad]);
        EXPECT_FALSE(d->padHeld[pad]);
    }
    d->pad(-1, true);
    d->pad(8, true);
    for (bool m : d->mute)
        EXPECT_FALSE(m);
}

TEST_F(PadFixture, MutedTrackStepsAreNotPlayed)
{
    d->pad(kBass, true);
    d.play();
    d.render(2 * kStep + 10);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 42);
    EXPECT_NE(d->lastSteps[kBass].notes[0], 32);
    EXPECT_FALSE(d->bass.gateOpen());
}

TEST_F(PadFixture, FillReplacesTheDrumStepsWhileHeld)
{
    d.play();
    d->pad(4, true);
    EXPECT_TRUE(d->padHeld[4]);
    for (int u = 0; u < 16; ++u)
    {
        d.render(u == 0 ? kStep / 2 : kStep); // mid-step each time
        const Step& s = d->lastSteps[kDrums];
        const unsigned expectedLanes = (1u << (u % 2 == 0 ? kSnare : kLowTom)) | (u % 4 == 0 ? 1u << kKick : 0u);
        EXPECT_EQ(s.lanes, expectedLanes) << "step " << u;
        EXPECT_EQ(s.velocity, 110);
        EXPECT_EQ(s.rolls, u >= 12 ? 3 : 1) << "step " << u;
    }
    d->pad(4, false);
    d.render(kStep);
    EXPECT_EQ(d->lastSteps[kDrums].lanes, 1u << kClosedHat);
    EXPECT_FALSE(d->padHeld[4]);
}

TEST_F(PadFixture, BuildRaisesVelocityAndRollsOverTimeAndWinsOverFill)
{
    struct Sample
    {
        float seconds;
        int velocity, rolls;
    };
    d.play();
    d->pad(4, true); // fill held too: the build step wins
    d->pad(6, true);
    d.render(1);
    EXPECT_EQ(d->lastSteps[kDrums].velocity, 70);
    EXPECT_EQ(d->lastSteps[kDrums].lanes, (1u << kSnare) | (1u << kKick));

    // Sixteenth steps at 120 bpm are 0.125 s apart: step n starts at n / 8 seconds.
    // Odd steps keep 12 x buildTime clear of whole numbers.
    const Sample samples[] = { { 1.125f, 83, 1 }, { 2.375f, 98, 2 }, { 4.125f, 119, 4 }, { 5.0f, 127, 4 } };
    int at = 1;
    for (const auto& s : samples)
    {
        const int step = static_cast<int>(s.seconds * 8.0f);
        d.render(step * kStep + 100 - at);
        at = step * kStep + 100;
        EXPECT_EQ(d->lastSteps[kDrums].velocity, s.velocity) << s.seconds << " s";
        EXPECT_EQ(d->lastSteps[kDrums].rolls, s.rolls) << s.seconds << " s";
        EXPECT_EQ(d->lastSteps[kDrums].lanes, (1u << kSnare) | ((step % 4 == 0) ? 1u << kKick : 0u));
    }
}

TEST_F(PadFixture, DropAfterBuildSilencesDrumsAcidAndBassForOneBeat)
{
    d.play();
    d->pad(6, true);
    d.render(8 * kStep); // one second of build
    d->pad(6, false);
    EXPECT_FALSE(d->build);
    EXPECT_EQ(d->drop, 1.0f);

    // Steps 8, 9, 10, 11 fall in the first beat after the release: only the lead plays.
    d.render(4 * kStep - 100);
    EXPECT_EQ(d->lastSteps[kLead].notes[0], 60 + 11);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 40 + 7);
    EXPECT_EQ(d->lastSteps[kBass].notes[0], 30 + 7);
    EXPECT_FALSE(d->acid.gateOpen());
    EXPECT_GT(d->drop, 0.5f);

    d.render(2 * kStep); // by step 13 the drop has fallen below one half: everything is back
    EXPECT_LT(d->drop, 0.5f);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 40 + 13);
    EXPECT_EQ(d->lastSteps[kBass].notes[0], 30 + 13);
    EXPECT_EQ(d->lastSteps[kDrums].lanes, 1u << kClosedHat);

    d.render(2 * 24000);
    EXPECT_LE(d->drop, 0.0f);
    EXPECT_GT(d->drop, -0.001f);

    // Releasing BUILD/DROP without a build does not drop.
    const float dropBefore = d->drop;
    d->pad(6, false);
    EXPECT_EQ(d->drop, dropBefore);
}

TEST_F(PadFixture, StutterLoopsTheLastSamplesHeard)
{
    struct Case
    {
        float bpm;
        int stutRateIndex;
        int loop;
    };
    // loop = stutLen beats at max(30, bpm), at least 32 samples
    const Case cases[] = { { 120.0f, 1, 12000 }, { 120.0f, 3, 3000 }, { 20.0f, 0, 96000 }, { 999.0f, 3, 360 } };
    for (const auto& c : cases)
    {
        EngineDriver e;
        e->pattern.bpm = c.bpm;
        e->params.stutLen = 1.0f / static_cast<float>(1 << c.stutRateIndex);
        e.play();
        e.render(4096);
        e->pad(5, true);
        EXPECT_TRUE(e->bus.stutterOn());
        EXPECT_EQ(e->bus.stutterLoopLength(), c.loop) << c.bpm << " bpm";
        EXPECT_TRUE(e->padHeld[5]);
        e->pad(5, false);
        EXPECT_FALSE(e->bus.stutterOn());
    }
}

TEST_F(PadFixture, NextPhraseCreatesCandidatesThenRotates)
{
    d.command(CommandKind::StoreScene, 0);
    const int expected[] = { 0, 1, 2, 0 };
    for (int press = 0; press < 4; ++press)
    {
        d->pad(7, true);
        EXPECT_TRUE(d->candidatesReady);
        EXPECT_EQ(d->tryIndex, expected[press]) << "press " << press;
        // Only the first press, which makes the candidates, sets a message.
        EXPECT_EQ(std::string(d->message.load()), press == 0 ? "3 NEXT PHRASES" : "STORED A");
        d.command(CommandKind::StoreScene, 0); // later presses set no message of their own
        d->pad(7, false);
        EXPECT_EQ(std::string(d->message.load()), "STORED A");
    }

    // The auditioned candidate plays on the lead track; the pattern's own lead is untouched.
    d->candidates[1].length = 16;
    for (int k = 0; k < 16; ++k)
        d->candidates[1].steps[k] = noteStep(90 + k);
    d->tryIndex = 1;
    d.play();
    d.render(2 * kStep + 100);
    EXPECT_EQ(d->lastSteps[kLead].notes[0], 92);
    EXPECT_EQ(d->pattern.tracks[kLead].steps[2].notes[0], 62);
}
