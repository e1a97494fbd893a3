// Engine commands through the real command ring: seeding, history, redo,
// candidates, scenes, step editing and the status texts.

#include "EngineDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace vlk;
using vlktest::EngineDriver;
using vlktest::samePattern;

namespace
{
// Hands the status text back as std::string, so EXPECT_EQ compares characters instead of pointers
// and the result stays valid when a later command replaces the message.
std::string messageOf(Engine& e)
{
    return e.message.load();
}
} // namespace

// The ring holds 63 waiting commands. The mix is chosen so that order, loss and duplication all
// show: the edits touch 62 different cells, and the store that follows freezes their combined
// result in a scene.
TEST(EngineRing, SixtyThreeCommandsWaitAndTheSixtyFourthIsDropped)
{
    EngineDriver d;
    const auto seedBefore = d->seedCounter;
    // A copy from before any edit. A cell run twice would toggle back to this state and fail the
    // comparison at the end.
    const Pattern before = d->pattern;

    // 62 edits of distinct drum cells, then a store into scene D, then one more store that cannot fit.
    for (int k = 0; k < 62; ++k)
        ASSERT_TRUE(d->post(Command::make(CommandKind::EditStep, kDrums, k, k % 8)));
    // The 63rd command takes the last free place, so the next post has to return false instead of
    // overwriting a command that still waits.
    ASSERT_TRUE(d->post(Command::make(CommandKind::StoreScene, 3)));
    EXPECT_FALSE(d->post(Command::make(CommandKind::StoreScene, 5)));

    d.flush();

    EXPECT_EQ(d->seedCounter, seedBefore + 63); // every queued command ran once
    EXPECT_EQ(d->currentScene.load(), 3);       // the store ran last, the dropped one never
    EXPECT_EQ(messageOf(*d), "STORED D");
    EXPECT_FALSE(d->sceneUsed[5]);
    // The 62 edits push one history entry each, but the history keeps at most 16. The store pushes
    // none.
    EXPECT_EQ(d->historyCount, 16);
    // Every edit ran before the store: each cell is toggled in the stored scene.
    for (int k = 0; k < 62; ++k)
        EXPECT_NE((d->scenes[3].tracks[kDrums].steps[k].lanes >> (k % 8)) & 1u,
                  (before.tracks[kDrums].steps[k].lanes >> (k % 8)) & 1u)
            << "cell " << k;
}

// Fills the ring to its limit and empties it three times, so a place that is not given back after
// a drain makes a later round refuse a command too early.
TEST(EngineRing, RingIsReusableAfterDraining)
{
    EngineDriver d;
    for (int round = 0; round < 3; ++round)
    {
        for (int k = 0; k < 63; ++k)
            ASSERT_TRUE(d->post(Command::make(CommandKind::PlayStop))) << "round " << round << " command " << k;
        EXPECT_FALSE(d->post(Command::make(CommandKind::PlayStop)));
        d.flush();
    }
    // An odd count leaves a stopped transport playing. Had the three refused posts run as well,
    // 192 toggles would have left it stopped.
    EXPECT_TRUE(d->playing); // 189 toggles
}

TEST(EngineRing, ABlockRunsOnlyTheCommandsPostedBeforeItsMark)
{
    EngineDriver d;
    ASSERT_TRUE(d->post(Command::make(CommandKind::StoreScene, 2)));
    // Fixes the boundary for the next run: scene C's store lies before it, scene F's after it.
    // Moving this line below the second post would make both run in the first flush.
    d->markCommandsToRun();
    ASSERT_TRUE(d->post(Command::make(CommandKind::StoreScene, 5)));
    // This run uses up the mark, which is why the second flush below is free to take everything
    // left.
    d.flush();
    EXPECT_TRUE(d->sceneUsed[2]);
    EXPECT_FALSE(d->sceneUsed[5]); // posted after the mark: the next block runs it
    EXPECT_TRUE(d->hasPendingCommands());
    d.flush(); // no mark: everything waiting
    EXPECT_TRUE(d->sceneUsed[5]);
    EXPECT_FALSE(d->hasPendingCommands());
}

