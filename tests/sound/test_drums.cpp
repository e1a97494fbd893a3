// The eight drum recipes: how long each hit lasts, the decay floor, the clap's
// burst phase and the kit crush.

#include "core/Pattern.h"
#include "sound/DrumVoice.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vlk::DrumParams;
using vlk::DrumVoice;
using vlk::kClap, vlk::kClosedHat, vlk::kCowbell, vlk::kKick, vlk::kLowTom, vlk::kOpenHat, vlk::kRim, vlk::kSnare;

enum Kit
{
    Grit909 = 0,
    Deep808,
    Warped,
    LiveBreak,
    ToyBox
};

// Number of ticks a fresh hit stays active, and its samples.
int activeTicks(DrumVoice& v, const DrumParams& p, std::vector<float>* out = nullptr)
{
    int n = 0;
    while (v.active && n < 10000000)
    {
        const float y = v.tick(p);
        if (out)
            out->push_back(y);
        ++n;
    }
    return n;
}

struct LengthCase
{
    int lane;
    int kit;
    float drumDecay;
    float attackSeconds;
    float decaySeconds; // the amp envelope's decay time for this hit
    float rate;
};

class DrumVoiceLength : public ::testing::TestWithParam<LengthCase>
{
};

// A hit lasts its attack plus 2.5 decay times (1 down to 1e-5), then turns itself off.
TEST_P(DrumVoiceLength, TurnsItselfOffAfterItsEnvelope)
{
    const LengthCase c = GetParam();
    DrumParams p;
    p.kit = c.kit;
    p.drumDecay = c.drumDecay;
    DrumVoice v;
    v.trigger(c.lane, 1.0f, p, c.rate, 0.0f);
    ASSERT_TRUE(v.active);
    const int ticks = activeTicks(v, p);
    const double expected = c.rate * (c.attackSeconds + std::log(1e5) / 4.6 * c.decaySeconds);
    EXPECT_NEAR(ticks, expected, 0.01 * expected + 3.0);
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.tick(p), 0.0f); // silent once off
}

INSTANTIATE_TEST_SUITE_P(Recipes, DrumVoiceLength,
                         ::testing::Values(
                             // kick: (kickDecay x 1.4 + 0.4) x kit factor, drumDecay not used
                             LengthCase { kKick, Grit909, 0.5f, 0.0008f, 0.418f, 48000.0f },
                             LengthCase { kKick, Deep808, 0.0f, 0.0008f, 0.99f, 44100.0f },
                             LengthCase { kKick, ToyBox, 1.0f, 0.0008f, 0.132f, 48000.0f },
                             // snare body: d x body factor, d = drumDecay x 1.3 + 0.35
                             LengthCase { kSnare, Grit909, 0.5f, 0.0005f, 0.12f, 48000.0f },
                             LengthCase { kSnare, LiveBreak, 1.0f, 0.0005f, 0.297f, 96000.0f },
                             LengthCase { kSnare, ToyBox, 0.0f, 0.0005f, 0.021f, 48000.0f },
                             LengthCase { kClap, Grit909, 0.5f, 0.0005f, 0.22f, 48000.0f },
                             LengthCase { kClap, Grit909, 0.0f, 0.0005f, 0.077f, 22050.0f },
                             // hats: closed decays far sooner than open; TOY BOX shortens both
                             LengthCase { kClosedHat, Grit909, 0.5f, 0.0005f, 0.065f, 48000.0f },
                             LengthCase { kClosedHat, ToyBox, 0.5f, 0.0005f, 0.039f, 48000.0f },
                             LengthCase { kOpenHat, Grit909, 0.5f, 0.0005f, 0.43f, 48000.0f },
                             LengthCase { kOpenHat, Deep808, 1.0f, 0.0005f, 0.7095f, 44100.0f },
                             LengthCase { kLowTom, Grit909, 0.5f, 0.0005f, 0.32f, 48000.0f },
                             LengthCase { kRim, Warped, 1.0f, 0.0005f, 0.03f, 192000.0f }, // fixed, drumDecay not used
                             LengthCase { kCowbell, Grit909, 0.5f, 0.0005f, 0.25f, 48000.0f },
                             LengthCase { kCowbell, ToyBox, 0.5f, 0.0005f, 0.6f, 48000.0f },
                             // a drumDecay below the knob's range drives the decay negative: the floor keeps 2 ms
                             LengthCase { kSnare, Grit909, -1.0f, 0.0005f, 0.002f, 48000.0f },
                             LengthCase { kCowbell, Grit909, -5.0f, 0.0005f, 0.002f, 44100.0f }));

