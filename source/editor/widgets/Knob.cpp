/*
 * Keeps a slider's value box matched to the look and feel it sits under, and applies the shared
 * knob style.
 */
#include "editor/widgets/Knob.h"

#include "editor/look/Palette.h"

namespace vlkui
{

void Knob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    // Noted on every look change, so the hierarchy check below compares against the latest one.
    boxLook = &getLookAndFeel();
}

void Knob::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    // Moving to a parent with the same look costs no rebuild.
    if (&getLookAndFeel() != boxLook)
        lookAndFeelChanged();
}

void styleKnob(juce::Slider& knob, int valueBoxWidth)
{
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, valueBoxWidth, 16);
    knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setColour(juce::Slider::textBoxTextColourId, DIM);
}

} // namespace vlkui
