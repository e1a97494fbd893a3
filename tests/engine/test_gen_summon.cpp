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

// Newton's iteration for the inverse of an odd number modulo 2^32. If a * inv is 1 + e, one step
// makes it 1 - e*e, so the low bits that are right double: 3, 6, 12, 24, 48. The fourth step
// passes 32 bits, and a further step leaves an exact inverse unchanged. An even argument has no
// inverse, so callers must pass an odd one.
std::uint32_t inverseMod2To32(std::uint32_t a)
{
    std::uint32_t inv = a; // correct to 3 bits for odd a; each step doubles the bits
    for (int i = 0; i < 5; ++i)
        inv *= 2u - a * inv;
    return inv;
}

// The seed is the counter times 0x9E3779B9, cut to 32 bits, then XORed with the kind. A negative
// counter goes through its two's complement bits: -1 gives 2^32 - 0x9E3779B9 = 0x61C88647.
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
        // Solves counter * 0x9E3779B9 = kind modulo 2^32, so the XOR with the same kind cancels to
        // zero. This reaches the replacement by 1 with nonzero arguments too, not only with 0 and
        // 0.
        const std::uint32_t counter = kind * inverseMod2To32(0x9E3779B9u);
        ASSERT_EQ(counter * 0x9E3779B9u, kind);
        g.reseed(static_cast<std::int32_t>(counter), static_cast<std::int32_t>(kind));
        EXPECT_EQ(g.state, 1u) << kind;
    }
}

// Fields not listed here keep their defaults. That includes the mood, which the summon overwrites.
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

// One summon's complete output. The choice holds pointers into the kStyles table, so it stays
// usable after the Gen that made it is gone.
struct Summoned
{
    Pattern pattern;
    Params params;
    SummonChoice choice;
};

// Runs one summon from a fresh Gen, seeded with kind 1, so no generator state carries over between
// calls. The params are copied first, and the mood that the summon writes shows up only in the
// result. A nonzero fill overwrites the tracks beforehand, but not the tempo, swing or other
// pattern fields.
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

            // Both runs start from a default pattern, so here the whole object can be compared
            // byte for byte, including fields not checked one by one above.
            const Summoned again = summonWith(counter, p);
            EXPECT_EQ(std::memcmp(&first.pattern, &again.pattern, sizeof(Pattern)), 0);
        }
}

