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

// Checks drum generation, break chopping and the drum dice by turning lanes into bit masks and
// comparing them with the templates, or by comparing steps with a copy taken beforehand. Tracks
// come from a Gen with a fixed seed, so a failure can be repeated. Exact rules are asserted step
// by step, while chances are checked by counting over many seeds and leaving a margin. The chop
// tests use a track whose steps all differ, so that a moved step can be traced to where it came
// from.
constexpr std::uint16_t bit(int lane)
{
    return static_cast<std::uint16_t>(1u << lane);
}

// Step s becomes bit s, so hits on steps 0 and 4 give 0x11. The mask has 32 bits, so steps must
// not exceed 32.
std::uint32_t laneMask(const Track& t, int lane, int steps = 32)
{
    std::uint32_t mask = 0;
    for (int s = 0; s < steps; ++s)
        if (t.steps[s].lanes & bit(lane))
            mask |= 1u << s;
    return mask;
}

// Counts any character other than a dot as a hit, so ghost hits and accents are included. A test
// that lets ghosts drop out cannot expect this mask in full.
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

// Takes indices into kStyles. With fusion at 0 the template comes from a, with fusion at 1 from b.
Track generated(int a, int b, float fusion, float chaos, std::uint32_t seed)
{
    Track t;
    Gen g;
    g.state = seed;
    g.drums(t, kStyles[a], kStyles[b], fusion, chaos);
    return t;
}

// Only the capital X is an accent; other hits are left out, unlike in templateMask.
std::uint32_t accentMask(int tpl, int row)
{
    std::uint32_t mask = 0;
    for (int s = 0; s < 32; ++s)
        if (kTpl[tpl][row][s] == 'X')
            mask |= 1u << s;
    return mask;
}

