#pragma once
// The plug-in window. Until the full editor lands this shows every host
// parameter through JUCE's generic controls.

#include <juce_audio_processors/juce_audio_processors.h>

class VlkProcessor;

class VlkEditor : public juce::AudioProcessorEditor
{
public:
    explicit VlkEditor(VlkProcessor& p);
    ~VlkEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    VlkProcessor& processor;
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VlkEditor)
};
