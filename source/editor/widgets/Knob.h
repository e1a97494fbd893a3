#pragma once
// The window's rotary knob: drag style, value box below, colours.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlkui
{

// A slider builds its value box from its look and feel only when the look
// changes, not when the slider joins a window that carries another look: a
// knob styled before it is added would keep a box drawn by JUCE's default
// look, in the system font. This one rebuilds its box whenever the look it
// sits under is not the one that built the box.
class Knob : public juce::Slider
{
public:
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    const juce::LookAndFeel* boxLook = nullptr;
};

// Rotary, dragged horizontally or vertically, with an editable value box of
// the given width (16 high) below the knob in the dim text colour on a clear
// background.
void styleKnob(juce::Slider& knob, int valueBoxWidth);

} // namespace vlkui