TEST(EngineRing, WorkRunWithoutABlockIsWhatABlockWouldRunAndIsShown)
{
    // Both engines start from the same first pattern, because it depends only on the parameters.
    // Equal commands must therefore give equal results, and any difference comes from the way the
    // work was run.
    EngineDriver withBlock, withoutBlock;
    for (auto* d : { &withBlock, &withoutBlock })
    {
        (*d)->setKeysTranspose(true);
        (*d)->post(Command::make(CommandKind::DiceAcid));
        (*d)->post(Command::make(CommandKind::NextPhrases));
        (*d)->post(Command::make(CommandKind::Try, 2));
    }
    withBlock.flush();
    // Does the job of a block without rendering: applies the transpose setting, drains the ring
    // and publishes the result to the display view. The argument is the host tempo, and zero
    // stands for none.
    withoutBlock->runPendingWork(0.0);

    EXPECT_TRUE(vlktest::samePattern(withoutBlock->pattern, withBlock->pattern));
    EXPECT_TRUE(withoutBlock->params.keysTranspose);
    EXPECT_FALSE(withoutBlock->hasPendingCommands());
    const auto& d = withoutBlock->displayView();
    vlk::Pattern shown;
    // The display view is read through a copy that can fail, so the test stops here instead of
    // comparing a pattern that was not filled in.
    ASSERT_TRUE(d.readPattern(shown));
    EXPECT_TRUE(vlktest::samePattern(shown, withBlock->pattern));
    EXPECT_TRUE(d.audition().ready);
    // The index counts from zero and the message from one, so candidate 2 is shown as TRY 3.
    EXPECT_EQ(d.audition().tryIndex, 2);
    EXPECT_STREQ(d.message(), "TRY 3");
    EXPECT_FLOAT_EQ(d.bpm(), withBlock->pattern.bpm); // no host tempo: the pattern's own
}

TEST(EngineRing, WorkRunWithoutABlockMakesTheFirstPatternOnce)
{
    // Built directly because EngineDriver already prepares its engine, which would make the first
    // pattern before runPendingWork gets the chance.
    auto engine = std::make_unique<vlk::Engine>(); // never prepared
    auto& e = *engine;
    e.runPendingWork(0.0);
    ASSERT_TRUE(e.summonedOnce);
    const vlk::Pattern first = e.pattern;
    int notes = 0;
    for (const auto& step : first.tracks[vlk::kAcid].steps)
        notes += step.gate == vlk::kNote ? 1 : 0;
    EXPECT_GT(notes, 0);
    // The first pattern is made by whichever comes first, runPendingWork or prepare, and
    // summonedOnce records that it exists. Without that check, preparing late would replace a
    // pattern the user has already seen.
    e.prepare(48000.0f); // the host prepares later: the pattern stays
    EXPECT_TRUE(vlktest::samePattern(e.pattern, first));
}

// Gives one engine a clean start and the other a busy past, then sends both the same seed. Nothing
// from the past may leak into the pattern, the tempo, the mood or the commands that follow.
TEST(EngineCommands, SeededSummonReproducesPatternTempoAndMoodWhateverHappenedBefore)
{
    EngineDriver a;
    a.command(CommandKind::Summon, 4242);

    EngineDriver b;
    b.play();
    b.render(30000);
    b.command(CommandKind::AllDice);
    b.command(CommandKind::NextPhrases);
    b.command(CommandKind::Summon);
    b.render(10000);
    // Forces the two moods apart, 0 becoming 5 and anything else becoming 0, so the equality
    // checked below can come only from the summon and not from chance.
    b->params.mood = a->params.mood == 0 ? 5 : 0; // a summon overwrites the feel anyway
    b.command(CommandKind::Summon, 4242);

    EXPECT_TRUE(samePattern(a->pattern, b->pattern));
    EXPECT_EQ(a->pattern.bpm, b->pattern.bpm);
    EXPECT_EQ(a->params.mood, b->params.mood);
    // A summoned tempo is a whole number of beats per minute.
    EXPECT_EQ(std::floor(a->pattern.bpm), a->pattern.bpm);

    // ... and the same command sequence after it gives the same patterns.
    a.command(CommandKind::DiceDrums);
    // These follow-up commands carry no seed of their own. They agree only because the seeded
    // summon also put both engines' seed state at the same point, despite the different number of
    // commands run before.
    b.command(CommandKind::DiceDrums);
    a.command(CommandKind::Melody, 3);
    b.command(CommandKind::Melody, 3);
    EXPECT_TRUE(samePattern(a->pattern, b->pattern));
}

