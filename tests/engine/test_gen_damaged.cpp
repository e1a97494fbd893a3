// Tracks restored from a foreign or damaged state may carry any length and
// any note count. Every generator that walks an existing track must stay
// inside its 64 steps and its four notes (run under the sanitizer build).

#include "engine/Gen.h"
#include "GenSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using namespace vlk;

// Feeds the generators tracks with impossible lengths and note counts, and moods and keys outside
// their tables, and checks that they neither write past the played steps nor produce notes out of
// range. The damaged track is copied before a walker runs, and the steps beyond the played part
// are then compared with the copy byte by byte. For moods and keys the comparison is between two
// runs from the same state, one with the raw value and one with the wrapped value.
Track damaged(int length)
{
    Track t;
    t.length = length;
    for (int s = 0; s < kMaxSteps; ++s)
    {
        Step& st = t.steps[s];
        st.gate = s % 5 == 4 ? kTie : kNote;
        // A step has four note slots, so code that loops up to this count without limiting it
        // would read past them.
        st.noteCount = 255;
        // Gives the notes 20 to 83 over the 64 steps. They differ from step to step, and they
        // already lie inside the 12 to 120 range checked after nextPhrase.
        for (auto& n : st.notes)
            n = static_cast<std::uint8_t>(20 + s);
        st.lanes = 0xFFFF;
        st.accents = 0xFFFF;
        st.velocity = 127;
    }
    return t;
}

// A generator call with its other arguments bound, so one loop can run them all; the name only
// labels failures.
struct Walker
{
    const char* name;
    std::function<void(Gen&, Track&)> run;
};

// Lengths on both sides of the valid range: zero and negatives, the smallest valid one, one step
// too many, and the extremes, where arithmetic on the length could overflow.
const int kDamagedLengths[] = { 0, 1, -5, 200, 65, INT_MIN, INT_MAX };

TEST(GenDamagedLength, WalkersStayInsideThePlayedSteps)
{
    const Walker walkers[] = {
        { "breakChop", [](Gen& g, Track& t) { g.breakChop(t, 0.6f); } },
        { "dice_rolls", [](Gen& g, Track& t) { g.dice_rolls(t); } },
        { "dice_ghosts", [](Gen& g, Track& t) { g.dice_ghosts(t); } },
        { "dice_hats", [](Gen& g, Track& t) { g.dice_hats(t); } },
        { "dice_acidNotes", [](Gen& g, Track& t) { g.dice_acidNotes(t, kMoodAlien, 11); } },
        { "dice_accents", [](Gen& g, Track& t) { g.dice_accents(t); } },
        { "dice_slides", [](Gen& g, Track& t) { g.dice_slides(t); } },
        { "dice_octaves", [](Gen& g, Track& t) { g.dice_octaves(t); } },
    };
    for (const Walker& w : walkers)
        for (int length : kDamagedLengths)
            for (std::uint32_t seed : { 1u, 0xA5A5A5A5u })
            {
                const Track before = damaged(length);
                Track t = before;
                Gen g;
                g.state = seed;
                w.run(g, t);
                // The length stays as it was found; a walker limits its own reading and does not
                // repair the track.
                EXPECT_EQ(t.length, length) << w.name;
                // Length -5 counts as one played step and 65 as 64. For the lengths above 64 the
                // loop below has nothing left to compare, so those runs only show that the walker
                // stays inside the track.
                const int played = length < 1 ? 1 : (length > kMaxSteps ? kMaxSteps : length);
                for (int s = played; s < kMaxSteps; ++s)
                    ASSERT_EQ(std::memcmp(&t.steps[s], &before.steps[s], sizeof(Step)), 0)
                        << w.name << " touched step " << s << " of length " << length;
            }
}

TEST(GenDamagedLength, BassReadsAnyDrumTrack)
{
    for (int length : kDamagedLengths)
        for (int kind = 0; kind < 5; ++kind)
        {
            const Track drums = damaged(length);
            Track bass;
            Gen g;
            g.state = 77;
            g.bass(bass, kind, kMoodDark, 0, drums);
            EXPECT_EQ(bass.length, 32);
            // Every drum step holds a kick, so the follower places a root on
            // every downbeat at least.
            if (kind == 0)
            {
                // The damaged drum track has ties on steps 4 and 24, with the kick bit set there
                // too, and a bass note is still expected on those steps.
                for (int s = 0; s < 32; s += 4)
                    EXPECT_EQ(bass.steps[s].gate, kNote);
            }
        }
}

