#pragma once
// Helpers shared by the export and import tests: a scratch folder, pattern
// builders, and MIDI files read back or written for a test.

#include "EngineDriver.h" // noteStep, drumStep
#include "core/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <vector>

namespace vlktest
{

// A fresh folder in the system's temporary directory, removed with its content.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder(
            juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("velkor-test", "", false))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    const juce::File& path() const { return folder; }

    // Every file left in the folder, however deep.
    juce::Array<juce::File> contents() const
    {
        return folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*");
    }

private:
    juce::File folder;
};

// A pattern of four empty 16-step tracks at 128 bpm.
inline vlk::Pattern restPattern()
{
    return vlk::Pattern();
}

inline vlk::Step tieStep(int note)
{
    vlk::Step s;
    s.gate = vlk::kTie;
    s.noteCount = 1;
    s.notes[0] = static_cast<std::uint8_t>(note);
    return s;
}

inline bool sameBytes(const vlk::Track& a, const vlk::Track& b)
{
    return std::memcmp(&a, &b, sizeof(vlk::Track)) == 0;
}

inline bool sameBytes(const vlk::Pattern& a, const vlk::Pattern& b)
{
    return std::memcmp(&a, &b, sizeof(vlk::Pattern)) == 0;
}

// Reads a MIDI file back event for event (without JUCE adding note-offs of
// its own); an empty file object when unreadable.
inline juce::MidiFile readMidi(const juce::File& file, bool* ok = nullptr)
{
    juce::MidiFile midi;
    juce::FileInputStream in(file);
    const bool read = in.openedOk() && midi.readFrom(in, false);
    if (ok != nullptr)
        *ok = read;
    return midi;
}

// One note to put into a test file: ticks on and off (off < 0: no note-off).
struct FileNote
{
    int on;
    int off;
    int note;
    int velocity = 100;
    int channel = 1;
};

inline juce::MidiFile makeMidiFile(const std::vector<FileNote>& notes, int ticksPerQuarter = 96)
{
    juce::MidiMessageSequence track;
    for (const auto& n : notes)
    {
        track.addEvent(
            juce::MidiMessage::noteOn(n.channel, n.note, static_cast<juce::uint8>(n.velocity)).withTimeStamp(n.on));
        if (n.off >= 0)
            track.addEvent(
                juce::MidiMessage::noteOff(n.channel, n.note, static_cast<juce::uint8>(0)).withTimeStamp(n.off));
    }
    track.sort();
    juce::MidiFile file;
    file.setTicksPerQuarterNote(ticksPerQuarter);
    file.addTrack(track);
    return file;
}

inline juce::File writeMidiFile(const juce::MidiFile& midi, const juce::File& target)
{
    target.deleteFile();
    juce::FileOutputStream out(target);
    midi.writeTo(out, 1);
    return target;
}

inline juce::File writeBytes(const std::vector<juce::uint8>& bytes, const juce::File& target)
{
    target.deleteFile();
    target.create();
    if (! bytes.empty())
        target.replaceWithData(bytes.data(), bytes.size());
    return target;
}

} // namespace vlktest
