#pragma once
// Which audio device the application opens when the user has chosen none (or
// the chosen one is missing): the JACK server's when one is running, so that
// Velkor joins the JACK (or PipeWire) graph, otherwise JUCE's default device.

#include <juce_audio_devices/juce_audio_devices.h>

namespace vlkapp
{

// The JACK output device a first start should open: the first client that
// takes audio in (the server's "system", or a PipeWire sink). Empty when no
// JACK server answers, or when libjack is not installed.
juce::String runningJackOutput();

} // namespace vlkapp
