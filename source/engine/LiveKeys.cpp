// Live keys: MIDI notes play the pads or one chosen part on the engine's own
// voices; controllers 120/123 release held keys; the pitch wheel bends the lead.

#include "engine/Engine.h"

#include "core/MidiNotes.h"

#include <algorithm>

namespace vlk
{

namespace
{
constexpr int kFirstPadNote = 36;
constexpr int kLastPadNote = 43;

bool isPadNote(int channel, int note) noexcept
{
    return (channel == 10 || channel == 11) && note >= kFirstPadNote && note <= kLastPadNote;
}

// Scale lock may move the lowest or highest keys just outside the MIDI range;
// an octave back keeps the note in the scale and its note-off mappable.
int keepInMidiRange(int n) noexcept
{
    while (n < 0)
        n += 12;
    while (n > 127)
        n -= 12;
    return n;
}
} // namespace

void Engine::keyOn(int channel, int note, int velocity) noexcept
{
    note &= 127;
    if (isPadNote(channel, note))
    {
        pad(note - kFirstPadNote, true);
        return;
    }
    if (params.keysTranspose)
    {
        transpose = note - 60;
        return;
    }

    const float v = static_cast<float>(velocity) / 127.0f;
    const int n = params.scaleLock ? keepInMidiRange(snapToScale(note, params.mood, params.key)) : note;

    switch (params.playTarget)
    {
        case kDrums:
        {
            const int lane = note % kNumDrumLanes;
            triggerDrum(lane, v, 0.0f, velocity);
            drumOff[lane] = kNever; // a drum key's note lasts until the key is let go
            keyDrumNote[note] = static_cast<std::uint8_t>(kGmDrumNotes[lane]);
            break;
        }
        case kAcid:
            startAcid(n, heldKeys > 0 && acid.gateOpen(), v > 0.85f, velocity);
            break;
        case kBass:
            startBass(n, heldKeys > 0 && bass.gateOpen(), v, velocity);
            break;
        case kLead:
            startLead(n, v, velocity);
            break;
        default:
            break;
    }

    heldKeys += 1;
    keyNoteMap[note] = static_cast<std::uint8_t>(n);
}

void Engine::keyOff(int channel, int note) noexcept
{
    note &= 127;
    endKeyDrumNote(note);
    if (isPadNote(channel, note))
    {
        pad(note - kFirstPadNote, false);
        return;
    }
    if (params.keysTranspose)
        return;

    heldKeys = std::max(0, heldKeys - 1);
    if (params.playTarget == kLead)
        endLead(static_cast<float>(keyNoteMap[note]));
    else if (heldKeys == 0)
    {
        closeAcid();
        closeBass();
    }
}

void Engine::allKeysOff() noexcept
{
    for (int k = 0; k < 128; ++k)
        endKeyDrumNote(k);
    if (params.keysTranspose)
        return;

    for (int k = 0; k < 128; ++k)
    {
        heldKeys = std::max(0, heldKeys - 1);
        if (params.playTarget == kLead)
            endLead(static_cast<float>(keyNoteMap[k]));
        else if (heldKeys == 0)
        {
            closeAcid();
            closeBass();
        }
    }
}

// A drum key's note ends when its key is let go, whatever the keys play by then.
void Engine::endKeyDrumNote(int key) noexcept
{
    if (keyDrumNote[key] == 0)
        return;
    noteOut.end(kDrums, keyDrumNote[key]);
    keyDrumNote[key] = 0;
}

void Engine::setPitchBend(int value14) noexcept
{
    bend = static_cast<float>(value14 - 8192) / 8192.0f;
    params.lead.bend = bend;
}

} // namespace vlk
