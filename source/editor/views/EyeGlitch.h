#pragma once
// The eye's glitch stage: drips, blocks and a torn line, written straight into
// the pixels of an ARGB image. Every write stays inside the image, whatever
// its size.

#include <juce_graphics/juce_graphics.h>

namespace vlkui::eye
{

// Pixels whose alpha is below this count as empty: they neither drip nor
// colour a block.
constexpr int kEmptyAlpha = 20;

// A uniform value in [0, 1), never 1 even where a float rounds up.
float unitRandom(juce::Random& rng) noexcept;
// trunc(unitRandom x n) for n >= 1.
int randomBelow(juce::Random& rng, int n) noexcept;

// The three stages, in the order the glitch runs them, with glitch amount G.
// Each adds the rectangles it wrote to `written` when one is given.
//
// `unit` is the number of image pixels to one unit of the view (the image
// follows the physical pixels of a scaled window). The glitch's sizes (drip
// width, block size, torn rows and shift) are reckoned in view units and the
// random values are drawn the same way at every unit, so one random sequence
// gives the same glitch, only finer or coarser in pixels, at every size.
void drips(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written = nullptr,
           float unit = 1.0f);
void blocks(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written = nullptr,
            float unit = 1.0f);
void tearLine(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written = nullptr,
              float unit = 1.0f);

// All three. Images that are not ARGB are left alone.
void glitch(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written = nullptr,
            float unit = 1.0f);

} // namespace vlkui::eye
