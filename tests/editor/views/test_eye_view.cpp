// The eye: its per-frame quantities against the energy thresholds, the glitch
// stage's pixel writes, and the offscreen image.

#include "ViewTestSupport.h"

#include "editor/views/EyeFrame.h"
#include "editor/views/EyeGlitch.h"
#include "editor/views/EyeView.h"
#include "editor/views/ViewSnapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{

namespace eye = vlkui::eye;

// ---- per-frame quantities ---------------------------------------------

TEST(EyeFrame, AsleepWhenStoppedAndWildAtHighEnergy)
{
    constexpr float w = 600.0f, h = 200.0f;
    const float r = 0.42f * 200.0f;

    struct Row
    {
        const char* name;
        float v, peak;
        float blinkPeriod, openness, gazePeriod, pupil;
        bool shakes, redIris, redRing, redRays, brows;
        int veinLines;
        float glitch;
        int drips, blocks;
        bool tearLinePossible;
    };
    const Row rows[] = {
        // Stopped engine: energy settles at 0.08, no peak. Half-closed (0.55 + v),
        // slow blink, wide pupil, glitch only from its floor of 0.12.
        { "stopped", 0.08f, 0.0f, 7.9f, 0.63f, 4.0f, 1.25f * 0.1f * r, false, false, false, false, false, 0, 0.12f, 13,
          1, false },
        { "warm", 0.6f, 0.0f, 5.3f, 1.0f, 1.6f, 0.1f * r, false, false, false, false, true, 2, 0.12f, 13, 1, false },
        // Loud: every red threshold passed, two veins a side, slanted brows, a
        // fast blink, a narrowed and shaken eye; with a peak of 0.2 the glitch
        // passes 0.5 and may tear a line.
        { "loud", 0.9f, 0.2f, 2.6f, 1.0f - 0.9f * 0.24f, 0.7f, 0.65f * (0.1f + 0.06f * 0.3f) * r, true, true, true,
          true, true, 4, 1.5f * 0.2f + 0.45f * 0.3f + 0.12f, 39, 3, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto f = eye::frame(row.v, row.peak, 1.0, w, h); // t = 1: not in a blink
        EXPECT_FLOAT_EQ(f.blinkPeriod, row.blinkPeriod);
        EXPECT_NEAR(f.openness, row.openness, 1e-5f);
        EXPECT_NEAR(f.halfHeight, 0.36f * r * row.openness, 1e-3f);
        EXPECT_FLOAT_EQ(f.gazePeriod, row.gazePeriod);
        EXPECT_NEAR(f.pupilRadius, row.pupil, 1e-3f);
        EXPECT_EQ(f.shake > 0.0f, row.shakes);
        EXPECT_EQ(f.redIris, row.redIris);
        EXPECT_EQ(f.redRing, row.redRing);
        EXPECT_EQ(f.redRays, row.redRays);
        EXPECT_EQ(f.brows, row.brows);
        EXPECT_EQ(f.veinLines, row.veinLines);
        EXPECT_NEAR(f.glitch, row.glitch, 1e-5f);
        EXPECT_EQ(f.drips, row.drips);
        EXPECT_EQ(f.blocks, row.blocks);
        EXPECT_NEAR(f.blockChance, 0.15f + row.glitch, 1e-5f);
        EXPECT_EQ(f.tearLinePossible, row.tearLinePossible);
        // The shake moves the drawing centre by at most A each way.
        EXPECT_LE(std::abs(f.eye.x - f.centre.x), f.shake + 1e-4f);
        EXPECT_LE(std::abs(f.eye.y - f.centre.y), f.shake + 1e-4f);
    }
}

TEST(EyeFrame, VeinsAlternateSidesAroundTheMiddle)
{
    const auto f = eye::frame(0.9f, 0.0f, 1.0, 600.0f, 200.0f);
    ASSERT_EQ(f.veinLines, 4); // n = 3: j = 0..3, offsets (j - 2) x b / 5
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(f.veinOffset(j), static_cast<float>(j - 2) * f.halfHeight / 5.0f, 1e-4f);
}

TEST(EyeFrame, BlinksBrieflyOncePerPeriod)
{
    struct
    {
        float v;
        double t;
        float openness;
    } const cases[] = {
        { 0.08f, 7.9 * 3 + 0.05, 0.08f * 0.63f }, // asleep and blinking
        { 0.08f, 7.9 * 3 + 0.2, 0.63f },          // just after the blink
        { 0.5f, 5.3 * 2 + 0.1, 0.08f },
        { 0.5f, 5.3 * 2 + 0.15, 1.0f },
        { 0.9f, 2.6 * 5 + 0.01, 0.08f * (1.0f - 0.9f * 0.24f) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(eye::frame(c.v, 0.0f, c.t, 600.0f, 200.0f).openness, c.openness, 1e-4f) << c.v << " at " << c.t;
}

TEST(EyeFrame, ShakeChangesThirtyTimesASecond)
{
    const auto a = eye::frame(0.95f, 0.0f, 10.001, 600.0f, 200.0f);
    const auto b = eye::frame(0.95f, 0.0f, 10.030, 600.0f, 200.0f); // same 30th of a second
    const auto c = eye::frame(0.95f, 0.0f, 10.040, 600.0f, 200.0f); // the next one
    EXPECT_EQ(a.eye, b.eye);
    EXPECT_NE(a.eye, c.eye);
}

TEST(EyeFrame, TinyViewsAreDrawnAsEightByEight)
{
    for (const auto size :
         { juce::Point<float>(0.0f, 0.0f), juce::Point<float>(3.0f, 5.0f), juce::Point<float>(7.9f, 100.0f) })
    {
        const auto f = eye::frame(0.5f, 0.1f, 2.0, size.x, size.y);
        EXPECT_GE(f.width, 8.0f);
        EXPECT_GE(f.height, 8.0f);
        EXPECT_GT(f.radius, 0.0f);
    }
}

// ---- glitch stage ------------------------------------------------------

// An opaque picture with every pixel different, so every stage changes
// something wherever it writes.
void fillBusy(juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x * 37), static_cast<juce::uint8>(y * 53),
                                          static_cast<juce::uint8>((x + y) * 11), static_cast<juce::uint8>(255)));
}

