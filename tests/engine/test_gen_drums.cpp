// Drum track generation and the drum dice.

#include "engine/Gen.h"
#include "GenSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace vlk;
using namespace vlktest;

constexpr std::uint16_t bit(int lane) { return static_cast<std::uint16_t>(1u << lane); }

std::uint32_t laneMask(const Track& t, int lane, int steps = 32)
{
    std::uint32_t mask = 0;
    for (int s = 0; s < steps; ++s)
        if (t.steps[s].lanes & bit(lane))
            mask |= 1u << s;
    return mask;
}

std::uint32_t templateMask(int tpl, int row)
{
    std::uint32_t mask = 0;
    for (int s = 0; s < 32; ++s)
        if (kTpl[tpl][row][s] != '.')
            mask |= 1u << s;
    return mask;
}

bool sameStep(const Step& a, const Step& b)
{
    return std::memcmp(&a, &b, sizeof(Step)) == 0;
}

Track generated(int a, int b, float fusion, float chaos, std::uint32_t seed)
{
    Track t;
    Gen g;
    g.state = seed;
    g.drums(t, kStyles[a], kStyles[b], fusion, chaos);
    return t;
}

std::uint32_t accentMask(int tpl, int row)
{
    std::uint32_t mask = 0;
    for (int s = 0; s < 32; ++s)
        if (kTpl[tpl][row][s] == 'X')
            mask |= 1u << s;
    return mask;
}

TEST(GenDrums, PlainStyleDrawsExactlyWhatTheRecipeLists)
{
    // Templates without ghost hits, a style with no ghosts, rolls or chop
    // and every hat kept: only the draws themselves are left, so their
    // number is known and the lanes are the template's.
    for (int tpl : { 0, 1, 2, 7, 8 })
    {
        Style plain = kStyles[0];
        plain.drumTpl = tpl;
        plain.ghostAmount = 0.0f;
        plain.rollAmount = 0.0f;
        plain.chopAmount = 0.0f;
        plain.hatDensity = 1.0f;

        std::uint32_t gatedMask = 0;
        for (int r = 0; r < 5; ++r)
            gatedMask |= templateMask(tpl, r);
        const int gated = __builtin_popcount(gatedMask);
        const int hats = __builtin_popcount(templateMask(tpl, 3));

        bool sawFill = false;
        bool sawNoFill = false;
        for (std::uint32_t seed = 1; seed < 40; ++seed)
        {
            Track t;
            Gen g;
            g.state = seed * 2654435761u;
            const std::uint32_t start = g.state;
            g.drums(t, plain, plain, 0.0f, 0.0f);

            const bool fill = t.steps[29].velocity == 75;
            (fill ? sawFill : sawNoFill) = true;
            // template pick + one keep test per closed hat + rim and tom tests
            // per step + one roll test per gated step + the fill test (+ four
            // roll tests when filled)
            EXPECT_EQ(drawsBetween(start, g.state), 1 + hats + 64 + gated + 1 + (fill ? 4 : 0)) << tpl << " " << seed;

            EXPECT_EQ(t.length, 32);
            const std::uint32_t fillMask = fill ? 0xF0000000u : 0u;
            EXPECT_EQ(laneMask(t, kKick), templateMask(tpl, 0));
            EXPECT_EQ(laneMask(t, kSnare), templateMask(tpl, 1) | fillMask);
            EXPECT_EQ(laneMask(t, kClap), templateMask(tpl, 2));
            EXPECT_EQ(laneMask(t, kClosedHat), templateMask(tpl, 3));
            EXPECT_EQ(laneMask(t, kOpenHat), templateMask(tpl, 4));
            std::uint32_t accented = 0;
            for (int s = 0; s < 32; ++s)
            {
                const int expected = (fill && s >= 28) ? 60 + 15 * (s - 28) : 100;
                EXPECT_EQ(t.steps[s].velocity, expected) << s;
                EXPECT_EQ(t.steps[s].rolls, 1);
                EXPECT_EQ(t.steps[s].gate, ((gatedMask | fillMask) >> s) & 1u ? kNote : kRest);
                EXPECT_EQ(t.steps[s].accents & ~(1u << kSnare), 0u);
                if (t.steps[s].accents)
                    accented |= 1u << s;
            }
            EXPECT_EQ(accented, accentMask(tpl, 1));
        }
        EXPECT_TRUE(sawFill) << tpl;
        EXPECT_TRUE(sawNoFill) << tpl;
    }
}

