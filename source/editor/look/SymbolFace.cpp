/*
 * Serves glyphs from a base typeface and adds four symbols drawn as paths. The constructor copies
 * the base's metrics and measures its capital height, which addSymbol later uses to size the
 * symbols to the text. Glyphs are not loaded up front: JUCE calls loadGlyphIfPossible for a
 * character it does not yet hold, and addGlyph stores the result for later use.
 */
#include "editor/look/SymbolFace.h"

namespace vlkui
{

namespace
{
// Glyph coordinates: font height 1, origin on the baseline, y grows downwards.
juce::Path dragArrow(float cap)
{
    // Only the vertical sizes follow the capital height. The dashes start at 0.04, 0.17 and 0.30,
    // the last ends at 0.385, and the head runs from 0.40 to 0.62, inside the advance of 0.68 set
    // in addSymbol.
    juce::Path p;
    const float mid = -cap * 0.5f;
    const float bar = cap * 0.13f;
    // three dashes, then the head
    for (int i = 0; i < 3; ++i)
        p.addRectangle(0.04f + 0.13f * static_cast<float>(i), mid - bar * 0.5f, 0.085f, bar);
    p.addTriangle(0.40f, mid - cap * 0.36f, 0.62f, mid, 0.40f, mid + cap * 0.36f);
    return p;
}

juce::Path heart(float cap)
{
    const float w = cap * 1.05f, h = cap * 0.95f;
    const float x = 0.05f, top = -h;
    juce::Path p;
    p.startNewSubPath(x + w * 0.5f, 0.0f);
    p.cubicTo(x + w * 0.12f, top + h * 0.62f, x - w * 0.02f, top + h * 0.30f, x + w * 0.10f, top + h * 0.12f);
    p.cubicTo(x + w * 0.22f, top - h * 0.04f, x + w * 0.44f, top - h * 0.02f, x + w * 0.5f, top + h * 0.20f);
    p.cubicTo(x + w * 0.56f, top - h * 0.02f, x + w * 0.78f, top - h * 0.04f, x + w * 0.90f, top + h * 0.12f);
    p.cubicTo(x + w * 1.02f, top + h * 0.30f, x + w * 0.88f, top + h * 0.62f, x + w * 0.5f, 0.0f);
    p.closeSubPath();
    return p;
}

juce::Path pointer(float cap, bool right)
{
    const float h = cap * 0.8f, w = cap * 0.72f, x = 0.05f, mid = -cap * 0.5f;
    juce::Path p;
    if (right)
        p.addTriangle(x, mid - h * 0.5f, x + w, mid, x, mid + h * 0.5f);
    else
        p.addTriangle(x + w, mid - h * 0.5f, x, mid, x + w, mid + h * 0.5f);
    return p;
}
} // namespace

SymbolFace::SymbolFace(juce::Typeface::Ptr baseFace) : base(std::move(baseFace))
{
    if (base == nullptr)
        return;
    setCharacteristics(base->getName(), base->getStyle(), base->getAscent(), L' ');

    juce::Array<int> glyphIds;
    juce::Array<float> offsets;
    base->getGlyphPositions("H", glyphIds, offsets);
    juce::Path h;
    // The baseline is y = 0 and up is negative, so the top of the "H" negated is the capital
    // height. Without a usable "H" the member keeps its initial value.
    if (! glyphIds.isEmpty() && base->getOutlineForGlyph(glyphIds.getFirst(), h) && ! h.isEmpty())
        capHeight = -h.getBounds().getY();
}

bool SymbolFace::isSymbol(juce::juce_wchar c) noexcept
{
    return c == kDragArrow || c == kHeart || c == kLeftPointer || c == kRightPointer;
}

void SymbolFace::addSymbol(juce::juce_wchar c)
{
    const float cap = capHeight;
    if (c == kDragArrow)
        addGlyph(c, dragArrow(cap), 0.68f);
    else if (c == kHeart)
        addGlyph(c, heart(cap), cap * 1.05f + 0.10f);
    else
        addGlyph(c, pointer(cap, c == kRightPointer), cap * 0.72f + 0.10f);
}

bool SymbolFace::loadGlyphIfPossible(juce::juce_wchar c)
{
    // Tested before the base, so the symbols work without a base face and replace any glyph it has
    // for them.
    if (isSymbol(c))
    {
        addSymbol(c);
        return true;
    }
    if (base == nullptr)
        return false;

    // Copy the outline and advance from the embedded font. Its kerning lives
    // in GPOS, which JUCE's glyph layout does not apply, so there are no
    // pairs to carry over.
    juce::Array<int> glyphIds;
    juce::Array<float> offsets;
    base->getGlyphPositions(juce::String::charToString(c), glyphIds, offsets);
    // Offsets hold the start of each glyph plus the end of the last, so offsets[1] is the advance
    // of a single glyph.
    if (glyphIds.isEmpty() || offsets.size() < 2)
        return false;
    juce::Path outline;
    // The result is not checked because a space has no outline, yet its advance must still be
    // stored.
    base->getOutlineForGlyph(glyphIds.getFirst(), outline);
    addGlyph(c, outline, offsets[1]);
    return true;
}

} // namespace vlkui
