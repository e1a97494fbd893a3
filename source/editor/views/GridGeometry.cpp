/*
 * Divides a view's size into rows and columns and maps a point back to the track, step and value
 * under it. Drawing and hit testing both start from the same computed layout, so a change to it
 * moves the picture and the clicks together. The pattern itself matters only for the range of
 * notes shown and for which step a repeated column stands for.
 */
#include "editor/views/GridGeometry.h"

#include <algorithm>

namespace vlkui::grid
{

namespace
{
// Share of the usable height each row takes (rows are 4 pixels shorter, the gap).
constexpr float kDrumShare = 0.34f;
// 0.34 for the drums and three times 0.22 add up to 1, so the rows use up the usable height.
constexpr float kMelodicShare = 0.22f;
constexpr float kRowGap = 4.0f;
} // namespace

Layout layout(float width, float height) noexcept
{
    Layout l;
    l.width = width;
    l.height = height;
    // A width of 600 gives 588 + 6 - 62 = 532, or 16.625 per column; a width of 60 would give -8
    // and is held at 0.
    l.gridWidth = std::max(std::max(width - 12.0f, 0.0f) + 6.0f - kLeft, 0.0f);
    l.columnWidth = l.gridWidth / static_cast<float>(kColumns);
    l.usable = std::max(std::max(height - 12.0f, 0.0f) - kFooterHeight, 0.0f);
    return l;
}

float Layout::rowTop(int track) const noexcept
{
    if (track <= vlk::kDrums)
        return kTop;
    // A usable height of 172 puts track 1 at 66.48 and track 2 at 104.32. The formula takes 1 as
    // the first melodic track.
    return kTop + kDrumShare * usable + static_cast<float>(track - 1) * kMelodicShare * usable;
}

float Layout::rowHeight(int track) const noexcept
{
    // Negative in a very low view, where the gap exceeds the row's share; cell and label hold it
    // at 0 and hitAt finds no row there.
    return (track == vlk::kDrums ? kDrumShare : kMelodicShare) * usable - kRowGap;
}

juce::Rectangle<float> Layout::cell(int track, int column) const noexcept
{
    return { kLeft + static_cast<float>(column) * columnWidth + kCellInset, rowTop(track) + kCellInset,
             std::max(columnWidth - 2.0f * kCellInset, 0.0f), std::max(rowHeight(track) - 2.0f * kCellInset, 0.0f) };
}

juce::Rectangle<int> Layout::label(int track) const noexcept
{
    return { static_cast<int>(kLabelX), static_cast<int>(rowTop(track)), static_cast<int>(kLabelWidth),
             std::max(static_cast<int>(rowHeight(track)), 0) };
}

juce::Rectangle<float> Layout::footer() const noexcept
{
    const float h = std::min(height, kFooterHeight);
    return { 60.0f, height - h, std::max(width - 120.0f, 0.0f), h };
}

NoteRange noteRange(const vlk::Track& t) noexcept
{
    NoteRange r;
    const int n = loopLength(t);
    for (int s = 0; s < n; ++s)
    {
        const auto& step = t.steps[s];
        // Ties and rests do not widen the range. If the loop has no note at all, lo stays above
        // hi, which noteDepth answers with 0.5.
        if (step.gate != vlk::kNote)
            continue;
        r.lo = std::min(r.lo, static_cast<int>(step.notes[0]));
        r.hi = std::max(r.hi, static_cast<int>(step.notes[0]));
    }
    return r;
}

float noteDepth(int note, NoteRange range) noexcept
{
    if (range.hi <= range.lo)
        return 0.5f;
    // With a range of 48 to 60, note 51 gives 1 - 3/12 = 0.75.
    return 1.0f - static_cast<float>(note - range.lo) / static_cast<float>(range.hi - range.lo);
}

std::optional<Hit> hitAt(const Layout& l, juce::Point<float> p, const vlk::Pattern& pattern) noexcept
{
    // The width test also keeps the division below from dividing by zero.
    if (p.x < kLeft || p.x >= kLeft + l.gridWidth || l.columnWidth <= 0.0f)
        return std::nullopt;

    const int column = std::clamp(static_cast<int>((p.x - kLeft) / l.columnWidth), 0, kColumns - 1);

    // A click on a repeat edits the step it repeats: in a loop of 16, column 20 stands for step 4.
    auto hitIn = [&](int track, int value) {
        return Hit { track, column, stepShown(column, loopLength(pattern.tracks[track])), value };
    };

    const float drumHeight = l.rowHeight(vlk::kDrums);
    if (p.y >= kTop && p.y < kTop + drumHeight)
    {
        // Lane 0 is the topmost, matching the order in which the lanes are painted.
        const int lane = static_cast<int>((p.y - kTop) / (drumHeight / vlk::kNumDrumLanes));
        return hitIn(vlk::kDrums, std::clamp(lane, 0, vlk::kNumDrumLanes - 1));
    }

    for (int track = vlk::kAcid; track <= vlk::kLead; ++track)
    {
        const float top = l.rowTop(track);
        const float band = l.rowHeight(track);
        if (band > 0.0f && p.y >= top && p.y < top + band)
        {
            // Eight equal bands, degree 7 at the top: each of the eight degrees
            // gets an eighth of the row, so the top one can be clicked too.
            const int degree = static_cast<int>((1.0f - (p.y - top) / band) * static_cast<float>(kTopDegree + 1));
            // In a band of 40, a click 3 below the top gives 7.4, so degree 7. A click exactly on
            // the top edge gives 8, which the clamp brings back to 7.
            return hitIn(track, std::clamp(degree, 0, kTopDegree));
        }
    }
    return std::nullopt;
}

} // namespace vlkui::grid
