// The step clock, driven sample by sample through the real engine and voices.
// At 120 bpm and 48 kHz a beat is 24000 samples and a step 6000.

#include "EngineDriver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vlk;
using vlktest::drumStep;
using vlktest::EngineDriver;
using vlktest::noteStep;

namespace
{
constexpr int kStep = 6000;
constexpr int kBeat = 24000;

class Clock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        d->pattern = vlktest::emptyPattern(16, 120.0f);
        d->params.swing = 0.0f;
    }

    // Renders sample by sample until `pred` holds; returns that sample's index, or -1.
    int firstSampleWhere(int maxSamples, const std::function<bool()>& pred)
    {
        int found = -1;
        for (int i = 0; i < maxSamples && found < 0; ++i)
            d.renderEach(1, [&](int) {
                if (pred())
                    found = i;
            });
        return found;
    }

    // Acid steps numbered by their notes 40 + k; lead steps 60 + k.
    void numberedMelodicTracks(int acidLength, int leadLength)
    {
        auto& acidT = d->pattern.tracks[kAcid];
        auto& leadT = d->pattern.tracks[kLead];
        acidT.length = acidLength;
        leadT.length = leadLength;
        for (int k = 0; k < 64; ++k)
        {
            acidT.steps[k] = noteStep(40 + k);
            leadT.steps[k] = noteStep(60 + k);
        }
    }

    EngineDriver d;
};
} // namespace

TEST_F(Clock, OddStepsWaitForTheSwingDelay)
{
    struct Case
    {
        float patternSwing, paramSwing;
        int oddStart;
    };
    // sw = max(pattern, parameter) x 0.33 of a step
    const Case cases[] = { { 0.0f, 0.0f, kStep }, { 0.2f, 0.0f, 6396 }, { 0.0f, 0.6f, 7188 }, { 0.3f, 0.1f, 6594 } };
    for (const auto& c : cases)
    {
        d.stop();
        d.render(1);
        d->pattern.swing = c.patternSwing;
        d->params.swing = c.paramSwing;
        d.play();
        const int odd = firstSampleWhere(3 * kStep, [&] { return d->lastStep == 1; });
        EXPECT_NEAR(odd, c.oddStart, 1) << "swing " << c.patternSwing << "/" << c.paramSwing;
        const int even = firstSampleWhere(3 * kStep, [&] { return d->lastStep == 2; });
        EXPECT_NEAR(odd + 1 + even, 2 * kStep, 1) << "even steps are not delayed";
    }
}

TEST_F(Clock, SixteenStepTrackRepeatsUnderAThirtyTwoStepTrack)
{
    numberedMelodicTracks(16, 32);
    d.play();
    ASSERT_GE(firstSampleWhere(17 * kStep, [&] { return d->lastStep == 16; }), 0);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 40);      // acid step 0 again
    EXPECT_EQ(d->lastSteps[kLead].notes[0], 60 + 16); // lead step 16
    EXPECT_EQ(d->playStep.load(), 16);
}

TEST_F(Clock, LengthsOutsideOneToSixtyFourPlayAsTheirLimits)
{
    numberedMelodicTracks(0, 200);
    d.play();
    ASSERT_GE(firstSampleWhere(6 * kStep, [&] { return d->lastStep == 5; }), 0);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 40); // length 0 plays step 0 every step
    EXPECT_EQ(d->lastSteps[kLead].notes[0], 65);
}

TEST_F(Clock, NegativeHostPositionPlaysTheNonNegativeRemainder)
{
    numberedMelodicTracks(16, 16);
    d.play();
    d.host = { true, -1.0, 120.0 };
    d.render(1);
    EXPECT_EQ(d->lastStep, -4);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 40 + 12); // beat -1 is step 12 of a 16-step track
    EXPECT_EQ(d->playStep.load(), 60);
}

