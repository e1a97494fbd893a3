// What each control posts to the engine, programs from the window, and what
// the 33 ms tick shows of the engine.

#include "EditorDriver.h"

#include "plugin/Presets.h"

#include <gtest/gtest.h>

namespace
{
using vlk::CommandKind;
using vlktest::OpenEditor;

// One row of the button test: the label for failure messages, how to reach the button in a given
// editor, and the command kind and first argument its click must post.
struct Posting
{
    const char* name;
    juce::Button& (*find)(VlkEditor&);
    CommandKind kind;
    int a;
};

// A lambda without captures converts to the plain function pointer in Posting. The explicit return
// type matters: without it the button would be returned by value.
#define VLK_BUTTON(expr) [](VlkEditor& e) -> juce::Button& { return expr; }

// The 5 for MAKE MELODY is the shape selected in a window nobody has touched; the other arguments
// are the zero-based number of a candidate or scene, or 0.
const Posting kPostings[] = {
    { "UNDO", VLK_BUTTON(e.undo), CommandKind::Undo, 0 },
    { "REDO", VLK_BUTTON(e.redo), CommandKind::Redo, 0 },
    { "PLAY", VLK_BUTTON(e.play), CommandKind::PlayStop, 0 },
    { "SUMMON", VLK_BUTTON(e.summon), CommandKind::Summon, 0 },
    { "DRUMS", VLK_BUTTON(e.diceDrums), CommandKind::DiceDrums, 0 },
    { "ACID", VLK_BUTTON(e.diceAcid), CommandKind::DiceAcid, 0 },
    { "MELODY", VLK_BUTTON(e.diceMelody), CommandKind::DiceLead, 0 },
    { "SOUND", VLK_BUTTON(e.newSound), CommandKind::NewSound, 0 },
    { "ALL", VLK_BUTTON(e.diceAll), CommandKind::AllDice, 0 },
    { "MAKE MELODY (HOOK)", VLK_BUTTON(e.makeMelody), CommandKind::Melody, 5 },
    { "3 NEXT", VLK_BUTTON(e.nextPhrases), CommandKind::NextPhrases, 0 },
    { "1", VLK_BUTTON(e.try1), CommandKind::Try, 0 },
    { "2", VLK_BUTTON(e.try2), CommandKind::Try, 1 },
    { "3", VLK_BUTTON(e.try3), CommandKind::Try, 2 },
    { "KEEP", VLK_BUTTON(e.keep), CommandKind::Keep, 0 },
    { "scene A", VLK_BUTTON(e.scenes.button(0)), CommandKind::QueueScene, 0 },
    { "scene E", VLK_BUTTON(e.scenes.button(4)), CommandKind::QueueScene, 4 },
    { "scene H", VLK_BUTTON(e.scenes.button(7)), CommandKind::QueueScene, 7 },
};
#undef VLK_BUTTON

// Expects exactly one command since the ring position `write`, which the caller must read before
// the click. The ASSERT leaves only this helper, so that no entry is read when none was posted,
// and the calling test carries on.
void expectOnePosted(const VlkProcessor& p, int write, CommandKind kind, int a, const char* name)
{
    ASSERT_EQ(vlktest::postedSince(p, write), 1) << name;
    const auto c = vlktest::postedAt(p, write);
    EXPECT_EQ(c.kind, static_cast<int>(kind)) << name;
    EXPECT_EQ(c.a, a) << name;
    EXPECT_EQ(c.b, 0) << name;
    EXPECT_EQ(c.c, 0) << name;
}
} // namespace

TEST(EditorActions, EachButtonPostsItsCommandOnce)
{
    OpenEditor w;
    // The rows share one window and run in table order, so the candidate buttons and KEEP are
    // clicked after 3 NEXT has reached the engine.
    for (const auto& p : kPostings)
    {
        const int write = vlktest::ringWrite(*w.processor);
        vlktest::click(p.find(*w.editor));
        expectOnePosted(*w.processor, write, p.kind, p.a, p.name);
        vlktest::render(*w.processor, 256, 256); // the engine takes it
        EXPECT_FALSE(w.processor->engine.hasPendingCommands()) << p.name;
    }
}

