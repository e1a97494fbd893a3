#pragma once
// The window's seven colours; every editor component paints with these.

#include <juce_graphics/juce_graphics.h>

namespace vlkui
{

inline const juce::Colour BG { 0xFF0E0C0B };
inline const juce::Colour PANEL { 0xFF171412 };
inline const juce::Colour LINE { 0xFF3A332C };
inline const juce::Colour BONE { 0xFFEBE2CD };
inline const juce::Colour DIM { 0xFF9C917C };
inline const juce::Colour BLOOD { 0xFFC2412F };
inline const juce::Colour EMBER { 0xFFE8613F };

} // namespace vlkui
