// The acid line generator and the acid dice.

#include "engine/Gen.h"
#include "GenSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using namespace vlk;
using namespace vlktest;

// Runs the acid line generator and its four dice from fixed seeds and checks the rules the
// resulting tracks must keep, rather than comparing whole stored lines. A Gen gets its state,
// fills or rewrites a Track, and the steps are read back; the state must be set before the call
// because the draws follow from it. The line tests look at pitch range, scale, ties and unused
// steps. The dice tests start from a finished line, keep a copy and compare step by step, so a
// write to the wrong field shows up.
bool sameStep(const Step& a, const Step& b)
{
    // Comparing raw bytes covers fields that no test names, so a field added to Step is checked
    // without a change here.
    return std::memcmp(&a, &b, sizeof(Step)) == 0;
}

// Step 0 must hold a plain root even though the three amounts after the density are 0.5: no
// accent, no slide, velocity 100.
TEST(GenAcid, DensityZeroIsTheRootAlone)
{
    const Step empty;
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (int key : { 0, 5, 11, 14 })
            for (std::uint32_t seed : { 1u, 0x2545F491u, 0xCAFEBABEu })
            {
                Track t;
                Gen g;
                g.state = seed;
                g.acid(t, mood, key, 0.0f, 0.5f, 0.5f, 0.5f);

                EXPECT_EQ(t.length, 16);
                const Step& first = t.steps[0];
                EXPECT_EQ(first.gate, kNote);
                EXPECT_EQ(first.noteCount, 1);
                // The root wraps at twelve: key 14 gives 14 % 12 + 24 = 26, the same note as key
                // 2.
                EXPECT_EQ(first.notes[0], (key % 12) + 24);
                EXPECT_EQ(first.accent, 0);
                EXPECT_EQ(first.slide, 0);
                EXPECT_EQ(first.velocity, 100);
                // Runs past the played length of 16, so leftovers in the unused steps fail as
                // well.
                for (int s = 1; s < kMaxSteps; ++s)
                    ASSERT_TRUE(sameStep(t.steps[s], empty)) << s;
            }
}

TEST(GenAcid, FullDensityFillsEveryStep)
{
    // w x density > 1 on every step: a note everywhere, so never a tie.
    Track t;
    Gen g;
    g.state = 4242;
    // The 0 and 1 after the density go with the flat slide 0 and accent 1 expected on the sixteen
    // steps below.
    g.acid(t, kMoodAcid, 9, 2.0f, 0.0f, 1.0f, 1.0f);
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ(t.steps[s].gate, kNote);
        EXPECT_EQ(t.steps[s].accent, 1);
        EXPECT_EQ(t.steps[s].slide, 0);
    }
}

TEST(GenAcid, LinesStayInScaleAndInShape)
{
    const Step empty;
    // Collected over the whole sweep, because a single line need not contain two ties in a row.
    bool chainedTie = false;
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (int key = 0; key < kNumKeys; ++key)
            for (float density : { 0.25f, 0.6f, 0.8f })
                for (float chaos : { 0.0f, 1.0f })
                    for (std::uint32_t seed = 1; seed <= 6; ++seed)
                    {
                        Track t;
                        Gen g;
                        g.state = seed * 0x9E3779B9u + static_cast<std::uint32_t>(mood * 12 + key);
                        g.acid(t, mood, key, density, 0.3f, 0.35f, chaos);
                        ASSERT_EQ(t.length, 16);
                        ASSERT_EQ(t.steps[0].gate, kNote);
                        const int L = scaleLength(mood);
                        // The extra octave down leaves room for an octave jump below the lowest
                        // degree. ALIEN in C gives 0 + 24 - 2 - 12 = 10, which is under the floor
                        // of 12 that the note check below applies.
                        const int lowest = key + 24 + degreePitch(mood, -1) - 12;
                        const int highest = key + 24 + degreePitch(mood, L + 1) + 12;
                        for (int s = 0; s < 16; ++s)
                        {
                            const Step& st = t.steps[s];
                            // A tie prolongs what came before it, so it may follow a note or
                            // another tie but not a rest. Step 0 was asserted to be a note, so s -
                            // 1 cannot fall below zero here.
                            if (st.gate == kTie)
                            {
                                ASSERT_NE(t.steps[s - 1].gate, kRest) << s;
                            }
                            if (st.gate != kNote)
                                continue;
                            const int n = st.notes[0];
                            ASSERT_EQ(st.noteCount, 1);
                            ASSERT_EQ(st.velocity, 100);
                            ASSERT_LE(st.accent, 1);
                            ASSERT_LE(st.slide, 1);
                            ASSERT_GE(n, 12);
                            ASSERT_GE(n, lowest < 12 ? 12 : lowest);
                            ASSERT_LE(n, highest);
                            // Note 12 is exempt because the floor can push a pitch off the scale:
                            // ALIEN in key 1 can reach 1 + 24 - 2 - 12 = 11, and holding that at
                            // 12 lands between two scale notes.
                            ASSERT_TRUE(n == 12 || noteInScale(n, mood, key))
                                << n << " mood " << mood << " key " << key;
                        }
                        for (int s = 16; s < kMaxSteps; ++s)
                            ASSERT_TRUE(sameStep(t.steps[s], empty));
                        // Starts at 2 because step 0 is a note, so the first possible pair of ties
                        // is on steps 1 and 2.
                        for (int s = 2; s < 16; ++s)
                            chainedTie = chainedTie || (t.steps[s].gate == kTie && t.steps[s - 1].gate == kTie);
                    }
    EXPECT_TRUE(chainedTie);
}