TEST_F(Clock, HostLoopBackStartsTheStepAtTheNewPositionAtOnce)
{
    numberedMelodicTracks(16, 16);
    d.play();
    d.host = { true, 7.9, 120.0 };
    d.render(kBeat / 4);
    EXPECT_EQ(d->lastStep, 32);
    d.host.beats = 0.0; // the host loops back
    d.render(1);
    EXPECT_EQ(d->lastStep, 0);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 40);
    // The engine's own position follows the host, so a host stop continues from there.
    d.host.playing = false;
    d.render(kStep + 100);
    EXPECT_EQ(d->lastStep, 1);
}

TEST_F(Clock, StopCutsAcidAndBassReleasesLeadAndRestartsAtStepZero)
{
    numberedMelodicTracks(16, 16);
    d->pattern.tracks[kBass].steps[0] = noteStep(36);
    d->pattern.tracks[kAcid].steps[0].slide = 1; // long acid gate, still open at the stop
    d.play();
    d.render(kStep / 2);
    ASSERT_TRUE(d->acid.gateOpen());
    ASSERT_TRUE(d->bass.gateOpen());
    ASSERT_TRUE(d->lead.voices[0].active);

    d.stop();
    d.render(1);
    EXPECT_FALSE(d->acid.gateOpen());
    EXPECT_FALSE(d->bass.gateOpen());
    EXPECT_EQ(d->lead.voices[0].adsr.stage, 4);
    EXPECT_EQ(d->lastStep, -1);
    EXPECT_EQ(d->ownBeats, 0.0);

    d.render(3 * kStep); // stopped: no step
    EXPECT_EQ(d->lastStep, -1);

    d.play();
    d.render(1);
    EXPECT_EQ(d->lastStep, 0);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 40);
}

TEST_F(Clock, LeadReleasePendingAtAStopFiresWhenTheRestartedPositionPassesIt)
{
    d->pattern.tracks[kLead].steps[0] = noteStep(72);
    d.play();
    d.render(kStep / 2);
    ASSERT_EQ(d->leadOffs.size(), 1u);
    EXPECT_DOUBLE_EQ(d->leadOffs[0].beat, 0.225);
    d.stop();
    d.render(10);
    EXPECT_EQ(d->leadOffs.size(), 1u);              // a stop leaves pending releases alone
    d->pattern.tracks[kLead].steps[0].gate = kRest; // nothing new on the restart
    d.play();
    d.render(5398); // position reaches 0.225 beat at sample 5400
    EXPECT_EQ(d->leadOffs.size(), 1u);
    d.render(4);
    EXPECT_TRUE(d->leadOffs.empty());
}

TEST_F(Clock, QueuedSceneSwitchesAtTheBarAndBringsItsTempo)
{
    vlk::Pattern scene = vlktest::emptyPattern(16, 90.0f);
    scene.tracks[kAcid].steps[0] = noteStep(50);
    d->scenes[2] = scene;
    d->sceneUsed[2] = true;

    // An unused queued scene stays queued through a bar line.
    d->queuedScene.store(5);
    d.play();
    d.render(17 * kStep);
    EXPECT_EQ(d->queuedScene.load(), 5);

    d->queuedScene.store(2);
    ASSERT_GE(firstSampleWhere(17 * kStep, [&] { return d->lastStep == 32; }), 0);
    EXPECT_EQ(d->queuedScene.load(), -1);
    EXPECT_EQ(d->currentScene.load(), 2);
    EXPECT_TRUE(vlktest::samePattern(d->pattern, scene));
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 50);
    EXPECT_EQ(d->bpm, 120.0f); // the tempo is fixed per block ...
    d.render(1);
    EXPECT_EQ(d->bpm, 90.0f); // ... and changes from the next block
}

