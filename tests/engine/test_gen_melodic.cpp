// Melodies, chords, bass lines and the candidate next phrases.

#include "engine/Gen.h"
#include "GenSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
using namespace vlk;
using namespace vlktest;

// Compares raw bytes, so fields that do not sound, such as the notes beyond noteCount, count as
// well: two steps are the same here only if they agree in all of them.
bool sameStep(const Step& a, const Step& b)
{
    return std::memcmp(&a, &b, sizeof(Step)) == 0;
}

// A state whose first two uniform draws fall below 0.5 (or not) as asked.
std::uint32_t seedWithHalves(bool firstLow, bool secondLow)
{
    // Only a hit ends this search, which comes quickly when the draws are even: each of the four
    // pairs then belongs to about a quarter of the seeds. The probing generator is thrown away,
    // and a caller that starts from the returned state sees the same two draws again.
    for (std::uint32_t seed = 1;; ++seed)
    {
        Gen g;
        g.state = seed;
        const bool a = g.uniform() < 0.5f;
        const bool b = g.uniform() < 0.5f;
        if (a == firstLow && b == secondLow)
            return seed;
    }
}

// ---------------------------------------------------------------- melody

Track melodyOf(int mood, int key, int shape, float density, std::uint32_t seed)
{
    Track t;
    Gen g;
    g.state = seed;
    g.melody(t, mood, key, shape, density);
    return t;
}

TEST(GenMelody, ArpeggioAtFullDensityIsFixed)
{
    // Density 2 places a note on every step; the arpeggio's degrees follow
    // the step alone.
    const int expected[16] = { 48, 51, 55, 60, 48, 51, 55, 60,   // degrees 0 2 4 7 of DARK in C
                               51, 55, 58, 63, 51, 55, 58, 63 }; // the same two degrees higher
    for (std::uint32_t seed : { 1u, 77u, 0xFEEDF00Du })
    {
        const Track t = melodyOf(kMoodDark, 0, 4, 2.0f, seed);
        EXPECT_EQ(t.length, 32);
        // Step 31 is left out because the last note is replaced by an ending, checked below. Step
        // 9, for one, takes expected[9] = 55, which is degree 4 above the 48 that key C gives.
        for (int s = 0; s < 31; ++s)
        {
            EXPECT_EQ(t.steps[s].gate, kNote);
            EXPECT_EQ(t.steps[s].notes[0], expected[s % 16]) << s;
            EXPECT_EQ(t.steps[s].velocity, s % 4 == 0 ? 105 : 85);
        }
        // Ending: the root an octave up (degree 7), or degree 4.
        EXPECT_TRUE(t.steps[31].notes[0] == 60 || t.steps[31].notes[0] == 55) << int(t.steps[31].notes[0]);
    }
}

struct ShapeStepCase
{
    int shape, mood, step;
    std::set<int> notes; // key C
};