TEST(GenAcid, DeparturesReachOneDegreePastTheOctave)
{
    // Departures draw degrees -1..L+1, the motif only -1..L. For HYPNO in C
    // the highest note is degree 6 (15 semitones) plus an octave jump.
    int highest = 0;
    for (std::uint32_t seed = 1; seed < 400; ++seed)
    {
        Track t;
        Gen g;
        g.state = seed * 7919u;
        g.acid(t, kMoodHypno, 0, 0.8f, 0.0f, 0.0f, 0.0f);
        for (int s = 0; s < 16; ++s)
            if (t.steps[s].gate == kNote)
                highest = std::max(highest, static_cast<int>(t.steps[s].notes[0]));
    }
    // Equality checks both directions: going higher breaks the limit, and staying lower means the
    // extra degree was not drawn. The motif alone would stop at degree 5, the octave, giving 24 +
    // 12 + 12 = 48 instead of 51.
    EXPECT_EQ(highest, 24 + 15 + 12);
}

// Makes the starting line for the dice test. The Gen is local and starts from the seed, so equal
// arguments give an equal line.
Track acidLine(int mood, int key, std::uint32_t seed)
{
    Track t;
    Gen g;
    g.state = seed;
    g.acid(t, mood, key, 0.6f, 0.3f, 0.35f, 0.8f);
    return t;
}

// Parameter of the dice suite. A new value needs a call in runDice, a case in the masking switch
// of the test and an entry in the instantiation.
enum class AcidDice
{
    Notes,
    Accents,
    Slides,
    Octaves
};

// Only the notes dice needs mood and key, since it draws new scale degrees; the other three work
// on what the track already holds.
void runDice(Gen& g, Track& t, AcidDice d, int mood, int key)
{
    switch (d)
    {
        case AcidDice::Notes:
            g.dice_acidNotes(t, mood, key);
            break;
        case AcidDice::Accents:
            g.dice_accents(t);
            break;
        case AcidDice::Slides:
            g.dice_slides(t);
            break;
        case AcidDice::Octaves:
            g.dice_octaves(t);
            break;
    }
}

class GenAcidDice : public ::testing::TestWithParam<AcidDice>
{
};

TEST_P(GenAcidDice, TouchOnlyNotesAndOnlyTheirOwnField)
{
    const AcidDice dice = GetParam();
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (int key : { 0, 7, 11 })
            for (std::uint32_t seed = 1; seed <= 12; ++seed)
            {
                const Track before = acidLine(mood, key, seed * 1013u + static_cast<std::uint32_t>(mood));
                Track t = before;
                Gen g;
                g.state = seed * 0x85EBCA6Bu;
                g.state = g.state ? g.state : 1u;
                runDice(g, t, dice, mood, key);

                ASSERT_EQ(t.length, before.length);
                for (int s = 0; s < kMaxSteps; ++s)
                {
                    const Step& was = before.steps[s];
                    const Step& now = t.steps[s];
                    ASSERT_EQ(now.gate, was.gate) << s; // never creates or removes notes or ties
                    if (was.gate != kNote)
                    {
                        ASSERT_TRUE(sameStep(now, was)) << s;
                        continue;
                    }
                    // Puts the dice's own field back to its old value in a copy. Whatever still
                    // differs from the old step was changed by a dice that does not own it.
                    Step masked = now;
                    switch (dice)
                    {
                        case AcidDice::Notes:
                            masked.notes[0] = was.notes[0];
                            // Only re-rolled notes are held to the dice's range. The original line
                            // may lie outside it: HYPNO in C reaches 51 there, while the dice
                            // stops at degree 5, which is 24 + 12 = 36.
                            if (now.notes[0] != was.notes[0])
                            {
                                ASSERT_TRUE(noteInScale(now.notes[0], mood, key));
                                ASSERT_GE(now.notes[0], key + 24 + degreePitch(mood, -1));
                                ASSERT_LE(now.notes[0], key + 24 + degreePitch(mood, scaleLength(mood)));
                            }
                            break;
                        case AcidDice::Accents:
                            masked.accent = was.accent;
                            ASSERT_LE(now.accent, 1);
                            break;
                        case AcidDice::Slides:
                            masked.slide = was.slide;
                            ASSERT_LE(now.slide, 1);
                            break;
                        case AcidDice::Octaves:
                            masked.notes[0] = was.notes[0];
                            if (now.notes[0] != was.notes[0])
                            {
                                ASSERT_GE(now.notes[0], 24);
                                ASSERT_LE(now.notes[0], 84);
                                const int diff = now.notes[0] - was.notes[0];
                                // A shift is a full octave unless a limit cut it short: 80 + 12 =
                                // 92 is held at 84, a difference of only 4.
                                ASSERT_TRUE(diff == 12 || diff == -12 || now.notes[0] == 24 || now.notes[0] == 84);
                            }
                            break;
                    }
                    ASSERT_TRUE(sameStep(masked, was)) << s;
                }
            }
}

