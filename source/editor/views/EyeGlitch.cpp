/*
 * Damages a finished picture in place: streaks of its own colours run down it, flat blocks cover
 * parts of it and a band of rows slides sideways. The entry point runs the stages one after
 * another on the same pixels with the same random generator, so a later stage works on what an
 * earlier one left, and the values one stage draws decide which values the next one gets. Adding,
 * removing or reordering a draw therefore changes the whole glitch for a given seed. Rectangles
 * reported to the caller are in image pixels and already cut to the image.
 */
#include "editor/views/EyeGlitch.h"

#include "editor/look/Palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlkui::eye
{

namespace
{
constexpr float kLargestUnit = 0.9999999f;
constexpr float kDripPull = 0.75f;
const juce::uint8 kEmptyBlockAlpha = 0x80;

// Direct pixel access to an ARGB image; every accessor takes coordinates the
// caller has already limited to the image.
class Pixels
{
public:
    explicit Pixels(juce::Image& image)
        : data(image, juce::Image::BitmapData::readWrite), width(image.getWidth()), height(image.getHeight())
    {
    }

    // The format test guards the cast in at(), which reads each pixel as a PixelARGB; the size
    // test keeps W - 1 and H - 1 from going negative in the stages.
    bool usable() const noexcept { return data.pixelFormat == juce::Image::ARGB && width > 0 && height > 0; }

    juce::PixelARGB& at(int x, int y) noexcept
    {
        return *reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y));
    }

    juce::Image::BitmapData data;
    const int width;
    const int height;
};

juce::uint8 mix(juce::uint8 from, juce::uint8 to, float amount) noexcept
{
    // From 100 to 200 by 0.75 gives 175. The added 0.5 turns the truncating cast into rounding,
    // and the clamp comes before the cast because a float outside the byte's range has no defined
    // conversion.
    const float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * amount;
    return static_cast<juce::uint8>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Moves a premultiplied pixel towards another by `amount`; the result is a
// valid premultiplied pixel because both ends are.
void pull(juce::PixelARGB& p, const juce::PixelARGB& towards, float amount) noexcept
{
    p.setARGB(mix(p.getAlpha(), towards.getAlpha(), amount), mix(p.getRed(), towards.getRed(), amount),
              mix(p.getGreen(), towards.getGreen(), amount), mix(p.getBlue(), towards.getBlue(), amount));
}

// A unit the glitch can work with: finite, and within what the view allows.
float usableUnit(float unit) noexcept
{
    // A NaN would pass straight through the clamp, hence the test first. The lower limit also
    // keeps viewUnits from dividing by zero.
    return std::isfinite(unit) ? std::clamp(unit, 0.0625f, 16.0f) : 1.0f;
}

// A length of `units` view units in image pixels, at least one.
int pixels(int units, float unit) noexcept
{
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(units) * unit)));
}

// An image length in view units, rounded, at least one.
int viewUnits(int imagePixels, float unit) noexcept
{
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(imagePixels) / unit)));
}
} // namespace

float unitRandom(juce::Random& rng) noexcept
{
    return std::min(rng.nextFloat(), kLargestUnit);
}

int randomBelow(juce::Random& rng, int n) noexcept
{
    // Nothing is drawn from the generator here, so a call with n of 1 leaves the random sequence
    // where it was.
    if (n <= 1)
        return 0;
    // The limit of n - 1 matters for very large n, where the conversion to float can round n up.
    return std::min(static_cast<int>(unitRandom(rng) * static_cast<float>(n)), n - 1);
}

void drips(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written, float unit)
{
    Pixels px(image);
    if (! px.usable())
        return;
    const int W = px.width, H = px.height;
    unit = usableUnit(unit);

    // An amount of 0 still tries 6 drips; 0.5 tries 36.
    const int count = static_cast<int>(60.0f * amount) + 6;
    for (int d = 0; d < count; ++d)
    {
        const int x = randomBelow(rng, W);
        // Drips start in the upper four fifths: with 100 rows, from row 0 to row 79.
        const int y = randomBelow(rng, std::max(1, 4 * H / 5));
        const juce::PixelARGB picked = px.at(x, y);
        // A drip given up here has not drawn its length or width, so the picture's content also
        // steers the random sequence.
        if (picked.getAlpha() < kEmptyAlpha)
            continue;

        // A share of the image's height, so it needs no unit: at amount 0.5 it runs from 4% to
        // 38.5%, or 8 to 77 rows of 200.
        const float length = (unitRandom(rng) * (0.45f * amount + 0.12f) + 0.04f) * static_cast<float>(H);
        const int rows = static_cast<int>(length);
        // In a low image rows can be 0; then end equals y, nothing is recorded and the loop below
        // never divides by rows.
        const int end = std::min(y + rows, H);
        const int lastColumn = std::min(x + pixels(1 + randomBelow(rng, 3), unit), W);
        if (written != nullptr && end > y)
            written->add({ x, y, lastColumn - x, end - y });
        for (int row = y; row < end; ++row)
        {
            // The pull fades linearly from 0.75 at the picked row: in a drip of 10 rows, the row 5
            // below it gets 0.375.
            const float fraction = (1.0f - static_cast<float>(row - y) / static_cast<float>(rows)) * kDripPull;
            for (int column = x; column < lastColumn; ++column)
                pull(px.at(column, row), picked, fraction);
        }
    }
}

