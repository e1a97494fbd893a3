// Degree arithmetic and the nearest-scale-note search.

#include "engine/Gen.h"
#include "GenSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace
{
using namespace vlk;
using vlktest::noteInScale;

TEST(ScaleLength, FiveSixOrSevenByMood)
{
    const int expected[kNumMoods] = { 7, 5, 7, 7, 7, 6, 7, 5, 7 };
    for (int m = 0; m < kNumMoods; ++m)
        EXPECT_EQ(scaleLength(m), expected[m]) << kMoodNames[m];
    // Out-of-range moods wrap into the table.
    EXPECT_EQ(scaleLength(kMoodAcid + 9), 5);
    EXPECT_EQ(scaleLength(-4), 6); // -4 wraps to ALIEN
}

struct DegreeCase
{
    int mood, degree, pitch;
};

TEST(ScaleDegree, PitchesAcrossOctaves)
{
    const DegreeCase cases[] = {
        { kMoodDark, 0, 0 },    { kMoodDark, 6, 10 },    { kMoodDark, 7, 12 },   { kMoodDark, -1, -2 },
        { kMoodDark, -7, -12 }, { kMoodDark, -8, -14 },  { kMoodAcid, 5, 12 },   { kMoodAcid, -1, -2 },
        { kMoodAcid, 6, 15 },   { kMoodAlien, 6, 12 },   { kMoodAlien, -1, -2 }, { kMoodAlien, 13, 26 },
        { kMoodDreamy, 3, 6 },  { kMoodDreamy, -4, -6 }, { kMoodHypno, 11, 27 }, { kMoodSoul, 20, 34 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(degreePitch(c.mood, c.degree), c.pitch) << "mood " << c.mood << " degree " << c.degree;
}

TEST(ScaleDegree, DegNoteAddsKeyAndOctaves)
{
    EXPECT_EQ(degNote(kMoodDark, 0, 0, 0), 0);
    EXPECT_EQ(degNote(kMoodAcid, 9, 2, 2), 9 + 5 + 24);
    EXPECT_EQ(degNote(kMoodFunky, 4, -1, 4), 4 - 2 + 48);
    EXPECT_EQ(degNote(kMoodAlien, 11, 6, 1), 11 + 12 + 12);
    // Not clamped: low octaves go below the generator range.
    EXPECT_EQ(degNote(kMoodDark, 0, 0, -1), -12);
    // A key outside 0..11 is a pitch class, a mood outside 0..8 wraps.
    EXPECT_EQ(degNote(kMoodDark, 14, 0, 1), degNote(kMoodDark, 2, 0, 1));
    EXPECT_EQ(degNote(kMoodDark + 18, -3, 1, 0), degNote(kMoodDark, 9, 1, 0));
}

TEST(ScaleDegree, ExtremeArgumentsDoNotOverflow)
{
    // Saturates instead of wrapping; the caller clamps to the note range.
    EXPECT_GT(degNote(kMoodDark, 0, INT32_MAX, 4), 1000);
    EXPECT_LT(degNote(kMoodDark, 0, INT32_MIN, 4), -1000);
    EXPECT_LT(degNote(kMoodAcid, 0, 0, INT32_MIN), -1000);
}

struct SnapCase
{
    int note, mood, key, expected;
};

TEST(ScaleSnap, NearestScaleNoteWithTiesDownwards)
{
    const SnapCase cases[] = {
        { 61, kMoodDark, 0, 61 },                                 // pitch class 1 is in the scale
        { 66, kMoodMelancholy, 0, 65 },                           // 65 and 67 both one away: lower wins
        { 60, kMoodAcid, 0, 60 },       { 62, kMoodAcid, 0, 63 }, // 63 one away, 60 two away
        { 61, kMoodAcid, 0, 60 },       { 57, kMoodAcid, 9, 57 }, // root of A
        { 58, kMoodAcid, 9, 57 },       { 71, kMoodDreamy, 0, 71 }, { 73, kMoodDreamy, 0, 72 }, // 72 and 74 tie
        { 5, kMoodHypno, 2, 5 },                                                                // 5 - 2 = 3
        { 0, kMoodDark, 10, -1 }, // can leave the MIDI range; callers clamp
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapToScale(c.note, c.mood, c.key), c.expected) << c.note << " mood " << c.mood << " key " << c.key;
}

TEST(ScaleSnap, AlwaysLandsInScaleWithinATritone)
{
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (int key = 0; key < kNumKeys; ++key)
            for (int note = 0; note < 128; ++note)
            {
                const int snapped = snapToScale(note, mood, key);
                ASSERT_TRUE(noteInScale(snapped, mood, key)) << note << " " << mood << " " << key;
                ASSERT_LE(std::abs(snapped - note), 6);
                if (noteInScale(note, mood, key))
                {
                    ASSERT_EQ(snapped, note);
                }
                // Nothing in the scale lies strictly closer.
                for (int d = 0; d < std::abs(snapped - note); ++d)
                {
                    ASSERT_FALSE(noteInScale(note - d, mood, key));
                    ASSERT_FALSE(noteInScale(note + d, mood, key));
                }
            }
}

TEST(ScaleSnap, OutOfRangeMoodAndKeyWrap)
{
    EXPECT_EQ(snapToScale(66, kMoodMelancholy + 9, 12), 65);
    EXPECT_EQ(snapToScale(66, kMoodMelancholy - 9, -12), 65);
    // Pitch class 7 of C: already in the scale, no overflow on the way.
    EXPECT_EQ(snapToScale(INT32_MAX, kMoodDark, 0), INT32_MAX);
}

} // namespace
