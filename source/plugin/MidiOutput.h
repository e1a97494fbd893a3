#pragma once
// The processor's MIDI output: the notes the engine reports, each part on its
// own channel, written into the host's MIDI buffer in place.
//
// It remembers on which channel every sounding note went out, so a part that
// is switched off or moved while a note sounds, a bypass and a
// releaseResources end exactly the notes that sound, on the channels they
// started on.
//
// The settings (a channel per part, FOLLOW HOST) are written on the message
// thread and read by the audio thread at the start of each block.

#include "core/MidiNotes.h"
#include "engine/NoteOut.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vlk
{

struct MidiOutSettings
{
    std::array<int, kNumTracks> channels { kDefaultPartChannels[0], kDefaultPartChannels[1], kDefaultPartChannels[2],
                                           kDefaultPartChannels[3] };
    bool followHost = false;

    bool operator==(const MidiOutSettings& o) const noexcept
    {
        return channels == o.channels && followHost == o.followHost;
    }
    bool operator!=(const MidiOutSettings& o) const noexcept { return ! (*this == o); }
};

// The settings as the saved state holds them: one child element "MIDIOUT".
extern const char* const kMidiOutTag;
std::unique_ptr<juce::XmlElement> midiOutToXml(const MidiOutSettings& s);
// What an element says, each setting it lacks or holds damaged taken from `defaults`.
MidiOutSettings midiOutFromXml(const juce::XmlElement& e, const MidiOutSettings& defaults);

class MidiOutput
{
public:
    explicit MidiOutput(bool followHostByDefault);

    // ---- message thread -------------------------------------------------
    MidiOutSettings defaults() const noexcept { return initial; }
    MidiOutSettings settings() const noexcept;
    void apply(const MidiOutSettings& s) noexcept;
    // 0 switches the part off; otherwise a channel 1..16 (anything else is ignored).
    void setChannel(int part, int channel) noexcept;
    int channel(int part) const noexcept;
    void setFollowHost(bool on) noexcept { follow.store(on); }
    bool followsHost() const noexcept { return follow.load(); }
    // The next block first ends every note that sounds (after releaseResources).
    void endAllAtNextBlock() noexcept { endAllRequested.store(true); }

    // ---- audio thread ---------------------------------------------------
    // Takes the settings for this block: the notes of a part switched off or
    // moved end on their old channel, at the block's first sample.
    void beginBlock(juce::MidiBuffer& out) noexcept;
    // Writes the engine's events of this block, each part on its channel.
    void write(const NoteOut& notes, juce::MidiBuffer& out) noexcept;
    // Ends every note that sounds, at `sample`.
    void endAll(juce::MidiBuffer& out, int sample) noexcept;
    int numSounding() const noexcept;

private:
    void endPart(int part, juce::MidiBuffer& out, int sample) noexcept;

    const MidiOutSettings initial;
    std::array<std::atomic<int>, kNumTracks> channels;
    std::atomic<bool> follow;
    std::atomic<bool> endAllRequested { false };

    // audio thread
    std::array<int, kNumTracks> inUse {};
    std::uint8_t sentOn[kNumTracks][128] = {}; // channel a sounding note went out on; 0: none
};

} // namespace vlk
