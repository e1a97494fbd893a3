/*
 * Turns note events into raw three-byte MIDI messages and converts the output settings to and from
 * XML. Settings arrive through atomics; beginBlock copies each channel into inUse, which write
 * then uses for the whole block, so beginBlock has to run before write. sentOn holds the channel
 * of each sounding note, and note-offs are built from it, not from the current setting.
 */
#include "plugin/MidiOutput.h"

namespace vlk
{

const char* const kMidiOutTag = "MIDIOUT";

namespace
{
// Attribute names of the saved settings, by part.
constexpr const char* kChannelAttrs[kNumTracks] = { "drums", "acid", "bass", "lead" };
constexpr const char* kFollowHostAttr = "followHost";

bool validChannel(int channel) noexcept
{
    return channel >= kNoChannel && channel <= kNumMidiChannels;
}

// A channel as a saved state writes it: one or two decimal digits, 0..16.
bool readChannel(const juce::String& text, int& channel)
{
    // These tests come before getIntValue, which reads 0 from text without digits and would switch
    // the part off. "-1" and "007" fail here, "17" fails the range check below.
    if (text.isEmpty() || text.length() > 2 || ! text.containsOnly("0123456789"))
        return false;
    const int value = text.getIntValue();
    if (! validChannel(value))
        return false;
    // Written after all checks, so a refused text leaves the caller's default standing;
    // midiOutFromXml relies on this and ignores the result.
    channel = value;
    return true;
}

MidiOutSettings initialSettings(bool followHost) noexcept
{
    MidiOutSettings s;
    s.followHost = followHost;
    return s;
}
} // namespace

std::unique_ptr<juce::XmlElement> midiOutToXml(const MidiOutSettings& s)
{
    auto e = std::make_unique<juce::XmlElement>(kMidiOutTag);
    for (int part = 0; part < kNumTracks; ++part)
        e->setAttribute(kChannelAttrs[part], s.channels[static_cast<size_t>(part)]);
    // midiOutFromXml accepts exactly these two texts; anything else, "true" included, falls back
    // to the default.
    e->setAttribute(kFollowHostAttr, s.followHost ? "1" : "0");
    return e;
}

MidiOutSettings midiOutFromXml(const juce::XmlElement& e, const MidiOutSettings& defaults)
{
    MidiOutSettings s = defaults;
    for (int part = 0; part < kNumTracks; ++part)
        readChannel(e.getStringAttribute(kChannelAttrs[part]), s.channels[static_cast<size_t>(part)]);
    const juce::String follow = e.getStringAttribute(kFollowHostAttr);
    if (follow == "1" || follow == "0")
        s.followHost = follow == "1";
    return s;
}

MidiOutput::MidiOutput(bool followHostByDefault)
    : initial(initialSettings(followHostByDefault)), follow(followHostByDefault)
{
    for (int part = 0; part < kNumTracks; ++part)
    {
        // Both copies start equal, so the first beginBlock sees a change only if a setting was
        // altered before it.
        channels[static_cast<size_t>(part)].store(initial.channels[static_cast<size_t>(part)]);
        inUse[static_cast<size_t>(part)] = initial.channels[static_cast<size_t>(part)];
    }
}

MidiOutSettings MidiOutput::settings() const noexcept
{
    MidiOutSettings s;
    for (int part = 0; part < kNumTracks; ++part)
        s.channels[static_cast<size_t>(part)] = channel(part);
    s.followHost = followsHost();
    return s;
}

// Each value is stored on its own: a block that begins meanwhile may take some new channels now
// and the rest one block later. Invalid channels keep their present value.
void MidiOutput::apply(const MidiOutSettings& s) noexcept
{
    for (int part = 0; part < kNumTracks; ++part)
        setChannel(part, s.channels[static_cast<size_t>(part)]);
    setFollowHost(s.followHost);
}

void MidiOutput::setChannel(int part, int channel) noexcept
{
    if (part >= 0 && part < kNumTracks && validChannel(channel))
        channels[static_cast<size_t>(part)].store(channel);
}

int MidiOutput::channel(int part) const noexcept
{
    return part >= 0 && part < kNumTracks ? channels[static_cast<size_t>(part)].load() : kNoChannel;
}

void MidiOutput::beginBlock(juce::MidiBuffer& out) noexcept
{
    // exchange reads and clears the request in one step, so a request made just afterwards is kept
    // for the next block.
    if (endAllRequested.exchange(false))
        endAll(out, 0);

    for (int part = 0; part < kNumTracks; ++part)
    {
        // Loaded once, so the value compared and the value stored are the same even if the message
        // thread changes the setting in between.
        const int wanted = channels[static_cast<size_t>(part)].load();
        if (wanted != inUse[static_cast<size_t>(part)])
        {
            endPart(part, out, 0);
            inUse[static_cast<size_t>(part)] = wanted;
        }
    }
}

void MidiOutput::write(const NoteOut& notes, juce::MidiBuffer& out) noexcept
{
    for (const NoteEvent& e : notes)
    {
        // Keeps the sentOn index in bounds; a MIDI data byte also ends at 127.
        if (e.part >= kNumTracks || e.note > 127)
            continue;
        // A release whose start was skipped, or whose note endPart has already ended, finds 0 here
        // and sends nothing.
        std::uint8_t& sent = sentOn[e.part][e.note];
        if (e.velocity > 0)
        {
            const int ch = inUse[e.part];
            if (ch == kNoChannel)
                continue; // the part is switched off
            if (sent != 0)
            {
                // The engine never starts a note of a part twice; should it, the
                // receiver still sees the note end before it starts again.
                const juce::uint8 end[3] = { static_cast<juce::uint8>(0x80 | (sent - 1)), e.note, 0 };
                out.addEvent(end, 3, e.sample);
            }
            // The low four bits carry the channel counted from 0: channel 10 gives 0x99. sentOn
            // keeps it counted from 1, which leaves 0 free for a silent note.
            const juce::uint8 start[3] = { static_cast<juce::uint8>(0x90 | (ch - 1)), e.note, e.velocity };
            out.addEvent(start, 3, e.sample);
            sent = static_cast<std::uint8_t>(ch);
        }
        else if (sent != 0)
        {
            const juce::uint8 end[3] = { static_cast<juce::uint8>(0x80 | (sent - 1)), e.note, 0 };
            out.addEvent(end, 3, e.sample);
            sent = 0;
        }
    }
}

void MidiOutput::endPart(int part, juce::MidiBuffer& out, int sample) noexcept
{
    for (int note = 0; note < 128; ++note)
    {
        std::uint8_t& sent = sentOn[part][note];
        if (sent == 0)
            continue;
        const juce::uint8 end[3] = { static_cast<juce::uint8>(0x80 | (sent - 1)), static_cast<juce::uint8>(note), 0 };
        out.addEvent(end, 3, sample);
        sent = 0;
    }
}

void MidiOutput::endAll(juce::MidiBuffer& out, int sample) noexcept
{
    for (int part = 0; part < kNumTracks; ++part)
        endPart(part, out, sample);
}

int MidiOutput::numSounding() const noexcept
{
    int n = 0;
    for (const auto& part : sentOn)
        for (const std::uint8_t ch : part)
            n += ch != 0 ? 1 : 0;
    return n;
}

} // namespace vlk
