#pragma once
// Watches the stand-alone application's audio device: while none is open the
// window shows the device notice (a click on it opens the audio settings),
// and every change of the audio or MIDI device choice is written to the
// settings file at once, not only when the application quits.

#include "editor/widgets/DeviceNotice.h"
#include "standalone/StandaloneHeaders.h"

namespace vlkapp
{

class AudioDeviceWatch : private juce::ChangeListener, private juce::Timer
{
public:
    // How often the watch looks for a new window (the Options menu's reset
    // creates one) and updates the notice.
    static constexpr int kIntervalMs = 250;

    AudioDeviceWatch(juce::StandalonePluginHolder& holder, juce::PropertiesFile* settings);
    ~AudioDeviceWatch() override;

    // Shows or hides the notice on the window now open; public so that the
    // application can run it once before its window first appears.
    void update();

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override { update(); }

    juce::StandalonePluginHolder& holder;
    juce::PropertiesFile* settings;
    DeviceNotice notice;
    juce::String reported;
};

} // namespace vlkapp
