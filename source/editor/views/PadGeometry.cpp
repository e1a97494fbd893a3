/*
 * Maps pad indices to rectangles, and points back to indices, through one shared cell layout, so
 * painting and hit testing agree. It also condenses the engine's display state into one lit flag
 * per pad.
 */
#include "editor/views/PadGeometry.h"

namespace vlkui::pads
{

namespace
{
constexpr float kInset = 3.0f;
} // namespace

juce::Rectangle<float> bounds(float w, float h, int pad) noexcept
{
    // For a 254 x 140 block the cells are 63.5 x 70, so pad 5 (column 1, row 1) starts at 66.5, 73
    // and measures 57.5 x 64.
    const float cw = w / kPerRow;
    const float ch = h / 2.0f;
    const int column = pad % kPerRow;
    const int row = pad < kPerRow ? 0 : 1;
    // Width and height may go negative on a tiny view: such a pad holds no point.
    return { static_cast<float>(column) * cw + kInset, static_cast<float>(row) * ch + kInset, cw - 2.0f * kInset,
             ch - 2.0f * kInset };
}

int padAt(float w, float h, juce::Point<float> p) noexcept
{
    // Facing insets leave a gap of 6 between neighbouring pads; a point there matches none of them
    // and ends at -1.
    for (int i = 0; i < kNumPads; ++i)
    {
        const auto r = bounds(w, h, i);
        if (p.x >= r.getX() && p.x < r.getX() + r.getWidth() && p.y >= r.getY() && p.y < r.getY() + r.getHeight())
            return i;
    }
    return -1;
}

Lights lightsFrom(const vlk::Display& d) noexcept
{
    Lights l;
    for (int i = 0; i < kNumPads; ++i)
        l.lit[i] = i < kFirstHeldPad ? d.muted(i) : d.padHeld(i);
    l.lit[kNextPhrasePad] = l.lit[kNextPhrasePad] || d.candidatesReady();
    return l;
}

} // namespace vlkui::pads
