#include "editor/VlkEditor.h"

#include "plugin/VlkProcessor.h"

VlkEditor::VlkEditor(VlkProcessor& p) : juce::AudioProcessorEditor(p), processor(p), generic(p)
{
    addAndMakeVisible(generic);
    setResizable(true, false);
    setSize(600, 700);
}

VlkEditor::~VlkEditor() = default;

void VlkEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF0E0C0B));
}

void VlkEditor::resized()
{
    generic.setBounds(getLocalBounds());
}