TEST(GenMelody, ShapeDegreesAtChosenSteps)
{
    // L is the number of notes in the scale and g the step over 32. WAVE in ACID at step 4 has g =
    // 0.125, so the sine is 1 and 0.7 * 5 = 3.5 rounds to 4; adding 2 gives degree 6, one octave
    // and one degree up, 12 + 3 = 15. RISE in DARK at step 16 has 1.5 * 7 * 0.5 = 5.25, cut to 5,
    // and a draw of 0 or 1 leaves 8 or 10 semitones.
    const ShapeStepCase cases[] = {
        // WAVE: round(0.7 L sin(4 pi g)) + 2, halves away from zero.
        { 0, kMoodAcid, 0, { 48 + 5 } },  // degree 2
        { 0, kMoodAcid, 4, { 48 + 15 } }, // 3.5 rounds to 4: degree 6
        { 0, kMoodAcid, 8, { 48 + 5 } },  // sin(pi) is 0: degree 2
        { 0, kMoodAcid, 12, { 48 - 5 } }, // -3.5 rounds to -4: degree -2
        { 0, kMoodDark, 4, { 48 + 12 } }, // 4.9 rounds to 5: degree 7
        { 0, kMoodDark, 2, { 48 + 8 } },  // 3.46 rounds to 3: degree 5
        // RISE: trunc(1.5 L g) + 0 or 1.
        { 1, kMoodDark, 16, { 48 + 8, 48 + 10 } }, // degree 5 or 6
        { 1, kMoodDark, 0, { 48, 49 } },
        // FALL: trunc(1.5 L (1 - g)) - 1 + 0 or 1.
        { 2, kMoodDark, 16, { 48 + 7, 48 + 8 } },  // degree 4 or 5
        { 2, kMoodDark, 0, { 48 + 15, 48 + 17 } }, // degree 9 or 10
        // QUESTION & ANSWER: rising pairs, then a slow fall, plus 0 or 1.
        { 3, kMoodDark, 2, { 48 + 5, 48 + 7 } },    // degree 3 or 4
        { 3, kMoodDark, 16, { 48 + 10, 48 + 12 } }, // degree 6 or 7
        { 3, kMoodDark, 25, { 48 + 5, 48 + 7 } },   // 6 - 3 = 3, or 4
    };
    for (const auto& c : cases)
        for (std::uint32_t seed : { 3u, 1234u, 99991u, 0xABCDEFu })
        {
            // Density 2 puts a note on every step, so the chosen step is sure to have one, and the
            // ending then falls on step 31, beyond all the steps in the table.
            const Track t = melodyOf(c.mood, 0, c.shape, 2.0f, seed);
            ASSERT_EQ(t.steps[c.step].gate, kNote);
            EXPECT_TRUE(c.notes.count(t.steps[c.step].notes[0]) == 1)
                << "shape " << c.shape << " step " << c.step << " got " << int(t.steps[c.step].notes[0]);
        }
}

// At density 2 every step has a note, so pitches can be compared directly. The motif is eight
// steps long; the second pass must equal it whole, the third up to its last two steps.
TEST(GenMelody, HookRepeatsTheMotifAndLiftsTheTails)
{
    for (std::uint32_t seed : { 5u, 6u, 7u, 8u })
    {
        const Track t = melodyOf(kMoodFunky, 2, 5, 2.0f, seed);
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(t.steps[s + 8].notes[0], t.steps[s].notes[0]);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(t.steps[s + 16].notes[0], t.steps[s].notes[0]);
        // Steps 22 and 23 are motif degrees 6 and 7 lifted by one degree.
        for (int s : { 22, 23 })
            EXPECT_GT(t.steps[s].notes[0], t.steps[s - 16].notes[0]);
    }
}

// The shapes run from -1 to 9, past both ends of the 0 to 7 that the golden patterns use, since a
// number outside that range must still give a proper melody.
TEST(GenMelody, EveryShapeStaysInScaleWithItsAccentsAndEnding)
{
    for (int shape = -1; shape <= 9; ++shape)
        for (int mood = 0; mood < kNumMoods; ++mood)
            for (int key = 0; key < kNumKeys; key += 3)
                for (float density : { 0.0f, 0.3f, 0.9f })
                    for (std::uint32_t seed = 1; seed <= 4; ++seed)
                    {
                        const Track t = melodyOf(mood, key, shape, density,
                                                 seed * 0x9E3779B9u + static_cast<std::uint32_t>(shape + 7));
                        ASSERT_EQ(t.length, 32);
                        const int L = scaleLength(mood);
                        const int base = key + 48;
                        int last = -1;
                        for (int s = 0; s < 32; ++s)
                        {
                            const Step& st = t.steps[s];
                            if (st.gate == kTie)
                            {
                                ASSERT_NE(t.steps[s - 1].gate, kRest);
                            }
                            if (st.gate != kNote)
                                continue;
                            last = s;
                            ASSERT_EQ(st.noteCount, 1);
                            ASSERT_EQ(st.velocity, s % 4 == 0 ? 105 : 85);
                            ASSERT_TRUE(noteInScale(st.notes[0], mood, key)) << int(st.notes[0]);
                            ASSERT_GE(st.notes[0], 12);
                            ASSERT_LE(st.notes[0], 120);
                        }
                        // The ending is applied when the last note lies in the last eight steps.
                        // DARK in C must then close on 48 + 12 = 60 or 48 + 7 = 55; an earlier
                        // last note keeps the pitch of its shape, which a later test checks.
                        if (last >= 24)
                        {
                            const int n = t.steps[last].notes[0];
                            ASSERT_TRUE(n == base + degreePitch(mood, L) || n == base + degreePitch(mood, 4))
                                << "shape " << shape << " mood " << mood;
                        }
                    }
}

