/*
 * Paints the animated eye in layers. Each paint turns the engine's energy and peak, the time and
 * the view's size into one frame of quantities, draws the picture from it into an image kept
 * between paints, glitches that image, and then lays the shine, the image and its stretched ghost
 * on the view. The list of drawn rectangles ties one paint to the next: it limits what is copied
 * now and what is cleared next time. Whatever writes into the image must therefore be covered by
 * that list, or old pixels stay behind.
 */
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
constexpr float kGlowReach = 1.5f;    // glow radius, in r
constexpr float kShineReach = 1.4f;   // shine gradient radius, in r
constexpr float kShineHeight = 0.95f; // shine's half height, in r
constexpr float kGhostStretch = 12.0f;

// The offscreen image follows the physical pixels the view lands on (the
// window is scaled as a whole), within sane limits.
constexpr float kMinImageScale = 0.25f;
constexpr float kMaxImageScale = 4.0f;

double realSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

// The control points lie 2b away because a quadratic curve gets only half way to its control
// point: with b = 10 they are 20 above and below, and the lids peak at 10. With b = 0 the shape
// closes to a line.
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

// A radial gradient at full strength in a sprite of w x h pixels, centred.
juce::Image gradientSprite(int w, int h, float radius, juce::Colour inner, juce::Colour outer)
{
    juce::Image sprite(juce::Image::ARGB, std::max(1, w), std::max(1, h), true, juce::SoftwareImageType());
    juce::Graphics g(sprite);
    const juce::Point<float> c { static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f };
    // The gradient is round even when the sprite is not; the ellipse below then cuts it off where
    // the sprite is lower than the radius.
    g.setGradientFill(juce::ColourGradient(inner, c, outer, { c.x + radius, c.y }, true));
    g.fillEllipse(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    return sprite;
}

// Lays a sprite down centred on c, at whole pixels.
void drawCentred(juce::Graphics& g, const juce::Image& sprite, juce::Point<float> c, float opacity)
{
    // An image is drawn at the opacity set here, and the setting outlasts this call, so callers
    // set it again before drawing something else.
    g.setOpacity(opacity);
    g.drawImageAt(sprite, juce::roundToInt(c.x - static_cast<float>(sprite.getWidth()) / 2.0f),
                  juce::roundToInt(c.y - static_cast<float>(sprite.getHeight()) / 2.0f));
}
} // namespace

EyeView::EyeView(VlkProcessor& p) : processor(p)
{
    setOpaque(false);
    // Clicks go through the view, and through any children, to what lies beneath.
    setInterceptsMouseClicks(false, false);
}

void EyeView::paint(juce::Graphics& g)
{
    const auto& d = processor.display();
    paintFrame(g, d.energy(), d.peak(), clock ? clock() : realSeconds());
}

void EyeView::prepareSprites(float radius)
{
    // An exact comparison is enough, since the same size and scale give the same radius again. The
    // starting value of -1 makes the first call build the sprites.
    if (radius == spriteRadius)
        return;
    spriteRadius = radius;
    // For a radius of 100 pixels this is 302: the glow's 300 and one spare pixel on each side, so
    // the fade ends before the sprite does.
    const int glow = juce::roundToInt(2.0f * kGlowReach * radius) + 2;
    glowSprite = gradientSprite(glow, glow, kGlowReach * radius, vlkui::BLOOD, vlkui::BLOOD.withAlpha(0.0f));
    shineSprite =
        gradientSprite(juce::roundToInt(2.0f * kShineReach * radius), juce::roundToInt(2.0f * kShineHeight * radius),
                       kShineReach * radius, vlkui::BONE, vlkui::BLOOD.withAlpha(0.0f));
}

void EyeView::drawPicture(juce::Graphics& g, const vlkui::eye::Frame& f, float sx, float sy)
{
    // Sprites are made in image pixels and laid down before the scale is added below; the strokes
    // after it are in view units. Scaling by sx alone will do, as sx and sy differ only by the
    // rounding of the image's size.
    prepareSprites(f.radius * sx);
    drawCentred(g, glowSprite, { f.eye.x * sx, f.eye.y * sy }, f.glowAlpha);
    g.setOpacity(1.0f);

    const juce::Graphics::ScopedSaveState units(g);
    g.addTransform(juce::AffineTransform::scale(sx, sy));
    drawEyeStrokes(g, f);
}

