#pragma once
// Where things sit in the pattern grid, and what a click there edits. Plain
// functions of the view's size and the pattern, so tests call them without a
// window.

#include "core/Pattern.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vlkui::grid
{

constexpr int kColumns = 32;
constexpr float kLabelX = 4.0f;
constexpr float kLabelWidth = 54.0f;
constexpr float kLeft = 62.0f;
constexpr float kTop = 8.0f;
constexpr float kFooterHeight = 16.0f;
constexpr float kCellInset = 1.2f;
constexpr int kTopDegree = 7;

// The grid's rows and columns for a view of w x h.
struct Layout
{
    float width = 0.0f;
    float height = 0.0f;
    float gridWidth = 0.0f;   // never below 0
    float columnWidth = 0.0f; // gridWidth / 32
    float usable = 0.0f;      // height shared by the four rows and their gaps

    float rowTop(int track) const noexcept;
    float rowHeight(int track) const noexcept;
    juce::Rectangle<float> cell(int track, int column) const noexcept;
    juce::Rectangle<int> label(int track) const noexcept;
    juce::Rectangle<float> footer() const noexcept;
};

Layout layout(float width, float height) noexcept;

// The number of steps a track loops over, as the clock plays it (1 to 64).
inline int loopLength(const vlk::Track& t) noexcept
{
    return t.playLength();
}

// The step a column shows: past the track's end the columns repeat it.
inline int stepShown(int column, int length) noexcept
{
    const int n = length < 1 ? 1 : (length > vlk::kMaxSteps ? vlk::kMaxSteps : length);
    return vlk::wrapIndex(column, n);
}

// True when the playhead lights this column: only the track's own columns,
// never a repeat.
inline bool playheadAt(int column, int length, int playStep) noexcept
{
    const int n = length < 1 ? 1 : (length > vlk::kMaxSteps ? vlk::kMaxSteps : length);
    return column < n && playStep >= 0 && column == playStep % n;
}

// The lowest and highest first note of the track's played notes.
struct NoteRange
{
    int lo = 127;
    int hi = 0;
};
NoteRange noteRange(const vlk::Track& t) noexcept;

// A note's height in its cell: 0 at the top (highest note), 1 at the bottom,
// 0.5 when every note is the same.
float noteDepth(int note, NoteRange range) noexcept;

// What a click edits: the track, the column clicked, the step that column
// shows, and the drum lane or the scale degree (0 bottom .. 7 top).
struct Hit
{
    int track = 0;
    int column = 0;
    int step = 0;
    int value = 0;

    bool operator==(const Hit& o) const noexcept
    {
        return track == o.track && column == o.column && step == o.step && value == o.value;
    }
};

// Nothing for a click in the label column, past the last column, or between
// and outside the rows.
std::optional<Hit> hitAt(const Layout& l, juce::Point<float> p, const vlk::Pattern& pattern) noexcept;

} // namespace vlkui::grid
