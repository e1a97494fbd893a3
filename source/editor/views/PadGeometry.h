#pragma once
// The eight pads' places and lights. Plain functions, so tests call them
// without a window.

#include "engine/Display.h"

#include <juce_graphics/juce_graphics.h>

namespace vlkui::pads
{

constexpr int kNumPads = vlk::Display::kNumPads;
constexpr int kPerRow = 4;
constexpr int kFirstHeldPad = vlk::kNumTracks; // pads before it are the track mutes
constexpr int kNextPhrasePad = 7;

// Pad i of a w x h block: two rows of four, each pad inset 3 from its cell.
juce::Rectangle<float> bounds(float w, float h, int pad) noexcept;

// The first pad whose rectangle holds p (left and top edges inclusive), or -1.
int padAt(float w, float h, juce::Point<float> p) noexcept;

// Which pads are lit: a mute pad while its track is muted, the others while
// held (from the screen or from MIDI), NEXT PHRASE also while an audition runs.
struct Lights
{
    bool lit[kNumPads] = {};
};
Lights lightsFrom(const vlk::Display& d) noexcept;

} // namespace vlkui::pads
