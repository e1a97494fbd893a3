#pragma once
// The window's rotary knob settings: drag style, value box below, colours.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlkui
{

// Rotary, dragged horizontally or vertically, with an editable value box of
// the given width (16 high) below the knob in the dim text colour on a clear
// background.
void styleKnob(juce::Slider& knob, int valueBoxWidth);

} // namespace vlkui