TEST(EditorActions, ShiftClickOnASceneStoresAndTheTickLightsIt)
{
    OpenEditor w;
    const int write = vlktest::ringWrite(*w.processor);
    // The same button without shift posts QueueScene, as the table above checks.
    vlktest::click(w.editor->scenes.button(2), juce::ModifierKeys::shiftModifier);
    expectOnePosted(*w.processor, write, CommandKind::StoreScene, 2, "shift-click C");

    w.blockAndTick();
    auto& c = w.editor->scenes.button(2);
    EXPECT_TRUE(c.getToggleState());
    // JUCE stores a component's alpha in 8 bits, in steps of about 0.004, so 0.55 comes back as
    // 140/255 = 0.549 and an exact comparison would fail.
    EXPECT_NEAR(c.getAlpha(), 1.0f, 0.005f);
    EXPECT_FALSE(w.editor->scenes.button(0).getToggleState());
    // Scenes that hold nothing look faded.
    EXPECT_NEAR(w.editor->scenes.button(6).getAlpha(), 0.55f, 0.005f);
}

TEST(EditorActions, MakeMelodyPostsTheShapeSelectedAtTheClick)
{
    OpenEditor w;
    // Each pair is a menu id and the argument expected for it, one lower, because JUCE keeps id 0
    // for "nothing selected".
    const std::pair<int, int> shapes[] = { { 4, 3 }, { 1, 0 }, { 8, 7 } }; // QUESTION & ANSWER, WAVE, BUSY
    for (auto [id, a] : shapes)
    {
        // Changed without a notification, so the right argument can only come from the button
        // reading the menu when it is clicked.
        w.editor->melodyShape.setSelectedId(id, juce::dontSendNotification);
        const int write = vlktest::ringWrite(*w.processor);
        vlktest::click(w.editor->makeMelody);
        expectOnePosted(*w.processor, write, CommandKind::Melody, a, "MAKE MELODY");
    }
}

TEST(EditorActions, PreviousAndNextWrapAndLoadOnce)
{
    struct Case
    {
        int from;
        bool next;
        int to;
    };
    // Programs run from 0 to 42, so the first two cases step over either end and the last two stay
    // inside.
    const Case cases[] = { { 0, false, 42 }, { 42, true, 0 }, { 5, true, 6 }, { 5, false, 4 } };

    OpenEditor w;
    for (const auto& c : cases)
    {
        w.processor->setCurrentProgram(c.from);
        // The program was set behind the window's back; a tick brings the menu up to date before
        // the click.
        w.editor->timerCallback();
        ASSERT_EQ(w.editor->presetBox.getSelectedId(), c.from + 1);

        // Read after setCurrentProgram, so that only loads caused by the click are counted.
        const int loads = w.processor->programGeneration.load();
        vlktest::click(c.next ? w.editor->nextPreset : w.editor->previousPreset);
        EXPECT_EQ(w.processor->getCurrentProgram(), c.to) << c.from;
        EXPECT_EQ(w.editor->presetBox.getSelectedId(), c.to + 1) << c.from;
        // The click also moves the menu's selection. If that change were handled as a pick by the
        // user, the program would load a second time and the difference would be 2.
        EXPECT_EQ(w.processor->programGeneration.load() - loads, 1) << "loaded once, from " << c.from;
    }
}

TEST(EditorActions, PickingFromThePresetMenuLoadsThatProgram)
{
    OpenEditor w;
    const int loads = w.processor->programGeneration.load();
    // The synchronous notification runs the menu's handler inside this call, so the result can be
    // checked without a message loop. Id 31 stands for program 30.
    w.editor->presetBox.setSelectedId(31, juce::sendNotificationSync);
    EXPECT_EQ(w.processor->getCurrentProgram(), 30);
    EXPECT_EQ(w.processor->programGeneration.load() - loads, 1);
}

TEST(EditorActions, AProgramChangedByTheHostShowsWithinOneTick)
{
    OpenEditor w;
    w.processor->setCurrentProgram(12);
    // Taken after the host's own change, so any further increase would come from the tick.
    const int loads = w.processor->programGeneration.load();
    w.editor->timerCallback();
    EXPECT_EQ(w.editor->presetBox.getSelectedId(), 13);
    EXPECT_EQ(w.processor->programGeneration.load(), loads); // showing it loads nothing
}

