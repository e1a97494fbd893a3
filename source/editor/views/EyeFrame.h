#pragma once
// The eye's per-frame quantities: a pure function of the engine's energy and
// peak, the time and the view's size. The view draws from it; tests check its
// thresholds without a window.

#include <juce_graphics/juce_graphics.h>

namespace vlkui::eye
{

constexpr float kMinSize = 8.0f;
constexpr int kNumRays = 18;

struct Frame
{
    float energy = 0.0f;  // v
    float level = 0.0f;   // L: min(1.5 x peak, 1)
    double seconds = 0.0; // t
    float width = kMinSize;
    float height = kMinSize;
    juce::Point<float> centre; // the component's centre
    juce::Point<float> eye;    // the centre everything inside the image is drawn around (shaken)
    float radius = 0.0f;       // r
    float shake = 0.0f;        // A; 0 while calm

    float glowAlpha = 0.0f;
    float rayPhase = 0.0f;
    bool redRays = false; // every third ray in BLOOD
    bool redRing = false; // dashed ring and brows in BLOOD
    bool redIris = false;

    float blinkPeriod = 0.0f;
    float openness = 1.0f;   // s
    float halfWidth = 0.0f;  // a
    float halfHeight = 0.0f; // b

    float gazePeriod = 0.0f;
    juce::Point<float> iris; // g
    float pupilRadius = 0.0f;

    int veinLines = 0; // 0, or n + 1 lines alternating sides
    bool brows = false;
    float browSlant = 0.0f; // k of the brows

    float glitch = 0.0f; // G
    int drips = 0;
    float blockChance = 0.0f;
    int blocks = 0;
    bool tearLinePossible = false;

    float shineAlpha = 0.0f;
    float ghostOpacity = 0.0f;

    // Where ray i ends, counted from the centre.
    float rayReach(int i) const noexcept;
    // Offset k_j of vein j along the eye's height.
    float veinOffset(int j) const noexcept;
    // The box around the drawing centre that every stroke of the eye and its
    // glow stays inside (the longest ray plus its width).
    juce::Rectangle<float> reach() const noexcept;
};

// w and h below 8 count as 8.
Frame frame(float energy, float peak, double seconds, float w, float h) noexcept;

} // namespace vlkui::eye