// Shapes 6 and 7 walk at random, and 8 and -2 must keep to the same limits. In DARK in C, with L =
// 7, these are degree -2, 48 - 4 = 44, and degree 10, 48 + 17 = 65. The ending's degrees 4 and L
// lie between them, so the last note needs no exception.
TEST(GenMelody, RandomWalkStaysWithinMinusTwoAndLPlusThree)
{
    for (int shape : { 6, 7, 8, -2 })
        for (int mood = 0; mood < kNumMoods; ++mood)
        {
            const int L = scaleLength(mood);
            const int low = 48 + degreePitch(mood, -2);
            const int high = 48 + degreePitch(mood, L + 3);
            int seenLow = 1000;
            int seenHigh = 0;
            for (std::uint32_t seed = 1; seed <= 600; ++seed)
            {
                const Track t = melodyOf(mood, 0, shape, 0.9f, seed * 2246822519u);
                for (int s = 0; s < 32; ++s)
                    if (t.steps[s].gate == kNote)
                    {
                        const int n = t.steps[s].notes[0];
                        ASSERT_GE(n, low) << shape << " " << mood;
                        ASSERT_LE(n, high) << shape << " " << mood;
                        seenLow = std::min(seenLow, n);
                        seenHigh = std::max(seenHigh, n);
                    }
            }
            // With enough notes per phrase the walk presses against both limits.
            if (shape != 6)
            {
                // Shape 6 is left out because it plays few notes whatever density it is given, so
                // it need not reach both limits within 600 seeds. For the others equality shows
                // that the walk really gets to its limits and is not held in a narrower band.
                EXPECT_EQ(seenLow, low) << shape << " " << mood;
                EXPECT_EQ(seenHigh, high) << shape << " " << mood;
            }
        }
}

TEST(GenMelody, NoNoteInTheLastEightStepsMeansNoEnding)
{
    // Arpeggio at density 0: notes only on downbeats (p = 0.25), degree 0 or 2.
    int checked = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        const Track t = melodyOf(kMoodDark, 0, 4, 0.0f, seed);
        int last = -1;
        for (int s = 0; s < 32; ++s)
            if (t.steps[s].gate == kNote)
                last = s;
        // Keeps only phrases that have a note but none from step 24 on. Their last note must still
        // be the arpeggio's own, 48 on steps 0, 4, 16 and 20 or 51 on 8 and 12; an ending would
        // have made it 60 or 55.
        if (last < 0 || last >= 24)
            continue;
        ++checked;
        EXPECT_TRUE(t.steps[last].notes[0] == 48 || t.steps[last].notes[0] == 51) << seed;
    }
    // Guards against a test that checks nothing. With eight downbeats at 0.25 each, about 0.56 *
    // 0.82 = 0.46 of the seeds should qualify, some 185 of 400.
    EXPECT_GT(checked, 10);
}

