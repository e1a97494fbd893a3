// Seeding and the summon recipe: one seed, one pattern.

#include "engine/Gen.h"
#include "core/Params.h"
#include "GenSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace vlk;
using namespace vlktest;

std::uint32_t inverseMod2To32(std::uint32_t a)
{
    std::uint32_t inv = a; // correct to 3 bits for odd a; each step doubles the bits
    for (int i = 0; i < 5; ++i)
        inv *= 2u - a * inv;
    return inv;
}

TEST(GenReseed, CounterTimesGoldenRatioXorKind)
{
    Gen g;
    g.reseed(1, 1);
    EXPECT_EQ(g.state, 0x9E3779B9u ^ 1u);
    g.reseed(2, 4);
    EXPECT_EQ(g.state, 0x3C6EF372u ^ 4u); // 2 x 0x9E3779B9 wraps past 2^32
    g.reseed(-1, 3);
    EXPECT_EQ(g.state, 0x61C88647u ^ 3u);
    g.reseed(1, 22);
    EXPECT_EQ(g.state, 0x9E3779B9u ^ 22u);
}

TEST(GenReseed, ZeroBecomesOne)
{
    Gen g;
    g.reseed(0, 0);
    EXPECT_EQ(g.state, 1u);
    for (std::uint32_t kind : { 1u, 6u, 19u })
    {
        const std::uint32_t counter = kind * inverseMod2To32(0x9E3779B9u);
        ASSERT_EQ(counter * 0x9E3779B9u, kind);
        g.reseed(static_cast<std::int32_t>(counter), static_cast<std::int32_t>(kind));
        EXPECT_EQ(g.state, 1u) << kind;
    }
}

Params paramsFor(int styleA, int styleB, float fusion, float chaos, int key, float density)
{
    Params p;
    p.styleA = styleA;
    p.styleB = styleB;
    p.fusion = fusion;
    p.chaos = chaos;
    p.key = key;
    p.density = density;
    return p;
}

struct Summoned
{
    Pattern pattern;
    Params params;
    SummonChoice choice;
};

Summoned summonWith(std::int32_t counter, const Params& params, std::uint8_t fill = 0)
{
    Summoned s;
    if (fill != 0)
        std::memset(static_cast<void*>(s.pattern.tracks), fill, sizeof s.pattern.tracks);
    s.params = params;
    Gen g;
    g.reseed(counter, 1);
    s.choice = g.summon(s.pattern, s.params);
    return s;
}

TEST(GenSummon, SameSeedSamePatternTempoAndMood)
{
    const Params settings[] = {
        paramsFor(0, 2, 0.3f, 0.4f, 9, 0.5f),
        paramsFor(4, 13, 0.7f, 1.0f, 0, 0.9f),
        paramsFor(11, 5, 0.5f, 0.0f, 6, 0.1f),
    };
    for (const Params& p : settings)
        for (std::int32_t counter : { 2, 77, 123457, -9 })
        {
            const Summoned first = summonWith(counter, p);
            // A pattern full of old data gives the same result: every track is rewritten.
            const Summoned second = summonWith(counter, p, 0xAB);
            EXPECT_EQ(std::memcmp(first.pattern.tracks, second.pattern.tracks, sizeof first.pattern.tracks), 0);
            EXPECT_EQ(first.pattern.bpm, second.pattern.bpm);
            EXPECT_EQ(first.pattern.swing, second.pattern.swing);
            EXPECT_EQ(first.params.mood, second.params.mood);
            EXPECT_EQ(first.choice.moodStyle, second.choice.moodStyle);
            EXPECT_EQ(first.choice.leadStyle, second.choice.leadStyle);

            const Summoned again = summonWith(counter, p);
            EXPECT_EQ(std::memcmp(&first.pattern, &again.pattern, sizeof(Pattern)), 0);
        }
}

TEST(GenSummon, DifferentCountersDiffer)
{
    const Params p = paramsFor(0, 2, 0.3f, 0.4f, 9, 0.5f);
    for (std::int32_t counter = 1; counter < 40; ++counter)
    {
        const Summoned a = summonWith(counter, p);
        const Summoned b = summonWith(counter + 1, p);
        EXPECT_NE(std::memcmp(&a.pattern, &b.pattern, sizeof(Pattern)), 0) << counter;
    }
}

