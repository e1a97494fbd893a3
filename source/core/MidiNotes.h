#pragma once
// How the parts are written as MIDI notes, live and in files: the General
// MIDI drum note of each drum lane, the velocity of an accent, and the
// channel each part leaves on unless the user moves it.

#include "core/Pattern.h"

namespace vlk
{

// Kick, snare, clap, closed hat, open hat, low tom, rim, cowbell. The MIDI
// import maps notes back onto the lanes with the same table.
inline constexpr int kGmDrumNotes[kNumDrumLanes] = { 36, 38, 39, 42, 46, 45, 37, 56 };

constexpr int kAccentVelocity = 120;

// MIDI channels 1..16 of DRUMS, ACID, BASS and LEAD; 0 means the part sends nothing.
inline constexpr int kDefaultPartChannels[kNumTracks] = { 10, 2, 3, 1 };
constexpr int kNoChannel = 0;
constexpr int kNumMidiChannels = 16;

} // namespace vlk
