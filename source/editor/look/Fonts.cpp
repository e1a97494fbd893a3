/*
 * Builds the shared fonts from data compiled into the program, wrapping each face in a SymbolFace
 * so the extra symbols are available at every size and weight.
 */
#include "editor/look/Fonts.h"

#include "editor/look/SymbolFace.h"

#include "BinaryData.h"

namespace vlkui
{

namespace
{
juce::Typeface::Ptr embedded(const void* data, int size)
{
    return new SymbolFace(juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size)));
}
} // namespace

Fonts& Fonts::get()
{
    static Fonts fonts = [] {
        Fonts f;
        f.titleFace = embedded(BinaryData::Cinzel_ttf, BinaryData::Cinzel_ttfSize);
        f.textFace[0] = embedded(BinaryData::BarlowCondensedSemiBold_ttf, BinaryData::BarlowCondensedSemiBold_ttfSize);
        f.textFace[1] = embedded(BinaryData::BarlowCondensedBold_ttf, BinaryData::BarlowCondensedBold_ttfSize);
        return f;
    }();
    return fonts;
}

juce::Font Fonts::text(float height, bool bold) const
{
    // Bold selects a separate face rather than a style flag, so the embedded bold outlines are the
    // ones drawn.
    return juce::Font(textFace[bold ? 1 : 0]).withHeight(height);
}

juce::Font Fonts::title(float height) const
{
    return juce::Font(titleFace).withHeight(height);
}

} // namespace vlkui
