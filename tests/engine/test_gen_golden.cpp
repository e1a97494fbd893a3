// Golden patterns: what the generators write for a few fixed seeds, as step
// strings (see vlktest::stepText). A saved program or session regenerates
// its pattern from a seed, so any change in what a generator writes, or in
// the order or number of its random draws, changes a pattern a user already
// has; these strings catch it. They were written once from the generators;
// a deliberate change of the generator replaces them, with a note why.

#include "engine/Engine.h"
#include "engine/Gen.h"
#include "GenSupport.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace vlk;
using vlktest::trackText;

using Named = std::vector<std::pair<std::string, std::string>>;

// A program's pattern as loading it makes it: every parameter at its
// default (the key at A), the program's styles, fusion and chaos, and a
// summon with the program's seed.
void addProgram(Named& out, int index)
{
    // Each program gets an engine of its own, so neither an earlier pattern nor a generator state
    // left by another program can reach this one.
    const auto engine = std::make_unique<Engine>();
    const Preset& preset = kPresets[index];
    float values[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        values[i] = kParams[i].def;
    values[paramIndex("styleA")] = static_cast<float>(preset.styleA);
    values[paramIndex("styleB")] = static_cast<float>(preset.styleB);
    values[paramIndex("fusion")] = preset.fusion;
    values[paramIndex("chaos")] = preset.chaos;
    // The parameters go in before the summon is posted and before the engine runs, so the pattern
    // is made with this program's styles, fusion and chaos and not with the defaults.
    applyAll(engine->params, values);
    engine->post(Command::make(CommandKind::Summon, static_cast<int>(preset.seed)));
    float l = 0.0f, r = 0.0f;
    // Runs the engine for no frames, so that the posted summon has been carried out before the
    // pattern is read; l and r only give it addresses to write to.
    engine->process(&l, &r, 0, false, 0.0, 0.0);

    const std::string name = "program " + std::to_string(index);
    for (int t = 0; t < kNumTracks; ++t)
        out.emplace_back(name + " " + kTrackNames[t], trackText(engine->pattern.tracks[t]));
    // Tempo and swing belong to the pattern, the feel is read back from the parameters.
    // std::to_string writes floating values with six decimals, so program 12 gives 111.000000
    // 0.100000 4, and a change too small for the sixth decimal does not show.
    out.emplace_back(name + " tempo, swing, feel", std::to_string(engine->pattern.bpm) + " "
                                                       + std::to_string(engine->pattern.swing) + " "
                                                       + std::to_string(engine->params.mood));
}

// Sets the state directly, so a generator starts at a known point of its sequence. A call that
// starts from its own seed does not depend on how many draws the calls before it made: an added
// draw in one generator changes its own strings and those built on its output, not its
// neighbours'.
Gen seeded(std::uint32_t seed)
{
    Gen g;
    g.state = seed;
    return g;
}

// Builds the list that the test compares with kGolden entry by entry, so the order of the blocks
// here is the order of the table, and a new entry has to go in the same place in both. Three
// tracks are handed on: drums feeds the chop, the dice and the bass lines, acid feeds its dice,
// and melody shape 0 feeds the next phrases. A change in one of those three can move the strings
// built on it too.
Named everything()
{
    Named out;

    // The pattern every new instance starts with: the first preparation's
    // summon from the parameters' defaults and the generator's first state.
    {
        const auto engine = std::make_unique<Engine>();
        float values[kNumParams];
        for (int i = 0; i < kNumParams; ++i)
            values[i] = kParams[i].def;
        applyAll(engine->params, values);
        // No command is posted here: prepare itself makes the pattern, so the parameters must be
        // in place before it, and the tracks can be read without a call to process.
        engine->prepare(48000.0f);
        for (int t = 0; t < kNumTracks; ++t)
            out.emplace_back(std::string("first pattern ") + kTrackNames[t], trackText(engine->pattern.tracks[t]));
    }
    // Indices into kPresets. The five differ widely: tempos run from 101 to 183, swing from 0 to
    // 0.114, and the lead is a run of single notes in 0, 12 and 37 but held chords in 20 and 27.
    for (int program : { 0, 12, 20, 27, 37 })
        addProgram(out, program);

    // Drums and the drum dice, each from a fixed state.
    Track drums;
    {
        Gen g = seeded(7);
        // The same style fills both style arguments, so this pattern depends on no other style. It
        // is kept in drums, outside the block, as the source of the edits below and the kicks of
        // the bass lines.
        g.drums(drums, kStyles[2], kStyles[2], 0.0f, 0.4f);
        out.emplace_back("drums JUNGLE", trackText(drums));
        Track toy;
        g = seeded(8);
        g.drums(toy, kStyles[9], kStyles[13], 0.3f, 0.6f);
        out.emplace_back("drums AMBIENT IDM / MUSIC BOX IDM", trackText(toy));
    }
    {
        // Each edit works on a new copy of drums and from its own seed, so the edits do not pile
        // up and a changed string points at one function, unless the source string has changed as
        // well.
        Track t = drums;
        Gen g = seeded(11);
        // In the golden string steps 8 to 11 hold the source's steps 20 to 23 backwards: Sh . h*2
        // s has become s h*2 . Sh.
        g.breakChop(t, 0.6f);
        out.emplace_back("break chop 0.6", trackText(t));
        t = drums;
        g = seeded(12);
        g.dice_rolls(t);
        out.emplace_back("dice rolls", trackText(t));
        t = drums;
        g = seeded(13);
        // Step 19, a rest in the source, becomes r:40 and step 28 turns from t to tr:40; no step
        // loses a letter.
        g.dice_ghosts(t);
        out.emplace_back("dice ghosts", trackText(t));
        t = drums;
        g = seeded(14);
        // Only the letters h and x differ from the source: step 8 turns from h to x, step 20 loses
        // its h, and the rest at step 1 gains one.
        g.dice_hats(t);
        out.emplace_back("dice hats", trackText(t));
    }

    // The acid line and its dice.
    Track acid;
    {
        Gen g = seeded(21);
        // Kept outside the block like drums, because each dice below changes one side of a copy of
        // it and leaves the rest as it was.
        g.acid(acid, kMoodAcid, 9, 0.6f, 0.3f, 0.35f, 0.4f);
        out.emplace_back("acid", trackText(acid));
        Track t = acid;
        g = seeded(22);
        // New pitches only: step 0 goes from 33 to 40, step 7 from 40 to 31 and step 12 from 33 to
        // 45, with rests, accents and slides where they were.
        g.dice_acidNotes(t, kMoodAcid, 9);
        out.emplace_back("dice acid notes", trackText(t));
        t = acid;
        g = seeded(23);
        g.dice_accents(t);
        out.emplace_back("dice accents", trackText(t));
        t = acid;
        g = seeded(24);
        g.dice_slides(t);
        out.emplace_back("dice slides", trackText(t));
        t = acid;
        g = seeded(25);
        // Three notes go up by twelve semitones, 33 to 45 at steps 0 and 4 and 45 to 57 at step 5;
        // the marks stay.
        g.dice_octaves(t);
        out.emplace_back("dice octaves", trackText(t));
    }

    // Every melody shape, both kinds of chords, every bass line and the three
    // next phrases.
    Track lead;
    for (int shape = 0; shape < 8; ++shape)
    {
        Track t;
        Gen g = seeded(31u + static_cast<std::uint32_t>(shape));
        g.melody(t, kMoodMelancholy, 2, shape, 0.5f);
        out.emplace_back("melody shape " + std::to_string(shape), trackText(t));
        if (shape == 0)
            lead = t;
    }
    {
        Track t;
        Gen g = seeded(41);
        g.chords(t, kMoodSoul, 5, true, false);
        out.emplace_back("chord stabs", trackText(t));
        g = seeded(42);
        // The track still holds the stabs when this call starts, so a step it failed to write over
        // would show in the second string.
        g.chords(t, kMoodSoul, 5, false, true);
        out.emplace_back("held chords with sevenths", trackText(t));
    }
    for (int kind = 0; kind < 5; ++kind)
    {
        Track t;
        Gen g = seeded(51u + static_cast<std::uint32_t>(kind));
        // Kind 0 reads the kicks of drums: its notes off the beat, at steps 2, 10, 11 and 18, all
        // fall on steps that carry a k in the JUNGLE string.
        g.bass(t, kind, kMoodDark, 4, drums);
        out.emplace_back("bass kind " + std::to_string(kind), trackText(t));
    }
    {
        Track tries[3];
        Gen g = seeded(61);
        // The mood and key are those the lead was written with, and the lead has been filled by
        // shape 0 above. One generator serves all three tries, so a changed number of draws for
        // one can shift the others.
        g.nextPhrase(lead, tries, kMoodMelancholy, 2);
        for (int i = 0; i < 3; ++i)
            out.emplace_back("next phrase " + std::to_string(i + 1), trackText(tries[i]));
    }
    return out;
}

// clang-format off
const std::pair<const char*, const char*> kGolden[] = {
    { "first pattern DRUMS",
      "32: k . ho . ks . o . kt . o . ks . ho . k . ho . ks . ho . k . ho . kt . o ." },
    { "first pattern ACID",
      "16: 33 . . 48/ 33/ . 57 45! 33! 33 . 38/ 33 . . 45!" },
    { "first pattern BASS",
      "32: 21 ~ ~ ~ ~ ~ ~ . 21 ~ ~ ~ ~ ~ ~ ~ 28 ~ ~ ~ ~ ~ ~ . 31 ~ ~ ~ ~ ~ ~ ~" },
    { "first pattern LEAD",
      "32: 60:105 60:85 ~ ~ ~ . . . 60:105 . . . . . . 64:85 . . . . 69:105 ~ ~ . . . . . . . 69:85 ." },
    { "program 0 DRUMS",
      "32: k . o . ks . ho . k . o . ks . ho . k . ho . ks . ho . k . o . ks:60 s:75 sho:90*2 s:105*2" },
    { "program 0 ACID",
      "16: 55 . 33 31!/ 57 ~ 45 33! 33 38/ 33 45 ~ 33! 45/ ." },
    { "program 0 BASS",
      "32: 21 . . . 21 ~ ~ . 21 ~ . . 21 . . . 28 . . . 28 ~ ~ ~ 31 ~ ~ . 31 . . ." },
    { "program 0 LEAD",
      "32: 57:105 . . . 60:105 ~ 64:85 60:85 64:105 ~ ~ ~ 69:105 ~ ~ ~ 72:105 72:85 . . 74:105 76:85 . . 74:105 74:85 . . 76:105 . . 67:85" },
    { "program 0 tempo, swing, feel",
      "131.000000 0.000000 1" },
    { "program 12 DRUMS",
      "32: k h . kh . . h kh h sh k c ksh*2 . sh . kh h . kh sh . ksh h sh . kh s:45 ksr:60 h . ." },
    { "program 12 ACID",
      "16: 33 . . . 32 ~ 44 . 42 . 45!/ 33 45! . . ." },
    { "program 12 BASS",
      "32: 21 33 . 23 25 33 . 21/ 21 33 21/ 33! 21 . 21/ 33/ 30 . . . 40!/ 33/ 30 30/ 40/ 28/ . 32/ 39/ . . 32/" },
    { "program 12 LEAD",
      "32: 57:105 57:85 54:85 56:85 56:105 57:85 59:85 59:85 57:105 59:85 . 63:85 63:105 ~ 59:85 59:85 61:105 61:85 59:85 63:85 63:105 . 59:85 61:85 59:105 . 59:85 . 64:105 . . ." },
    { "program 12 tempo, swing, feel",
      "111.000000 0.100000 4" },
    { "program 20 DRUMS",
      "32: k . h . . . h . . . . . k . h . . . . . . . . . ks . . . s:60 s:75 srb:90 s:105" },
    { "program 20 ACID",
      "16: 51 . . 33/ 45! 45! ~ . . . . . . 45 . ." },
    { "program 20 BASS",
      "32: 21 ~ ~ ~ ~ ~ ~ ~ 21 ~ ~ ~ ~ ~ ~ ~ 27 ~ ~ ~ ~ ~ ~ . 32 ~ ~ ~ ~ ~ ~ ~" },
    { "program 20 LEAD",
      "32: 45,49,52 ~ ~ ~ ~ ~ ~ ~ 51,54,57 ~ ~ ~ ~ ~ ~ ~ 54,57,61 ~ ~ ~ ~ ~ ~ ~ 52,56,59 ~ ~ ~ ~ ~ ~ ~" },
    { "program 20 tempo, swing, feel",
      "101.000000 0.114000 4" },
    { "program 27 DRUMS",
      "32: . s kh . Sh t . s kh . k . Sh . ho s kh r:60 kh . S . . s . s kh . h . Sho ." },
    { "program 27 ACID",
      "16: 40 31! . . 58! . 36 . 33/ 31/ 45/ . . 36 . ." },
    { "program 27 BASS",
      "32: 21 ~ ~ ~ ~ ~ ~ ~ 21 ~ ~ ~ ~ ~ ~ ~ 26 ~ ~ ~ ~ ~ ~ ~ 28 ~ ~ ~ ~ ~ ~ ~" },
    { "program 27 LEAD",
      "32: 45,48,52 ~ ~ ~ ~ ~ ~ ~ 50,53,57 ~ ~ ~ ~ ~ ~ ~ 53,57,60 ~ ~ ~ ~ ~ ~ ~ 52,55,58 ~ ~ ~ ~ ~ ~ ~" },
    { "program 27 tempo, swing, feel",
      "168.000000 0.056000 0" },
    { "program 37 DRUMS",
      "32: k kh kr:60 . S . h s Sh . kh k Sh . ho s . kr:60*2 . kh Sh . . kr:60 S . h s sh:60*2 s:75*2 sh:90*2 s:105*2" },
    { "program 37 ACID",
      "16: 33 . . 45! 33 45 . . 51 45! . . . . 43 ~" },
    { "program 37 BASS",
      "32: 21 33 23! . 35! . 33/ 21 33 33/ 31 . 33 33 33/ 23/ 27/ . 35 39 27! . 27! 27/ 39 41 . 31/ 31 . . 33" },
    { "program 37 LEAD",
      "32: 61:105 ~ ~ ~ ~ . . . . . . . . 53:85 55:85 57:85 ~ ~ ~ ~ ~ 69:85 ~ ~ 61:105 . . 53:85 . 53:85 . 65:85" },
    { "program 37 tempo, swing, feel",
      "183.000000 0.000000 5" },
    { "drums JUNGLE",
      "32: kh . k . Sh . h s h s kh k k . kh . kh . k . Sh . h*2 s h s Sh . t . Sho ." },
    { "drums AMBIENT IDM / MUSIC BOX IDM",
      "32: ks . . r:60 s . kh s:45 h sh k c*3 ks . . r:60 kh h . h sh . ks:45 h . kh s c ks:60 sh:75*2 s:90*2 s:105*2" },
    { "break chop 0.6",
      "32: kh . k . Sh . h s s h*2 . Sh k . kh . t . k . Sh . t . h s Sh . t . Sho ." },
    { "dice rolls",
      "32: kh*3 . k . Sh . h s h s kh k k . kh . kh*4 . k . Sh*2 . h*2 s h s Sh . t . Sho ." },
    { "dice ghosts",
      "32: ksh . k . Sh:40 . h s h s kh k k . kh . kh . k r:40 Sh . h*2 s h s Sh . tr:40 . Sho ." },
    { "dice hats",
      "32: kh h k h Sh h h s x s kh k kh h kh . kh . k . S . h*2 s h s Sh h ht . Sho ." },
    { "acid",
      "16: 33 . 33/ 40! 33!/ 45! 33 40! 33/ 31!/ . 36 33/ . 40 ~" },
    { "dice acid notes",
      "16: 40 . 33/ 40! 33!/ 45! 33 31! 33/ 31!/ . 36 45/ . 40 ~" },
    { "dice accents",
      "16: 33! . 33/ 40! 33/ 45! 33! 40 33/ 31/ . 36 33/ . 40! ~" },
    { "dice slides",
      "16: 33/ . 33 40! 33! 45! 33/ 40!/ 33/ 31! . 36 33/ . 40/ ~" },
    { "dice octaves",
      "16: 45 . 33/ 40! 45!/ 57! 33 40! 33/ 31!/ . 36 33/ . 40 ~" },
    { "melody shape 0",
      "32: 53:105 . 58:85 62:85 62:105 ~ ~ . 53:105 50:85 ~ . 45:105 45:85 48:85 . . 57:85 . 62:85 62:105 ~ 58:85 . 53:105 . 48:85 . 45:105 ~ 57:85 ." },
    { "melody shape 1",
      "32: 52:105 ~ ~ ~ . 52:85 ~ . 53:105 55:85 . . . . 57:85 58:85 . . 60:85 . 62:105 ~ ~ 62:85 64:105 ~ ~ ~ . 62:85 . ." },
    { "melody shape 2",
      "32: 67:105 ~ ~ . . 62:85 . . . . . . 60:105 ~ ~ . . 57:85 . 57:85 55:105 53:85 53:85 . 52:105 ~ 52:85 50:85 52:105 . . 62:85" },
    { "melody shape 3",
      "32: 53:105 . . . 57:105 58:85 60:85 . 55:105 . 55:85 ~ 58:105 . . 60:85 62:105 ~ ~ 60:85 60:105 58:85 ~ ~ 57:105 . . 55:85 . . 57:85 ~" },
    { "melody shape 4",
      "32: 50:105 ~ . . 50:105 53:85 57:85 62:85 53:105 ~ ~ . . . 60:85 . 50:105 . 57:85 ~ 50:105 . . 62:85 53:105 . . 65:85 53:105 . . 62:85" },
    { "melody shape 5",
      "32: 60:105 . . . 60:105 . . . 60:105 ~ . . . . . . . . 57:85 50:85 60:105 . . . 60:105 53:85 . . . . 62:85 ~" },
    { "melody shape 6",
      "32: 52:105 . 55:85 ~ ~ ~ ~ . . . . . . 55:85 ~ . . . 53:85 . 53:105 55:85 . 57:85 . . . . . . 62:85 ." },
    { "melody shape 7",
      "32: 48:105 ~ . . 48:105 ~ . 46:85 46:105 48:85 52:85 50:85 48:105 50:85 . 48:85 52:105 55:85 53:85 53:85 53:105 . . . 52:105 50:85 46:85 46:85 46:105 48:85 ~ 62:85" },
    { "chord stabs",
      "32: 41,44,48 . . 41,44,48 . . 41,44,48 . 44,48,51 . . 44,48,51 . . . . 46,50,53 . . 46,50,53 . . 46,50,53 . 41,44,48 . . 41,44,48 . . 41,44,48 ." },
    { "held chords with sevenths",
      "32: 41,44,48,51 ~ ~ ~ ~ ~ ~ ~ 50,53,56,60 ~ ~ ~ ~ ~ ~ ~ 46,50,53,56 ~ ~ ~ ~ ~ ~ ~ 48,51,55,58 ~ ~ ~ ~ ~ ~ ~" },
    { "bass kind 0",
      "32: 16 . 16 . 16 ~ . . 16 . 16 16 16 ~ ~ . 24 . 24 ~ 24 ~ ~ . 26 ~ . . 26 ~ . ." },
    { "bass kind 1",
      "32: . . 28 . . . 16 . . . 16 . . . 16 . . . 24 . . . 24 . . . 26 . . . 26 ." },
    { "bass kind 2",
      "32: 16!:95 . . 28:95 ~ . 23/:120 . 28:95 . 16:95 . . 16:95 ~ 16:95 24!:120 . . 24!/:95 . . 24/:95 23/:80 38:95 ~ . 33:120 . 38/:95 . 26:95" },
    { "bass kind 3",
      "32: 16 ~ ~ ~ ~ ~ ~ . 16 ~ ~ ~ ~ ~ ~ ~ 24 ~ ~ ~ ~ ~ ~ ~ 26 ~ ~ ~ ~ ~ ~ ." },
    { "bass kind 4",
      "32: 28!/ . 28! . 28 16/ . . 16!/ 24/ . . 16/ . 16 16! 24 24 28/ 24! 28/ 28/ . . 35/ 31 . 26 26! . 41/ ." },
    { "next phrase 1",
      "32: 53:105 . 48:85 43:85 43:105 ~ ~ . 53:105 55:85 ~ . 60:105 60:85 58:85 . . 48:85 . 43:85 43:105 ~ 48:85 . 53:105 . 58:85 . 60:105 ~ 38:85 ." },
    { "next phrase 2",
      "32: 50:105 . 60:85 62:85 64:105 ~ ~ . 53:105 50:85 ~ . 45:105 43:85 46:85 . . 57:85 . 62:85 62:105 ~ 58:85 . 53:105 . 48:85 . 45:105 ~ 38:85 ." },
    { "next phrase 3",
      "32: 53:105 . 58:85 62:85 62:105 ~ ~ . 53:105 50:85 ~ . 45:105 45:85 48:85 . . 57:85 . 62:85 62:105 ~ 60:85 . 55:105 . 50:85 64:90 48:105 ~ 60:85 45:90" },
};
// clang-format on

TEST(GenGolden, SeedsKeepTheirPatterns)
{
    const Named actual = everything();
    // This has to stop the test: the loop indexes kGolden by the length of the list, and a longer
    // list would read past the table's end.
    ASSERT_EQ(actual.size(), std::size(kGolden));
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        // Checked on its own so that an entry added or moved on one side shows up as a wrong name
        // and not just as a changed pattern. Both checks let the loop go on, so one run lists
        // every string that a change has touched.
        EXPECT_EQ(actual[i].first, kGolden[i].first);
        EXPECT_EQ(actual[i].second, kGolden[i].second) << actual[i].first;
    }
}

} // namespace