TEST(GenDrums, GhostHatsNeedBothTests)
{
    // Template 5 puts ghost hits on the closed-hat row: each costs a ghost
    // test and, when kept, a hat test. With ghosts kept (ghost amount 1) and
    // hats never kept (a negative density) the hat row stays empty while the
    // draws still happen.
    Style s = kStyles[0];
    s.drumTpl = 5;
    s.ghostAmount = 1.0f;
    s.hatDensity = -1.0f;
    s.rollAmount = 0.0f;
    s.chopAmount = 0.0f;
    Track t;
    Gen g;
    g.state = 1234;
    g.drums(t, s, s, 0.0f, 0.0f);
    EXPECT_EQ(laneMask(t, kClosedHat), 0u);
    // Ghost snares all kept at velocity 45 unless a later row hits the step.
    EXPECT_EQ(laneMask(t, kSnare) & templateMask(5, 1), templateMask(5, 1));
}

TEST(GenDrums, TemplateComesFromAAtFusionZeroAndFromBAtOne)
{
    // ACID and DARK ELECTRO never chop at chaos 0, so their kicks stay where
    // the template puts them.
    for (int unchopped : { 0, 8 })
        for (int other = 0; other < kNumStyles; ++other)
            for (std::uint32_t seed : { 7u, 99u, 123456u })
            {
                const Track fromA = generated(unchopped, other, 0.0f, 0.0f, seed);
                EXPECT_EQ(laneMask(fromA, kKick), templateMask(kStyles[unchopped].drumTpl, 0)) << other;
                const Track fromB = generated(other, unchopped, 1.0f, 0.0f, seed);
                EXPECT_EQ(laneMask(fromB, kKick), templateMask(kStyles[unchopped].drumTpl, 0)) << other;
            }
}

TEST(GenDrums, EveryStylePairGivesAWellFormedTwoBarTrack)
{
    const Step empty;
    for (int a = 0; a < kNumStyles; ++a)
        for (int b = 0; b < kNumStyles; ++b)
            for (float chaos : { 0.0f, 1.0f })
                for (std::uint32_t seed : { 3u, 0xDEADBEEFu })
                {
                    const Track t = generated(a, b, 0.5f, chaos, seed ^ static_cast<std::uint32_t>(a * 31 + b));
                    ASSERT_EQ(t.length, 32);
                    const bool toyKit = kStyles[a].kit == 4 || kStyles[b].kit == 4;
                    const bool anyClaps = templateMask(kStyles[a].drumTpl, 2) | templateMask(kStyles[b].drumTpl, 2);
                    for (int s = 0; s < 32; ++s)
                    {
                        const Step& st = t.steps[s];
                        ASSERT_EQ(st.gate == kNote, st.lanes != 0) << s;
                        ASSERT_NE(st.gate, kTie);
                        ASSERT_EQ(st.lanes & 0xFF00, 0);
                        ASSERT_EQ(st.accents & ~st.lanes, 0);
                        ASSERT_GE(st.rolls, 1);
                        ASSERT_LE(st.rolls, 4);
                        const int v = st.velocity;
                        ASSERT_TRUE(v == 45 || v == 60 || v == 75 || v == 90 || v == 100 || v == 105) << v;
                        if (!toyKit)
                        {
                            ASSERT_EQ(st.lanes & bit(kCowbell), 0);
                        }
                        if (!anyClaps)
                        {
                            ASSERT_EQ(st.lanes & bit(kClap), 0);
                        }
                    }
                    for (int s = 32; s < kMaxSteps; ++s)
                        ASSERT_TRUE(sameStep(t.steps[s], empty));
                }
}

TEST(GenDrums, CowbellOnlyWhenTheTemplateStyleHasTheToyKit)
{
    const int toy = 9;   // AMBIENT IDM, TOY BOX kit
    const int plain = 0; // ACID, GRIT 909 kit
    struct Case
    {
        int a, b;
        float fusion;
        bool cowbell;
    };
    const Case cases[] = {
        { toy, plain, 0.0f, true }, { plain, toy, 1.0f, true }, { plain, toy, 0.0f, false }, { toy, plain, 1.0f, false },
    };
    for (const Case& c : cases)
    {
        int withCowbell = 0;
        for (std::uint32_t seed = 1; seed <= 50; ++seed)
            withCowbell += laneMask(generated(c.a, c.b, c.fusion, 0.3f, seed * 0x632BE5ABu), kCowbell) != 0 ? 1 : 0;
        if (c.cowbell)
        {
            EXPECT_GT(withCowbell, 40) << c.a << " " << c.b; // 1 - 0.94^32 = 86% of tracks
        }
        else
        {
            EXPECT_EQ(withCowbell, 0) << c.a << " " << c.b;
        }
    }
}

