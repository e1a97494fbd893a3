#pragma once
// Small rules shared by the pattern exports and the MIDI drop: the tempo a
// file is written at, the file names, and which dropped files count as MIDI
// files.

#include <juce_core/juce_core.h>

namespace vlkexport
{

// Slowest tempo an exported file is written at; slower patterns are written at this tempo.
constexpr double kMinExportBpm = 40.0;
// Fastest tempo the engine plays; a foreign saved pattern may hold more.
constexpr double kMaxExportBpm = 999.0;

// The tempo an export uses for a pattern or host tempo: at least 40, at most
// what the engine plays, and 120 (the engine's own fallback) when the value
// is not a number at all.
double exportTempo(double bpm) noexcept;

// The short style tag of a style index, reduced into the style table ("ACID", "DRILL", ...).
juce::String styleTag(int styleIndex);

// The tempo shown in file names: the pattern's own tempo, truncated.
int tempoForName(double bpm) noexcept;

// "VLK_<TAG>_<bpm>bpm_<HHMMSS>": the stem of a dragged-out file.
juce::String exportBaseName(int styleIndex, double bpm, const juce::Time& when);

// True for a path ending in ".mid" or ".midi", in any letter case.
bool isMidiFileName(const juce::String& path);

} // namespace vlkexport
