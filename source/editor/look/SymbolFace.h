#pragma once
// A typeface that shows an embedded font plus the four symbols the window's
// texts use and the fonts lack: "⇢" (drag out), "♥" (donate) and "◀" "▶"
// (a controller's page buttons). Every other character is copied on first use
// from the wrapped typeface, so buttons, labels, fitted text and tooltips draw
// the symbols like any letter: no missing-glyph box, no gap.

#include <juce_graphics/juce_graphics.h>

namespace vlkui
{

class SymbolFace : public juce::CustomTypeface
{
public:
    explicit SymbolFace(juce::Typeface::Ptr base);

    // True for the characters this face draws itself.
    static bool isSymbol(juce::juce_wchar c) noexcept;

    static constexpr juce::juce_wchar kDragArrow = 0x21E2;    // ⇢
    static constexpr juce::juce_wchar kHeart = 0x2665;        // ♥
    static constexpr juce::juce_wchar kLeftPointer = 0x25C0;  // ◀
    static constexpr juce::juce_wchar kRightPointer = 0x25B6; // ▶

protected:
    bool loadGlyphIfPossible(juce::juce_wchar c) override;

private:
    void addSymbol(juce::juce_wchar c);

    juce::Typeface::Ptr base;
    float capHeight = 0.5f; // height of a capital in the base face, font height 1

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SymbolFace)
};

} // namespace vlkui