TEST_F(Clock, ProbabilityZeroNeverFiresAndHundredDrawsNothing)
{
    numberedMelodicTracks(16, 16);
    d->pattern.tracks[kLead].length = 16;
    for (int k = 0; k < 16; ++k)
        d->pattern.tracks[kLead].steps[k].gate = kRest;
    d.play();
    d.render(kStep / 2);

    // Probability 100: the generator state is untouched by a step.
    const auto stateBefore = d->gen.state;
    d.render(kStep);
    EXPECT_EQ(d->lastStep, 1);
    EXPECT_EQ(d->lastSteps[kAcid].notes[0], 41);
    EXPECT_EQ(d->gen.state, stateBefore);

    // Probability 0: one draw per step and the step never plays.
    for (int k = 0; k < 16; ++k)
        d->pattern.tracks[kAcid].steps[k].probability = 0;
    std::uint32_t expected = d->gen.state;
    for (int k = 0; k < 20; ++k)
    {
        d.render(kStep);
        xorshift32(expected);
        EXPECT_EQ(d->lastSteps[kAcid].notes[0], 41);
    }
    EXPECT_EQ(d->gen.state, expected);
}

TEST_F(Clock, DrumRollsOfFourRepeatEverySixteenthOfABeatAtLowerVelocity)
{
    d->pattern.tracks[kDrums].steps[0] = drumStep(1u << kKick, 100, 4);
    d.play();
    d.render(1);
    EXPECT_FLOAT_EQ(d->drums[kKick].velocity, 100.0f / 127.0f * 0.85f);
    EXPECT_EQ(d->rollsLeft[kDrums], 3);

    int repeats[3] = { -1, -1, -1 };
    int previous = 3;
    d.renderEach(kStep, [&](int i) {
        if (d->rollsLeft[kDrums] != previous)
        {
            previous = d->rollsLeft[kDrums];
            repeats[2 - previous] = i + 1; // samples after the step start
        }
    });
    EXPECT_NEAR(repeats[0], 1500, 1); // 0.0625 beat
    EXPECT_NEAR(repeats[1], 3000, 1);
    EXPECT_NEAR(repeats[2], 4500, 1);
    EXPECT_FLOAT_EQ(d->drums[kKick].velocity, 100.0f / 127.0f * 0.8f);
}

TEST_F(Clock, AccentedDrumLanesHitAtFullVelocity)
{
    Step s = drumStep((1u << kKick) | (1u << kSnare), 90);
    s.accents = 1u << kSnare;
    d->pattern.tracks[kDrums].steps[0] = s;
    d.play();
    d.render(1);
    EXPECT_FLOAT_EQ(d->drums[kKick].velocity, 90.0f / 127.0f * 0.85f);
    EXPECT_FLOAT_EQ(d->drums[kSnare].velocity, 1.0f);
}

TEST_F(Clock, ClosedHatChokesTheOpenHatButNotTheReverse)
{
    d->params.drum.drumDecay = 1.0f; // hats ring longer than a step
    d->params.drum.hatDecay = 1.0f;
    d->pattern.tracks[kDrums].steps[0] = drumStep(1u << kOpenHat);
    d->pattern.tracks[kDrums].steps[1] = drumStep(1u << kClosedHat);
    d->pattern.tracks[kDrums].steps[2] = drumStep((1u << kClosedHat) | (1u << kOpenHat));
    d->pattern.tracks[kDrums].steps[3] = drumStep(1u << kOpenHat);
    d.play();
    d.render(kStep - 10);
    EXPECT_TRUE(d->drums[kOpenHat].active);
    d.render(20); // step 1: closed hat
    EXPECT_FALSE(d->drums[kOpenHat].active);
    d.render(kStep); // step 2: both in one step, the open hat is triggered after the choke
    EXPECT_TRUE(d->drums[kOpenHat].active);
    EXPECT_TRUE(d->drums[kClosedHat].active);
    d.render(kStep); // step 3: an open hat does not cut the ringing closed hat
    EXPECT_TRUE(d->drums[kOpenHat].active);
    EXPECT_TRUE(d->drums[kClosedHat].active);
}