TEST(GenDrums, FullChaosFillRollsEveryHit)
{
    int fills = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        const Track t = generated(0, 0, 0.0f, 1.0f, seed * 7919u);
        if ((laneMask(t, kSnare) & 0xF0000000u) == 0xF0000000u && t.steps[29].velocity == 75)
        {
            ++fills;
            for (int s = 28; s < 32; ++s)
                EXPECT_EQ(t.steps[s].rolls, 2) << seed;
        }
    }
    // The fill comes with probability 0.8 at full chaos.
    EXPECT_GT(fills, 130);
    EXPECT_LT(fills, 190);
}

Track numbered(int length)
{
    Track t;
    t.length = length;
    for (int s = 0; s < kMaxSteps; ++s)
    {
        t.steps[s].gate = s % 3 == 0 ? kRest : kNote;
        t.steps[s].lanes = static_cast<std::uint16_t>(s + 1);
        t.steps[s].velocity = static_cast<std::uint8_t>(s);
    }
    return t;
}

struct ChopCase
{
    float amount;
    int length;
    int draws;
};

TEST(GenBreakChop, SliceCopiesAndTheirDraws)
{
    const ChopCase cases[] = {
        { 0.6f, 32, 5 * 4 },  // the dice command: five slices, four draws each
        { 0.6f, 1, 5 * 2 },   // no whole slice fits: only the length and direction draws
        { 0.05f, 32, 1 * 4 },
        { 1.0f, 16, 9 * 4 },
        { 1.17f, 32, 10 * 4 }, // the most the drum generator asks for
        { -0.1f, 32, 1 * 4 },  // trunc(-0.8) + 1 = 1
        { -0.3f, 32, 0 },      // a negative count does nothing
        { std::numeric_limits<float>::quiet_NaN(), 32, 0 },
    };
    for (const auto& c : cases)
    {
        Track t = numbered(c.length);
        Gen g;
        g.state = 0x12345678u;
        g.breakChop(t, c.amount);
        EXPECT_EQ(drawsBetween(0x12345678u, g.state), c.draws) << c.amount << " on " << c.length;
    }
}

TEST(GenBreakChop, OnlyMovesStepsOfTheLoop)
{
    for (int length : { 32, 16, 6, 3, 1, 64 })
        for (std::uint32_t seed = 1; seed < 30; ++seed)
        {
            const Track before = numbered(length);
            Track t = before;
            Gen g;
            g.state = seed * 0x9E3779B9u;
            g.breakChop(t, 1.0f);
            EXPECT_EQ(t.length, length);
            for (int s = 0; s < kMaxSteps; ++s)
            {
                if (s >= length)
                {
                    ASSERT_TRUE(sameStep(t.steps[s], before.steps[s]));
                    continue;
                }
                bool found = false;
                for (int o = 0; o < length && !found; ++o)
                    found = sameStep(t.steps[s], before.steps[o]);
                ASSERT_TRUE(found) << "step " << s << " of " << length;
            }
        }
}

TEST(GenBreakChop, OneSliceLandsWhereItsDrawsSay)
{
    // amount 0.12: trunc(0.96) + 1 = one slice, reversed when 0.036 > u.
    // A reversed slice copied onto itself shows that slices are read from the
    // track as it was, not as it is being rewritten.
    const float amount = 0.12f;
    bool sawReversedInPlace = false;
    bool sawForwards = false;
    for (std::uint32_t seed = 1; seed <= 3000; ++seed)
    {
        const Track before = numbered(8);
        Track t = before;
        Gen g;
        g.state = seed;
        g.breakChop(t, amount);

        Gen ref;
        ref.state = seed;
        const int n = ref.uniform() < 0.5f ? 2 : 4;
        const std::uint32_t slots = static_cast<std::uint32_t>(8 / n);
        const int dst = static_cast<int>(ref.next() % slots) * n;
        const int src = static_cast<int>(ref.next() % slots) * n;
        const bool reversed = 0.3f * amount > ref.uniform();
        ASSERT_EQ(g.state, ref.state);

        Track expected = before;
        for (int k = 0; k < n; ++k)
            expected.steps[dst + k] = before.steps[reversed ? src + n - 1 - k : src + k];
        ASSERT_EQ(std::memcmp(&t, &expected, sizeof(Track)), 0) << seed;
        sawReversedInPlace = sawReversedInPlace || (reversed && dst == src);
        sawForwards = sawForwards || (!reversed && dst != src);
    }
    EXPECT_TRUE(sawReversedInPlace);
    EXPECT_TRUE(sawForwards);
}

TEST(GenBreakChop, HugeAmountStillFinishes)
{
    Track t = numbered(32);
    Gen g;
    g.state = 99;
    g.breakChop(t, std::numeric_limits<float>::infinity());
    g.breakChop(t, 1.0e30f);
    EXPECT_EQ(t.length, 32);
}