TEST(DrumVoice, ClapLastsItsThirtyThreeMillisecondBurstsEvenWhenItsEnvelopeDiesFirst)
{
    for (const float rate : { 22050.0f, 48000.0f, 192000.0f })
    {
        DrumParams p;
        p.drumDecay = -1.0f; // amp decay at the 2 ms floor: the envelope is gone after 5 ms
        DrumVoice v;
        v.trigger(kClap, 1.0f, p, rate, 0.0f);
        const int ticks = activeTicks(v, p);
        EXPECT_GE(ticks, static_cast<int>(0.033f * rate)) << rate;
        EXPECT_LE(ticks, static_cast<int>(0.0335f * rate)) << rate;
    }
}

TEST(DrumVoice, ClapBurstsRestartThreeTimes)
{
    DrumParams p;
    DrumVoice v;
    v.trigger(kClap, 1.0f, p, 48000.0f, 0.0f);
    std::vector<float> out;
    for (int i = 0; i < 48 * 40; ++i)
        out.push_back(v.tick(p));
    // each 11 ms burst starts loud and falls by e^-6: compare the first and last ms of each
    for (int burst = 0; burst < 3; ++burst)
    {
        const int start = burst * 528;
        const std::vector<float> head(out.begin() + start + 2, out.begin() + start + 50);
        const std::vector<float> tail(out.begin() + start + 470, out.begin() + start + 526);
        EXPECT_GT(vlktest::rms(head), 8.0 * vlktest::rms(tail)) << "burst " << burst;
    }
}

TEST(DrumVoice, RetriggerRestartsTheSameVoiceInsteadOfStacking)
{
    DrumParams p;
    DrumVoice v;
    v.trigger(kLowTom, 1.0f, p, 48000.0f, 0.0f);
    for (int i = 0; i < 2000; ++i)
        v.tick(p);
    const float levelBefore = v.amp.level;
    v.trigger(kLowTom, 0.5f, p, 48000.0f, 0.0f);
    EXPECT_EQ(v.phase, 0.0f);
    EXPECT_EQ(v.amp.level, levelBefore); // rises from where it was
    EXPECT_EQ(v.amp.stage, 1);
    EXPECT_EQ(v.velocity, 0.5f);
}

TEST(DrumVoice, PitchFollowsDrumPitchAndOffsetInOctaves)
{
    const struct
    {
        float drumPitch, offset, ratio;
    } cases[] = { { 0.0f, 0.0f, 1.0f },
                  { 12.0f, 0.0f, 2.0f },
                  { -12.0f, 0.0f, 0.5f },
                  { 0.0f, 0.01f, 1.00695555f },
                  { 6.0f, -0.5f, 1.0f } };
    for (const auto& c : cases)
    {
        DrumParams p;
        p.drumPitch = c.drumPitch;
        DrumVoice v;
        v.trigger(kLowTom, 1.0f, p, 48000.0f, c.offset);
        EXPECT_NEAR(v.freq, 120.0f * c.ratio, 1e-3f) << c.drumPitch << " " << c.offset;
    }
}

struct CrushCase
{
    int kit;
    float drumCrush;
    int run;     // samples each crushed value is held for
    float steps; // quantisation levels per unit
};

class DrumVoiceCrush : public ::testing::TestWithParam<CrushCase>
{
};

