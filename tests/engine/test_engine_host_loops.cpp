// The engine under a host that loops: lead notes scheduled to end at or past
// the loop end must not hang, and the list of pending releases must not pile
// up. At 120 bpm and 48 kHz a beat is 24000 samples.

#include "EngineDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace vlk;
using vlktest::noteStep;

namespace
{

constexpr double kRate = 48000.0;
constexpr double kBpm = 120.0;
constexpr double kSamplesPerBeat = kRate * 60.0 / kBpm;
constexpr int kBlock = 256;

int leadVoicesHeld(const Engine& e)
{
    int n = 0;
    for (const auto& v : e.lead.voices)
        n += (v.active && v.adsr.stage != 0 && v.adsr.stage != 4) ? 1 : 0;
    return n;
}

// Plays `passes` times through the host loop [start, end), splitting the
// block at the loop end as hosts do, and calls `afterBlock` after each block.
void playLoop(Engine& e, double start, double end, int passes, const std::function<void(int)>& afterBlock)
{
    float left[kBlock], right[kBlock];
    double beats = start;
    for (int pass = 0; pass < passes;)
    {
        const int toEnd = static_cast<int>(std::ceil((end - beats) * kSamplesPerBeat - 1e-6));
        const int n = std::clamp(toEnd, 1, kBlock);
        e.process(left, right, n, true, beats, kBpm);
        beats += n / kSamplesPerBeat;
        afterBlock(n);
        if (beats >= end - 1e-9)
        {
            beats = start; // the host jumps back
            ++pass;
        }
    }
}

} // namespace

TEST(HostLoops, LeadReleasesAtTheLoopEndNeitherHangNorPileUp)
{
    // A four-step lead track with a note on its last step (0.75 beat).
    struct Case
    {
        const char* name;
        float swing;
        bool tieOnFirstStep;
        double loopEnd;
        bool releaseInsideLoop; // the note's own release comes before the loop end
    };
    const Case cases[] = {
        { "swing 0.35 delays the last step past the end", 0.35f, false, 1.0, false }, // ends at 1.0039
        { "a tie across the wrap ends exactly at the end", 0.0f, true, 1.0, false },  // ends at 1.0
        { "a loop end off the step grid", 0.0f, false, 0.95, false },                 // ends at 0.975
        { "no swing ends inside the loop", 0.0f, false, 1.0, true },                  // ends at 0.975
    };
    constexpr int kPasses = 12; // more than the eight lead voices

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vlktest::EngineDriver d;
        d->pattern = vlktest::emptyPattern(4, 120.0f);
        d->params.swing = c.swing;
        d->pattern.tracks[kLead].steps[3] = noteStep(67);
        if (c.tieOnFirstStep)
            d->pattern.tracks[kLead].steps[0].gate = kTie;
        d.play();

        int maxHeld = 0, releasedInsideLoop = 0, notesStarted = 0, startedAndHeld = 0;
        std::size_t maxPending = 0;
        std::int64_t stepBefore = -1;
        playLoop(d.get(), 0.0, c.loopEnd, kPasses, [&](int) {
            const int held = leadVoicesHeld(d.get());
            maxHeld = std::max(maxHeld, held);
            maxPending = std::max(maxPending, d->leadOffs.size());
            // A block is far shorter than the note: the voice it started still holds.
            if (d->lastStep == 3 && stepBefore != 3)
            {
                ++notesStarted;
                startedAndHeld += held == 1 ? 1 : 0;
            }
            if (d->leadOffs.empty() && d->lastStep == 3 && held == 0)
                ++releasedInsideLoop;
            stepBefore = d->lastStep;
        });

        EXPECT_LE(maxHeld, 1);
        EXPECT_LE(maxPending, 1u);
        EXPECT_EQ(notesStarted, kPasses);
        EXPECT_EQ(startedAndHeld, kPasses);
        EXPECT_EQ(releasedInsideLoop > 0, c.releaseInsideLoop);
        // After the last jump nothing is left to sound on.
        float l[1], r[1];
        d->process(l, r, 1, true, 0.0, kBpm);
        EXPECT_EQ(leadVoicesHeld(d.get()), 0);
        EXPECT_TRUE(d->leadOffs.empty());
    }
}

// Small differences between where the engine expected the host to be and
// where it is (a host tempo the engine rounds, a tempo ramp inside a block)
// are not a jump: the pending release still fires at its own time.
TEST(HostLoops, HostPositionJitterIsNotAJumpBack)
{
    vlktest::EngineDriver d;
    d->pattern = vlktest::emptyPattern(4, 120.0f);
    d->params.swing = 0.0f;
    d->pattern.tracks[kLead].steps[0] = noteStep(67);
    d.play();

    float left[kBlock], right[kBlock];
    double beats = 0.0;
    d->process(left, right, kBlock, true, beats, kBpm);
    ASSERT_EQ(d->leadOffs.size(), 1u);
    beats += kBlock / kSamplesPerBeat - 0.01; // the host reports a little less than the engine played
    d->process(left, right, kBlock, true, beats, kBpm);
    EXPECT_EQ(d->leadOffs.size(), 1u);
    EXPECT_EQ(leadVoicesHeld(d.get()), 1);
}

// When stale releases fill the reserved list, making room must not release
// a note of the step being started, though an old entry holds the same pitch.
TEST(HostLoops, EvictionNeverReleasesANoteOfTheStepJustStarted)
{
    struct Case
    {
        const char* name;
        int noteCount;
    };
    const Case cases[] = { { "single note", 1 }, { "chord", 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vlktest::EngineDriver d;
        d->pattern = vlktest::emptyPattern(16, 120.0f);
        d->params.swing = 0.0f;
        Step step = noteStep(60);
        step.noteCount = static_cast<std::uint8_t>(c.noteCount);
        step.notes[1] = 64;
        step.notes[2] = 67;
        d->pattern.tracks[kLead].steps[0] = step;

        // Left over from stopped timelines: every entry far ahead, each on a
        // pitch the step plays.
        d->leadOffs.clear();
        while (d->leadOffs.size() < d->leadOffs.capacity())
            d->leadOffs.push_back({ 1.0e9 + static_cast<double>(d->leadOffs.size()),
                                    static_cast<float>(step.notes[d->leadOffs.size() % c.noteCount]) });
        const auto capacity = d->leadOffs.capacity();

        d.play();
        d.render(1); // the step starts on the first sample
        EXPECT_EQ(d->leadOffs.size(), capacity);
        EXPECT_EQ(d->leadOffs.capacity(), capacity);
        EXPECT_EQ(leadVoicesHeld(d.get()), c.noteCount); // every note of the step still holds
    }
}
