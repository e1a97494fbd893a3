#pragma once
// The pattern as a Standard MIDI File: format 1, one track, 96 ticks per
// quarter note, everything on channel 1, the drums as General MIDI notes.

#include "core/MidiNotes.h"
#include "core/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vlkexport
{

constexpr int kTicksPerQuarter = 96;
constexpr int kTicksPerStep = kTicksPerQuarter / 4;
constexpr int kExportChannel = 1;

using vlk::kGmDrumNotes;

// Microseconds per quarter note written for a pattern tempo.
int tempoMicroseconds(double patternBpm) noexcept;

// The single MIDI track: tempo and name at tick 0, then the notes of DRUMS,
// ACID, BASS and LEAD, ordered by tick (same-tick events in that order).
// Reads each track over its length limited to 1..64 and at most four notes a step.
juce::MidiMessageSequence patternToSequence(const vlk::Pattern& pattern);

// The whole file, ready to be written.
juce::MidiFile patternToMidiFile(const vlk::Pattern& pattern);

// The pattern as one MIDI track per part, in the order DRUMS, ACID, BASS,
// LEAD, each named after its part and on its channel (1..16; a part on no
// channel keeps only its name). The notes are those of the one-track file;
// the first track also carries the tempo.
juce::MidiFile patternToPartsFile(const vlk::Pattern& pattern, const std::array<int, vlk::kNumTracks>& channels);

// Writes the file (format 1) to `target` through a temporary file; fails,
// with the reason, when nothing was written.
juce::Result writeMidiFile(const juce::MidiFile& file, const juce::File& target);

} // namespace vlkexport