void blocks(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written, float unit)
{
    Pixels px(image);
    if (! px.usable())
        return;
    const int W = px.width, H = px.height;
    unit = usableUnit(unit);

    // At amount 0.2 blocks appear in about 35% of the frames; from about 0.85 upwards they appear
    // in every one.
    if (unitRandom(rng) >= 0.15f + amount)
        return;

    const int count = static_cast<int>(5.0f * amount) + 1;
    for (int b = 0; b < count; ++b)
    {
        // An image 240 units high gives 4 to 23 units. At unit 2 that is 480 rows and 8 to 46
        // pixels, from the same draw. The floor of 2 makes sure randomBelow does draw a value.
        const int size = pixels(4 + randomBelow(rng, std::max(2, viewUnits(H, unit) / 12)), unit);
        // Leaves room for the widest block, three sizes across. An image narrower than that starts
        // the block at column 0 and relies on the cut at W below.
        const int x0 = randomBelow(rng, std::max(1, W - 3 * size));
        const int y0 = randomBelow(rng, std::max(1, H - size));

        // The block's middle may lie past a small image's edge: sample the nearest pixel.
        const juce::PixelARGB middle = px.at(std::min(x0 + size / 2, W - 1), std::min(y0 + size / 2, H - 1));
        juce::PixelARGB colour = middle;
        if (middle.getAlpha() < kEmptyAlpha)
            colour = (rng.nextBool() ? vlkui::BONE : vlkui::BLOOD).withAlpha(kEmptyBlockAlpha).getPixelARGB();

        const int right = std::min(x0 + size * (1 + randomBelow(rng, 3)), W);
        const int bottom = std::min(y0 + size, H);
        if (written != nullptr)
            written->add({ x0, y0, right - x0, bottom - y0 });
        // The colour replaces the pixels instead of blending, so a half transparent block also
        // thins out what was under it.
        for (int row = y0; row < bottom; ++row)
            for (int column = x0; column < right; ++column)
                px.at(column, row) = colour;
    }
}

void tearLine(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written, float unit)
{
    Pixels px(image);
    if (! px.usable())
        return;
    const int W = px.width, H = px.height;
    unit = usableUnit(unit);

    // The amount is tested first, so up to 0.5 no value is drawn. At 0.7 the line tears in about
    // 30% of the frames.
    if (! (amount > 0.5f) || ! (unitRandom(rng) < amount - 0.4f))
        return;

    const int y0 = randomBelow(rng, H);
    const int bottom = std::min(y0 + pixels(1 + randomBelow(rng, 4), unit), H);
    // For a width of 420 units at amount 1 the shift is 3 to 27 units.
    const int shiftUnits =
        3 + randomBelow(rng, std::max(2, static_cast<int>(0.06f * amount * static_cast<float>(viewUnits(W, unit)))));
    const int shift = pixels(shiftUnits, unit);
    const bool toRight = rng.nextBool();

    if (written != nullptr)
        written->add({ 0, y0, W, bottom - y0 });
    // The row is copied before it is written: shifting right within the image itself would read
    // pixels that had already been overwritten.
    std::vector<juce::PixelARGB> row(static_cast<size_t>(W));
    juce::PixelARGB empty;
    empty.setARGB(0, 0, 0, 0);
    for (int y = y0; y < bottom; ++y)
    {
        for (int x = 0; x < W; ++x)
            row[static_cast<size_t>(x)] = px.at(x, y);
        for (int x = 0; x < W; ++x)
        {
            // Pixels pushed past one edge are lost, not wrapped round, and the columns left free
            // at the other edge become transparent.
            const int from = toRight ? x - shift : x + shift;
            px.at(x, y) = (from >= 0 && from < W) ? row[static_cast<size_t>(from)] : empty;
        }
    }
}

void glitch(juce::Image& image, float amount, juce::Random& rng, juce::RectangleList<int>* written, float unit)
{
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;
    drips(image, amount, rng, written, unit);
    blocks(image, amount, rng, written, unit);
    tearLine(image, amount, rng, written, unit);
}

} // namespace vlkui::eye
