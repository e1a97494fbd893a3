#include "export/MidiImport.h"

#include "export/MidiExport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vlkexport
{

namespace
{

constexpr int kDrumChannel = 10;
constexpr int kStepsPerBar = 16;
constexpr int kMaxBars = vlk::kMaxSteps / kStepsPerBar;

using Note = ImportNote;

// The next note-on or note-off of every key (channel and data byte; a
// crafted file may set the top bit of a data byte), while walking a track
// backwards. A key counts only for the track that set it, so the table is
// built once per file, however many tracks it has.
struct NextNoteEdge
{
    static constexpr int kKeys = 16 * 256;
    std::vector<double> time = std::vector<double>(kKeys, 0.0);
    std::vector<int> track = std::vector<int>(kKeys, -1);

    static int keyOf(const juce::MidiMessage& m) { return (m.getChannel() - 1) * 256 + (m.getNoteNumber() & 0xff); }
};

// Collects the notes of one track in event order. One backward pass that
// remembers the next note event of every key keeps this linear however the
// notes overlap (pairing each note-on by a forward search is quadratic on a
// file of many unmatched notes).
void collectTrackNotes(const juce::MidiMessageSequence& sequence, int trackIndex, double ticksPerQuarter,
                       NextNoteEdge& edges, std::vector<Note>& notes)
{
    const int count = sequence.getNumEvents();
    if (count <= 0)
        return;

    std::vector<double> endTicks(static_cast<size_t>(count), 0.0);
    std::vector<char> hasEnd(static_cast<size_t>(count), 0);

    for (int i = count - 1; i >= 0; --i)
    {
        const auto& m = sequence.getEventPointer(i)->message;
        if (! m.isNoteOnOrOff())
            continue;
        const auto key = static_cast<size_t>(NextNoteEdge::keyOf(m));
        if (m.isNoteOn() && edges.track[key] == trackIndex)
        {
            endTicks[static_cast<size_t>(i)] = edges.time[key];
            hasEnd[static_cast<size_t>(i)] = 1;
        }
        edges.time[key] = m.getTimeStamp();
        edges.track[key] = trackIndex;
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& m = sequence.getEventPointer(i)->message;
        if (! m.isNoteOn())
            continue;
        const double start = m.getTimeStamp() * 4.0 / ticksPerQuarter;
        const double end = hasEnd[static_cast<size_t>(i)] != 0
                               ? endTicks[static_cast<size_t>(i)] * 4.0 / ticksPerQuarter
                               : start + 0.5;
        if (! std::isfinite(start) || ! std::isfinite(end))
            continue;
        notes.push_back(
            { start, end, std::min(m.getNoteNumber(), 127), std::clamp<int>(m.getVelocity(), 1, 127), m.getChannel() });
    }
}

bool isDrumFile(const std::vector<Note>& notes)
{
    bool allInDrumRange = true;
    for (const auto& n : notes)
    {
        if (n.channel == kDrumChannel)
            return true;
        if (n.note < 35 || n.note > 81)
            allInDrumRange = false;
    }
    return allInDrumRange;
}

// Steps of the imported track: the last note end rounded to whole bars, 1 to 4 bars.
int trackLength(const std::vector<Note>& notes)
{
    double last = 0.0;
    for (const auto& n : notes)
        if (n.end > last) // false for NaN as well
            last = n.end;
    const double bars = std::clamp(std::round(last / kStepsPerBar), 1.0, static_cast<double>(kMaxBars));
    return static_cast<int>(bars) * kStepsPerBar;
}

int melodicTarget(const std::vector<Note>& notes)
{
    std::vector<int> pitches;
    pitches.reserve(notes.size());
    for (const auto& n : notes)
        pitches.push_back(n.note);
    const auto middle = pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2);
    std::nth_element(pitches.begin(), middle, pitches.end());
    const int median = *middle;
    return median < 45 ? vlk::kBass : (median < 60 ? vlk::kAcid : vlk::kLead);
}

// The step a time in sixteenths rounds to, when it lies inside the track.
// Compared as a number first: a file may place notes anywhere.
bool stepInside(double time, int length, int& step)
{
    const double s = std::round(time); // halves away from zero
    if (! (s >= 0.0 && s < static_cast<double>(length)))
        return false;
    step = static_cast<int>(s);
    return true;
}

void writeDrums(vlk::Track& track, const std::vector<Note>& notes)
{
    for (const auto& n : notes)
    {
        int s = 0;
        if (! stepInside(n.start, track.length, s))
            continue;
        const int lane = drumLaneForNote(n.note);
        vlk::Step& step = track.steps[s];
        step.lanes = static_cast<std::uint16_t>(step.lanes | (1u << lane));
        if (n.velocity >= 100)
            step.accents = static_cast<std::uint16_t>(step.accents | (1u << lane));
        step.gate = vlk::kNote;
        step.velocity = static_cast<std::uint8_t>(std::max<int>(step.velocity, n.velocity));
    }
}

void writeMelodic(vlk::Track& track, int trackIndex, const std::vector<Note>& notes)
{
    const int length = track.length;
    for (const auto& n : notes)
    {
        int s = 0;
        if (! stepInside(n.start, length, s))
            continue;
        vlk::Step& step = track.steps[s];
        const auto pitch = static_cast<std::uint8_t>(n.note);

        if (step.gate == vlk::kNote && step.noteCount > 0)
        {
            // A second note on a started step: a chord on LEAD, dropped elsewhere.
            if (trackIndex == vlk::kLead && step.noteCount < vlk::kMaxStepNotes)
                step.notes[step.noteCount++] = pitch;
            continue;
        }

        if (step.gate == vlk::kTie)
        {
            // The earlier note that holds this step now glides into this one.
            int b = s - 1;
            while (b > 0 && track.steps[b].gate == vlk::kTie)
                --b;
            if (b >= 0 && track.steps[b].gate == vlk::kNote)
                track.steps[b].slide = 1;
        }

        step.gate = vlk::kNote;
        step.noteCount = 1;
        step.notes[0] = pitch;
        step.velocity = static_cast<std::uint8_t>(n.velocity);
        step.accent = n.velocity >= 100 ? 1 : 0;
        step.slide = 0;

        const double end = std::round(n.end);
        for (int t = s + 1; t < length && static_cast<double>(t) < end; ++t)
        {
            vlk::Step& held = track.steps[t];
            if (held.gate == vlk::kNote)
            {
                step.slide = 1;
                break;
            }
            held.gate = vlk::kTie;
            held.noteCount = 1;
            held.notes[0] = pitch;
        }
    }
}

} // namespace

