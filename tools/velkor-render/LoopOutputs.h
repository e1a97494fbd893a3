#pragma once
// The files one rendered loop goes to: the mix WAV, one WAV per track when
// stems are asked for, the MIDI file, and the MIDI file of one track per part.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vlkrender
{

struct RenderOptions;

// The stem of track `track` next to `wav`: "<wav without .wav>-drums.wav" and
// so on, the track named as the pattern names it, in lower case.
juce::File stemFile(const juce::File& wav, int track);

struct LoopOutputs
{
    std::optional<juce::File> wav;
    std::vector<juce::File> stems; // one per track, in track order, or none
    std::optional<juce::File> midi;
    std::optional<juce::File> midiTracks;

    // Every file, in the order they are written.
    juce::Array<juce::File> all() const;
    bool allExist() const;
};

// The files of a single render: --wav, its stems, --midi, --midi-tracks.
LoopOutputs singleOutputs(const RenderOptions& options);

// The files of one seed of a pack: "<base>.wav", its stems, "<base>.mid" in --out-dir.
LoopOutputs packOutputs(const RenderOptions& options, const juce::String& base);

} // namespace vlkrender
