#pragma once
// The three embedded typefaces: Cinzel for titles and the main button, Barlow
// Condensed SemiBold and Bold for text. Loaded from memory once per process,
// never from the system. Each face also draws the few symbols the texts use
// that the fonts lack (see SymbolFace).

#include <juce_graphics/juce_graphics.h>

namespace vlkui
{

struct Fonts
{
    // The shared instance, created on first use.
    static Fonts& get();

    juce::Font text(float height, bool bold) const;
    juce::Font title(float height) const;

    juce::Typeface::Ptr titleFace;
    juce::Typeface::Ptr textFace[2]; // [0] SemiBold, [1] Bold
};

} // namespace vlkui
