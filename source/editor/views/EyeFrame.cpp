/*
 * Turns energy, peak, time and size into the numbers an eye is drawn from, without drawing or
 * keeping state: the same arguments give the same Frame, shake included. The order inside frame()
 * matters, since the radius and the shaken eye position feed the iris, pupil and opening worked
 * out after them. rayReach(), veinOffset() and reach() then read the finished Frame.
 */
#include "editor/views/EyeFrame.h"

#include <algorithm>
#include <cmath>

namespace vlkui::eye
{

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Moods of the eye by energy: asleep below, wild above.
constexpr float kSleepy = 0.27f;
constexpr float kTense = 0.66f;
constexpr float kFastBlink = 0.7f;
constexpr float kShakes = 0.72f;
constexpr float kRedIris = 0.78f;
constexpr float kRedRays = 0.8f;
constexpr float kVeins = 0.47f;
constexpr float kBrows = 0.55f;
constexpr float kGlitchRise = 0.7f;

constexpr double kBlinkLength = 0.14;

float clamp01(float x) noexcept
{
    return std::clamp(x, 0.0f, 1.0f);
}
} // namespace

float Frame::rayReach(int i) const noexcept
{
    return 1.12f * radius + (0.18f + ((i & 1) != 0 ? 0.1f : 0.0f)) * radius * (1.0f + 0.4f * level);
}

float Frame::veinOffset(int j) const noexcept
{
    // Integer halving centres the lines: 3 veins sit at -1/4, 0 and 1/4 of halfHeight. The divisor
    // equals veinLines + 1, so it stays above zero with no veins.
    const int n = veinLines - 1;
    return static_cast<float>(j - (n + 1) / 2) * halfHeight / static_cast<float>(n + 2);
}

juce::Rectangle<float> Frame::reach() const noexcept
{
    // The longest ray ends at 1.12r + 0.28r x 1.4 = 1.512r; the glow's rim is at 1.5r.
    const float half = 1.52f * radius + 3.0f;
    return { eye.x - half, eye.y - half, 2.0f * half, 2.0f * half };
}

Frame frame(float energy, float peak, double seconds, float w, float h) noexcept
{
    Frame f;
    // A finite energy is not limited to 0..1 here, so glowAlpha and glitch clamp their own
    // results.
    const float v = std::isfinite(energy) ? energy : 0.0f;
    f.energy = v;
    f.level = std::isfinite(peak) ? clamp01(1.5f * peak) : 0.0f;
    f.seconds = seconds;
    f.width = std::max(w, kMinSize);
    f.height = std::max(h, kMinSize);
    f.centre = { f.width / 2.0f, f.height / 2.0f };
    f.radius = 0.42f * std::min(f.width, f.height);
    const float r = f.radius;
    const float L = f.level;
    const double t = seconds;

    f.eye = f.centre;
    if (v > kShakes)
    {
        f.shake = (v - kShakes) * r * 0.06f;
        // Seeded by the 30th of a second, so the shake changes 30 times a second.
        juce::Random jolt(static_cast<juce::int64>(std::trunc(30.0 * t)));
        const float a = jolt.nextFloat();
        const float b = jolt.nextFloat();
        f.eye += { (2.0f * a - 1.0f) * f.shake, (2.0f * b - 1.0f) * f.shake };
    }

    f.glowAlpha = clamp01(0.3f * v + 0.18f);
    // Wrapped in double before the cast, so the phase keeps its precision after a long running
    // time.
    f.rayPhase = static_cast<float>(std::fmod((1.4 * v + 0.1) * t, kTwoPi));
    f.redRays = v > kRedRays;
    f.redRing = v > kRedIris;
    f.redIris = v > kRedIris;

    // A blink shuts the lids to 0.08 for the first 0.14 s of each period. Low and high energies
    // narrow them further: between blinks 0.2 leaves 0.75 and 0.86 leaves 0.82.
    f.blinkPeriod = v < kSleepy ? 7.9f : (v > kFastBlink ? 2.6f : 5.3f);
    float s = std::fmod(t, static_cast<double>(f.blinkPeriod)) < kBlinkLength ? 0.08f : 1.0f;
    if (v < kSleepy)
        s *= 0.55f + v;
    if (v > kTense)
        s *= 1.0f - 0.9f * (v - kTense);
    f.openness = s;
    f.halfWidth = 0.62f * r;
    f.halfHeight = 0.36f * r * s;

    f.gazePeriod = v < kSleepy ? 4.0f : (v > kTense ? 0.7f : 1.6f);
    f.iris = { f.eye.x + 0.17f * r * static_cast<float>(std::sin(t / f.gazePeriod)),
               f.eye.y + 0.06f * r * static_cast<float>(std::sin(t / 2.3 + 1.0)) };
    const float k = v > kTense ? 0.65f : (v < kSleepy ? 1.25f : 1.0f);
    f.pupilRadius = k * (0.1f + 0.06f * L) * r;

    // Energy 0.75 gives int(0.28 * 8) + 1 = 3 veins; just above 0.47 there is 1.
    if (v > kVeins)
        f.veinLines = static_cast<int>((v - kVeins) * 8.0f) + 1;
    f.brows = v > kBrows;
    f.browSlant = f.brows ? (v - kBrows) * r * 0.35f : 0.0f;

    // The sum starts at 0.12, so even a silent, sleeping eye gets int(7.2) + 6 = 13 drips and 1
    // block; at full glitch they are 66 and 6.
    f.glitch = clamp01((v > kGlitchRise ? 1.5f * (v - kGlitchRise) : 0.0f) + 0.45f * L + 0.12f);
    f.drips = static_cast<int>(60.0f * f.glitch) + 6;
    f.blockChance = 0.15f + f.glitch;
    f.blocks = static_cast<int>(5.0f * f.glitch) + 1;
    f.tearLinePossible = f.glitch > 0.5f;

    f.shineAlpha = clamp01(0.1f * L + 0.06f);
    f.ghostOpacity = 0.12f * L + 0.12f;
    return f;
}

} // namespace vlkui::eye