TEST(GenMelody, BusyAndFewNotesReplaceTheDensity)
{
    // One empty downbeat is enough: at the density of 2 that is asked for, none could be empty. At
    // 0.2 each downbeat is filled with a chance of 0.25 + 0.2 = 0.45, so 50 seeds are ample.
    bool fewLeftADownbeatEmpty = false;
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        // BUSY plays at 0.75: every downbeat test passes (0.25 + 0.75 = 1).
        const Track busy = melodyOf(kMoodRave, 0, 7, 0.0f, seed);
        for (int s = 0; s < 32; s += 4)
            ASSERT_EQ(busy.steps[s].gate, kNote) << s;
        // FEW NOTES plays at 0.2 even when asked for more.
        const Track few = melodyOf(kMoodRave, 0, 6, 2.0f, seed);
        for (int s = 0; s < 32; s += 4)
            fewLeftADownbeatEmpty = fewLeftADownbeatEmpty || few.steps[s].gate != kNote;
    }
    EXPECT_TRUE(fewLeftADownbeatEmpty);
}

// ---------------------------------------------------------------- chords

int degreeOfNote(int mood, int key, int note)
{
    // Turns a chord note back into its degree by trying each one from the chord base, key + 36. In
    // DARK with key 9, note 53 gives 53 - 45 = 8 semitones, degree 5. The 1000 returned when
    // nothing fits is larger than any scale length, so the range check in the caller fails on it.
    for (int d = -14; d < 28; ++d)
        if (key + 36 + degreePitch(mood, d) == note)
            return d;
    return 1000;
}

TEST(GenChords, HeldChordsCoverTheWholePhrase)
{
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (bool sevenths : { false, true })
            for (std::uint32_t seed = 1; seed <= 20; ++seed)
            {
                Track t;
                Gen g;
                g.state = seed * 0x68E31DA4u + 1u;
                g.chords(t, mood, 5, false, sevenths);
                ASSERT_EQ(t.length, 32);
                for (int s = 0; s < 32; ++s)
                    ASSERT_EQ(t.steps[s].gate, s % 8 == 0 ? kNote : kTie) << s;
                for (int s = 32; s < kMaxSteps; ++s)
                    ASSERT_EQ(t.steps[s].gate, kRest);
                // The first chord is always on the root.
                EXPECT_EQ(t.steps[0].notes[0], 5 + 36);
                for (int s = 0; s < 32; s += 8)
                    EXPECT_EQ(t.steps[s].noteCount, sevenths ? 4 : 3);
            }
}

TEST(GenChords, StackedThirdsOverOneOfTheFourProgressions)
{
    // Root degrees of the four slots. They are taken modulo L below because a scale may have fewer
    // than seven notes: in ACID, with L = 5, the first row 0 5 3 4 becomes 0 0 3 4.
    const int progressions[4][4] = { { 0, 5, 3, 4 }, { 0, 3, 5, 4 }, { 0, 6, 5, 4 }, { 0, 2, 3, 0 } };
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (int key : { 0, 9 })
            for (std::uint32_t seed = 1; seed <= 30; ++seed)
            {
                Track t;
                Gen g;
                g.state = seed * 0x1B873593u;
                g.chords(t, mood, key, false, true);
                const int L = scaleLength(mood);
                int roots[4];
                for (int c = 0; c < 4; ++c)
                {
                    const Step& st = t.steps[8 * c];
                    const int r = degreeOfNote(mood, key, st.notes[0]);
                    roots[c] = r;
                    ASSERT_GE(r, 0);
                    ASSERT_LT(r, L);
                    // A chord takes every second degree from its root, and degreePitch goes on
                    // past the octave. In DARK in C root degree 5 gives the degrees 5, 7, 9 and
                    // 11, which are the notes 44, 48, 51 and 55.
                    for (int i = 1; i < 4; ++i)
                        ASSERT_EQ(st.notes[i], key + 36 + degreePitch(mood, r + 2 * i)) << "mood " << mood;
                }
                bool matches = false;
                for (const auto& p : progressions)
                    matches = matches
                              || (roots[0] == p[0] % L && roots[1] == p[1] % L && roots[2] == p[2] % L
                                  && roots[3] == p[3] % L);
                EXPECT_TRUE(matches) << roots[0] << roots[1] << roots[2] << roots[3];
            }
}