TEST(EngineCommands, TwoUnseededCommandsOfTheSameKindDiffer)
{
    struct Case
    {
        CommandKind kind;
        int track;
    };
    for (const Case c :
         { Case { CommandKind::Summon, -1 }, Case { CommandKind::AllDice, -1 }, Case { CommandKind::Melody, kLead } })
    {
        // A fresh driver for each kind, so no case depends on what an earlier one left behind.
        EngineDriver d;
        d.command(c.kind);
        // Must be a copy: the second command changes the engine's pattern in place, and a
        // reference would compare the pattern with itself.
        const Pattern first = d->pattern;
        d.command(c.kind);
        EXPECT_FALSE(samePattern(first, d->pattern)) << "kind " << static_cast<int>(c.kind);
    }
}

// Sixteen summons fill the history exactly, so sixteen undos walk all the way back and the
// seventeenth finds nothing.
TEST(EngineCommands, SixteenSummonsThenSeventeenUndos)
{
    EngineDriver d;
    const Pattern initial = d->pattern;
    // Slot 0 is the pattern before any summon and slot i the one after summon i, hence 17 slots
    // for 16 summons.
    Pattern seen[17];
    seen[0] = initial;
    for (int i = 1; i <= 16; ++i)
    {
        d.command(CommandKind::Summon);
        seen[i] = d->pattern;
    }
    EXPECT_EQ(d->historyCount, 16);

    // Starts at 15 because slot 16 is the current pattern: the first undo goes from 16 to 15, the
    // last from 1 to 0.
    for (int i = 15; i >= 0; --i)
    {
        d.command(CommandKind::Undo);
        EXPECT_TRUE(samePattern(d->pattern, seen[i])) << "undo back to " << i;
        EXPECT_EQ(messageOf(*d), "UNDO");
    }
    EXPECT_EQ(d->historyCount, 0);

    d.command(CommandKind::StoreScene, 0); // leaves a message the empty undo must not replace
    d.command(CommandKind::Undo);
    EXPECT_TRUE(samePattern(d->pattern, initial));
    EXPECT_EQ(messageOf(*d), "STORED A");
}

// Redo has a depth of one. With patterns p1, p2 and p3, two undos lead from p3 to p1, and redo
// returns to p2. After that p3 is out of reach, so a second redo changes neither the pattern nor
// the message.
TEST(EngineCommands, UndoUndoRedoRestoresOnlyThePatternBeforeTheSecondUndo)
{
    EngineDriver d;
    d.command(CommandKind::Summon);
    const Pattern p1 = d->pattern;
    d.command(CommandKind::Summon);
    const Pattern p2 = d->pattern;
    d.command(CommandKind::Summon);

    d.command(CommandKind::Undo);
    d.command(CommandKind::Undo);
    EXPECT_TRUE(samePattern(d->pattern, p1));

    d.command(CommandKind::Redo);
    EXPECT_TRUE(samePattern(d->pattern, p2));
    EXPECT_EQ(messageOf(*d), "REDO");

    // Storing a scene leaves the pattern alone and sets a known message, which shows that the
    // empty redo below writes none.
    d.command(CommandKind::StoreScene, 1);
    d.command(CommandKind::Redo); // nothing left to redo
    EXPECT_TRUE(samePattern(d->pattern, p2));
    EXPECT_EQ(messageOf(*d), "STORED B");
}

TEST(EngineCommands, PushAfterUndoDiscardsRedo)
{
    EngineDriver d;
    d.command(CommandKind::Summon);
    d.command(CommandKind::Undo);
    EXPECT_TRUE(d->redoReady);
    // Any command that pushes history would do. The edit starts a new line of changes, and redoing
    // across it would bring back a pattern that does not follow from the current one.
    d.command(CommandKind::EditStep, kDrums, 0, 0);
    EXPECT_FALSE(d->redoReady);
}