// The glitch runs on the inside of a larger image through a clipped view that
// shares its pixels; the guard frame around it must come out untouched.
TEST(EyeGlitch, NeverWritesOutsideTheImageForAnySize)
{
    constexpr int guard = 6;
    const juce::Colour guardColour(0x12345678);
    int changedInside = 0;

    auto check = [&](int w, int h, float amount, juce::int64 seed) {
        juce::Image whole(juce::Image::ARGB, w + 2 * guard, h + 2 * guard, true, juce::SoftwareImageType());
        whole.clear(whole.getBounds(), guardColour);
        auto inside = whole.getClippedImage({ guard, guard, w, h });
        fillBusy(inside);
        const auto wholeBefore = whole.createCopy();
        const auto before = inside.createCopy();

        juce::Random rng(seed);
        for (int frame = 0; frame < 3; ++frame)
            eye::glitch(inside, amount, rng);

        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if ((x < guard || y < guard || x >= guard + w || y >= guard + h)
                    && whole.getPixelAt(x, y) != wholeBefore.getPixelAt(x, y))
                {
                    ADD_FAILURE() << w << " x " << h << " G " << amount << ": wrote at " << x - guard << ", "
                                  << y - guard;
                    return;
                }

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside.getPixelAt(x, y) != before.getPixelAt(x, y))
                {
                    ++changedInside;
                    return;
                }
    };

    for (const float amount : { 0.0f, 0.12f, 0.6f, 1.0f })
    {
        for (int w = 1; w <= 40; ++w)
            for (int h = 1; h <= 40; ++h)
                check(w, h, amount, w * 1000 + h);
        for (const auto size : { juce::Point<int>(601, 203), juce::Point<int>(1200, 400), juce::Point<int>(8, 333),
                                 juce::Point<int>(333, 8) })
            check(size.x, size.y, amount, 7);
    }
    // Not vacuous: the glitch did change the picture in most cases.
    EXPECT_GT(changedInside, 4 * 40 * 40 / 2);
}

// The view clears and composites only the rectangles the glitch reports, so
// every pixel it changes must lie in one of them.
TEST(EyeGlitch, ReportsEveryPixelItWrites)
{
    for (const auto size : { juce::Point<int>(600, 200), juce::Point<int>(97, 31), juce::Point<int>(8, 8) })
        for (const float amount : { 0.12f, 0.6f, 1.0f })
            for (juce::int64 seed = 1; seed <= 20; ++seed)
            {
                juce::Image image(juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
                image.clear({ size.x / 4, size.y / 4, size.x / 2, size.y / 2 }, juce::Colours::orange);
                const auto before = image.createCopy();

                juce::Random rng(seed);
                juce::RectangleList<int> written;
                eye::glitch(image, amount, rng, &written);

                for (int y = 0; y < size.y; ++y)
                    for (int x = 0; x < size.x; ++x)
                        if (image.getPixelAt(x, y) != before.getPixelAt(x, y) && ! written.containsPoint({ x, y }))
                        {
                            ADD_FAILURE() << size.x << " x " << size.y << ", G " << amount << ", seed " << seed
                                          << ": unreported write at " << x << ", " << y;
                            return;
                        }
            }
}

TEST(EyeGlitch, TransparentPixelsMakeNoDrips)
{
    constexpr int w = 64, h = 64;
    // Top half empty (alpha 0 and, at the edge of the threshold, 19), bottom
    // half opaque and different on every row.
    for (const juce::uint8 emptyAlpha : { juce::uint8(0), juce::uint8(19) })
    {
        juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt(x, y,
                                 y < h / 2 ? juce::Colour(0xFFFFFFFF).withAlpha(emptyAlpha)
                                           : juce::Colour(static_cast<juce::uint8>(y * 4), 40, 200));
        const auto before = image.createCopy();

        juce::Random rng(99);
        for (int frame = 0; frame < 200; ++frame)
            eye::drips(image, 1.0f, rng);

        bool bottomChanged = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (y < h / 2)
                    ASSERT_EQ(image.getPixelAt(x, y), before.getPixelAt(x, y)) << x << ", " << y;
                else
                {
                    // Opaque picks drip opaque colours: nothing fades.
                    ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 255) << x << ", " << y;
                    bottomChanged = bottomChanged || image.getPixelAt(x, y) != before.getPixelAt(x, y);
                }
            }
        EXPECT_TRUE(bottomChanged);
    }
}

