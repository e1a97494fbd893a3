#pragma once
// MIDI OUT: a veil over the window with a small box that sets the channel
// each part goes out on (or switches it off) and FOLLOW HOST. It writes the
// processor's settings at once; a click on the veil or on X closes it.

#include "core/Pattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VlkProcessor;

class MidiOutPanel : public juce::Component
{
public:
    static constexpr int kBoxWidth = 460;
    static constexpr int kBoxHeight = 380;
    // Item ids of a channel box: OFF, then channels 1..16.
    static constexpr int kOffId = 1;
    static int idOfChannel(int channel) noexcept { return channel + kOffId; }

    MidiOutPanel(VlkProcessor& processor, std::function<void()> onClose);
    ~MidiOutPanel() override;

    // Shows the processor's settings (a restore may have changed them).
    void refresh();

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The box, centred in the panel.
    juce::Rectangle<int> box() const;

    juce::ComboBox& channelBox(int part) { return channels[static_cast<size_t>(part)]; }
    juce::ToggleButton& followHostButton() { return followHost; }
    juce::TextButton& closeButton() { return close; }

private:
    void store();

    VlkProcessor& processor;
    std::function<void()> onClose;
    std::array<juce::ComboBox, vlk::kNumTracks> channels;
    juce::ToggleButton followHost;
    juce::TextButton close;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiOutPanel)
};