TEST(GenChords, StabsHitPositionsZeroThreeAndSixOnly)
{
    // The stab at position 6 is left to chance, so both outcomes are noted and must each turn up
    // somewhere in the 160 slots of the 40 seeds.
    bool sawSix = false;
    bool sawNoSix = false;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        Track t;
        Gen g;
        g.state = seed * 0xCC9E2D51u;
        g.chords(t, kMoodSoul, 0, true, false);
        for (int s = 0; s < 32; ++s)
        {
            const int position = s % 8;
            if (position == 0 || position == 3)
            {
                ASSERT_EQ(t.steps[s].gate, kNote) << s;
            }
            else if (position == 6)
                (t.steps[s].gate == kNote ? sawSix : sawNoSix) = true;
            else
            {
                ASSERT_EQ(t.steps[s].gate, kRest) << s;
            }
            if (t.steps[s].gate == kNote)
            {
                ASSERT_TRUE(sameStep(t.steps[s], t.steps[s - position])) << s; // same chord across the slot
            }
        }
    }
    EXPECT_TRUE(sawSix);
    EXPECT_TRUE(sawNoSix);
}

// ---------------------------------------------------------------- bass

Track drumsWithKicks(std::initializer_list<int> kicks, int length)
{
    Track d;
    clearTrack(d, length);
    for (int s : kicks)
    {
        d.steps[s].gate = kNote;
        d.steps[s].lanes = 1u << kKick;
    }
    return d;
}

// One character for each of the 32 steps; x marks the steps where bass kind 2 has to play. The
// dots are free for a tie, a rest or an approach note.
const char* const kFunk = "x..x..x.x.x..x.xx..x..x.x..x.x.x";

TEST(GenBass, EveryKindKeepsItsShape)
{
    const Track drums = drumsWithKicks({ 0, 3, 6, 10, 11, 17, 26 }, 32);
    for (int kind = 0; kind < 5; ++kind)
        for (int mood = 0; mood < kNumMoods; ++mood)
            for (int key = 0; key < kNumKeys; key += 2)
                for (std::uint32_t seed = 1; seed <= 8; ++seed)
                {
                    Track t;
                    Gen g;
                    g.state = seed * 0x2C1B3C6Du + static_cast<std::uint32_t>(kind * 100 + mood);
                    g.bass(t, kind, mood, key, drums);
                    ASSERT_EQ(t.length, 32);
                    for (int s = 0; s < 32; ++s)
                    {
                        const Step& st = t.steps[s];
                        // Kind 2 may play a note at velocity 80 on the last step before the next
                        // group of eight, leading into it. That note may lie outside the scale, so
                        // the scale check below passes over it.
                        const bool approach = kind == 2 && s % 8 == 7 && st.velocity == 80;
                        if (st.gate == kNote)
                        {
                            ASSERT_EQ(st.noteCount, 1);
                            ASSERT_GE(st.notes[0], 12);
                            ASSERT_LE(st.notes[0], 120);
                            if (! approach)
                            {
                                // 12 is the lowest pitch allowed, so it is accepted even in a key
                                // whose scale lacks it.
                                ASSERT_TRUE(st.notes[0] == 12 || noteInScale(st.notes[0], mood, key))
                                    << "kind " << kind << " mood " << mood << " note " << int(st.notes[0]);
                            }
                        }
                        if (st.gate == kTie)
                        {
                            ASSERT_NE(t.steps[s - 1].gate, kRest) << "kind " << kind << " step " << s;
                        }
                        switch (kind)
                        {
                            case 0:
                                if (s % 4 == 0)
                                {
                                    ASSERT_EQ(st.gate, kNote);
                                }
                                else if (st.gate == kNote)
                                {
                                    // Off the beat a note needs a kick under it. The reverse is
                                    // not required: a kick may pass without a note.
                                    ASSERT_NE(drums.steps[s].lanes & 1, 0) << s;
                                }
                                break;
                            case 1:
                                ASSERT_EQ(st.gate, s % 4 == 2 ? kNote : kRest);
                                break;
                            case 2:
                                if (kFunk[s] == 'x')
                                {
                                    ASSERT_EQ(st.gate, kNote);
                                }
                                else if (st.gate == kNote)
                                {
                                    // Steps 15 and 31 are marked x already, so notes added outside
                                    // the pattern can only be at 7 and 23.
                                    ASSERT_EQ(s % 8, 7);
                                }
                                if (approach)
                                {
                                    ASSERT_EQ(st.slide, 1);
                                }
                                break;
                            case 3:
                                if (s % 8 == 0)
                                {
                                    ASSERT_EQ(st.gate, kNote);
                                }
                                else if (s % 8 == 7)
                                {
                                    // The last step of each group may carry the tie on or be a
                                    // rest, but no new note may start there.
                                    ASSERT_NE(st.gate, kNote);
                                }
                                else
                                {
                                    ASSERT_EQ(st.gate, kTie);
                                }
                                break;
                            case 4:
                                ASSERT_NE(st.gate, kTie);
                                if (s % 4 == 0)
                                {
                                    ASSERT_EQ(st.gate, kNote);
                                }
                                break;
                        }
                    }
                }
}

