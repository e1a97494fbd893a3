#pragma once
// The band the stand-alone application lays over the top of the eye while no
// audio device is open: it says so, and a click on it opens the audio
// settings. A plug-in never shows it; its host owns the audio device.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DeviceNotice : public juce::Component
{
public:
    // Where the band sits in the window's content units: across the top of
    // the eye, clear of the top bar and of the grid.
    static constexpr int kX = 300, kY = 66, kWidth = 600, kHeight = 36;

    // `onClick` opens the audio settings.
    explicit DeviceNotice(std::function<void()> onClick);

    // Adds the band, hidden, to `content` (the window's content component),
    // at its place in content units; does nothing when it is already there.
    void attachTo(juce::Component& content);

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    std::function<void()> onClick;
};
