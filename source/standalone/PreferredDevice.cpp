/*
 * Asks JUCE's JACK device type for an output name and returns an empty string as soon as one step
 * yields nothing.
 */
#include "standalone/PreferredDevice.h"

#include <memory>

namespace vlkapp
{

juce::String runningJackOutput()
{
    std::unique_ptr<juce::AudioIODeviceType> jack { juce::AudioIODeviceType::createAudioIODeviceType_JACK() };
    if (jack == nullptr)
        return {};
    // JUCE device types must be scanned before they can list names or a default index.
    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames(false);
    if (outputs.isEmpty())
        return {};
    return outputs[juce::jmax(0, jack->getDefaultDeviceIndex(false))];
}

} // namespace vlkapp