TEST(GenSummon, TempoIsAWholeNumberInTheBlendedRange)
{
    for (int a = 0; a < kNumStyles; ++a)
        for (int b = 0; b < kNumStyles; ++b)
            for (float fusion : { 0.0f, 0.3f, 0.5f, 1.0f })
                for (std::int32_t counter : { 5, 1001 })
                {
                    const Summoned s = summonWith(counter, paramsFor(a, b, fusion, 0.4f, 0, 0.5f));
                    const float lo = kStyles[a].bpmMin + (kStyles[b].bpmMin - kStyles[a].bpmMin) * fusion;
                    const float hi = kStyles[a].bpmMax + (kStyles[b].bpmMax - kStyles[a].bpmMax) * fusion;
                    ASSERT_EQ(s.pattern.bpm, std::trunc(s.pattern.bpm));
                    ASSERT_GE(s.pattern.bpm, std::trunc(lo));
                    ASSERT_LT(s.pattern.bpm, hi) << a << " " << b << " " << fusion;
                }
}

TEST(GenSummon, AcidAmbientHalfwayTempoStaysIn105To118EvenAtTheExtremeDraws)
{
    const Params p = paramsFor(0, 9, 0.5f, 0.4f, 0, 0.5f);
    // The tempo is the second draw of a summon.
    for (std::uint32_t u24 : { 0u, 1u, 0x800000u, 0xFFFFFEu, 0xFFFFFFu })
    {
        Pattern pattern;
        Params params = p;
        Gen g;
        g.state = stateBefore(stateDrawing(u24), 1);
        g.summon(pattern, params);
        EXPECT_GE(pattern.bpm, 105.0f) << u24;
        EXPECT_LE(pattern.bpm, 118.0f) << u24;
        if (u24 == 0u)
        {
            EXPECT_EQ(pattern.bpm, 105.0f);
        }
        if (u24 == 0xFFFFFFu)
        {
            EXPECT_EQ(pattern.bpm, 118.0f);
        }
    }
}

// The recipe rebuilt from the public generators: the same draws in the same
// order (feel pick, tempo, drums, acid, bass pick, bass, lead pick, lead).
void summonByHand(Gen& g, Pattern& pattern, const Style& a, const Style& b, float fusion, float chaos, int key)
{
    const bool fromB = fusion >= 1.0f;
    const Style& s = fromB ? b : a;
    g.uniform(); // feel
    const float u = g.uniform();
    const double lo = a.bpmMin + (b.bpmMin - a.bpmMin) * fusion;
    const double hi = a.bpmMax + (b.bpmMax - a.bpmMax) * fusion;
    pattern.bpm = static_cast<float>(std::trunc(lo + (hi - lo) * u));
    pattern.swing = s.swing;
    g.drums(pattern.tracks[kDrums], a, b, fusion, chaos);
    g.acid(pattern.tracks[kAcid], s.mood, key, s.acidDensity, s.acidSlides, s.acidAccents, chaos);
    g.uniform(); // bass pick
    g.bass(pattern.tracks[kBass], s.bassKind, s.mood, key, pattern.tracks[kDrums]);
    g.uniform(); // lead pick
    Track& lead = pattern.tracks[kLead];
    switch (s.leadKind)
    {
        case 3: g.chords(lead, s.mood, key, true, false); break;
        case 2: g.melody(lead, s.mood, key, 4, 0.9f); break;
        case 1: g.chords(lead, s.mood, key, false, s.mood == kMoodFunky || s.mood == kMoodSoul); break;
        default: g.melody(lead, s.mood, key, static_cast<int>(g.next() % 8u), s.melodyDensity); break;
    }
}