TEST(GenDrums, PlainStyleLaysDownItsTemplate)
{
    // Templates without ghost hits, a style with no ghosts, rolls or chop
    // and every hat kept: the lanes are the template's, with or without the
    // ending fill.
    for (int tpl : { 0, 1, 2, 7, 8 })
    {
        Style plain = kStyles[0];
        plain.drumTpl = tpl;
        plain.ghostAmount = 0.0f;
        plain.rollAmount = 0.0f;
        plain.chopAmount = 0.0f;
        plain.hatDensity = 1.0f;

        // Union of the five template rows. A step must be a note if one of the rows hits it, and a
        // rest otherwise unless the fill covers it.
        std::uint32_t gatedMask = 0;
        for (int r = 0; r < 5; ++r)
            gatedMask |= templateMask(tpl, r);

        bool sawFill = false;
        bool sawNoFill = false;
        for (std::uint32_t seed = 1; seed < 40; ++seed)
        {
            Track t;
            Gen g;
            g.state = seed * 2654435761u;
            g.drums(t, plain, plain, 0.0f, 0.0f);

            // Step 29 tells whether a fill was drawn: the fill gives it 60 + 15 = 75, and without
            // one it has the plain velocity of 100.
            const bool fill = t.steps[29].velocity == 75;
            (fill ? sawFill : sawNoFill) = true;

            EXPECT_EQ(t.length, 32);
            // Bits 28 to 31, the last four steps, where the fill puts a snare on each.
            const std::uint32_t fillMask = fill ? 0xF0000000u : 0u;
            EXPECT_EQ(laneMask(t, kKick), templateMask(tpl, 0));
            EXPECT_EQ(laneMask(t, kSnare), templateMask(tpl, 1) | fillMask);
            EXPECT_EQ(laneMask(t, kClap), templateMask(tpl, 2));
            EXPECT_EQ(laneMask(t, kClosedHat), templateMask(tpl, 3));
            EXPECT_EQ(laneMask(t, kOpenHat), templateMask(tpl, 4));
            std::uint32_t accented = 0;
            for (int s = 0; s < 32; ++s)
            {
                // The fill rises through 60, 75, 90 and 105 and replaces the plain velocity of 100
                // on those steps.
                const int expected = (fill && s >= 28) ? 60 + 15 * (s - 28) : 100;
                EXPECT_EQ(t.steps[s].velocity, expected) << s;
                EXPECT_EQ(t.steps[s].rolls, 1);
                EXPECT_EQ(t.steps[s].gate, ((gatedMask | fillMask) >> s) & 1u ? kNote : kRest);
                EXPECT_EQ(t.steps[s].accents & ~(1u << kSnare), 0u);
                if (t.steps[s].accents)
                    accented |= 1u << s;
            }
            // Compared with and without a fill, so the fill's snares must not add accents of their
            // own.
            EXPECT_EQ(accented, accentMask(tpl, 1));
        }
        // Both outcomes must turn up among the 39 seeds, or one half of the expectations above
        // would never have been tested.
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
                // The other style runs through the whole table, including styles that do chop, and
                // must have no influence on the kicks at this end of the fusion range.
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
                    // At fusion 0.5 either style may supply the template, so cowbells are ruled
                    // out only when neither has the toy kit. Claps are treated the same way.
                    const bool toyKit = kStyles[a].kit == 4 || kStyles[b].kit == 4;
                    const bool anyClaps = templateMask(kStyles[a].drumTpl, 2) | templateMask(kStyles[b].drumTpl, 2);
                    for (int s = 0; s < 32; ++s)
                    {
                        const Step& st = t.steps[s];
                        // Holds in both directions: a step with a lane set must be a note, and a
                        // note must have a lane to play.
                        ASSERT_EQ(st.gate == kNote, st.lanes != 0) << s;
                        ASSERT_NE(st.gate, kTie);
                        ASSERT_EQ(st.lanes & 0xFF00, 0);
                        // An accent bit without its lane bit would accent a drum that is not hit.
                        ASSERT_EQ(st.accents & ~st.lanes, 0);
                        ASSERT_GE(st.rolls, 1);
                        ASSERT_LE(st.rolls, 4);
                        const int v = st.velocity;
                        // 45 is a ghost hit, 100 a plain one, and 60, 75, 90 and 105 are the four
                        // steps of a fill.
                        ASSERT_TRUE(v == 45 || v == 60 || v == 75 || v == 90 || v == 100 || v == 105) << v;
                        if (! toyKit)
                        {
                            ASSERT_EQ(st.lanes & bit(kCowbell), 0);
                        }
                        if (! anyClaps)
                        {
                            ASSERT_EQ(st.lanes & bit(kClap), 0);
                        }
                    }
                    for (int s = 32; s < kMaxSteps; ++s)
                        ASSERT_TRUE(sameStep(t.steps[s], empty));
                }
}

// Swaps the two styles as well as the fusion, so the cowbell has to follow the style that supplies
// the template and not its position in the call.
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
        { toy, plain, 0.0f, true },
        { plain, toy, 1.0f, true },
        { plain, toy, 0.0f, false },
        { toy, plain, 1.0f, false },
    };
    for (const Case& c : cases)
    {
        int withCowbell = 0;
        for (std::uint32_t seed = 1; seed <= 50; ++seed)
            withCowbell += laneMask(generated(c.a, c.b, c.fusion, 0.3f, seed * 0x632BE5ABu), kCowbell) != 0 ? 1 : 0;
        if (c.cowbell)
        {
            // At 86% about 43 of the 50 tracks should have a cowbell, so more than 40 leaves
            // little room, but the fixed seeds make the count repeatable.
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
        // Four snares at the end could also come from elsewhere, so the fill's velocity on step 29
        // is required too.
        if ((laneMask(t, kSnare) & 0xF0000000u) == 0xF0000000u && t.steps[29].velocity == 75)
        {
            ++fills;
            for (int s = 28; s < 32; ++s)
                EXPECT_EQ(t.steps[s].rolls, 2) << seed;
        }
    }
    // The fill comes with probability 0.8 at full chaos.
    EXPECT_GT(fills, 130);
    // With a chance of 0.8, 200 tracks should give about 160 fills; the two limits lie 30 to
    // either side.
    EXPECT_LT(fills, 190);
}

// Gives each step its own lanes and velocity, so no two are equal and a copied step reveals its
// origin. Rests are mixed in so that they must move like notes.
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

