#pragma once

// The notes the plug-in benchmarks play, the same for Velkor and for the
// synthesisers it is set beside.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vlkbench
{

// A sixteenth-note line at 120 bpm and 48 kHz (6,000 samples a step), each
// note held for half its step, walking a short figure, accented on the beat:
// the events that fall in the block of `n` samples starting at `start`.
inline void addLineEvents(juce::MidiBuffer& midi, std::int64_t start, int n)
{
    constexpr std::int64_t kHalfStep = 3000;
    constexpr int kFigure[] = { 36, 48, 39, 36, 43, 41, 48, 46 };
    // every half step in the block: a note starts on even ones and ends on odd ones
    for (std::int64_t half = (start + kHalfStep - 1) / kHalfStep; half * kHalfStep < start + n; ++half)
    {
        const std::int64_t step = half / 2;
        const int note = kFigure[step % 8];
        const int at = static_cast<int>(half * kHalfStep - start);
        if (half % 2 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(step % 4 == 0 ? 120 : 90)), at);
        else
            midi.addEvent(juce::MidiMessage::noteOff(1, note), at);
    }
}

// Eight notes struck together at the block's first sample.
inline void addEightNoteChord(juce::MidiBuffer& midi)
{
    constexpr int kChord[] = { 48, 52, 55, 59, 60, 64, 67, 71 };
    for (int note : kChord)
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
}

} // namespace vlkbench
