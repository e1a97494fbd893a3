#include "standalone/AudioDeviceWatch.h"

#include "editor/VlkEditor.h"

namespace vlkapp
{

AudioDeviceWatch::AudioDeviceWatch(juce::StandalonePluginHolder& h, juce::PropertiesFile* s)
    : holder(h), settings(s), notice([this] { holder.showAudioSettingsDialog(); })
{
    holder.deviceManager.addChangeListener(this);
    update();
    startTimer(kIntervalMs);
}

AudioDeviceWatch::~AudioDeviceWatch()
{
    stopTimer();
    holder.deviceManager.removeChangeListener(this);
}

void AudioDeviceWatch::update()
{
    auto* device = holder.deviceManager.getCurrentAudioDevice();

    // The same news for whoever started the application from a terminal.
    const auto now = device == nullptr
                         ? juce::String("no audio device is available; choose one in Options > Audio/MIDI Settings")
                         : "audio device: " + device->getTypeName() + " " + device->getName();
    if (now != reported)
    {
        reported = now;
        juce::Logger::writeToLog("Velkor: " + now);
    }

    auto* processor = holder.processor.get();
    if (auto* editor = processor != nullptr ? dynamic_cast<VlkEditor*>(processor->getActiveEditor()) : nullptr)
    {
        notice.attachTo(editor->content);
        if (notice.isVisible() != (device == nullptr))
            notice.setVisible(device == nullptr);
    }
}

void AudioDeviceWatch::changeListenerCallback(juce::ChangeBroadcaster*)
{
    update();
    // Only a choice the user made is stored (JUCE keeps none for a device it
    // opened by itself), so a device that was missing at this start does not
    // replace the one chosen before.
    if (holder.deviceManager.createStateXml() != nullptr)
    {
        holder.saveAudioDeviceState();
        if (settings != nullptr)
            settings->saveIfNeeded();
    }
}

} // namespace vlkapp