TEST(GenSummon, DifferentCountersDiffer)
{
    const Params p = paramsFor(0, 2, 0.3f, 0.4f, 9, 0.5f);
    // Compares neighbouring counters only, from 1 against 2 up to 39 against 40.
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
                    // Both ends of the tempo range are blended linearly from style A to style B.
                    // The drawn tempo loses its fraction, so it may fall below a fractional lower
                    // end: with lo = 100.5 the lowest result is 100. Hence the truncated bound
                    // below, while the upper end itself is never reached.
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
        // Steps back one draw from the state that yields u24, so the first draw of the summon is
        // used up and the second, the tempo, gets exactly this value. The values run from the
        // smallest 24-bit number to the largest.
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

// At fusion 0 every pick and every blend is style A's: whatever style B is,
// the summon gives the very same pattern, feel and sounds.
TEST(GenSummon, AtFusionZeroStyleBChangesNothing)
{
    for (int a : { 0, 4, 9, 13 })
        for (std::int32_t counter : { 3, 4242 })
        {
            // The reference uses style A on both sides, so there is no other style in it that
            // could leak through.
            const Summoned reference = summonWith(counter, paramsFor(a, a, 0.0f, 0.6f, 4, 0.5f));
            for (int b = 0; b < kNumStyles; ++b)
            {
                const Summoned s = summonWith(counter, paramsFor(a, b, 0.0f, 0.6f, 4, 0.5f));
                EXPECT_EQ(std::memcmp(&s.pattern, &reference.pattern, sizeof(Pattern)), 0) << a << " with " << b;
                // Mood and choice live outside the pattern, so the byte comparison does not cover
                // them.
                EXPECT_EQ(s.params.mood, kStyles[a].mood);
                EXPECT_EQ(s.choice.moodStyle, &kStyles[a]);
                EXPECT_EQ(s.choice.leadStyle, &kStyles[a]);
            }
        }
}

// Packs the kick lane into one bit per step, step 0 in bit 0 and step 31 in bit 31, the same
// layout as templateKickRow so that the two masks compare directly.
std::uint32_t kickRow(const Track& drums)
{
    std::uint32_t mask = 0;
    for (int s = 0; s < 32; ++s)
        if ((drums.steps[s].lanes & (1u << kKick)) != 0)
            mask |= 1u << s;
    return mask;
}

// Row 0 of a template is its kick row, and any character other than a dot counts as a hit.
std::uint32_t templateKickRow(int tpl)
{
    std::uint32_t mask = 0;
    for (int s = 0; s < 32; ++s)
        if (kTpl[tpl][0][s] != '.')
            mask |= 1u << s;
    return mask;
}

// The kind of lead a track holds, told from its steps: held chords (a chord
// on the first step of every eight, ties after it), chord stabs (chords on
// slot positions 0, 3 and maybe 6, nothing tied), an arpeggio (single notes
// repeating every sixteen steps) or another melody (single notes).
int leadKindOf(const Track& lead)
{
    // Returns 1 for held chords, 2 for a repeating line, 3 for stabs, 0 for another melody and -1
    // if nothing fits. The flags start out true or false so that one pass over the steps can only
    // flip them once.
    bool chords = false, ties = false, singles = true, periodic = true;
    int lastNote = -1;
    for (int s = 0; s < 32; ++s)
        if (lead.steps[s].gate == kNote)
            lastNote = s;
    for (int s = 0; s < 32; ++s)
    {
        const Step& st = lead.steps[s];
        chords = chords || st.noteCount >= 3;
        singles = singles && (st.gate != kNote || st.noteCount == 1);
        ties = ties || st.gate == kTie;
        // Only pairs with a note on both steps are compared, and a pair whose second step is the
        // track's last note is left out, so a differing final note does not break the repeat. With
        // no pair to compare, the line counts as periodic.
        if (s < 16 && st.gate == kNote && lead.steps[s + 16].gate == kNote && s + 16 != lastNote)
            periodic = periodic && st.notes[0] == lead.steps[s + 16].notes[0];
    }
    if (chords)
    {
        // Held needs ties and stabs forbids them, so at most one of the two can survive the loop.
        bool held = true, stabs = ! ties;
        for (int s = 0; s < 32; ++s)
        {
            const int position = s % 8;
            const Step& st = lead.steps[s];
            held = held && (position == 0 ? st.gate == kNote && st.noteCount >= 3 : st.gate == kTie);
            // Positions 0 and 3 must hold a note, position 6 may hold a note or a rest, and the
            // other five must rest. Step 11, for example, is position 3 of the second slot.
            stabs = stabs && (position == 0 || position == 3 ? st.gate == kNote : position == 6 || st.gate == kRest);
        }
        return held ? 1 : stabs ? 3 : -1;
    }
    return singles ? (periodic ? 2 : 0) : -1;
}

// At fusion 1 every pick is style B's: its feel and sounds, a tempo in its
// range, its kind of lead and (for styles that do not chop at chaos 0) its
// template's kick row.
TEST(GenSummon, AtFusionOneStyleBDecides)
{
    for (int b = 0; b < kNumStyles; ++b)
        for (std::int32_t counter : { 3, 4242, 77 })
        {
            // Five places further round the table of 15 is always a different style, for example
            // 12 gives 2, so a trace of style A would show.
            const int a = (b + 5) % kNumStyles;
            const Style& B = kStyles[b];
            const Summoned s = summonWith(counter, paramsFor(a, b, 1.0f, 0.0f, 4, 0.5f));
            SCOPED_TRACE(testing::Message() << B.name << " over " << kStyles[a].name << ", counter " << counter);
            EXPECT_EQ(s.params.mood, B.mood);
            EXPECT_EQ(s.choice.moodStyle, &B);
            EXPECT_EQ(s.choice.leadStyle, &B);
            EXPECT_FLOAT_EQ(s.pattern.swing, B.swing);
            EXPECT_EQ(s.pattern.bpm, std::trunc(s.pattern.bpm));
            EXPECT_GE(s.pattern.bpm, static_cast<float>(B.bpmMin));
            EXPECT_LE(s.pattern.bpm, static_cast<float>(B.bpmMax));
            // A melody of a random shape may happen to repeat itself; the
            // other kinds are told apart exactly.
            const int kind = leadKindOf(s.pattern.tracks[kLead]);
            if (B.leadKind == 0)
            {
                EXPECT_TRUE(kind == 0 || kind == 2) << kind;
            }
            else
            {
                EXPECT_EQ(kind, B.leadKind);
            }
            // Chopping can alter the kick row, so the exact comparison runs only for small
            // amounts: 0.1 gives 0.03 and is compared, 0.2 gives 0.06 and is skipped.
            if (B.chopAmount * 0.3f <= 0.05f)
            {
                EXPECT_EQ(kickRow(s.pattern.tracks[kDrums]), templateKickRow(B.drumTpl));
            }
        }
}

TEST(GenSummon, SetsTheFeelAndComposesInIt)
{
    Params p = paramsFor(3, 7, 0.5f, 0.4f, 2, 0.5f);
    p.mood = kMoodSoul; // overwritten by the summon
    for (std::int32_t counter = 10; counter < 30; ++counter)
    {
        // A fresh copy each round brings back the soul mood, so a summon that failed to set the
        // feel could not pass on the previous round's value.
        Params params = p;
        Pattern pattern;
        Gen g;
        g.reseed(counter, 1);
        const SummonChoice choice = g.summon(pattern, params);
        // Stops the test here on a null pointer, before the lines below dereference it.
        ASSERT_NE(choice.moodStyle, nullptr);
        ASSERT_NE(choice.leadStyle, nullptr);
        EXPECT_EQ(params.mood, choice.moodStyle->mood);
        EXPECT_TRUE(params.mood == kMoodDark || params.mood == kMoodDreamy);
        const Track& acid = pattern.tracks[kAcid];
        EXPECT_EQ(acid.length, 16);
        // Acid notes must fit the scale of the mood just written, on key 2. Note 12 is exempt.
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
            // Gives each style pair its own counter, from 1 for the first pair to 225 for the
            // last.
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
    // 18 wraps to 3 and -1 to 14. The negative case needs more than a plain remainder, since -1 %
    // 15 is -1 in C++.
    const Summoned wrapped = summonWith(8, paramsFor(18, -1, 0.4f, 0.4f, 0, 0.5f));
    EXPECT_EQ(std::memcmp(&plain.pattern, &wrapped.pattern, sizeof(Pattern)), 0);
    EXPECT_EQ(plain.params.mood, wrapped.params.mood);
}

} // namespace