TEST(GenSummon, FusionZeroTakesEverythingFromAAndOneFromB)
{
    // Style pairs covering every lead kind and a funky feel (held sevenths).
    const int pairs[][2] = { { 0, 9 }, { 2, 4 }, { 13, 0 }, { 5, 12 }, { 10, 6 }, { 11, 3 } };
    for (const auto& pair : pairs)
        for (float fusion : { 0.0f, 1.0f })
            for (std::int32_t counter : { 3, 4242 })
            {
                const Params p = paramsFor(pair[0], pair[1], fusion, 0.6f, 4, 0.5f);
                const Summoned s = summonWith(counter, p);
                const Style& chosen = kStyles[fusion >= 1.0f ? pair[1] : pair[0]];
                EXPECT_EQ(s.params.mood, chosen.mood);
                EXPECT_EQ(s.choice.moodStyle, &chosen);
                EXPECT_EQ(s.choice.leadStyle, &chosen);
                EXPECT_FLOAT_EQ(s.pattern.swing, chosen.swing);
                EXPECT_GE(s.pattern.bpm, static_cast<float>(chosen.bpmMin));
                EXPECT_LT(s.pattern.bpm, static_cast<float>(chosen.bpmMax));

                Pattern expected;
                Gen g;
                g.reseed(counter, 1);
                summonByHand(g, expected, kStyles[pair[0]], kStyles[pair[1]], fusion, 0.6f, 4);
                for (int t = 0; t < kNumTracks; ++t)
                    EXPECT_EQ(std::memcmp(&s.pattern.tracks[t], &expected.tracks[t], sizeof(Track)), 0)
                        << kTrackNames[t] << " of " << pair[0] << "/" << pair[1] << " fusion " << fusion;
                EXPECT_EQ(s.pattern.bpm, expected.bpm);
            }
}

TEST(GenSummon, SetsTheFeelAndComposesInIt)
{
    Params p = paramsFor(3, 7, 0.5f, 0.4f, 2, 0.5f);
    p.mood = kMoodSoul; // overwritten by the summon
    for (std::int32_t counter = 10; counter < 30; ++counter)
    {
        Params params = p;
        Pattern pattern;
        Gen g;
        g.reseed(counter, 1);
        const SummonChoice choice = g.summon(pattern, params);
        ASSERT_NE(choice.moodStyle, nullptr);
        ASSERT_NE(choice.leadStyle, nullptr);
        EXPECT_EQ(params.mood, choice.moodStyle->mood);
        EXPECT_TRUE(params.mood == kMoodDark || params.mood == kMoodDreamy);
        const Track& acid = pattern.tracks[kAcid];
        EXPECT_EQ(acid.length, 16);
        for (int s = 0; s < 16; ++s)
            if (acid.steps[s].gate == kNote && acid.steps[s].notes[0] != 12)
            {
                EXPECT_TRUE(noteInScale(acid.steps[s].notes[0], params.mood, 2)) << counter << " step " << s;
            }
    }
}

TEST(GenSummon, TrackLengthsOfEveryStylePair)
{
    for (int a = 0; a < kNumStyles; ++a)
        for (int b = 0; b < kNumStyles; ++b)
        {
            const Summoned s = summonWith(a * 15 + b + 1, paramsFor(a, b, 0.5f, 0.5f, 7, 0.5f));
            EXPECT_EQ(s.pattern.tracks[kDrums].length, 32);
            EXPECT_EQ(s.pattern.tracks[kAcid].length, 16);
            EXPECT_EQ(s.pattern.tracks[kBass].length, 32);
            EXPECT_EQ(s.pattern.tracks[kLead].length, 32);
            EXPECT_EQ(s.pattern.reserved0, 9);
            EXPECT_EQ(s.pattern.reserved1, 1);
        }
}

TEST(GenSummon, StyleIndicesWrapModulo15)
{
    const Summoned plain = summonWith(8, paramsFor(3, 14, 0.4f, 0.4f, 0, 0.5f));
    const Summoned wrapped = summonWith(8, paramsFor(18, -1, 0.4f, 0.4f, 0, 0.5f));
    EXPECT_EQ(std::memcmp(&plain.pattern, &wrapped.pattern, sizeof(Pattern)), 0);
    EXPECT_EQ(plain.params.mood, wrapped.params.mood);
}

} // namespace
