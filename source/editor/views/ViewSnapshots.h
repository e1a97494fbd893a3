#pragma once
// Pictures of the three live views, for looking at them by eye: each view
// rendered as the window shows it, at a given scale, into PNG files. Used by
// the snapshot tooling and the view tests; the window itself never calls it.

#include <juce_gui_basics/juce_gui_basics.h>

class VlkProcessor;

namespace vlkui
{

// The views' sizes in the window's 1200 x 760 layout.
constexpr int kEyeViewWidth = 600, kEyeViewHeight = 200;
constexpr int kGridViewWidth = 600, kGridViewHeight = 226;
constexpr int kPadViewWidth = 254, kPadViewHeight = 140;

// Paints a component (and its children) over the window's background colour
// into an image of its size times `scale`.
juce::Image renderComponent(juce::Component& component, float scale);

// Builds the three views on `processor` at their window sizes and writes
// "<prefix>-eye-x<scale>.png", "-grid-" and "-pads-" into `folder`. The eye
// is painted at `seconds` with a fixed glitch seed, so a picture can be made
// again. Returns the files written (a file that cannot be written is left out).
juce::Array<juce::File> writeViewSnapshots(VlkProcessor& processor, const juce::File& folder,
                                           const juce::String& prefix, float scale, double seconds);

// Loads factory program `program` into a fresh processor at 48 kHz and plays
// it, writing the three views at each scale at three moments: "stopped" (the
// eye asleep), "playing" after `blocks` blocks of 512 samples, and "wild" after
// as many more with ACID muted, three next phrases on audition and BUILD/DROP
// held (the eye at its hottest, the grid footer and four pads lit).
juce::Array<juce::File> playAndSnapshotViews(const juce::File& folder, int program, int blocks,
                                             const juce::Array<float>& scales);

} // namespace vlkui
