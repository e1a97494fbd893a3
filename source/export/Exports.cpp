// Export and import (placeholder).
#include "../plugin/VlkProcessor.h"

juce::File VlkProcessor::writeMidiFile() { return {}; }
juce::File VlkProcessor::writeWavLoop() { return {}; }
// getChildFile only builds the path and creates nothing on disk, so the folder has to be made
// before a file can be written into it.
juce::File VlkProcessor::tempDir() { return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Velkor"); }
juce::String VlkProcessor::baseName() { return "VLK"; }
void VlkProcessor::importMidiFile(const juce::File&) {}
bool VlkProcessor::writeMidiFileTo(const juce::File&) { return false; }
bool VlkProcessor::writeWavLoopTo(const juce::File&, int) { return false; }
VlkProcessor::ExportSnapshot VlkProcessor::takeExportSnapshot() { return {}; }
