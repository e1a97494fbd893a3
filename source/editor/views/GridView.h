#pragma once
// The pattern grid: four rows of 32 step columns (drum lanes, then the acid,
// bass and lead notes placed by height), the playhead, and the audition
// footer. A click edits the step its column shows.

#include "core/Pattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VlkProcessor;

// Everything one grid frame draws, taken from the engine at the start of the
// paint so the whole frame shows one moment.
struct GridPicture
{
    vlk::Pattern pattern;
    bool muted[vlk::kNumTracks] = {};
    int playStep = -1;
    bool candidatesReady = false;
    int tryIndex = -1;
    bool spanish = false;
};

class GridView : public juce::Component
{
public:
    explicit GridView(VlkProcessor& processor);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    int selectedLane() const noexcept { return lane; }

    // Draws one frame of a w x h grid; the view's paint uses it with the
    // engine's state, tests and snapshots with their own.
    static void paintPicture(juce::Graphics& g, float w, float h, const GridPicture& picture, int selectedLane);

private:
    // Brings `picture` up to the engine's newest published state.
    void refresh();

    VlkProcessor& processor;
    GridPicture picture;
    int lane = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GridView)
};