TEST_F(Clock, GateLengthsByTrackSlideAndFollowingTie)
{
    struct Case
    {
        int track;
        bool slide, nextTie;
        double gateBeats; // release time after the step start
    };
    const Case cases[] = {
        { kAcid, false, false, 0.1375 }, { kAcid, true, false, 0.2625 }, { kAcid, false, true, 0.2625 },
        { kBass, false, false, 0.2 },    { kBass, true, false, 0.2625 }, { kBass, false, true, 0.2625 },
    };
    for (const auto& c : cases)
    {
        EngineDriver e;
        e->pattern = vlktest::emptyPattern(16, 120.0f);
        e->params.swing = 0.0f;
        Step s = noteStep(45);
        s.slide = c.slide ? 1 : 0;
        e->pattern.tracks[c.track].steps[0] = s;
        e->pattern.tracks[c.track].steps[1].gate = c.nextTie ? kTie : kNote; // a note keeps a long gate open
        e->pattern.tracks[c.track].steps[1].notes[0] = 47;
        e.play();
        e.render(10);
        const double off = c.track == kAcid ? e->acidOff : e->bassOff;
        EXPECT_DOUBLE_EQ(off, c.gateBeats) << "track " << c.track << " slide " << c.slide << " tie " << c.nextTie;
    }

    // Observed: a plain note's gate closes on time; a tie moves the close to
    // 0.1375 (acid) or 0.225 (bass) beat after the tie step.
    struct Observed
    {
        int track;
        bool tie;
        int closeSample;
    };
    for (const Observed c : { Observed { kAcid, false, 3300 }, Observed { kBass, false, 4800 },
                              Observed { kAcid, true, kStep + 3300 }, Observed { kBass, true, kStep + 5400 } })
    {
        EngineDriver e;
        e->pattern = vlktest::emptyPattern(16, 120.0f);
        e->params.swing = 0.0f;
        e->pattern.tracks[c.track].steps[0] = noteStep(45);
        if (c.tie)
            e->pattern.tracks[c.track].steps[1].gate = kTie;
        e.play();
        int closed = -1;
        e.renderEach(3 * kStep, [&](int i) {
            const bool open = c.track == kAcid ? e->acid.gateOpen() : e->bass.gateOpen();
            if (closed < 0 && ! open)
                closed = i;
        });
        EXPECT_NEAR(closed, c.closeSample, 2) << "track " << c.track << " tie " << c.tie;
    }
}

TEST_F(Clock, LeadReleasesAndTieExtensions)
{
    struct Case
    {
        bool nextTie;
        int releaseSample;
    };
    // Without a tie 0.225 beat; with a tie next, 0.25, then the tie pushes it to 0.2375 after itself.
    for (const Case c : { Case { false, 5400 }, Case { true, kStep + 5700 } })
    {
        EngineDriver e;
        e->pattern = vlktest::emptyPattern(16, 120.0f);
        e->params.swing = 0.0f;
        e->pattern.tracks[kLead].steps[0] = noteStep(67);
        if (c.nextTie)
            e->pattern.tracks[kLead].steps[1].gate = kTie;
        // A tie on the acid track never lengthens lead notes.
        e->pattern.tracks[kAcid].steps[0] = noteStep(40);
        e->pattern.tracks[kAcid].steps[1].gate = kTie;
        e.play();
        int released = -1;
        e.renderEach(3 * kStep, [&](int i) {
            if (released < 0 && e->lead.voices[0].adsr.stage == 4)
                released = i;
        });
        EXPECT_NEAR(released, c.releaseSample, 2) << "tie " << c.nextTie;
        EXPECT_TRUE(e->leadOffs.empty());
    }
}

TEST_F(Clock, ChordStepsStartOneVoicePerNoteAndNeverMoreThanFour)
{
    Step chord = noteStep(60);
    chord.noteCount = 200; // a damaged image: only four notes exist
    chord.notes[1] = 64;
    chord.notes[2] = 67;
    chord.notes[3] = 71;
    d->pattern.tracks[kLead].steps[0] = chord;
    d.play();
    d.render(1);
    int active = 0;
    for (const auto& v : d->lead.voices)
        active += v.active ? 1 : 0;
    EXPECT_EQ(active, 4);
    EXPECT_EQ(d->leadOffs.size(), 4u);
}