TEST(GenDamagedLength, NextPhraseReadsAnyLead)
{
    for (int length : kDamagedLengths)
        for (int mood : { static_cast<int>(kMoodDark), static_cast<int>(kMoodAlien), -3, 40 })
        {
            const Track lead = damaged(length);
            Track tries[3];
            Gen g;
            g.state = 4242;
            g.nextPhrase(lead, tries, mood, 7);
            const int played = length < 1 ? 1 : (length > kMaxSteps ? kMaxSteps : length);
            for (const Track& t : tries)
            {
                EXPECT_EQ(t.length, length);
                // The part that is not played must be carried over from the lead unchanged, not
                // left at default values.
                for (int s = played; s < kMaxSteps; ++s)
                    ASSERT_EQ(std::memcmp(&t.steps[s], &lead.steps[s], sizeof(Step)), 0) << s;
                for (int s = 0; s < played; ++s)
                {
                    ASSERT_GE(t.steps[s].notes[0], 12);
                    ASSERT_LE(t.steps[s].notes[0], 120);
                    // A step keeps the damaged count of 255 when it is taken over from the lead,
                    // and has a count of 1 when a new note was written.
                    ASSERT_TRUE(t.steps[s].noteCount == 255 || t.steps[s].noteCount == 1);
                }
            }
        }
}

// A mood or key outside its table acts as the one it wraps to, whatever the
// generator: the same notes, all inside 12..120. Every generator here writes
// notes (the bass in all five of its kinds, over a kick on every beat), so
// the range checks run on real notes.
TEST(GenDamagedArguments, OutOfRangeMoodAndKeyActAsTheValueTheyWrapTo)
{
    Track kicks;
    clearTrack(kicks, 16);
    for (int s = 0; s < 16; s += 4)
    {
        kicks.steps[s].gate = kNote;
        kicks.steps[s].lanes = 1u << kKick;
    }
    struct Generator
    {
        const char* name;
        std::function<void(Gen&, Track&, int mood, int key)> run;
    };
    std::vector<Generator> generators = {
        { "acid", [](Gen& g, Track& t, int m, int k) { g.acid(t, m, k, 0.7f, 0.3f, 0.3f, 0.5f); } },
        { "acid notes dice",
          [](Gen& g, Track& t, int m, int k) {
              // Lays a line with a valid mood and key first, so the dice has notes to re-roll and
              // is alone in receiving the odd values. The next phrase entry prepares its lead the
              // same way.
              g.acid(t, 1, 0, 0.7f, 0.3f, 0.3f, 0.5f);
              g.dice_acidNotes(t, m, k);
          } },
        { "melody", [](Gen& g, Track& t, int m, int k) { g.melody(t, m, k, 8, 0.8f); } },
        { "chords", [](Gen& g, Track& t, int m, int k) { g.chords(t, m, k, true, true); } },
        { "next phrase",
          [](Gen& g, Track& t, int m, int k) {
              Track lead, tries[3];
              g.melody(lead, 2, 0, 0, 0.8f);
              g.nextPhrase(lead, tries, m, k);
              t = tries[2];
          } },
    };
    // The kind is captured by value because it changes with each pass, while kicks is captured by
    // reference and must outlive the list, which holds as it is declared earlier.
    for (int kind = 0; kind < 5; ++kind)
        generators.push_back(
            { "bass", [kind, &kicks](Gen& g, Track& t, int m, int k) { g.bass(t, kind, m, k, kicks); } });

    // As a key, 12 wraps to 0 and 100 to 4. Negative values matter because the C++ remainder of a
    // negative number is not positive and could not serve as an index.
    const int odd[] = { -1, 9, 12, 100, -1000, INT_MAX, INT_MIN };
    for (const Generator& generator : generators)
        for (int v : odd)
        {
            SCOPED_TRACE(testing::Message() << generator.name << " with mood and key " << v);
            Track wild, wrapped;
            Gen g1, g2;
            g1.state = g2.state = 999;
            generator.run(g1, wild, v, v);
            generator.run(g2, wrapped, wrapIndex(v, kNumMoods), wrapIndex(v, 12));
            // Covers the length and the unused steps along with the notes, which works because
            // both tracks start out default-built.
            EXPECT_EQ(std::memcmp(&wild, &wrapped, sizeof(Track)), 0);
            int notes = 0;
            for (const Step& st : wild.steps)
                if (st.gate == kNote)
                {
                    ++notes;
                    for (int n = 0; n < st.usableNotes(); ++n)
                    {
                        ASSERT_GE(st.notes[n], 12);
                        ASSERT_LE(st.notes[n], 120);
                    }
                }
            EXPECT_GT(notes, 0);
        }
}

} // namespace