struct RootCase
{
    int mood;
    bool firstLow, secondLow;
    int third, fourth; // bass notes of segments 3 and 4, key C
};

TEST(GenBass, SegmentRoots)
{
    // The first draw picks the root of the third segment: degree 5 when low, or 0 if the scale has
    // no degree 5, and degree 3 when high. The second picks the fourth: degree 4 when low, L - 1
    // when high. In DARK two high draws lead to 12 + 5 = 17 and 12 + 10 = 22.
    const RootCase cases[] = {
        { kMoodDark, true, true, 12 + 8, 12 + 7 },    // degrees 5 and 4
        { kMoodDark, false, false, 12 + 5, 12 + 10 }, // degrees 3 and L - 1 = 6
        { kMoodAcid, true, false, 12, 12 + 10 },      // 5 is not below L = 5, so 0; L - 1 = 4
        { kMoodAcid, false, true, 12 + 7, 12 + 10 },  // degree 3; degree 4
        { kMoodAlien, true, true, 12 + 10, 12 + 8 },  // degrees 5 and 4
    };
    for (const auto& c : cases)
    {
        Track t;
        Gen g;
        g.state = seedWithHalves(c.firstLow, c.secondLow); // the roots are the first two draws
        // Kind 3 holds one note through each segment, so the steps 0, 8, 16 and 24 show the bare
        // roots. No kicks are needed for that, so an empty drum track will do.
        g.bass(t, 3, c.mood, 0, Track {});
        EXPECT_EQ(t.steps[0].notes[0], 12);
        EXPECT_EQ(t.steps[8].notes[0], 12);
        EXPECT_EQ(t.steps[16].notes[0], c.third) << c.mood;
        EXPECT_EQ(t.steps[24].notes[0], c.fourth) << c.mood;
    }
}

TEST(GenBass, OtherKindsLeaveAnEmptyTwoBarTrack)
{
    const Step empty;
    for (int kind : { 5, -1, 1000 })
    {
        // The track starts with three notes and a length of 7, so the test also shows that an
        // unknown kind clears what was there and sets the length, and does not merely leave the
        // track alone.
        Track t = drumsWithKicks({ 1, 2, 3 }, 7);
        Gen g;
        g.state = 31337;
        g.bass(t, kind, kMoodDark, 0, Track {});
        EXPECT_EQ(t.length, 32);
        for (const Step& st : t.steps)
            ASSERT_TRUE(sameStep(st, empty));
    }
}

TEST(GenBass, KickFollowerReadsAShortDrumTrackModuloItsLength)
{
    // A one-beat drum loop with its kick on the second sixteenth.
    const Track drums = drumsWithKicks({ 1 }, 4);
    bool sawOffKick = false;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        Track t;
        Gen g;
        g.state = seed * 0x165667B1u;
        g.bass(t, 0, kMoodDark, 0, drums);
        for (int s = 0; s < 32; ++s)
        {
            // The loop of four steps repeats under the bass, so its kick stands at 1, 5, 9 and on
            // to 29. The third and fourth steps of a beat have no kick, so no note may start
            // there.
            if (s % 4 >= 2)
            {
                ASSERT_NE(t.steps[s].gate, kNote) << s;
            }
            sawOffKick = sawOffKick || (s % 4 == 1 && t.steps[s].gate == kNote);
        }
    }
    EXPECT_TRUE(sawOffKick);
}

