// Groove codes carry a groove exactly: every factory program as its recipe in
// a few dozen characters, and any pattern image at all (edited, rolled,
// imported or plain noise) whole, byte for byte, with every parameter bit
// for bit.

#include "CodeSupport.h"

#include "engine/Gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <numeric>
#include <vector>

using namespace vlktest;

namespace
{

// The text goes to codeOut before decoding, so a caller can still print it when decoding fails.
// The check is an EXPECT because a gtest ASSERT returns without a value and cannot stand in a
// function that returns a Groove; after a failed decode the caller gets back as it stands, and its
// own comparison reports the difference.
Groove roundTrip(const Groove& g, std::string* codeOut = nullptr)
{
    const std::string code = encode(g);
    if (codeOut != nullptr)
        *codeOut = code;
    Groove back;
    EXPECT_EQ(decode(code, back), Problem::None) << code;
    return back;
}

} // namespace

TEST(GrooveCodes, EveryProgramTravelsAsItsRecipeWellUnderEightyCharacters)
{
    std::vector<size_t> lengths;
    for (int i = 0; i < vlk::kNumPresets; ++i)
    {
        SCOPED_TRACE(vlk::kPresets[i].name);
        const Groove g = programGroove(i);
        std::string code;
        const Groove back = roundTrip(g, &code);
        EXPECT_TRUE(sameGroove(back, g));
        // Equal content alone would not show which form the code took. A pattern carried whole
        // comes back without a known recipe, so this flag tells the two apart.
        EXPECT_TRUE(back.recipe.known) << "carried whole: " << code;
        // rfind with position 0 can match at index 0 and nowhere else, which makes it a
        // starts-with test.
        EXPECT_EQ(code.rfind("VLK1-", 0), 0u);
        EXPECT_LT(code.size(), 60u) << code;
        lengths.push_back(code.size());
    }
    std::sort(lengths.begin(), lengths.end());
    // For an even number of programs this index picks the upper of the two middle lengths.
    std::cout << "program codes: shortest " << lengths.front() << ", median " << lengths[lengths.size() / 2]
              << ", longest " << lengths.back() << " characters\n";
}

TEST(GrooveCodes, ANewEnginesFirstPatternAndTurnedKnobsStayShort)
{
    // The pattern a freshly loaded Velkor makes before anyone presses a button.
    vlk::Engine e;
    e.prepare(48000.0f);
    Groove g = Groove::defaults();
    // Pattern and recipe have to be taken together: a recipe that does not make the pattern is
    // refused, and the code would then be a whole one, far over the limit below.
    g.pattern = e.pattern;
    g.recipe = e.recipe;
    const auto mirror = vlk::summonMirror(e.summonMoodStyle.load(), e.summonLeadStyle.load());
    for (int i = 0; i < mirror.count; ++i)
        setValue(g, mirror.params[static_cast<size_t>(i)].id, mirror.params[static_cast<size_t>(i)].value);

    std::string code;
    EXPECT_TRUE(sameGroove(roundTrip(g, &code), g));
    EXPECT_LT(code.size(), 30u) << code;

    // Knobs dragged to values no decimal writes, and a few switches.
    setValue(g, "acidCut", 0.61803398f);
    setValue(g, "filter", -0.4271f);
    setValue(g, "echoHeads", 3.0f);
    setValue(g, "scaleLock", 0.0f);
    setValue(g, "master", 0.72f);
    // Turned knobs do not touch the pattern, so the recipe still holds and the new values travel
    // beside it as changes. The code string is overwritten here, so the second limit applies to
    // the new code.
    const Groove back = roundTrip(g, &code);
    EXPECT_TRUE(sameGroove(back, g));
    EXPECT_TRUE(back.recipe.known);
    EXPECT_LT(code.size(), 50u) << code;
}

