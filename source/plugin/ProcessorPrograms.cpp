// Factory programs (placeholder until the program table lands).
#include "VlkProcessor.h"

int VlkProcessor::getNumPrograms() { return 1; }
void VlkProcessor::setCurrentProgram(int) {}
const juce::String VlkProcessor::getProgramName(int) { return {}; }