Track summonedDrums(std::uint32_t seed)
{
    return generated(static_cast<int>(seed % 15u), static_cast<int>((seed / 15u) % 15u), 0.5f, 0.7f, seed);
}

TEST(GenDrumDice, RollsOnlyChangeRollsOfHits)
{
    for (std::uint32_t seed = 1; seed < 60; ++seed)
    {
        const Track before = summonedDrums(seed);
        Track t = before;
        Gen g;
        g.state = seed + 1000u;
        const std::uint32_t start = g.state;
        g.dice_rolls(t);
        int hits = 0;
        int rolled = 0;
        for (int s = 0; s < kMaxSteps; ++s)
        {
            Step expected = before.steps[s];
            expected.rolls = t.steps[s].rolls;
            ASSERT_TRUE(sameStep(t.steps[s], expected)) << s;
            if (before.steps[s].gate == kRest)
            {
                ASSERT_EQ(t.steps[s].rolls, before.steps[s].rolls);
            }
            else
                ++hits;
            if (t.steps[s].rolls != before.steps[s].rolls)
            {
                ASSERT_GE(t.steps[s].rolls, 2);
                ASSERT_LE(t.steps[s].rolls, 4);
                ++rolled;
            }
        }
        // One test per hit, one more draw for each new roll (a re-rolled
        // value may equal the old one, so this is a lower bound on those).
        const int draws = drawsBetween(start, g.state);
        EXPECT_GE(draws, hits + rolled);
        EXPECT_LE(draws, 2 * hits);
    }
}

TEST(GenDrumDice, GhostsAddQuietSnaresOrRimsAndRemoveNothing)
{
    bool sawQuietGhost = false;
    for (std::uint32_t seed = 1; seed < 60; ++seed)
    {
        const Track before = summonedDrums(seed);
        Track t = before;
        Gen g;
        g.state = seed * 31u + 5u;
        g.dice_ghosts(t);
        for (int s = 0; s < kMaxSteps; ++s)
        {
            const Step& was = before.steps[s];
            const Step& now = t.steps[s];
            ASSERT_EQ(now.lanes & was.lanes, was.lanes) << s;
            ASSERT_EQ(now.lanes & ~was.lanes & ~(bit(kSnare) | bit(kRim)), 0);
            if (was.gate != kRest)
            {
                ASSERT_EQ(now.gate, was.gate);
            }
            if (now.velocity != was.velocity)
            {
                ASSERT_EQ(now.velocity, 40);
                ASSERT_EQ(was.lanes & bit(kKick), 0);
                ASSERT_EQ(now.gate, kNote);
                sawQuietGhost = sawQuietGhost || was.lanes == 0;
            }
            if (s >= 32)
            {
                ASSERT_TRUE(sameStep(now, was));
            }
        }
    }
    EXPECT_TRUE(sawQuietGhost);
}

TEST(GenDrumDice, HatsFavourEvenSteps)
{
    int even = 0;
    int odd = 0;
    const int runs = 400;
    for (int run = 0; run < runs; ++run)
    {
        Track t;
        clearTrack(t, 32);
        Gen g;
        g.state = static_cast<std::uint32_t>(run) * 0x94D049BBu + 1u;
        g.dice_hats(t);
        const std::uint32_t hats = laneMask(t, kClosedHat);
        even += __builtin_popcount(hats & 0x55555555u);
        odd += __builtin_popcount(hats & 0xAAAAAAAAu);
    }
    const double evenRate = even / (16.0 * runs);
    const double oddRate = odd / (16.0 * runs);
    EXPECT_NEAR(evenRate, 0.85, 0.03);
    EXPECT_NEAR(oddRate, 0.4, 0.03);
}

TEST(GenDrumDice, HatsRedrawnAndEverythingElseKept)
{
    for (std::uint32_t seed = 1; seed < 60; ++seed)
    {
        const Track before = summonedDrums(seed);
        Track t = before;
        Gen g;
        g.state = seed * 17u + 3u;
        const std::uint32_t start = g.state;
        g.dice_hats(t);
        EXPECT_EQ(drawsBetween(start, g.state), 32);
        for (int s = 0; s < kMaxSteps; ++s)
        {
            const Step& was = before.steps[s];
            const Step& now = t.steps[s];
            ASSERT_EQ(now.lanes & ~bit(kClosedHat), was.lanes & ~bit(kClosedHat));
            if (now.lanes & bit(kClosedHat))
            {
                ASSERT_EQ(now.gate, kNote);
            }
            if (was.gate != kRest)
            {
                ASSERT_EQ(now.gate, was.gate); // a lost hat never silences its step
            }
            if (s >= 32)
            {
                ASSERT_TRUE(sameStep(now, was));
            }
        }
    }
}

} // namespace