TEST(GrooveCodes, ChangedPatternsTravelWholeAndComeBackByteForByte)
{
    using K = vlk::CommandKind;
    struct Case
    {
        const char* what;
        // The list does not own its commands. The array behind it lives as long as the cases
        // array, because the list is brace-initialised there; a Case copied out of this test would
        // not take the array along.
        std::initializer_list<vlk::Command> commands;
        // What counts is the final pattern, not whether commands ran: two equal edits cancel out,
        // and the recipe is used again.
        bool recipeStillMakesIt;
    };
    const Case cases[] = {
        { "one drum cell", { vlk::Command::make(K::EditStep, 0, 5, 3) }, false },
        { "an acid note", { vlk::Command::make(K::EditStep, 1, 7, 4) }, false },
        { "dice on every part", { vlk::Command::make(K::AllDice) }, false },
        { "a kept next phrase",
          { vlk::Command::make(K::NextPhrases), vlk::Command::make(K::Try, 2), vlk::Command::make(K::Keep) },
          false },
        { "a cell edited and edited back",
          { vlk::Command::make(K::EditStep, 0, 9, 6), vlk::Command::make(K::EditStep, 0, 9, 6) },
          true },
        { "a dice roll undone", { vlk::Command::make(K::DiceDrums), vlk::Command::make(K::Undo) }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Groove g = programGroove(0); // a melody lead, which next phrases change
        runCommands(g, c.commands);

        std::string code;
        const Groove back = roundTrip(g, &code);
        EXPECT_TRUE(sameGroove(back, g));
        EXPECT_EQ(back.recipe.known, c.recipeStillMakesIt) << code;
        if (! c.recipeStillMakesIt)
        {
            EXPECT_LT(code.size(), 400u) << code;
            std::cout << "whole code after " << c.what << ": " << code.size() << " characters\n";
        }
    }
}

TEST(GrooveCodes, AnImportedLookingPatternComesBackWhole)
{
    // Odd lengths, probabilities, rolls, chords and ties, as an import or an
    // old session can hold them.
    Groove g = programGroove(40);
    // Without a recipe the encoder has to write the pattern whole.
    g.recipe = {};
    auto& lead = g.pattern.tracks[vlk::kLead];
    lead.length = 13;
    for (int s = 0; s < 13; ++s)
    {
        // The remainders mix the fields differently from step to step. Step 12, the last, gets
        // gate 0, one note, notes 60, 64, 68 and 72, probability 100 and one roll.
        auto& step = lead.steps[s];
        step.gate = static_cast<std::uint8_t>(s % 3);
        step.noteCount = static_cast<std::uint8_t>(1 + s % 4);
        // All four note slots are filled even where noteCount is smaller, so the unused slots have
        // to survive too.
        for (int n = 0; n < 4; ++n)
            step.notes[n] = static_cast<std::uint8_t>(48 + s + 4 * n);
        step.probability = static_cast<std::uint8_t>(40 + 5 * s);
        step.rolls = static_cast<std::uint8_t>(1 + s % 3);
    }
    g.pattern.tracks[vlk::kDrums].length = 7;
    g.pattern.bpm = 93.5f;
    EXPECT_TRUE(sameGroove(roundTrip(g), g));
}

TEST(GrooveCodes, AnyPatternImageAndAnyLegalValuesComeBackExactly)
{
    // A fixed seed repeats the same random numbers on each run, so the index in a failure message
    // leads back to the same groove.
    std::mt19937 rng(24u);
    // Plain == misjudges some of these: NaN differs from itself, and -0.0 equals 0.0.
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.0f,
                          1.0e30f, 128.0f };
    size_t longest = 0;
    for (int i = 0; i < 200; ++i)
    {
        Groove g = noiseGroove(rng);
        // The two fields step through the list at different speeds. Groove 4 gets bpm 128 and
        // swing -0.0.
        g.pattern.bpm = odd[i % 5];
        g.pattern.swing = i % 2 == 0 ? odd[(i / 2) % 5] : 0.3f;
        if (i % 7 == 0)
            g.pattern.reserved0 = 9; // the usual reserved words, written as one bit
        if (i % 7 == 0)
            g.pattern.reserved1 = 1;
        std::string code;
        const Groove back = roundTrip(g, &code);
        ASSERT_TRUE(sameGroove(back, g)) << "noise groove " << i;
        longest = std::max(longest, code.size());
    }
    // The limit counts the characters after "VLK1-"; the 5 is that prefix.
    EXPECT_LE(longest, vlk::code::kMaxCodeLength + 5);
    std::cout << "longest code (a pattern of noise, 64 parameters changed): " << longest << " characters\n";
}

TEST(GrooveCodes, ARecipeThatNoLongerMakesThePatternOrCannotBeWrittenIsNotUsed)
{
    const Groove program = programGroove(3);

    Groove stale = program; // the recipe stays, the pattern moves on
    // Flipping the lowest bit changes the step whatever the program held there.
    stale.pattern.tracks[vlk::kAcid].steps[2].accent ^= 1;
    EXPECT_FALSE(roundTrip(stale).recipe.known);

    Groove foreignState = program; // a generator state no seed counter gives
    foreignState.recipe.genState ^= 0x10000u;
    // The pattern is made again from the altered recipe, so the two agree. What forces the whole
    // form is the state alone, not a mismatch as in the case above.
    foreignState.pattern = vlk::code::fromRecipe(foreignState.recipe).pattern;
    const Groove back = roundTrip(foreignState);
    EXPECT_FALSE(back.recipe.known);
    EXPECT_TRUE(sameGroove(back, foreignState));

    // The plus turns each lambda into a plain function pointer; without it the three would have
    // different types and could not share one list.
    for (auto outOfRange : { +[](vlk::SummonRecipe& r) { r.styleA = 15; }, +[](vlk::SummonRecipe& r) { r.key = -1; },
                             +[](vlk::SummonRecipe& r) { r.fusion = std::nanf(""); } })
    {
        // A fresh copy per case keeps one field bad at a time.
        vlk::SummonRecipe r = program.recipe;
        outOfRange(r);
        EXPECT_FALSE(vlk::code::canCarry(r));
    }
}

TEST(GrooveCodes, ARecipeCodeMakesWhatTheEngineMakes)
{
    // The same recipe run by a real engine command and by the decoder.
    for (const int seed : { 1, 77, 1003, 2147483646 })
    {
        // The values are set before the command runs, because the summon reads them when it makes
        // the pattern.
        Groove g = Groove::defaults();
        setValue(g, "styleA", 11.0f);
        setValue(g, "styleB", 4.0f);
        setValue(g, "fusion", 0.45f);
        setValue(g, "chaos", 0.9f);
        setValue(g, "key", 2.0f);
        setValue(g, "density", 0.8f); // not read by a summon, carried as a change
        runCommands(g, { vlk::Command::make(vlk::CommandKind::Summon, seed) });
        const Groove back = roundTrip(g);
        EXPECT_TRUE(back.recipe.known) << seed;
        EXPECT_TRUE(sameGroove(back, g)) << seed;
    }
}