TEST(EngineCommands, HistoryEntriesPerCommand)
{
    struct Case
    {
        Command cmd;
        // How many entries one command adds. Commands that leave the pattern as it is add none,
        // and that includes queueing an empty scene, although it writes to the scene. AllDice adds
        // four, not one. Kind 99 is unknown and must be ignored.
        int entries;
    };
    const Case cases[] = {
        { Command::make(CommandKind::Summon), 1 },        { Command::make(CommandKind::DiceDrums), 1 },
        { Command::make(CommandKind::DiceAcid), 1 },      { Command::make(CommandKind::DiceLead), 1 },
        { Command::make(CommandKind::AllDice), 4 },       { Command::make(CommandKind::Melody, 2), 1 },
        { Command::make(CommandKind::NewSound), 0 },      { Command::make(CommandKind::NextPhrases), 0 },
        { Command::make(CommandKind::PlayStop), 0 },      { Command::make(CommandKind::QueueScene, 2), 0 },
        { Command::make(CommandKind::StoreScene, 2), 0 }, { Command::make(CommandKind::EditStep, kBass, 3, 1), 1 },
        { Command::make(CommandKind::Pad, 0, 1), 0 },     { Command { 99, 1, 2, 3 }, 0 },
    };
    for (const auto& c : cases)
    {
        // The count can be compared directly because a new engine starts with an empty history:
        // its first summon is not recorded.
        EngineDriver d;
        d.command(c.cmd);
        EXPECT_EQ(d->historyCount, c.entries) << "kind " << c.cmd.kind;
    }
}