void EyeView::paintFrame(juce::Graphics& g, float energy, float peak, double seconds)
{
    const auto f =
        vlkui::eye::frame(energy, peak, seconds, static_cast<float>(getWidth()), static_cast<float>(getHeight()));

    const float scale =
        std::clamp(g.getInternalContext().getPhysicalPixelScaleFactor(), kMinImageScale, kMaxImageScale);
    const int imageWidth = std::max(1, juce::roundToInt(f.width * scale));
    const int imageHeight = std::max(1, juce::roundToInt(f.height * scale));
    // A new image starts out cleared, so the rectangles kept from the old one can be ignored; they
    // are dropped below before the list is filled again.
    if (! image.isValid() || image.getWidth() != imageWidth || image.getHeight() != imageHeight)
        image = juce::Image(juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType());
    else
        for (const auto& r : drawn)
            image.clear(r);

    // Taken from the rounded size, not from scale: 101 units at 1.25 become 126 pixels, so sx is
    // about 1.2475 and the picture fills the image exactly.
    const float sx = static_cast<float>(imageWidth) / f.width;
    const float sy = static_cast<float>(imageHeight) / f.height;
    const auto bounds = image.getBounds();
    drawn.clear();
    drawn.add(f.reach()
                  .transformedBy(juce::AffineTransform::scale(sx, sy))
                  .getSmallestIntegerContainer()
                  .getIntersection(bounds));
    {
        // The Graphics ends with this block, so drawing is finished before the glitch touches the
        // pixels directly.
        juce::Graphics ig(image);
        drawPicture(ig, f, sx, sy);
    }
    // The glitch's sizes follow the image, so the eye glitches alike at every window size.
    vlkui::eye::glitch(image, f.glitch, rng, &drawn, std::sqrt(sx * sy));

    // Back on the view at physical pixels, so the image lands pixel for pixel.
    const juce::Graphics::ScopedSaveState physical(g);
    g.addTransform(juce::AffineTransform::scale(1.0f / sx, 1.0f / sy));

    // Placed on the still centre and not on the shaken one, so the shine stays put while the eye
    // trembles over it.
    drawCentred(g, shineSprite, { f.centre.x * sx, f.centre.y * sy }, f.shineAlpha);

    // Only what this frame drew: the rest of the image is transparent.
    {
        // This clip must be undone before the ghost is drawn, because clips only ever shrink and
        // the ghost reaches further out sideways.
        const juce::Graphics::ScopedSaveState main(g);
        juce::RectangleList<int> area;
        for (const auto& r : drawn)
            area.add(r.expanded(1));
        g.reduceClipRegion(area);
        g.setOpacity(1.0f);
        g.drawImageAt(image, 0, 0);
    }

    // The ghost: faint and stretched by a few per cent, where nearest-pixel
    // sampling looks the same as smooth sampling and costs far less.
    const auto stretch = juce::AffineTransform::scale((f.width + kGhostStretch) / f.width, 1.0f)
                             .translated(-kGhostStretch / 2.0f * sx, 0.0f);
    // At a width of 300 the stretch is 1.04 and the ghost spans -6 to 306. Its clip is the drawn
    // area put through the same stretch; the opacity, clip and sampling set from here on end with
    // the saved state above.
    juce::RectangleList<int> ghostArea;
    for (const auto& r : drawn)
        ghostArea.add(r.toFloat().transformedBy(stretch).getSmallestIntegerContainer().expanded(1));
    g.reduceClipRegion(ghostArea);
    g.setOpacity(f.ghostOpacity);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image, stretch);
}