TEST_F(Clock, MutedAcidClosesItsGateAtTheNextStepThatIsNotATie)
{
    // A slid note's gate runs 300 samples into the next step; a muted step cuts it there.
    for (const bool muted : { false, true })
    {
        EngineDriver e;
        e->pattern = vlktest::emptyPattern(16, 120.0f);
        e->params.swing = 0.0f;
        Step slid = noteStep(45);
        slid.slide = 1;
        e->pattern.tracks[kAcid].steps[0] = slid;
        e->pattern.tracks[kAcid].steps[1] = noteStep(47);
        e.play();
        e.render(100);
        e->mute[kAcid] = muted;
        e.render(kStep - 100 + 50);
        EXPECT_EQ(e->acid.gateOpen(), ! muted);
        EXPECT_EQ(e->lastSteps[kAcid].notes[0], muted ? 45 : 47);
    }

    // A tie step reached while muted leaves the held note alone.
    Step slid = noteStep(45);
    slid.slide = 1;
    d->pattern.tracks[kAcid].steps[0] = slid;
    d->pattern.tracks[kAcid].steps[1].gate = kTie;
    d.play();
    d.render(100);
    d->mute[kAcid] = true;
    d.render(kStep - 100 + 50);
    EXPECT_TRUE(d->acid.gateOpen());
}

TEST_F(Clock, KeysTransposeMovesMelodicPartsButNotDrums)
{
    d->pattern.tracks[kAcid].steps[0] = noteStep(45);
    d->pattern.tracks[kLead].steps[0] = noteStep(69);
    d->transpose = 2;
    d.play();
    d.render(1);
    EXPECT_NEAR(d->acid.target, 440.0f * std::exp2((45 + 2 - 69) / 12.0f), 1e-3f);
    EXPECT_FLOAT_EQ(d->lead.voices[0].note, 71.0f);
}

TEST_F(Clock, PendingLeadReleasesNeverGrowTheListWhilePlaying)
{
    // Four-note chords on every step, stopped and restarted many times mid-note.
    for (int k = 0; k < 16; ++k)
    {
        Step chord = noteStep(60 + k);
        chord.noteCount = 4;
        d->pattern.tracks[kLead].steps[k] = chord;
    }
    const auto capacity = d->leadOffs.capacity();
    const void* storage = d->leadOffs.data();
    d.play();
    for (int round = 0; round < 40; ++round)
    {
        d.render(kStep * (1 + round % 7) + 1000);
        d.stop();
        d.render(64);
        d.play();
    }
    EXPECT_EQ(d->leadOffs.capacity(), capacity);
    EXPECT_EQ(static_cast<const void*>(d->leadOffs.data()), storage);

    // Even a full list takes new releases without growing: the earliest pending one is let go.
    d.stop();
    d.render(1);
    d->leadOffs.clear();
    while (d->leadOffs.size() < d->leadOffs.capacity())
        d->leadOffs.push_back({ 1.0e9 + static_cast<double>(d->leadOffs.size()), 20.0f });
    d.play();
    d.render(kStep / 2);
    EXPECT_EQ(d->leadOffs.capacity(), capacity);
    EXPECT_EQ(d->leadOffs.size(), capacity);
    EXPECT_EQ(static_cast<const void*>(d->leadOffs.data()), storage);
    int fresh = 0;
    for (const auto& off : d->leadOffs)
        fresh += off.beat < 1.0 ? 1 : 0;
    EXPECT_EQ(fresh, 4); // the chord's four releases took the places of the four earliest
}

TEST_F(Clock, EnergyAndPeakArePublished)
{
    d.command(CommandKind::Summon, 7);
    d.play();
    d.render(2 * kBeat);
    EXPECT_GT(d->peak.load(), 0.0f);
    EXPECT_GT(d->energy.load(), 0.08f);
    EXPECT_LE(d->energy.load(), 1.3f);
    d.stop();
    d.render(20 * kBeat, 512);
    EXPECT_NEAR(d->energy.load(), 0.08f, 0.01f);
    float empty = 0.0f;
    d->process(&empty, &empty, 0, false, 0.0, 0.0);
    EXPECT_EQ(d->peak.load(), 0.0f);
}