TEST(EditorActions, KeysTransposeSwitchesTheEngineAndANewWindowReadsItBack)
{
    OpenEditor w;
    vlktest::click(w.editor->keysTranspose);
    EXPECT_TRUE(w.editor->keysTranspose.getToggleState());
    // The button's light changes with the click, but the engine's parameter follows only once a
    // block has been rendered.
    vlktest::render(*w.processor, 512, 512);
    EXPECT_TRUE(w.processor->engine.params.keysTranspose);
    EXPECT_TRUE(w.processor->display().keysTranspose());

    // A new window has seen no click, so its button can only be lit from the state held by the
    // processor.
    w.open();
    EXPECT_TRUE(w.editor->keysTranspose.getToggleState());
    vlktest::click(w.editor->keysTranspose);
    vlktest::render(*w.processor, 512, 512);
    EXPECT_FALSE(w.processor->engine.params.keysTranspose);
}

TEST(EditorActions, PlayFlipsItsLightAndANewWindowShowsTheEnginePlaying)
{
    OpenEditor w;
    EXPECT_FALSE(w.editor->play.getToggleState());
    vlktest::click(w.editor->play);
    // Checked before any audio is rendered: the light does not wait for the engine.
    EXPECT_TRUE(w.editor->play.getToggleState());
    vlktest::render(*w.processor, 512, 512);
    // Without a playing engine the new window below would have nothing to show, so the test stops
    // here.
    ASSERT_TRUE(w.processor->display().playing());

    w.open();
    EXPECT_TRUE(w.editor->play.getToggleState());
    vlktest::click(w.editor->play);
    EXPECT_FALSE(w.editor->play.getToggleState());
    vlktest::render(*w.processor, 512, 512);
    EXPECT_FALSE(w.processor->display().playing());
}

TEST(EditorActions, TryButtonsLightTheAuditionedCandidateOnly)
{
    OpenEditor w;
    vlktest::click(w.editor->nextPhrases);
    w.blockAndTick();
    // TRY needs candidates to choose from, and they are there only after the engine has handled 3
    // NEXT.
    ASSERT_TRUE(w.processor->display().candidatesReady());
    vlktest::click(w.editor->try2);
    w.blockAndTick();
    EXPECT_FALSE(w.editor->try1.getToggleState());
    EXPECT_TRUE(w.editor->try2.getToggleState());
    EXPECT_FALSE(w.editor->try3.getToggleState());

    // KEEP ends the audition, so none of the three buttons may stay lit.
    vlktest::click(w.editor->keep);
    w.blockAndTick();
    EXPECT_FALSE(w.editor->try1.getToggleState());
    EXPECT_FALSE(w.editor->try2.getToggleState());
    EXPECT_FALSE(w.editor->try3.getToggleState());
}

TEST(EditorActions, StatusLineShowsTheMessageAndTheTempoTruncated)
{
    OpenEditor w;
    vlktest::click(w.editor->summon);
    w.blockAndTick();
    const auto bpm = static_cast<int>(w.processor->display().bpm());
    // The bytes c2 b7 are a middle dot in UTF-8. They need fromUTF8, because JUCE's plain
    // constructor from a char pointer expects ASCII.
    EXPECT_EQ(w.editor->statusText(), juce::String::fromUTF8("SUMMONED  \xc2\xb7  ") + juce::String(bpm) + " BPM");

    // A host tempo changes the number within one tick.
    vlktest::FakePlayHead head;
    head.playing = true;
    head.ppq = 0.0;
    // 97.9 tells truncation from rounding: the line must show 97, where rounding would give 98.
    head.bpm = 97.9;
    vlktest::click(w.editor->play);
    vlktest::render(*w.processor, 1024, 512, {}, &head);
    w.editor->timerCallback();
    // Only the end is compared, since the message before it is not the point here. The two leading
    // spaces keep a number such as 197 from matching.
    EXPECT_TRUE(w.editor->statusText().endsWith("  97 BPM")) << w.editor->statusText();
}

TEST(EditorActions, AFullRingDropsTheClickQuietly)
{
    OpenEditor w;
    // Audio runs (a block just came), so the ring waits for the audio thread.
    vlktest::render(*w.processor, 512, 512);
    int posted = 0;
    // Posts until the ring refuses. Nothing is rendered from here on, so no slot becomes free
    // before the click.
    while (w.processor->postCommand(vlk::Command::make(CommandKind::Keep)))
        ++posted;
    // Had the ring refused the very first command, the check below would pass without a full ring.
    ASSERT_GT(posted, 0);
    const int write = vlktest::ringWrite(*w.processor);
    vlktest::click(w.editor->summon);
    EXPECT_EQ(vlktest::postedSince(*w.processor, write), 0);
}
