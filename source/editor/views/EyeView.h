#pragma once
// The animated eye: rays, a dashed ring and a triangle around an eye that
// blinks, looks around, reddens and shakes with the engine's energy, passed
// through a glitch stage on an offscreen image, then drawn with a faint ghost.

#include "editor/views/EyeFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VlkProcessor;

class EyeView : public juce::Component
{
public:
    explicit EyeView(VlkProcessor& processor);

    // Paints the frame for the engine's energy and peak at the current time.
    void paint(juce::Graphics& g) override;

    // Paints the frame for the given values; the view's own paint calls it.
    void paintFrame(juce::Graphics& g, float energy, float peak, double seconds);

    // Fixes the glitch stage's random sequence (it starts from a random seed).
    void setRandomSeed(juce::int64 seed) { rng.setSeed(seed); }
    // Replaces the clock (seconds); an empty function restores the real one.
    void setClock(std::function<double()> seconds) { clock = std::move(seconds); }

    // The offscreen picture of the last frame, in physical pixels.
    const juce::Image& offscreen() const noexcept { return image; }

    // Draws the eye before its glitch stage into `g`, which maps view units
    // to image pixels by (sx, sy): glow, rays, ring, triangle, the eye and
    // everything in it, brows and tear.
    void drawPicture(juce::Graphics& g, const vlkui::eye::Frame& f, float sx, float sy);

private:
    // Glow and shine are radial gradients that depend on the frame only by
    // their strength: they are drawn once per size into these sprites at full
    // strength and laid down with the frame's opacity.
    void prepareSprites(float radius);
    static void drawEyeStrokes(juce::Graphics& g, const vlkui::eye::Frame& f);

    VlkProcessor& processor;
    juce::Image image;
    // What the last frame wrote into `image`: the only part to clear and to draw.
    juce::RectangleList<int> drawn;
    juce::Image glowSprite;
    juce::Image shineSprite;
    float spriteRadius = -1.0f;
    juce::Random rng;
    std::function<double()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EyeView)
};