TEST_P(DrumVoiceCrush, HoldsAndQuantisesEachValue)
{
    const CrushCase c = GetParam();
    DrumParams p;
    p.kit = c.kit;
    p.drumCrush = c.drumCrush;
    DrumVoice v;
    v.trigger(kKick, 1.0f, p, 48000.0f, 0.0f);
    std::vector<float> out;
    for (int i = 0; i < 4800; ++i)
        out.push_back(v.tick(p));

    // A fresh voice holds its (zero) held value first; the first new value comes at
    // index run - 1, and from there on values change only every `run` samples.
    const int first = c.run - 1;
    int boundaries = 0, changed = 0;
    for (int i = first + 1; i < static_cast<int>(out.size()); ++i)
    {
        const bool boundary = (i - first) % c.run == 0;
        if (! boundary)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], out[static_cast<std::size_t>(i - 1)]) << "sample " << i;
        else
        {
            ++boundaries;
            changed += out[static_cast<std::size_t>(i)] != out[static_cast<std::size_t>(i - 1)];
        }
    }
    EXPECT_GT(changed, boundaries / 4); // and the signal does move

    if (c.steps > 0.0f)
        for (const float y : out)
        {
            const float units = y * c.steps;
            ASSERT_NEAR(units, std::round(units), 2e-3f * std::fabs(units) + 1e-3f) << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Kits, DrumVoiceCrush,
                         ::testing::Values(CrushCase { Grit909, 0.0f, 1, 0.0f },      // no crush at all
                                           CrushCase { Warped, 0.0f, 3, 461.3739f },  // kit adds 0.35: 2^8.85
                                           CrushCase { ToyBox, 0.0f, 2, 861.0779f },  // kit adds 0.25: 2^9.75
                                           CrushCase { Grit909, 0.5f, 7, 181.0193f }, // 2^7.5
                                           CrushCase { Grit909, 1.0f, 25, 8.0f },     // 2^3
                                           CrushCase { Grit909, 0.01f, 1, 0.0f }));   // at the threshold: off

TEST(DrumVoice, HatsStartFromFreshRandomPhasesOnEveryHit)
{
    DrumParams p;
    DrumVoice v;
    v.trigger(kOpenHat, 1.0f, p, 48000.0f, 0.0f);
    float first[6];
    for (int i = 0; i < 6; ++i)
        first[i] = v.hatPhase[i];
    v.trigger(kOpenHat, 1.0f, p, 48000.0f, 0.0f);
    int differing = 0;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_GE(v.hatPhase[i], 0.0f);
        EXPECT_LT(v.hatPhase[i], 1.0f);
        differing += v.hatPhase[i] != first[i];
    }
    EXPECT_EQ(differing, 6);
}

TEST(DrumVoice, ForeignLaneAndKitNumbersStayInBounds)
{
    DrumParams p;
    DrumVoice v;
    v.trigger(9, 1.0f, p, 48000.0f, 0.0f);
    EXPECT_FALSE(v.active); // no such lane: nothing starts
    for (const int kit : { -3, 5, 1000 })
    {
        p.kit = kit;
        for (int lane = 0; lane < 8; ++lane)
        {
            v.trigger(lane, 1.0f, p, 48000.0f, 0.0f);
            for (int i = 0; i < 2000; ++i)
                ASSERT_TRUE(std::isfinite(v.tick(p)));
        }
    }
}

