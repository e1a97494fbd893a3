// Saved state (placeholder).
#include "VlkProcessor.h"

void VlkProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto xml = parameters.copyState().createXml();
    copyXmlToBinary(*xml, destData);
}

void VlkProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary(data, sizeInBytes))
        if (xml->hasTagName(parameters.state.getType()))
            parameters.replaceState(juce::ValueTree::fromXml(*xml));
}