void EyeView::drawEyeStrokes(juce::Graphics& g, const vlkui::eye::Frame& f)
{
    const auto c = f.eye;
    const float r = f.radius;
    const juce::Colour ringColour = f.redRing ? vlkui::BLOOD : vlkui::BONE;

    // Rays, clockwise from straight up
    for (int i = 0; i < vlkui::eye::kNumRays; ++i)
    {
        const float theta = static_cast<float>(i) * kTwoPi / vlkui::eye::kNumRays + f.rayPhase;
        // The y axis points down, so at phase 0 ray 0 is (0, -1), straight up, and ray 9, at 180
        // degrees, is (0, 1).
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
        // Ten units drawn, seven left open. The lengths do not grow with r, so a larger ring has
        // more dashes, not longer ones.
        const float dashes[] = { 10.0f, 7.0f };
        juce::PathStrokeType(2.5f).createDashedStroke(dashed, ring, dashes, 2);
        g.setColour(ringColour);
        g.fillPath(dashed);
    }

    // Triangle
    {
        juce::Path triangle;
        // The corners lie 0.95 r and about 0.97 r from the centre, just inside the dashed ring at
        // 1.05 r.
        triangle.addTriangle(c.x, c.y - 0.95f * r, c.x + 0.83f * r, c.y + 0.5f * r, c.x - 0.83f * r, c.y + 0.5f * r);
        g.setColour(vlkui::BONE);
        g.strokePath(triangle, juce::PathStrokeType(2.5f));
    }

    // The eye and what is inside it
    const float a = f.halfWidth;
    const float b = f.halfHeight;
    const juce::Path shape = eyeShape(c, a, b);
    // Filling with the background colour first hides the glow and the triangle behind the eye.
    g.setColour(vlkui::BG);
    g.fillPath(shape);
    {
        const juce::Graphics::ScopedSaveState inside(g);
        // Everything up to the end of this block is cut to the eye's shape, so the lids cover iris
        // and veins as they close.
        g.reduceClipRegion(shape);

        const auto iris = f.iris;
        g.setColour(f.redIris ? vlkui::BLOOD : kIris);
        fillDisc(g, iris, 0.48f * r);
        g.setColour(vlkui::BONE);
        g.drawEllipse(iris.x - 0.24f * r, iris.y - 0.24f * r, 0.48f * r, 0.48f * r, 2.0f);

        const float p = f.pupilRadius;
        g.setColour(vlkui::BONE);
        // fillDisc takes a diameter, so p is the radius of this disc.
        fillDisc(g, iris, 2.0f * p);
        g.setColour(vlkui::BG);
        fillDisc(g, iris, 0.7f * p);
        g.setColour(juce::Colours::white);
        fillDisc(g, iris - juce::Point<float>(0.6f * p, 0.6f * p), 0.35f * p);

        g.setColour(vlkui::BLOOD);
        for (int j = 0; j < f.veinLines; ++j)
        {
            // Even veins go left, odd ones right. With a = 50 and k = 10 a right vein runs from
            // (48.5, 3) to (31, 10) relative to the centre.
            const float side = (j & 1) != 0 ? a : -a;
            const float k = f.veinOffset(j);
            g.drawLine(c.x + 0.97f * side, c.y + 0.3f * k, c.x + 0.62f * side, c.y + k, 1.2f);
        }
    }
    g.setColour(vlkui::BONE);
    // Stroked after the clip has ended; inside it the outer half of the line would be cut away.
    g.strokePath(shape, juce::PathStrokeType(2.0f));

    if (f.brows)
    {
        // The brows ride 0.12 r above the upper lid's peak and sink as b shrinks in a blink. With
        // a positive k their inner ends sit 2k lower than the outer ones.
        const float yb = c.y - (0.12f * r + b);
        const float k = f.browSlant;
        g.setColour(ringColour);
        g.drawLine(c.x - a, yb - k, c.x - 0.25f * a, yb + k, 2.6f);
        g.drawLine(c.x + a, yb - k, c.x + 0.25f * a, yb + k, 2.6f);
    }

    // Tear
    {
        // Hangs from 0.6 r, just under the triangle's base at 0.5 r, and follows the shake but not
        // the blink.
        juce::Path tear;
        tear.startNewSubPath(c.x, c.y + 0.6f * r);
        tear.quadraticTo(c.x - 0.06f * r, c.y + 0.72f * r, c.x, c.y + 0.78f * r);
        tear.quadraticTo(c.x + 0.06f * r, c.y + 0.72f * r, c.x, c.y + 0.6f * r);
        tear.closeSubPath();
        g.setColour(vlkui::BONE);
        g.fillPath(tear);
    }
}
