#pragma once
// The editions of the product, built from the same code: the instrument,
// which plays its patterns on its own voices, and Velkor MIDI, which runs the
// same generator and window but only sends the notes to other instruments.

namespace vlk
{

struct Edition
{
    const char* name;
    bool makesSound;           // audio output and voices; without it only MIDI goes out
    bool followsHostByDefault; // FOLLOW HOST in a fresh instance and in states that do not say
};

inline constexpr Edition kInstrumentEdition { "Velkor", true, false };
inline constexpr Edition kMidiEdition { "Velkor MIDI", false, true };

// True for a parameter that changes which notes are played (styles, blend,
// feel, key, swing, density, the stutter's length, the keys); the others only
// shape the sound, so the MIDI edition's window leaves them disabled.
bool shapesNotes(const char* paramId) noexcept;

} // namespace vlk
