// The processor's window factory lives with the window, so the processor's
// own code never depends on the editor.

#include "editor/VlkEditor.h"
#include "plugin/VlkProcessor.h"

juce::AudioProcessorEditor* VlkProcessor::createEditor()
{
    return new VlkEditor(*this);
}
