#include "editor/look/Fonts.h"

#include "BinaryData.h"

namespace vlkui
{

Fonts& Fonts::get()
{
    static Fonts fonts = [] {
        Fonts f;
        f.titleFace = juce::Typeface::createSystemTypefaceFor(BinaryData::Cinzel_ttf, BinaryData::Cinzel_ttfSize);
        f.textFace[0] = juce::Typeface::createSystemTypefaceFor(BinaryData::BarlowCondensedSemiBold_ttf,
                                                                BinaryData::BarlowCondensedSemiBold_ttfSize);
        f.textFace[1] = juce::Typeface::createSystemTypefaceFor(BinaryData::BarlowCondensedBold_ttf,
                                                                BinaryData::BarlowCondensedBold_ttfSize);
        return f;
    }();
    return fonts;
}

juce::Font Fonts::text(float height, bool bold) const
{
    return juce::Font(textFace[bold ? 1 : 0]).withHeight(height);
}

juce::Font Fonts::title(float height) const
{
    return juce::Font(titleFace).withHeight(height);
}

} // namespace vlkui
