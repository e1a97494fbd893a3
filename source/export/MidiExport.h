#pragma once
// The pattern as a Standard MIDI File: format 1, one track, 96 ticks per
// quarter note, everything on channel 1, the drums as General MIDI notes.

#include "core/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vlkexport
{

constexpr int kTicksPerQuarter = 96;
constexpr int kTicksPerStep = kTicksPerQuarter / 4;
constexpr int kExportChannel = 1;

// General MIDI drum note of each drum lane (kick, snare, clap, closed hat,
// open hat, low tom, rim, cowbell). The MIDI import maps notes back onto the
// lanes with the same table.
inline constexpr int kGmDrumNotes[vlk::kNumDrumLanes] = { 36, 38, 39, 42, 46, 45, 37, 56 };

// Microseconds per quarter note written for a pattern tempo.
int tempoMicroseconds(double patternBpm) noexcept;

// The single MIDI track: tempo and name at tick 0, then the notes of DRUMS,
// ACID, BASS and LEAD, ordered by tick (same-tick events in that order).
// Reads each track over its length limited to 1..64 and at most four notes a step.
juce::MidiMessageSequence patternToSequence(const vlk::Pattern& pattern);

// The whole file, ready to be written.
juce::MidiFile patternToMidiFile(const vlk::Pattern& pattern);

// Writes the file (format 1) to `target` through a temporary file; fails,
// with the reason, when nothing was written.
juce::Result writeMidiFile(const juce::MidiFile& file, const juce::File& target);

} // namespace vlkexport
