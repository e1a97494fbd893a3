// Live MIDI input: every event of a block is handled before the block renders.
//
// Events are read from their raw bytes: building a juce::MidiMessage would
// allocate for anything longer than a few bytes (SysEx from a controller), and
// the audio thread must not allocate. Only channel messages with both data
// bytes are acted on; everything else is ignored.

#include "plugin/VlkProcessor.h"

namespace
{
constexpr int kNoteOff = 0x80, kNoteOn = 0x90, kController = 0xB0, kPitchWheel = 0xE0;
constexpr int kModWheel = 1, kAllSoundOff = 120, kAllNotesOff = 123;
} // namespace

void VlkProcessor::handleMidi(const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 3)
        return;

    const int status = data[0];
    if (status < 0x80 || status >= 0xF0)
        return; // a data byte where a status belongs, SysEx, or a system message

    const int type = status & 0xF0;
    const int channel = (status & 0x0F) + 1;
    // Data bytes are 7-bit; a damaged one is read as such rather than out of range.
    const int data1 = data[1] & 0x7F;
    const int data2 = data[2] & 0x7F;

    switch (type)
    {
        case kNoteOn:
            if (data2 > 0)
                engine.keyOn(channel, data1, data2);
            else
                engine.keyOff(channel, data1); // a note-on with velocity 0 is a note-off
            break;
        case kNoteOff:
            engine.keyOff(channel, data1);
            break;
        case kController:
            if (data1 == kModWheel)
                modWheel = static_cast<float>(data2) / 127.0f;
            else if (data1 == kAllSoundOff || data1 == kAllNotesOff)
                engine.allKeysOff();
            break;
        case kPitchWheel:
            engine.setPitchBend(data1 | (data2 << 7));
            break;
        default:
            break;
    }
}