// The fast path keeps the amp's decay and the end check in lines that run on
// across calls, so how the engine cuts a hit into runs must change no sample of
// it nor the sample it ends on; with runs of one it ends where tick does.
TEST(DrumVoice, FastRunLengthChangesNoSampleNorTheEnd)
{
    constexpr int kSecond = 6000;             // the retrigger, 125 ms in
    constexpr int kLength = kSecond + 130000; // the longest hit here lasts 2.5 s
    // samples, and the first sample after the voice turned itself off (-1: still on)
    auto render = [](int lane, const DrumParams& p, int run, int& endedAt) {
        DrumVoice v;
        std::vector<float> out(kLength);
        endedAt = -1;
        for (int done = 0; done < kLength; done += run)
        {
            if (done < run || (done >= kSecond && done < kSecond + run)) // the second retriggers a live voice
                v.trigger(lane, 0.9f, p, 48000.0f, 0.0f);
            const int n = std::min(run, kLength - done);
            v.render<vlk::FastMaths>(out.data() + done, n, p);
            if (v.active)
                endedAt = -1;
            else if (endedAt < 0)
                endedAt = done + n;
        }
        return out;
    };
    struct Setting
    {
        float drumDecay, drumCrush;
    };
    // ordinary, crushed, and a 2 ms amp that dies long before a clap's bursts end
    for (const Setting setting : { Setting { 0.5f, 0.0f }, Setting { 0.7f, 0.4f }, Setting { -5.0f, 0.0f } })
        for (int kit = Grit909; kit <= ToyBox; ++kit)
            for (int lane : { kKick, kSnare, kClap, kClosedHat, kOpenHat, kLowTom, kRim, kCowbell })
            {
                DrumParams p;
                p.kit = kit;
                p.drumDecay = setting.drumDecay;
                p.drumCrush = setting.drumCrush;
                int singleEnd = 0;
                const std::vector<float> single = render(lane, p, 1, singleEnd);
                ASSERT_GT(vlktest::rms(single), 1e-4) << "lane " << lane << ", kit " << kit;

                DrumVoice ticked;
                ticked.trigger(lane, 0.9f, p, 48000.0f, 0.0f);
                for (int i = 0; i < kSecond; ++i)
                    ticked.tick(p);
                ticked.trigger(lane, 0.9f, p, 48000.0f, 0.0f);
                const int tickedLength = activeTicks(ticked, p);
                EXPECT_EQ(singleEnd, kSecond + tickedLength) << "lane " << lane << ", kit " << kit;

                for (int run : { 3, 25, 240 })
                {
                    int end = 0;
                    EXPECT_EQ(render(lane, p, run, end), single)
                        << "lane " << lane << ", kit " << kit << ", runs of " << run;
                    // a run reports the end at its last sample
                    EXPECT_GE(end, singleEnd) << "lane " << lane << ", kit " << kit << ", runs of " << run;
                    EXPECT_LT(end, singleEnd + run) << "lane " << lane << ", kit " << kit << ", runs of " << run;
                }
            }
}

} // namespace

namespace
{

// Between their edges the fast hats hold each oscillator's level and count the
// samples to its next edge ahead of time: at the slowest oscillators (lowest
// pitch, highest rate) and the fastest, no edge may slip past that count
// without its correction. A missed one is a whole square step off for a
// sample, far above these bounds.
TEST(DrumVoice, FastHatsKeepEveryEdgeCorrectionAtEveryPitchAndRate)
{
    for (float rate : { 44100.0f, 48000.0f, 192000.0f })
        for (float pitch : { -12.0f, 0.0f, 12.0f })
            for (int kit : { Deep808, Grit909 })
                for (int lane : { kClosedHat, kOpenHat })
                {
                    DrumParams p;
                    p.kit = kit;
                    p.drumPitch = pitch;
                    p.hatDecay = 1.0f;
                    p.drumDecay = 1.0f;
                    DrumVoice fast, exact;
                    fast.trigger(lane, 1.0f, p, rate, 0.0f);
                    exact.trigger(lane, 1.0f, p, rate, 0.0f);
                    const int length = static_cast<int>(0.25f * rate);
                    std::vector<float> fastOut(static_cast<std::size_t>(length)), exactOut;
                    for (int i = 0; i < length; i += 97)
                        fast.render<vlk::FastMaths>(fastOut.data() + i, std::min(97, length - i), p);
                    for (int i = 0; i < length; ++i)
                        exactOut.push_back(exact.tick(p));
                    const vlktest::NullFigure f =
                        vlktest::nullFigure(fastOut, exactOut, static_cast<std::size_t>(rate / 100.0f));
                    EXPECT_LT(f.whole, -115.0)
                        << "lane " << lane << ", kit " << kit << ", pitch " << pitch << ", rate " << rate;
                    EXPECT_LT(f.window, -100.0)
                        << "lane " << lane << ", kit " << kit << ", pitch " << pitch << ", rate " << rate;
                }
}

} // namespace