int drumLaneForNote(int note) noexcept
{
    int best = 0;
    for (int lane = 1; lane < vlk::kNumDrumLanes; ++lane)
        if (std::abs(note - kGmDrumNotes[lane]) < std::abs(note - kGmDrumNotes[best]))
            best = lane;
    return best;
}

std::vector<ImportNote> collectNotes(const juce::MidiFile& file)
{
    std::vector<ImportNote> notes;
    const int ticksPerQuarter = file.getTimeFormat();
    if (ticksPerQuarter <= 0)
        return notes; // SMPTE time: no ticks to place notes by

    NextNoteEdge edges;
    for (int t = 0; t < file.getNumTracks(); ++t)
        if (const auto* sequence = file.getTrack(t))
            collectTrackNotes(*sequence, t, static_cast<double>(ticksPerQuarter), edges, notes);
    return notes;
}

std::optional<ImportedTrack> importTrack(const juce::MidiFile& file)
{
    auto notes = collectNotes(file);
    if (notes.empty())
        return std::nullopt;

    // Stable, so notes that start together keep the file's order: the first
    // of them is a chord's root and the note a mono track keeps.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.start < b.start; });

    ImportedTrack result;
    const bool drums = isDrumFile(notes);
    result.trackIndex = drums ? vlk::kDrums : melodicTarget(notes);
    result.track = vlk::Track();
    result.track.length = trackLength(notes);

    if (drums)
        writeDrums(result.track, notes);
    else
        writeMelodic(result.track, result.trackIndex, notes);
    return result;
}

std::optional<ImportedTrack> importTrackFromFile(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return std::nullopt;

    // Read at most one byte past the limit, whatever the file claims to be
    // (a link to a device never ends).
    juce::MemoryBlock data;
    in.readIntoMemoryBlock(data, static_cast<ssize_t>(kMaxImportFileBytes) + 1);
    if (data.getSize() > kMaxImportFileBytes)
        return std::nullopt;

    juce::MemoryInputStream bytes(data, false);
    juce::MidiFile midi;
    // Notes are paired by collectNotes; JUCE's own pairing is quadratic on
    // files with many unmatched notes.
    if (! midi.readFrom(bytes, false))
        return std::nullopt;
    return importTrack(midi);
}

} // namespace vlkexport
