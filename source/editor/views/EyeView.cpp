#include "editor/views/EyeView.h"

#include "editor/look/Palette.h"
#include "editor/views/EyeGlitch.h"
#include "plugin/VlkProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831853071795864f;
const juce::Colour kIris { 0xFF3A2A22 };
const juce::uint8 kRayAlpha = 0xcc;

// The offscreen image follows the physical pixels the view lands on (the
// window is scaled as a whole), within sane limits.
constexpr float kMinImageScale = 0.25f;
constexpr float kMaxImageScale = 4.0f;

double realSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

juce::Path eyeShape(juce::Point<float> c, float a, float b)
{
    juce::Path p;
    p.startNewSubPath(c.x - a, c.y);
    p.quadraticTo(c.x, c.y - 2.0f * b, c.x + a, c.y);
    p.quadraticTo(c.x, c.y + 2.0f * b, c.x - a, c.y);
    p.closeSubPath();
    return p;
}

void fillDisc(juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse(centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}
} // namespace

EyeView::EyeView(VlkProcessor& p) : processor(p)
{
    setOpaque(false);
    setInterceptsMouseClicks(false, false);
}

void EyeView::paint(juce::Graphics& g)
{
    const auto& d = processor.display();
    paintFrame(g, d.energy(), d.peak(), clock ? clock() : realSeconds());
}

void EyeView::paintFrame(juce::Graphics& g, float energy, float peak, double seconds)
{
    const auto f = vlkui::eye::frame(energy, peak, seconds, static_cast<float>(getWidth()),
                                     static_cast<float>(getHeight()));

    const float scale = std::clamp(g.getInternalContext().getPhysicalPixelScaleFactor(), kMinImageScale,
                                   kMaxImageScale);
    const int imageWidth = std::max(1, juce::roundToInt(f.width * scale));
    const int imageHeight = std::max(1, juce::roundToInt(f.height * scale));
    if (! image.isValid() || image.getWidth() != imageWidth || image.getHeight() != imageHeight)
        image = juce::Image(juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType());
    else
        image.clear(image.getBounds());

    const float sx = static_cast<float>(imageWidth) / f.width;
    const float sy = static_cast<float>(imageHeight) / f.height;
    {
        juce::Graphics ig(image);
        ig.addTransform(juce::AffineTransform::scale(sx, sy));
        drawEye(ig, f);
    }
    vlkui::eye::glitch(image, f.glitch, rng);

    const auto c = f.centre;
    const float r = f.radius;
    g.setGradientFill(juce::ColourGradient(vlkui::BONE.withAlpha(f.shineAlpha), c, vlkui::BLOOD.withAlpha(0.0f),
                                           { c.x + 1.4f * r, c.y }, true));
    g.fillEllipse(c.x - 1.4f * r, c.y - 0.95f * r, 2.8f * r, 1.9f * r);

    const auto toView = juce::AffineTransform::scale(1.0f / sx, 1.0f / sy);
    g.drawImageTransformed(image, toView);

    const juce::Graphics::ScopedSaveState ghost(g);
    g.setOpacity(f.ghostOpacity);
    g.drawImageTransformed(image, toView.scaled((f.width + 12.0f) / f.width, 1.0f).translated(-6.0f, 0.0f));
}

void EyeView::drawEye(juce::Graphics& g, const vlkui::eye::Frame& f) const
{
    const auto c = f.eye;
    const float r = f.radius;
    const juce::Colour ringColour = f.redRing ? vlkui::BLOOD : vlkui::BONE;

    // Glow
    g.setGradientFill(juce::ColourGradient(vlkui::BLOOD.withAlpha(f.glowAlpha), c, vlkui::BLOOD.withAlpha(0.0f),
                                           { c.x + 1.5f * r, c.y }, true));
    fillDisc(g, c, 3.0f * r);

    // Rays, clockwise from straight up
    for (int i = 0; i < vlkui::eye::kNumRays; ++i)
    {
        const float theta = static_cast<float>(i) * kTwoPi / vlkui::eye::kNumRays + f.rayPhase;
        const juce::Point<float> dir { std::sin(theta), -std::cos(theta) };
        const auto from = c + dir * (1.12f * r);
        const auto to = c + dir * f.rayReach(i);
        g.setColour(f.redRays && i % 3 == 0 ? vlkui::BLOOD : vlkui::BONE.withAlpha(kRayAlpha));
        g.drawLine({ from, to }, (i & 1) == 0 ? 2.5f : 1.5f);
    }

    // Dashed ring
    {
        juce::Path ring;
        ring.addEllipse(c.x - 1.05f * r, c.y - 1.05f * r, 2.1f * r, 2.1f * r);
        juce::Path dashed;
        const float dashes[] = { 10.0f, 7.0f };
        juce::PathStrokeType(2.5f).createDashedStroke(dashed, ring, dashes, 2);
        g.setColour(ringColour);
        g.fillPath(dashed);
    }

    // Triangle
    {
        juce::Path triangle;
        triangle.addTriangle(c.x, c.y - 0.95f * r, c.x + 0.83f * r, c.y + 0.5f * r, c.x - 0.83f * r, c.y + 0.5f * r);
        g.setColour(vlkui::BONE);
        g.strokePath(triangle, juce::PathStrokeType(2.5f));
    }

    // The eye and what is inside it
    const float a = f.halfWidth;
    const float b = f.halfHeight;
    const juce::Path shape = eyeShape(c, a, b);
    g.setColour(vlkui::BG);
    g.fillPath(shape);
    {
        const juce::Graphics::ScopedSaveState inside(g);
        g.reduceClipRegion(shape);

        const auto iris = f.iris;
        g.setColour(f.redIris ? vlkui::BLOOD : kIris);
        fillDisc(g, iris, 0.48f * r);
        g.setColour(vlkui::BONE);
        g.drawEllipse(iris.x - 0.24f * r, iris.y - 0.24f * r, 0.48f * r, 0.48f * r, 2.0f);

        const float p = f.pupilRadius;
        g.setColour(vlkui::BONE);
        fillDisc(g, iris, 2.0f * p);
        g.setColour(vlkui::BG);
        fillDisc(g, iris, 0.7f * p);
        g.setColour(juce::Colours::white);
        fillDisc(g, iris - juce::Point<float>(0.6f * p, 0.6f * p), 0.35f * p);

        g.setColour(vlkui::BLOOD);
        for (int j = 0; j < f.veinLines; ++j)
        {
            const float side = (j & 1) != 0 ? a : -a;
            const float k = f.veinOffset(j);
            g.drawLine(c.x + 0.97f * side, c.y + 0.3f * k, c.x + 0.62f * side, c.y + k, 1.2f);
        }
    }
    g.setColour(vlkui::BONE);
    g.strokePath(shape, juce::PathStrokeType(2.0f));

    if (f.brows)
    {
        const float yb = c.y - (0.12f * r + b);
        const float k = f.browSlant;
        g.setColour(ringColour);
        g.drawLine(c.x - a, yb - k, c.x - 0.25f * a, yb + k, 2.6f);
        g.drawLine(c.x + a, yb - k, c.x + 0.25f * a, yb + k, 2.6f);
    }

    // Tear
    {
        juce::Path tear;
        tear.startNewSubPath(c.x, c.y + 0.6f * r);
        tear.quadraticTo(c.x - 0.06f * r, c.y + 0.72f * r, c.x, c.y + 0.78f * r);
        tear.quadraticTo(c.x + 0.06f * r, c.y + 0.72f * r, c.x, c.y + 0.6f * r);
        tear.closeSubPath();
        g.setColour(vlkui::BONE);
        g.fillPath(tear);
    }
}
