#pragma once
// A small button the pattern is dragged out of: the MIDI one writes a MIDI
// file, the WAV one a seamless audio loop, at the moment the drag starts, and
// hands the file to the system as an external file drag.

#include <juce_gui_basics/juce_gui_basics.h>

class VlkProcessor;

class DragMidiButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    DragMidiButton(VlkProcessor& processor, bool asAudio);

    void paint(juce::Graphics& g) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    bool isAudio() const noexcept { return asAudio; }
    bool isDragging() const noexcept { return dragging; }

    // A gesture must move this far (whole pixels) before a file is made.
    static constexpr int kDragThreshold = 6;

protected:
    // Starts the system drag of the file; `finished` runs when it ends.
    // Tests replace it so no real drag starts.
    virtual void startExternalDrag(const juce::File& file, std::function<void()> finished);

private:
    VlkProcessor& processor;
    const bool asAudio;
    bool dragging = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(DragMidiButton)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DragMidiButton)
};
