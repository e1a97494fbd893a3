#pragma once

// A host transport at a steady tempo: the benchmarks move `samples` on by
// each block they run.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    double rate = 48000.0;
    double bpm = 120.0;
    bool playing = false;
    std::int64_t samples = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(bpm);
        info.setTimeInSamples(samples);
        info.setPpqPosition(static_cast<double>(samples) / rate * bpm / 60.0);
        return info;
    }
};