TEST(EyeGlitch, OpaquePixelsDripDownward)
{
    constexpr int w = 32, h = 64;
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear({ 0, 0, w, h / 4 }, juce::Colours::red);

    juce::Random rng(5);
    for (int frame = 0; frame < 50; ++frame)
        eye::drips(image, 1.0f, rng);

    int reddened = 0;
    for (int y = h / 4; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reddened += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT(reddened, 0);
    // Nothing moves upward: the picked rows never receive a colour from below.
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(image.getPixelAt(x, y), juce::Colour(juce::Colours::red));
}

// An opaque picture in which every pixel names its own column (red the low
// byte, green the high byte), so a moved row shows how far it moved.
juce::Image columnCoded(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x & 0xFF), static_cast<juce::uint8>(x >> 8),
                                          static_cast<juce::uint8>(y & 0xFF)));
    return image;
}

// How far the torn rows of a column-coded picture moved; 0 when none moved.
int tornShift(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const int x = image.getWidth() / 2;
        const auto p = image.getPixelAt(x, y);
        const int from = p.getRed() + 256 * p.getGreen();
        if (from != x)
            return std::abs(from - x);
    }
    return 0;
}

// One glitch frame of a 600 x 200 view drawn into an image of `unit` pixels
// per view unit: what each stage wrote and the tear's shift.
struct GlitchShape
{
    juce::RectangleList<int> drips, blocks, tear;
    int shift = 0;
};

GlitchShape glitchAt(float unit, juce::int64 seed)
{
    const int w = juce::roundToInt(600.0f * unit), h = juce::roundToInt(200.0f * unit);
    GlitchShape shape;
    juce::Random rng(seed);
    auto picture = columnCoded(w, h);
    eye::drips(picture, 1.0f, rng, &shape.drips, unit);
    eye::blocks(picture, 1.0f, rng, &shape.blocks, unit);
    auto torn = columnCoded(w, h); // untouched by drips and blocks, so the shift reads clean
    eye::tearLine(torn, 1.0f, rng, &shape.tear, unit);
    shape.shift = tornShift(torn);
    return shape;
}

// The area a stage wrote, in square view units.
float areaIn(const juce::RectangleList<int>& written, float unit)
{
    float area = 0.0f;
    for (const auto& r : written)
        area += static_cast<float>(r.getWidth()) * static_cast<float>(r.getHeight());
    return area / (unit * unit);
}

// The window is drawn at 0.6, 1 and 2: each glitch stage, drawn from one
// random sequence, covers the same part of the view at every scale, only in
// more or fewer pixels (drip widths, block sizes, torn rows and the tear's
// shift included).
TEST(EyeGlitch, ItsSizesFollowTheImageScale)
{
    // Errors allowed for whole pixels: the drips' and blocks' area (relative),
    // the torn band's height and the tear's shift (in view units). Below a
    // pixel per unit, a row of one unit is still one pixel.
    struct Scale
    {
        float unit, areaError, rowsError, shiftError;
    };
    int tears = 0;
    for (const Scale scale :
         { Scale { 2.0f, 0.05f, 0.0f, 0.5f }, Scale { 1.5f, 0.15f, 0.34f, 0.7f }, Scale { 0.6f, 0.25f, 0.84f, 1.0f } })
        for (juce::int64 seed = 1; seed <= 30; ++seed)
        {
            const auto reference = glitchAt(1.0f, seed);
            const auto scaled = glitchAt(scale.unit, seed);
            const auto where = "at unit " + juce::String(scale.unit) + ", seed " + juce::String(seed);

            for (const auto& [stage, lists] :
                 { std::pair { "drips", std::pair { &reference.drips, &scaled.drips } },
                   std::pair { "blocks", std::pair { &reference.blocks, &scaled.blocks } } })
            {
                const float expected = areaIn(*lists.first, 1.0f);
                EXPECT_NEAR(areaIn(*lists.second, scale.unit), expected, expected * scale.areaError)
                    << stage << " " << where;
                const auto bounds = lists.second->getBounds().toFloat() / scale.unit;
                EXPECT_TRUE(bounds.expanded(3.0f).contains(lists.first->getBounds().toFloat()))
                    << stage << " " << where;
            }

            const auto band = scaled.tear.getBounds().toFloat() / scale.unit;
            EXPECT_NEAR(band.getHeight(), static_cast<float>(reference.tear.getBounds().getHeight()), scale.rowsError)
                << "torn rows " << where;
            EXPECT_NEAR(static_cast<float>(scaled.shift) / scale.unit, static_cast<float>(reference.shift),
                        scale.shiftError)
                << "tear shift " << where;
            tears += reference.shift > 0 ? 1 : 0;
        }
    EXPECT_GT(tears, 5); // the tear stage did run
}

