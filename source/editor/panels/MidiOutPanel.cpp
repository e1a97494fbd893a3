/*
 * Edits the processor's MIDI output settings through one channel box per part and a toggle.
 * refresh() copies the settings into the controls and store() copies them back; each change by the
 * user runs store(), so there is nothing to confirm. refresh() has to stay silent, or merely
 * showing the settings would write them. resized() and paint() share the row constants, which
 * keeps each box beside its painted label.
 */
#include "editor/panels/MidiOutPanel.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Texts.h"
#include "plugin/VlkProcessor.h"

namespace
{
constexpr int kFirstRow = 138, kRowHeight = 38;
// With four parts the toggle sits 138 + 4 * 38 + 8 = 298 below the top of the box.
constexpr int kFollowRow = kFirstRow + vlk::kNumTracks * kRowHeight + 8;
} // namespace

MidiOutPanel::MidiOutPanel(VlkProcessor& p, std::function<void()> closeAction)
    : processor(p), onClose(std::move(closeAction))
{
    const auto& t = lang::kTexts;
    for (auto& box : channels)
    {
        box.addItem(t.midiOutChannelOff.get(), kOffId);
        // Ids are shifted by one because a ComboBox keeps id 0 for "nothing selected": OFF is
        // channel 0 with id 1, and channel 10 has id 11.
        for (int ch = 1; ch <= vlk::kNumMidiChannels; ++ch)
            box.addItem(juce::String(ch), idOfChannel(ch));
        box.onChange = [this] { store(); };
        addAndMakeVisible(box);
    }
    followHost.setButtonText(t.followHost.get());
    followHost.setTooltip(t.followHostNote.get());
    followHost.onClick = [this] { store(); };
    addAndMakeVisible(followHost);

    close.setButtonText(t.helpClose.get());
    // Calling an empty std::function throws, so a panel given no close action ignores the click.
    close.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible(close);

    // Comes last because a box can only select an id whose item has been added.
    refresh();
}

MidiOutPanel::~MidiOutPanel() = default;

void MidiOutPanel::refresh()
{
    const auto s = processor.midiOutSettings();
    for (int part = 0; part < vlk::kNumTracks; ++part)
    {
        auto& box = channels[static_cast<size_t>(part)];
        const int id = idOfChannel(s.channels[static_cast<size_t>(part)]);
        // Without dontSendNotification the box would call store() and write back settings that
        // were only meant to be shown.
        if (box.getSelectedId() != id)
            box.setSelectedId(id, juce::dontSendNotification);
    }
    if (followHost.getToggleState() != s.followHost)
        followHost.setToggleState(s.followHost, juce::dontSendNotification);
}

void MidiOutPanel::store()
{
    // Starts from the current settings so that a part with nothing selected (id 0) keeps its
    // channel. Otherwise id 11 is stored as channel 10, and id 1 as 0 for OFF.
    auto s = processor.midiOutSettings();
    for (int part = 0; part < vlk::kNumTracks; ++part)
    {
        const int id = channels[static_cast<size_t>(part)].getSelectedId();
        if (id >= kOffId)
            s.channels[static_cast<size_t>(part)] = id - kOffId;
    }
    s.followHost = followHost.getToggleState();
    processor.setMidiOutSettings(s);
}

juce::Rectangle<int> MidiOutPanel::box() const
{
    return { (getWidth() - kBoxWidth) / 2, (getHeight() - kBoxHeight) / 2, kBoxWidth, kBoxHeight };
}

void MidiOutPanel::resized()
{
    const auto b = box();
    for (int part = 0; part < vlk::kNumTracks; ++part)
        channels[static_cast<size_t>(part)].setBounds(b.getX() + 250, b.getY() + kFirstRow + part * kRowHeight, 150,
                                                      28);
    followHost.setBounds(b.getX() + 40, b.getY() + kFollowRow, 360, 28);
    close.setBounds(b.getX() + kBoxWidth - 40, b.getY() + 10, 30, 26);
}

void MidiOutPanel::mouseUp(const juce::MouseEvent& e)
{
    if (! box().contains(e.getPosition()) && onClose)
        onClose();
}

void MidiOutPanel::paint(juce::Graphics& g)
{
    const bool es = lang::es();
    const auto& t = lang::kTexts;
    const auto b = box();
    auto& fonts = vlkui::Fonts::get();

    g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x99)));

    const auto area = b.toFloat();
    g.setColour(vlkui::PANEL);
    g.fillRoundedRectangle(area, 8.0f);
    g.setColour(vlkui::BLOOD);
    g.fillRect(area.getX() + 1.0f, area.getY(), area.getWidth() - 2.0f, 2.0f);
    g.setColour(vlkui::LINE);
    g.drawRoundedRectangle(area, 8.0f, 1.0f);

    g.setColour(vlkui::BONE);
    g.setFont(fonts.title(22.0f));
    g.drawText(t.midiOut.in(es), b.getX() + 40, b.getY() + 18, kBoxWidth - 80, 30, juce::Justification::centred);

    g.setColour(vlkui::DIM);
    g.setFont(fonts.text(15.0f, false));
    g.drawFittedText(t.midiOutNote.in(es), b.getX() + 40, b.getY() + 60, kBoxWidth - 80, 60,
                     juce::Justification::centred, 3);

    g.setFont(fonts.text(16.0f, true));
    g.setColour(vlkui::EMBER);
    // The labels use the same offsets and height as the boxes in resized(): part 2 is at 138 + 76
    // = 214 in both.
    for (int part = 0; part < vlk::kNumTracks; ++part)
        g.drawText(t.keysPlayTargets[part].in(es), b.getX() + 60, b.getY() + kFirstRow + part * kRowHeight, 180, 28,
                   juce::Justification::centredLeft);

    g.setColour(vlkui::DIM);
    g.setFont(fonts.text(14.0f, false));
    g.drawFittedText(t.followHostNote.in(es), b.getX() + 40, b.getY() + kFollowRow + 32, kBoxWidth - 80, 36,
                     juce::Justification::centredLeft, 2);
}