TEST(GenBass, MayReadTheTrackItWrites)
{
    Track shared = drumsWithKicks({ 2, 6, 10 }, 16);
    // The copy must be taken before the first call, which writes over shared.
    const Track drums = shared;
    Track separate;
    Gen a;
    Gen b;
    a.state = b.state = 4711;
    // Input and output are one track here. Were it cleared before its kicks had been read, those
    // at 2, 6 and 10 would be lost and the bass could no longer follow them as the separate track
    // does.
    a.bass(shared, 0, kMoodFunky, 4, shared);
    b.bass(separate, 0, kMoodFunky, 4, drums);
    EXPECT_EQ(std::memcmp(&shared, &separate, sizeof(Track)), 0);
}

// ---------------------------------------------------------------- next phrase

Track leadFixture()
{
    // DARK in C: 48 51 53 55, a tie, 51, a rest, 48.
    Track t;
    clearTrack(t, 8);
    // The zeros at steps 4 and 6 are not pitches: step 4 is a tie without notes of its own, and
    // step 6 is skipped, which leaves the rest that clearTrack wrote.
    const int notes[8] = { 48, 51, 53, 55, 0, 51, 0, 48 };
    for (int s = 0; s < 8; ++s)
    {
        if (s == 6)
            continue;
        Step& st = t.steps[s];
        st.gate = s == 4 ? kTie : kNote;
        st.noteCount = s == 4 ? 0 : 1;
        st.notes[0] = static_cast<std::uint8_t>(notes[s]);
    }
    t.steps[40].notes[0] = 99; // beyond the loop: copied, never changed
    return t;
}

TEST(GenNextPhrase, HandCheckedCandidates)
{
    const Track lead = leadFixture();
    for (std::uint32_t seed : { 1u, 2u, 3u, 0xBADC0DEu })
    {
        Track tries[3];
        Gen g;
        g.state = seed;
        g.nextPhrase(lead, tries, kMoodDark, 0);

        for (const Track& t : tries)
        {
            EXPECT_EQ(t.length, 8);
            EXPECT_EQ(t.steps[4].gate, kTie);
            EXPECT_EQ(t.steps[40].notes[0], 99);
        }
        // Mirrored around axis 102 and snapped; ends on the root, C2 (36).
        const int mirrored[8] = { 53, 51, 49, 46, -1, 51, -1, 36 };
        // 48 becomes 102 - 48 = 54, halfway between 53 and 55, and the lower wins; 55 becomes 47
        // and then 46 in the same way. The -1 entries stand for the tie and the rest, which have
        // no pitch to compare.
        for (int s : { 0, 1, 2, 3, 5, 7 })
            EXPECT_EQ(tries[0].steps[s].notes[0], mirrored[s]) << s;
        EXPECT_EQ(tries[0].steps[6].gate, kRest);

        // Nudged notes move to the nearest scale note two semitones away.
        const std::set<int> nudges[5] = {
            { 48, 49, 46 }, { 51, 53, 49 }, { 53, 55, 51 }, { 55, 56, 53 }, { 51, 53, 49 }
        };
        // Each set holds the note left alone, moved up and moved down. For 48 the way up is 50,
        // midway between 49 and 51, so the lower 49 is taken; the way down, 46, is in the scale
        // already.
        const int noteSteps[5] = { 0, 1, 2, 3, 5 };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(nudges[i].count(tries[1].steps[noteSteps[i]].notes[0]), 1u)
                << noteSteps[i] << " got " << int(tries[1].steps[noteSteps[i]].notes[0]);
        EXPECT_EQ(tries[1].steps[7].notes[0], 36);

        // The climbing try keeps the first half, fills the rest at step 6 or
        // not, and ends open on the fifth scale note above the root.
        for (int s = 0; s < 6; ++s)
            if (s != 4)
            {
                EXPECT_EQ(tries[2].steps[s].notes[0], lead.steps[s].notes[0]) << s;
            }
        // Rests are filled only in the last quarter of the loop, here steps 6 and 7 of eight. Step
        // 7 already has a note, so step 6 is the only candidate.
        const Step& filled = tries[2].steps[6];
        if (filled.gate == kNote)
        {
            EXPECT_EQ(filled.notes[0], 56); // snap(55 + 2): 56 and 58 tie, lower wins
            EXPECT_EQ(filled.velocity, 90);
            EXPECT_EQ(filled.noteCount, 1);
        }
        else
        {
            EXPECT_EQ(filled.gate, kRest);
        }
        EXPECT_EQ(tries[2].steps[7].notes[0], 36 + 7);
    }
}

