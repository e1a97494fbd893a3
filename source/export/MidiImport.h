#pragma once
// A dropped MIDI file turned into one track of the pattern: a drum file goes
// to DRUMS on the eight lanes, a melodic line to ACID, BASS or LEAD by its
// median pitch, quantised to sixteenth notes over one to four bars.
//
// The file is untrusted: times far outside the pattern, notes without a
// note-off, odd data bytes and very many notes are all handled in
// O(n log n) without reading outside a track.

#include "core/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vlkexport
{

// One note of a dropped file, times in sixteenth notes.
struct ImportNote
{
    double start = 0.0;
    double end = 0.0; // the matching note-off, or half a step after the start
    int note = 0;     // 0..127
    int velocity = 1; // 1..127
    int channel = 1;  // 1..16
};

// Every note-on of every track, in track and event order. A note ends at the
// next note-off or note-on of its key and channel (JUCE's own pairing rule),
// found in one linear pass. `file` is read without JUCE's note-off matching.
// Notes whose time is not a finite number are left out.
std::vector<ImportNote> collectNotes(const juce::MidiFile& file);

// Largest file the drop reads. MIDI files for a pattern of up to four bars
// are small (100,000 notes fit in well under a megabyte); reading a much
// larger crafted file would hold the editor for seconds and take hundreds of
// megabytes.
constexpr std::size_t kMaxImportFileBytes = 4 * 1024 * 1024;

// The replacement for one track of the pattern.
struct ImportedTrack
{
    int trackIndex = vlk::kDrums;
    vlk::Track track;
};

// Builds the imported track from a file already read (without JUCE's own
// note-off matching). Nothing when the file's time base is not ticks per
// quarter note or it holds no note-on.
std::optional<ImportedTrack> importTrack(const juce::MidiFile& file);

// Reads the file and builds the imported track; nothing when the file cannot
// be opened or read, is larger than kMaxImportFileBytes, or when importTrack
// gives nothing.
std::optional<ImportedTrack> importTrackFromFile(const juce::File& file);

// Lane whose drum note is nearest to `note`; on a tie the lane that comes
// first in the lane order wins.
int drumLaneForNote(int note) noexcept;

} // namespace vlkexport