// For -0.3, 8 x -0.3 is -2.4, which truncates to -2, and adding 1 gives -1 slices. Infinity and
// NaN are included because converting them straight to an integer is undefined in C++.
TEST(GenBreakChop, AmountsThatMakeNoSliceChangeNothing)
{
    // trunc(8 x amount) + 1 copies: none below -1/8, and none for NaN.
    for (const float amount :
         { -0.3f, -1.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        const Track before = numbered(32);
        Track t = before;
        Gen g;
        g.state = 0x12345678u;
        g.breakChop(t, amount);
        EXPECT_TRUE(std::memcmp(&t, &before, sizeof(Track)) == 0) << amount;
        // The untouched state matters to whatever draws next from the same Gen: its results must
        // not shift because of a chop that did nothing.
        EXPECT_EQ(g.state, 0x12345678u) << "no slice, no draw: " << amount;
    }
}

TEST(GenBreakChop, OnlyMovesStepsOfTheLoop)
{
    // Huge amounts too: the number of slices is bounded, so they finish.
    for (const float amount : { 1.0f, 1.0e30f, std::numeric_limits<float>::infinity() })
        for (int length : { 32, 16, 6, 3, 1, 64 })
            for (std::uint32_t seed = 1; seed < 30; ++seed)
            {
                const Track before = numbered(length);
                Track t = before;
                Gen g;
                g.state = seed * 0x9E3779B9u;
                g.breakChop(t, amount);
                for (int s = 0; s < kMaxSteps; ++s)
                {
                    // Steps past the loop must stay in place, which also catches slices that
                    // overrun a length such as 6 or 3.
                    if (s >= length)
                    {
                        ASSERT_TRUE(sameStep(t.steps[s], before.steps[s]));
                        continue;
                    }
                    // A step may appear twice or be lost, since slices overwrite one another; it
                    // only has to equal some step of the original loop.
                    bool found = false;
                    for (int o = 0; o < length && ! found; ++o)
                        found = sameStep(t.steps[s], before.steps[o]);
                    ASSERT_TRUE(found) << "step " << s << " of " << length;
                }
            }
}

// One slice (amount 0.12: trunc(0.96) + 1 = one copy) moves an aligned block
// of two or four steps onto another, forwards or reversed, reading from the
// track as it was: the result differs from the original in at most one
// aligned block, and that block holds an aligned block of the original,
// forwards or reversed. A block reversed onto itself shows the reading from
// the original: read from the track being rewritten it would come out as
// d c c d instead of d c b a.
TEST(GenBreakChop, OneSliceCopiesOneAlignedBlockForwardsOrReversed)
{
    // Short enough to try each placement: four aligned blocks of two steps, or two blocks of four.
    constexpr int kLength = 8;
    int forwards = 0, reversed = 0, reversedOntoItself = 0;
    for (std::uint32_t seed = 1; seed <= 3000; ++seed)
    {
        const Track before = numbered(kLength);
        Track t = before;
        Gen g;
        g.state = seed;
        g.breakChop(t, 0.12f);

        bool explained = false;
        for (int n : { 2, 4 })
            for (int dst = 0; dst < kLength && ! explained; dst += n)
            {
                // Checks the whole track, not just the eight played steps, so a change outside the
                // supposed target block rules that block out.
                bool restKept = true;
                for (int s = 0; s < kMaxSteps; ++s)
                    restKept = restKept && ((s >= dst && s < dst + n) || sameStep(t.steps[s], before.steps[s]));
                if (! restKept)
                    continue;
                for (int src = 0; src < kLength && ! explained; src += n)
                {
                    // Reversed reading starts at the end of the source: for n = 4 and src = 4, k =
                    // 0 compares with step 7 and k = 3 with step 4.
                    bool fwd = true, rev = true;
                    for (int k = 0; k < n; ++k)
                    {
                        fwd = fwd && sameStep(t.steps[dst + k], before.steps[src + k]);
                        rev = rev && sameStep(t.steps[dst + k], before.steps[src + n - 1 - k]);
                    }
                    explained = fwd || rev;
                    // A block copied forwards onto itself leaves the track as it was. That
                    // explains the result but shows no movement, so it is not counted.
                    if (fwd && src != dst)
                        ++forwards;
                    if (rev && ! fwd)
                        ++(src == dst ? reversedOntoItself : reversed);
                }
            }
        ASSERT_TRUE(explained) << "seed " << seed;
    }
    // Reversal comes with probability 0.3 x 0.12 = 0.036 per slice.
    EXPECT_GT(forwards, 1000);
    // Of 3000 slices about 3000 x 0.036 = 108 should be reversed, shared between this counter and
    // the next, so both limits are well below what is expected.
    EXPECT_GT(reversed, 20);
    EXPECT_GT(reversedOntoItself, 5);
}

// Seed 47 gives styles 47 % 15 = 2 and 47 / 15 = 3, so nearby seeds cover different pairs. The
// style table must have at least fifteen entries.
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
        g.dice_rolls(t);
        for (int s = 0; s < kMaxSteps; ++s)
        {
            // Takes over the new roll count and nothing else, so the comparison fails on a change
            // to any other field.
            Step expected = before.steps[s];
            expected.rolls = t.steps[s].rolls;
            ASSERT_TRUE(sameStep(t.steps[s], expected)) << s;
            if (before.steps[s].gate == kRest)
            {
                ASSERT_EQ(t.steps[s].rolls, before.steps[s].rolls);
            }
            if (t.steps[s].rolls != before.steps[s].rolls)
            {
                // A changed count is at least 2: the dice may turn one repeat count into another
                // but must not set a hit back to a single stroke.
                ASSERT_GE(t.steps[s].rolls, 2);
                ASSERT_LE(t.steps[s].rolls, 4);
            }
        }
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
            // Old lanes must all survive. The next check then limits the added ones to snare and
            // rim.
            ASSERT_EQ(now.lanes & was.lanes, was.lanes) << s;
            ASSERT_EQ(now.lanes & ~was.lanes & ~(bit(kSnare) | bit(kRim)), 0);
            if (was.gate != kRest)
            {
                ASSERT_EQ(now.gate, was.gate);
            }
            if (now.velocity != was.velocity)
            {
                ASSERT_EQ(now.velocity, 40);
                // The quiet velocity applies to the whole step, so setting it where a kick plays
                // would weaken the kick as well.
                ASSERT_EQ(was.lanes & bit(kKick), 0);
                ASSERT_EQ(now.gate, kNote);
                // Requires at least one ghost on a step that had been empty; otherwise the dice
                // could do nothing and the checks would still pass.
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
        // The added 1 keeps run 0 from starting at state zero.
        g.state = static_cast<std::uint32_t>(run) * 0x94D049BBu + 1u;
        g.dice_hats(t);
        const std::uint32_t hats = laneMask(t, kClosedHat);
        // The first mask picks bits 0, 2, 4 and so on, the second the odd ones, so the two counts
        // share no step.
        even += __builtin_popcount(hats & 0x55555555u);
        odd += __builtin_popcount(hats & 0xAAAAAAAAu);
    }
    // Each rate rests on 16 x 400 = 6400 steps. Chance alone moves it by well under 0.01, so the
    // margin of 0.03 is wide.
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
        g.dice_hats(t);
        for (int s = 0; s < kMaxSteps; ++s)
        {
            const Step& was = before.steps[s];
            const Step& now = t.steps[s];
            ASSERT_EQ(now.lanes & ~bit(kClosedHat), was.lanes & ~bit(kClosedHat));
            // A hat drawn on a former rest must turn the step into a note, or it would not sound.
            if (now.lanes & bit(kClosedHat))
            {
                ASSERT_EQ(now.gate, kNote);
            }
            if (was.gate != kRest)
            {
                ASSERT_EQ(now.gate, was.gate); // a lost hat never silences its step
            }
            // The redraw covers the 32 steps of the track; those behind them must be identical,
            // hats included.
            if (s >= 32)
            {
                ASSERT_TRUE(sameStep(now, was));
            }
        }
    }
}

} // namespace