TEST(EngineCommands, NewSoundLeavesThePatternAndRequestsASoundCode)
{
    EngineDriver d;
    // One counter for each family of sound codes, filled by the range checks below.
    int seenKinds[4] = {};
    for (int i = 0; i < 64; ++i)
    {
        const Pattern before = d->pattern;
        d.command(CommandKind::NewSound);
        EXPECT_TRUE(samePattern(before, d->pattern));
        EXPECT_EQ(messageOf(*d), "NEW SOUND");
        // Takes the request and clears it in one step, so each round sees only its own code. If a
        // command made no request, the 0 left by the previous round would land in the failure
        // branch.
        const int code = d->soundRequest.exchange(0);
        if (code >= 1 && code <= 5)
            ++seenKinds[0];
        else if (code >= 100 && code <= 104)
            ++seenKinds[1];
        else if (code >= 200 && code <= 206)
            ++seenKinds[2];
        else if (code >= 300 && code <= 399)
            ++seenKinds[3];
        else
            ADD_FAILURE() << "unexpected sound code " << code;
    }
    EXPECT_EQ(d->historyCount, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(seenKinds[k], 0) << "selector " << k << " never chosen in 64 requests";
}

TEST(EngineCommands, DiceMessagesNameTheirVariant)
{
    const char* drums[] = { "NEW GROOVE", "BREAK CHOP", "ROLLS", "GHOSTS", "HATS" };
    const char* acid[] = { "NEW LINE", "NOTES", "ACCENTS", "SLIDES", "OCTAVES" };
    const char* lead[] = { "NEW MELODY", "NEW CHORDS", "NEW BASS" };
    // Compares text, not pointers. The length is passed separately because the array decays to a
    // pointer, so it has to match the list: 5, 5 and 3.
    auto isOneOf = [](const std::string& m, const char* const* list, int n) {
        for (int i = 0; i < n; ++i)
            if (m == list[i])
                return true;
        return false;
    };
    EngineDriver d;
    for (int i = 0; i < 20; ++i)
    {
        d.command(CommandKind::DiceDrums);
        EXPECT_TRUE(isOneOf(messageOf(*d), drums, 5)) << messageOf(*d);
        d.command(CommandKind::DiceAcid);
        EXPECT_TRUE(isOneOf(messageOf(*d), acid, 5)) << messageOf(*d);
        d.command(CommandKind::DiceLead);
        EXPECT_TRUE(isOneOf(messageOf(*d), lead, 3)) << messageOf(*d);
    }
    d.command(CommandKind::AllDice);
    EXPECT_EQ(messageOf(*d), "ALL DICE");
}

TEST(EngineCommands, CandidatesTryAndKeep)
{
    EngineDriver d;
    // Puts a known message in place, so the Try that follows can be seen to have left it alone.
    d.command(CommandKind::StoreScene, 7);
    d.command(CommandKind::Try, 1); // no candidates yet
    EXPECT_EQ(d->tryIndex, -1);
    EXPECT_EQ(messageOf(*d), "STORED H");
    d.command(CommandKind::Keep);
    EXPECT_EQ(d->historyCount, 0);

    // Auditioning must work beside the pattern. This copy lets the test compare the whole lead
    // track byte for byte after the candidates are made.
    const Track leadBefore = d->pattern.tracks[kLead];
    d.command(CommandKind::NextPhrases);
    EXPECT_TRUE(d->candidatesReady);
    EXPECT_EQ(d->tryIndex, 0);
    EXPECT_EQ(messageOf(*d), "3 NEXT PHRASES");
    EXPECT_EQ(std::memcmp(&leadBefore, &d->pattern.tracks[kLead], sizeof(Track)), 0); // auditioning leaves the lead

    // There are three candidates, 0 to 2, so 3 is the first bad index and the current choice must
    // stay.
    d.command(CommandKind::Try, 3); // out of range
    EXPECT_EQ(d->tryIndex, 0);
    d.command(CommandKind::Try, 2);
    EXPECT_EQ(d->tryIndex, 2);
    EXPECT_EQ(messageOf(*d), "TRY 3");

    // Copies the chosen candidate into the lead track, records one history entry and ends the
    // audition. The candidate data itself remains readable, which the comparison below relies on.
    d.command(CommandKind::Keep);
    EXPECT_EQ(std::memcmp(&d->candidates[2], &d->pattern.tracks[kLead], sizeof(Track)), 0);
    EXPECT_FALSE(d->candidatesReady);
    EXPECT_EQ(d->tryIndex, -1);
    EXPECT_EQ(d->historyCount, 1);
    EXPECT_EQ(messageOf(*d), "KEPT");
}

TEST(EngineCommands, QueueingAnEmptySceneStoresThePatternFirst)
{
    EngineDriver d;
    // Scene 4 is still empty, so the current pattern is stored there first. Otherwise the change
    // at the next bar would have nothing to play.
    d.command(CommandKind::QueueScene, 4);
    EXPECT_TRUE(d->sceneUsed[4]);
    EXPECT_TRUE(samePattern(d->scenes[4], d->pattern));
    EXPECT_EQ(d->queuedScene.load(), 4);
    EXPECT_EQ(messageOf(*d), "NEXT BAR: E");

    // A used scene is queued as it is.
    const Pattern stored = d->scenes[4];
    // Makes the current pattern differ from the stored one. Without this, storing again by mistake
    // would go unnoticed.
    d.command(CommandKind::Summon);
    d.command(CommandKind::QueueScene, 4);
    EXPECT_TRUE(samePattern(d->scenes[4], stored));

    // Eight scenes give valid indices 0 to 7, so -1 and 8 are the nearest bad values. Neither
    // queueing nor storing them may disturb the scene already waiting.
    for (int bad : { -1, 8, 1000 })
    {
        d.command(CommandKind::QueueScene, bad);
        d.command(CommandKind::StoreScene, bad);
    }
    EXPECT_EQ(d->queuedScene.load(), 4);
}

TEST(EngineCommands, EditStepTogglesCellsAndIgnoresBadArguments)
{
    EngineDriver d;
    d->pattern = vlktest::emptyPattern(16);

    // A drum cell edited twice is restored and leaves two history entries.
    d.command(CommandKind::EditStep, kDrums, 5, kClap);
    EXPECT_EQ(d->pattern.tracks[kDrums].steps[5].lanes, 1u << kClap);
    EXPECT_EQ(d->pattern.tracks[kDrums].steps[5].gate, kNote);
    d.command(CommandKind::EditStep, kDrums, 5, kClap);
    EXPECT_EQ(d->pattern.tracks[kDrums].steps[5].lanes, 0u);
    EXPECT_EQ(d->pattern.tracks[kDrums].steps[5].gate, kRest);
    EXPECT_EQ(d->historyCount, 2);

    // Step indices wrap with a non-negative remainder.
    d.command(CommandKind::EditStep, kDrums, -1, kKick);
    EXPECT_EQ(d->pattern.tracks[kDrums].steps[63].lanes, 1u << kKick);
    d.command(CommandKind::EditStep, kDrums, 64 + 2, kKick);
    EXPECT_EQ(d->pattern.tracks[kDrums].steps[2].lanes, 1u << kKick);

    // Lanes outside 0..7 and tracks outside 0..3 change nothing at all.
    const Pattern before = d->pattern;
    // The count matters as well as the pattern: an ignored edit that still pushed an entry would
    // cost the user an undo that changes nothing.
    const int historyBefore = d->historyCount;
    for (const Command c :
         { Command::make(CommandKind::EditStep, kDrums, 1, 8), Command::make(CommandKind::EditStep, kDrums, 1, -1),
           Command::make(CommandKind::EditStep, kDrums, 1, 40), Command::make(CommandKind::EditStep, 4, 1, 0),
           Command::make(CommandKind::EditStep, -1, 1, 0) })
        d.command(c);
    EXPECT_TRUE(samePattern(before, d->pattern));
    EXPECT_EQ(d->historyCount, historyBefore);
}

TEST(EngineCommands, EditStepOnMelodicTracksPlacesTheDegreeNote)
{
    struct Case
    {
        // The scale has five degrees, so degree 5 is the key one octave up, 9 + 12, and degree -1
        // is the scale's last note an octave down, 10 - 12 = -2. The tracks add 24, 12 and 48 for
        // acid, bass and lead. Extreme degrees end at 12 or 120 instead of overflowing.
        int track, degree, expected;
    };
    // mood ACID (scale 0 3 5 7 10), key A (9): degree 2 is 5 semitones above the key.
    const Case cases[] = {
        { kAcid, 0, 9 + 24 },      { kAcid, 2, 9 + 5 + 24 }, { kBass, 1, 9 + 3 + 12 }, { kLead, 5, 9 + 12 + 48 },
        { kLead, -1, 9 - 2 + 48 }, { kBass, -100000, 12 },   { kLead, 1 << 30, 120 },
    };
    for (const auto& c : cases)
    {
        EngineDriver d;
        d->pattern = vlktest::emptyPattern(16);
        d->params.mood = 1;
        d->params.key = 9;
        // A reference into the live pattern, so the checks after each command see what the edit
        // did to this very step.
        Step& s = d->pattern.tracks[c.track].steps[3];
        // Marker values in fields the edit must not touch. Placing a note sets the gate, the note
        // count, the first note and the velocity only.
        s.notes[1] = 77;
        s.probability = 60;
        s.gate = kTie; // a tie becomes a note
        d.command(CommandKind::EditStep, c.track, 3, c.degree);
        EXPECT_EQ(s.gate, kNote);
        EXPECT_EQ(s.noteCount, 1);
        EXPECT_EQ(s.notes[0], c.expected) << "track " << c.track << " degree " << c.degree;
        EXPECT_EQ(s.velocity, 100);
        EXPECT_EQ(s.notes[1], 77);    // kept
        EXPECT_EQ(s.probability, 60); // kept
        // The same degree again removes the note by changing the gate.
        d.command(CommandKind::EditStep, c.track, 3, c.degree);
        EXPECT_EQ(s.gate, kRest);
        EXPECT_EQ(s.notes[0], c.expected); // removing a note keeps its fields
    }
}

TEST(EngineCommands, FirstPrepareSummonsOnceAndOnlyOnce)
{
    EngineDriver d;
    EXPECT_TRUE(d->summonedOnce);
    // Still set because no block has been processed since the driver prepared the engine.
    EXPECT_TRUE(d->summonPending.load());
    EXPECT_EQ(d->pattern.tracks[kDrums].length, 32);
    EXPECT_EQ(d->pattern.tracks[kAcid].length, 16);
    EXPECT_EQ(d->pattern.tracks[kBass].length, 32);
    EXPECT_EQ(d->pattern.tracks[kLead].length, 32);
    EXPECT_EQ(d->historyCount, 0);
    EXPECT_EQ(messageOf(*d), "SUMMONED");

    for (auto* track : { &d->pattern.tracks[kDrums], &d->pattern.tracks[kAcid], &d->pattern.tracks[kBass] })
    {
        int notes = 0;
        for (int k = 0; k < track->length; ++k)
            notes += track->steps[k].gate == kNote;
        EXPECT_GT(notes, 0);
    }

    const Pattern first = d->pattern;
    // Preparing again at another rate updates the sample rate but must not summon, or a host that
    // changes its rate would wipe the user's pattern.
    d->prepare(44100.0f);
    EXPECT_TRUE(samePattern(first, d->pattern));
    EXPECT_EQ(d->sampleRate, 44100.0f);

    // The first pattern depends only on the parameters: another engine makes the same one.
    EngineDriver other;
    EXPECT_TRUE(samePattern(first, other->pattern));
}