TEST(EyeGlitch, RandomValuesStayBelowTheirBound)
{
    juce::Random rng(1);
    for (int i = 0; i < 100000; ++i)
    {
        const float u = eye::unitRandom(rng);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        const int n = 1 + i % 7;
        const int k = eye::randomBelow(rng, n);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, n);
    }
    EXPECT_EQ(eye::randomBelow(rng, 0), 0);
}

// ---- the view ----------------------------------------------------------

TEST(EyeView, OffscreenImageFollowsThePhysicalScaleAndTinySizes)
{
    auto processor = viewtest::preparedProcessor();
    EyeView view(*processor);
    view.setClock([] { return 3.0; });

    struct
    {
        int w, h;
        float scale;
        int imageW, imageH;
    } const cases[] = {
        { 600, 200, 1.0f, 600, 200 }, { 600, 200, 2.0f, 1200, 400 }, { 600, 200, 0.6f, 360, 120 },
        { 4, 4, 1.0f, 8, 8 },         { 4, 3, 2.0f, 16, 16 },        { 9, 13, 1.5f, 14, 20 },
    };
    for (const auto& c : cases)
    {
        view.setBounds(0, 0, c.w, c.h);
        vlkui::renderComponent(view, c.scale);
        EXPECT_EQ(view.offscreen().getWidth(), c.imageW) << c.w << " x " << c.h << " at " << c.scale;
        EXPECT_EQ(view.offscreen().getHeight(), c.imageH) << c.w << " x " << c.h << " at " << c.scale;
    }
}

// Only the eye's reach is cleared and redrawn each frame: nothing the picture
// draws may fall outside it, at any energy, time, size or scale.
TEST(EyeView, PictureStaysInsideItsReach)
{
    auto processor = viewtest::preparedProcessor();
    EyeView view(*processor);
    for (const auto size : { juce::Point<int>(600, 200), juce::Point<int>(200, 600), juce::Point<int>(9, 9) })
        for (const float scale : { 1.0f, 2.0f })
            for (const float v : { 0.0f, 0.08f, 0.5f, 0.9f, 1.3f })
                for (const double t : { 0.05, 1.0, 17.3, 12345.678 })
                {
                    const auto f = eye::frame(v, 1.0f, t, static_cast<float>(size.x), static_cast<float>(size.y));
                    const int w = juce::roundToInt(f.width * scale), h = juce::roundToInt(f.height * scale);
                    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
                    {
                        juce::Graphics g(image);
                        view.drawPicture(g, f, scale, scale);
                    }
                    const auto reach =
                        f.reach().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer();
                    const auto stray = [&]() -> std::optional<juce::Point<int>> {
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                if (! reach.contains(x, y) && image.getPixelAt(x, y).getAlpha() != 0)
                                    return juce::Point<int>(x, y);
                        return std::nullopt;
                    }();
                    EXPECT_FALSE(stray.has_value()) << size.x << " x " << size.y << " at " << scale << ", v " << v
                                                    << ", t " << t << ": drawn at " << stray->toString();
                }
}

TEST(EyeView, SameSeedAndTimeDrawTheSameFrame)
{
    auto processor = viewtest::preparedProcessor();
    auto draw = [&](juce::int64 seed, double t, float v) {
        EyeView view(*processor);
        view.setBounds(0, 0, 600, 200);
        view.setRandomSeed(seed);
        juce::Image image(juce::Image::ARGB, 600, 200, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        view.paintFrame(g, v, 0.5f, t);
        return image;
    };
    auto same = [](const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(same(draw(11, 4.2, 0.9f), draw(11, 4.2, 0.9f)));
    EXPECT_FALSE(same(draw(11, 4.2, 0.9f), draw(12, 4.2, 0.9f)));
    EXPECT_FALSE(same(draw(11, 4.2, 0.2f), draw(11, 4.2, 0.9f)));
}

} // namespace
