// What the window does on its 33 ms tick and how its buttons reach the
// engine: commands through the processor's ring, programs through the
// processor's program interface.

#include "editor/VlkEditor.h"

#include "plugin/Presets.h"

#include <cmath>
#include "plugin/VlkProcessor.h"

void VlkEditor::post(vlk::CommandKind kind, int a)
{
    // A full ring drops the command; that click does nothing.
    processor.postCommand(vlk::Command::make(kind, a));
}

void VlkEditor::stepProgram(int delta)
{
    const int p = processor.getCurrentProgram();
    processor.setCurrentProgram((p + delta) % vlk::kNumPresets);
    presetBox.setSelectedId(processor.getCurrentProgram() + 1, juce::dontSendNotification);
}

namespace
{
// "<message>  ·  <bpm> BPM", the tempo truncated toward zero.
juce::String statusLine(const vlk::Display& d)
{
    const char* message = d.message();
    const float bpm = d.bpm();
    const long long tempo = std::isfinite(bpm) ? static_cast<long long>(bpm) : 0;
    return juce::String::fromUTF8(message != nullptr ? message : "") + juce::String::fromUTF8("  \xc2\xb7  ")
           + juce::String(tempo) + " BPM";
}
} // namespace

void VlkEditor::timerCallback()
{
    for (auto* view : liveViews())
        if (view != nullptr)
            view->repaint();

    const auto& d = processor.display();
    scenes.refresh(d);

    const auto audition = d.audition();
    juce::TextButton* tries[] = { &try1, &try2, &try3 };
    for (int k = 0; k < 3; ++k)
        tries[k]->setToggleState(audition.ready && audition.tryIndex == k, juce::dontSendNotification);

    auto line = statusLine(d);
    if (line != status)
    {
        status = std::move(line);
        content.repaint(juce::Rectangle<int>(700, 716, 500, 30).getIntersection(content.getLocalBounds()));
    }

    const int programId = processor.getCurrentProgram() + 1;
    if (presetBox.getSelectedId() != programId)
        presetBox.setSelectedId(programId, juce::dontSendNotification);
}