INSTANTIATE_TEST_SUITE_P(GenAcidDiceKinds, GenAcidDice,
                         ::testing::Values(AcidDice::Notes, AcidDice::Accents, AcidDice::Slides, AcidDice::Octaves));

TEST(GenAcidNotes, AlienDrawsDegreesMinusOneToSix)
{
    // Every step a note, so many re-rolls per run.
    int lowest = 1000;
    int highest = -1000;
    for (std::uint32_t seed = 1; seed < 200; ++seed)
    {
        Track t;
        clearTrack(t, 16);
        for (int s = 0; s < 16; ++s)
        {
            t.steps[s].gate = kNote;
            t.steps[s].noteCount = 1;
            // Zero marks a note that was not re-rolled. It cannot be mistaken for a draw, because
            // the lowest expected one is 25.
            t.steps[s].notes[0] = 0;
        }
        Gen g;
        g.state = seed * 2654435761u;
        g.dice_acidNotes(t, kMoodAlien, 3);
        for (int s = 0; s < 16; ++s)
            if (t.steps[s].notes[0] != 0)
            {
                lowest = std::min(lowest, static_cast<int>(t.steps[s].notes[0]));
                highest = std::max(highest, static_cast<int>(t.steps[s].notes[0]));
            }
    }
    EXPECT_EQ(lowest, 3 + 24 - 2);   // degree -1: top note an octave down
    EXPECT_EQ(highest, 3 + 24 + 12); // degree 6: the root an octave up
}

TEST(GenAcidOctaves, ClampedTo24Through84)
{
    Track t;
    clearTrack(t, 16);
    // Two starts sit on the limits and two lie within an octave of them: 80 goes to 68 or is held
    // at 84, and 30 goes to 42 or is held at 24.
    const int start[4] = { 84, 24, 80, 30 };
    for (int s = 0; s < 16; ++s)
    {
        t.steps[s].gate = kNote;
        t.steps[s].noteCount = 1;
        t.steps[s].notes[0] = static_cast<std::uint8_t>(start[s % 4]);
    }
    bool sawTopHeld = false;
    bool sawBottomHeld = false;
    for (std::uint32_t seed = 1; seed < 300; ++seed)
    {
        Track d = t;
        Gen g;
        g.state = seed * 0x27D4EB2Du;
        g.dice_octaves(d);
        for (int s = 0; s < 16; ++s)
        {
            const int n = d.steps[s].notes[0];
            ASSERT_GE(n, 24);
            ASSERT_LE(n, 84);
            if (start[s % 4] == 80 && n != 80)
            {
                ASSERT_TRUE(n == 84 || n == 68);
            }
            if (start[s % 4] == 30 && n != 30)
            {
                ASSERT_TRUE(n == 42 || n == 24);
            }
        }
        // Looks at steps 2 and 3, which start at 80 and 30. Steps 0 and 1 start on the limits, so
        // finding 84 or 24 there would prove nothing about clamping.
        sawTopHeld = sawTopHeld || d.steps[2].notes[0] == 84;
        sawBottomHeld = sawBottomHeld || d.steps[3].notes[0] == 24;
    }
    EXPECT_TRUE(sawTopHeld);
    EXPECT_TRUE(sawBottomHeld);
}

} // namespace