TEST(GenNextPhrase, CandidatesOfGeneratedLeadsStayInScale)
{
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (int key = 0; key < kNumKeys; key += 5)
            for (std::uint32_t seed = 1; seed <= 10; ++seed)
            {
                Track lead;
                Gen g;
                g.state = seed * 0x9E3779B9u + static_cast<std::uint32_t>(mood);
                if (seed % 3 == 0)
                    g.chords(lead, mood, key, seed % 2 == 0, true);
                else
                    g.melody(lead, mood, key, static_cast<int>(seed % 8), 0.5f);
                Track tries[3];
                g.nextPhrase(lead, tries, mood, key);
                for (int i = 0; i < 3; ++i)
                {
                    ASSERT_EQ(tries[i].length, lead.length);
                    for (int s = 0; s < 32; ++s)
                    {
                        const Step& was = lead.steps[s];
                        const Step& now = tries[i].steps[s];
                        // The first two tries change pitches and keep the rhythm. The third may
                        // also turn rests into notes, from step 24 on.
                        if (i < 2 || s < 24)
                        {
                            ASSERT_EQ(now.gate, was.gate);
                        }
                        else if (now.gate != was.gate)
                        {
                            ASSERT_EQ(was.gate, kRest);
                        }
                        if (now.gate == kNote)
                        {
                            ASSERT_TRUE(noteInScale(now.notes[0], mood, key)) << "try " << i << " step " << s;
                            ASSERT_GE(now.notes[0], 12);
                            ASSERT_LE(now.notes[0], 120);
                            if (was.gate == kNote)
                            {
                                for (int n = 1; n < 4; ++n)
                                    ASSERT_EQ(now.notes[n], was.notes[n]); // chord tones above the first stay
                            }
                        }
                    }
                }
            }
}

TEST(GenNextPhrase, EmptyLeadGivesCopiesAndAnOpenFill)
{
    Track lead;
    clearTrack(lead, 32);
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        Track tries[3];
        Gen g;
        g.state = seed * 977u;
        g.nextPhrase(lead, tries, kMoodAcid, 3);
        EXPECT_EQ(std::memcmp(&tries[0], &lead, sizeof(Track)), 0);
        EXPECT_EQ(std::memcmp(&tries[1], &lead, sizeof(Track)), 0);
        int last = -1;
        for (int s = 0; s < 32; ++s)
            if (tries[2].steps[s].gate == kNote)
            {
                ASSERT_GE(s, 24);
                last = s;
            }
        // The draws may fill no step at all, and then there is nothing to check. Otherwise the
        // last fill takes the ending, so a single fill is 49 and not 54.
        if (last >= 0)
        {
            // lo = hi = 51: the fill is snap(53) = 54 (a minor third above D#),
            // the ending 3 + 36 + 10.
            EXPECT_EQ(tries[2].steps[last].notes[0], 49);
            for (int s = 24; s < last; ++s)
                if (tries[2].steps[s].gate == kNote)
                {
                    EXPECT_EQ(tries[2].steps[s].notes[0], 54);
                }
        }
    }
}

} // namespace
