#pragma once
// The eight performance pads. A press posts the pad's press, the mouse's
// release posts the release of the pad that was pressed; the pads light from
// the engine's own state, so pads played from MIDI light as well.

#include "editor/views/PadGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VlkProcessor;

class PadView : public juce::Component
{
public:
    explicit PadView(VlkProcessor& processor);
    // A pad still held by the mouse when the window closes is released, so
    // FILL, STUTTER or BUILD/DROP never stay on with no one holding them.
    ~PadView() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The pad pressed with the mouse, -1 when none.
    int pressedPad() const noexcept { return pressed; }

    // Draws the eight pads of a w x h block with the given lights.
    static void paintPads(juce::Graphics& g, float w, float h, const vlkui::pads::Lights& lights, bool spanish);

private:
    VlkProcessor& processor;
    int pressed = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PadView)
};
