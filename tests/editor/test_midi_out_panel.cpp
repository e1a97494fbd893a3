// The MIDI OUT panel: opened from the footer, it sets each part's channel
// (or switches the part off) and FOLLOW HOST on the processor at once, shows
// settings a restore brings, speaks both languages; and the MIDI edition's
// window, which leaves alone what only shapes the sound.

#include "EditorDriver.h"
#include "ProcessorState.h"

#include "editor/text/Texts.h"
#include "plugin/Edition.h"

#include <gtest/gtest.h>

namespace
{
struct MidiOutPanelTest : ::testing::Test
{
    void SetUp() override { lang::use(false); }
    void TearDown() override { lang::reload(); }
};

void choose(juce::ComboBox& box, int id)
{
    box.setSelectedId(id, juce::sendNotificationSync);
}
} // namespace

TEST_F(MidiOutPanelTest, TheFooterButtonOpensItOverTheWholeWindow)
{
    vlktest::OpenEditor w(false);
    EXPECT_EQ(w.editor->midiOutButton.getButtonText(), "MIDI OUT");
    EXPECT_EQ(w.editor->midiOutButton.getBounds(), juce::Rectangle<int>(252, 720, 96, 20));
    vlktest::click(w.editor->midiOutButton);
    auto* panel = w.editor->midiOutPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 1200, 760));
    EXPECT_EQ(w.editor->content.getChildren().getLast(), panel);

    // The defaults: DRUMS 10, ACID 2, BASS 3, LEAD 1, FOLLOW HOST off.
    const int expected[] = { 10, 2, 3, 1 };
    for (int part = 0; part < vlk::kNumTracks; ++part)
        EXPECT_EQ(panel->channelBox(part).getSelectedId(), MidiOutPanel::idOfChannel(expected[part]));
    EXPECT_FALSE(panel->followHostButton().getToggleState());

    vlktest::click(panel->closeButton());
    EXPECT_EQ(w.editor->midiOutPanel(), nullptr);
}

TEST_F(MidiOutPanelTest, ChoicesReachTheProcessorAtOnce)
{
    vlktest::OpenEditor w(false);
    w.editor->showMidiOut();
    auto* panel = w.editor->midiOutPanel();
    ASSERT_NE(panel, nullptr);

    choose(panel->channelBox(vlk::kLead), MidiOutPanel::idOfChannel(16));
    choose(panel->channelBox(vlk::kAcid), MidiOutPanel::kOffId);
    vlktest::click(panel->followHostButton());

    const auto s = w.processor->midiOutSettings();
    EXPECT_EQ(s.channels, (std::array<int, 4> { 10, 0, 3, 16 }));
    EXPECT_TRUE(s.followHost);
    EXPECT_EQ(panel->channelBox(vlk::kAcid).getText(), "OFF");

    // A restore changes the settings behind the panel; the next tick shows them.
    VlkProcessor other;
    other.setMidiOutSettings({ { 5, 6, 7, 8 }, false });
    vlktest::restoreState(*w.processor, vlktest::saveState(other));
    w.editor->timerCallback();
    EXPECT_EQ(panel->channelBox(vlk::kDrums).getSelectedId(), MidiOutPanel::idOfChannel(5));
    EXPECT_EQ(panel->channelBox(vlk::kLead).getSelectedId(), MidiOutPanel::idOfChannel(8));
    EXPECT_FALSE(panel->followHostButton().getToggleState());
}

TEST_F(MidiOutPanelTest, ALanguageSwitchRebuildsItInPlace)
{
    vlktest::OpenEditor w(false);
    w.editor->showMidiOut();
    choose(w.editor->midiOutPanel()->channelBox(vlk::kBass), MidiOutPanel::kOffId);
    vlktest::click(w.editor->languageButton);
    auto* panel = w.editor->midiOutPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(w.editor->midiOutButton.getButtonText(), "SALIDA MIDI");
    EXPECT_EQ(panel->followHostButton().getButtonText(), juce::String::fromUTF8("SEGUIR AL DAW"));
    EXPECT_EQ(panel->channelBox(vlk::kBass).getText(), "NO") << "the setting stays, its name in Spanish";
}

TEST_F(MidiOutPanelTest, PlayShowsATransportTheHostStarted)
{
    vlktest::OpenEditor w(true);
    w.processor->setMidiOutSettings({ { 10, 2, 3, 1 }, true });
    w.editor->timerCallback();
    EXPECT_FALSE(w.editor->play.getToggleState());

    vlktest::FakePlayHead head;
    head.playing = true;
    head.ppq = 0.0;
    head.bpm = 120.0;
    vlktest::render(*w.processor, 1024, 512, {}, &head);
    w.editor->timerCallback();
    EXPECT_TRUE(w.editor->play.getToggleState());

    head.playing = false;
    vlktest::render(*w.processor, 1024, 512, {}, &head);
    w.editor->timerCallback();
    EXPECT_FALSE(w.editor->play.getToggleState());
}

TEST_F(MidiOutPanelTest, TheMidiEditionLeavesTheSoundAlone)
{
    vlktest::OpenEditor w(true, vlk::kMidiEdition);
    auto& e = *w.editor;
    EXPECT_FALSE(e.makesSound());
    EXPECT_FALSE(e.newSound.isEnabled());
    EXPECT_FALSE(e.dragWav.isEnabled());
    EXPECT_TRUE(e.dragMidi.isEnabled());
    EXPECT_TRUE(e.summon.isEnabled());

    // Only the pages that change the notes can be opened; it opens on GROOVE.
    EXPECT_EQ(e.currentBank(), 6);
    for (int b = 0; b < lang::kNumBanks; ++b)
        EXPECT_EQ(e.bank.tab(b).isEnabled(), b >= 6) << "page " << b + 1;

    // On MIX & PLAY the levels stay off; the stutter rate and the keys work.
    vlktest::click(e.bank.tab(7));
    ASSERT_EQ(e.currentBank(), 7);
    for (int i = 0; i < 8; ++i)
    {
        const char* id = vlk::kParams[7 * 8 + i].id;
        EXPECT_EQ(e.bank.knob(i).isEnabled(), vlk::shapesNotes(id)) << id;
    }
    EXPECT_TRUE(vlk::shapesNotes("stutRate") && vlk::shapesNotes("playTarget") && ! vlk::shapesNotes("master"));

    // The instrument's window has every control.
    vlktest::OpenEditor instrument(false);
    EXPECT_TRUE(instrument.editor->newSound.isEnabled());
    for (int b = 0; b < lang::kNumBanks; ++b)
        EXPECT_TRUE(instrument.editor->bank.tab(b).isEnabled());
}
