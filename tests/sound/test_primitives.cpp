// Envelope, state-variable filter, saturation, rounding and band-limited oscillators.

#include "sound/Primitives.h"
#include "core/Random.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using vlk::Env;
using vlk::Svf;

// ---- envelope ------------------------------------------------------------------

struct DecayCase
{
    float decaySeconds;
    float rate;
};

class SoundEnvDecay : public ::testing::TestWithParam<DecayCase>
{
};

TEST_P(SoundEnvDecay, FallsFourPointSixNepersInItsDecayTime)
{
    const DecayCase c = GetParam();
    Env e;
    e.start(1.0f, 1e-7f, c.decaySeconds, c.rate);
    e.step(); // the attack reaches the peak in one sample
    ASSERT_EQ(e.stage, 2);
    ASSERT_EQ(e.level, 1.0f);

    const int n = static_cast<int>(std::lround(c.decaySeconds * c.rate));
    for (int i = 0; i < n; ++i)
        e.step();
    EXPECT_NEAR(std::log(e.level), -4.6, 0.01);

    // and it ends at exactly zero, idle, once below 1e-5 (11.5 nepers: 2.5 decay times)
    int more = 0;
    while (e.stage != 0 && more < 10 * n)
    {
        e.step();
        ++more;
    }
    EXPECT_EQ(e.level, 0.0f);
    EXPECT_NEAR(static_cast<double>(n + more) / n, std::log(1e5) / 4.6, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Times, SoundEnvDecay,
                         ::testing::Values(DecayCase { 0.1f, 48000.0f }, DecayCase { 0.03f, 44100.0f },
                                           DecayCase { 1.2f, 22050.0f }, DecayCase { 0.002f, 192000.0f },
                                           DecayCase { 0.6f, 96000.0f }));

TEST(SoundEnv, RetriggerAtPeakGoesStraightToDecay)
{
    Env e;
    e.start(1.0f, 0.001f, 0.2f, 48000.0f);
    int attackSamples = 0;
    while (e.stage == 1)
    {
        e.step();
        ++attackSamples;
    }
    EXPECT_NEAR(attackSamples, 48, 1); // 0.001 s at 48 kHz
    ASSERT_EQ(e.level, 1.0f);

    e.start(1.0f, 0.001f, 0.2f, 48000.0f);
    EXPECT_EQ(e.level, 1.0f); // a restart keeps the level
    e.step();
    EXPECT_EQ(e.stage, 2);
    EXPECT_EQ(e.level, 1.0f);
    e.step();
    EXPECT_LT(e.level, 1.0f);
}

TEST(SoundEnv, RetriggerRisesFromTheCurrentLevel)
{
    Env e;
    e.level = 0.5f;
    e.start(1.0f, 4.0f / 48000.0f, 0.2f, 48000.0f); // a quarter of the peak per sample
    EXPECT_FLOAT_EQ(e.step(), 0.75f);
    EXPECT_FLOAT_EQ(e.step(), 1.0f);
    EXPECT_EQ(e.stage, 2);
}

TEST(SoundEnv, PrecomputedDecayFactorGivesTheSameSamplesAsThePerSampleFormula)
{
    for (const DecayCase c : { DecayCase { 0.002f, 22050.0f }, DecayCase { 0.0735f, 44100.0f },
                               DecayCase { 1.6f, 48000.0f }, DecayCase { 0.35f, 192000.0f } })
    {
        Env e;
        e.level = 1.0f;
        e.start(1.0f, 0.0005f, c.decaySeconds, c.rate);
        e.stage = 2;
        float reference = 1.0f;
        for (int i = 0; i < 20000 && e.stage == 2; ++i)
        {
            reference *= std::exp(-1.0f / (c.decaySeconds * c.rate / 4.6f));
            e.step();
            if (e.stage == 2)
            {
                ASSERT_EQ(e.level, reference) << "decay " << c.decaySeconds << " at sample " << i;
            }
        }
    }
}

// ---- state-variable filter -------------------------------------------------------

struct CutoffCase
{
    bool ceilingOnly;
    float cutoff;
    float rate;
    float actsAs; // the cut-off the filter must behave as
    float unlike; // a cut-off it must not behave as
};

class SoundSvfLimits : public ::testing::TestWithParam<CutoffCase>
{
};

// The limits as behaviour: the same noise through a filter set at the cut-off
// and one set where it must act comes out identical, sample for sample and
// on all three outputs; a filter set just beside that comes out different,
// so the comparison can tell.
TEST_P(SoundSvfLimits, ACutoffActsAsItsLimit)
{
    const CutoffCase c = GetParam();
    auto outputs = [&](float cutoff) {
        Svf f;
        if (c.ceilingOnly)
            f.setCeilingOnly(cutoff, 0.7f, c.rate);
        else
            f.set(cutoff, 0.7f, c.rate);
        std::uint32_t noise = 1234u;
        std::vector<float> out;
        for (int i = 0; i < 4000; ++i)
        {
            const Svf::Out o = f.process(vlk::uniformBipolar(noise));
            out.insert(out.end(), { o.low, o.band, o.high });
        }
        return out;
    };
    const auto atCutoff = outputs(c.cutoff);
    EXPECT_TRUE(atCutoff == outputs(c.actsAs)) << c.cutoff << " Hz should act as " << c.actsAs << " Hz";
    EXPECT_FALSE(atCutoff == outputs(c.unlike)) << c.cutoff << " Hz should not act as " << c.unlike << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Cutoffs, SoundSvfLimits,
                         ::testing::Values(CutoffCase { false, 5.0f, 48000.0f, 10.0f, 10.5f }, // the 10 Hz floor
                                           CutoffCase { false, -300.0f, 44100.0f, 10.0f, 10.5f },
                                           CutoffCase { false, 30000.0f, 48000.0f, 21600.0f, 21000.0f }, // 0.45 x rate
                                           CutoffCase { false, 1.0e6f, 22050.0f, 9922.5f, 9800.0f },
                                           CutoffCase { false, 1000.0f, 48000.0f, 1000.0f, 1010.0f }, // inside: itself
                                           CutoffCase { true, 5.0f, 48000.0f, 5.0f, 10.0f },          // no floor
                                           CutoffCase { true, 8000.0f, 16000.0f, 7200.0f, 7100.0f },
                                           CutoffCase { true, 8000.0f, 44100.0f, 8000.0f, 7900.0f }));

// Gain of one filter output for a steady sine, measured after the filter has settled.
double svfGain(float cutoff, float damping, float sineHz, float rate, int output)
{
    Svf f;
    f.set(cutoff, damping, rate);
    const int n = static_cast<int>(rate / 5.0f);
    std::vector<float> in, out;
    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * sineHz * i / rate));
        const Svf::Out o = f.process(x);
        in.push_back(x);
        out.push_back(output == 0 ? o.low : output == 1 ? o.band : o.high);
    }
    return vlktest::rms(out, static_cast<std::size_t>(n / 2)) / vlktest::rms(in, static_cast<std::size_t>(n / 2));
}

TEST(SoundSvf, OutputsSplitTheSpectrumAtTheCutoff)
{
    constexpr int low = 0, band = 1, high = 2;
    const float rate = 48000.0f, k = 1.0f / 0.7071f;
    EXPECT_NEAR(svfGain(1000.0f, k, 100.0f, rate, low), 1.0, 0.01);
    EXPECT_NEAR(svfGain(1000.0f, k, 10000.0f, rate, low), 0.01, 0.004); // 12 dB per octave
    EXPECT_NEAR(svfGain(1000.0f, k, 10000.0f, rate, high), 1.0, 0.02);
    EXPECT_NEAR(svfGain(1000.0f, k, 100.0f, rate, high), 0.01, 0.002);
    // the band output peaks at 1/k at the cut-off: low damping means high resonance
    EXPECT_NEAR(svfGain(1000.0f, 0.25f, 1000.0f, rate, band), 4.0, 0.08);
    EXPECT_NEAR(svfGain(1000.0f, 1.0f, 1000.0f, rate, band), 1.0, 0.02);
}

TEST(SoundSvf, SettingTheSameCutoffAgainKeepsTheOutputIdentical)
{
    // One filter is set every sample with an unchanging cut-off (and so skips the
    // recomputation); the other is forced to recompute every sample.
    Svf reused, recomputed;
    std::uint32_t noise = 5u;
    for (int i = 0; i < 5000; ++i)
    {
        const float cutoff = i < 2500 ? 1234.5f : 80.0f;
        reused.set(cutoff, 0.4f, 44100.0f);
        recomputed.setRate = 0.0f;
        recomputed.set(cutoff, 0.4f, 44100.0f);
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const float x = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        const Svf::Out a = reused.process(x);
        const Svf::Out b = recomputed.process(x);
        ASSERT_EQ(a.low, b.low) << i;
        ASSERT_EQ(a.band, b.band) << i;
        ASSERT_EQ(a.high, b.high) << i;
    }
}

TEST(SoundSvf, DecayingStateNeverStaysSubnormal)
{
    Svf f;
    f.set(30.0f, 1.4f, 48000.0f);
    f.process(1.0f);
    for (int i = 0; i < 400000; ++i)
    {
        f.process(0.0f);
        ASSERT_FALSE(vlktest::isSubnormal(f.ic1)) << i;
        ASSERT_FALSE(vlktest::isSubnormal(f.ic2)) << i;
    }
    EXPECT_EQ(f.ic1, 0.0f);
    EXPECT_EQ(f.ic2, 0.0f);
}

// ---- one-pole coefficient ---------------------------------------------------------

TEST(SoundOnePole, RememberedCoefficientEqualsAFreshOneAndFollowsItsInputs)
{
    vlk::OnePoleCoef remembered;
    const struct
    {
        float hz, rate;
    } asks[] = { { 40.0f, 48000.0f },   { 40.0f, 48000.0f },  { 3500.0f, 48000.0f },  { 3500.0f, 22050.0f },
                 { 3500.0f, 22050.0f }, { 15.0f, 192000.0f }, { 30000.0f, 44100.0f }, { 40.0f, 48000.0f } };
    for (const auto& a : asks)
    {
        const float got = remembered.get(a.hz, a.rate);
        EXPECT_EQ(got, vlk::OnePoleCoef {}.get(a.hz, a.rate)) << a.hz << " " << a.rate;
        const double limited = std::min(0.49 * a.rate, static_cast<double>(a.hz));
        EXPECT_NEAR(got, 1.0 - std::exp(-2.0 * 3.14159265358979323846 * limited / a.rate), 1e-6) << a.hz;
    }
}

// ---- saturation and rounding -----------------------------------------------------

TEST(SoundSoftClip, CurveValues)
{
    const struct
    {
        float x, y;
    } cases[] = { { 0.0f, 0.0f }, { 1.0f, 28.0f / 36.0f }, { -1.0f, -28.0f / 36.0f },
                  { 3.0f, 1.0f }, { -3.0f, -1.0f },        { 2.999f, 1.0f },
                  { 7.0f, 1.0f }, { -1.0e30f, -1.0f },     { 0.001f, 0.001f } };
    for (const auto& c : cases)
        EXPECT_NEAR(vlk::softClip(c.x), c.y, 1e-6f) << c.x;
}

TEST(SoundRound, HalvesGoAwayFromZeroLikeTheLibrary)
{
    const float values[] = { 0.0f,  -0.0f, 0.3f,   -0.3f, 0.5f,        -0.5f,      1.5f, -1.5f,      2.5f,
                             -2.5f, 2.49f, -2.51f, 1e7f,  -8388607.5f, 8388608.0f, 3e9f, 0.4999999f, -0.5000001f };
    for (const float v : values)
    {
        const float expected = std::round(v);
        const float got = vlk::roundHalfAway(v);
        EXPECT_EQ(got, expected) << v;
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << v;
    }
}

// ---- band-limited oscillators ----------------------------------------------------

enum class Shape
{
    Saw,
    Square,
    Pulse35
};

float naive(Shape s, float t)
{
    switch (s)
    {
        case Shape::Saw:
            return 2.0f * t - 1.0f;
        case Shape::Square:
            return t < 0.5f ? 1.0f : -1.0f;
        case Shape::Pulse35:
            return t < 0.35f ? 1.0f : -1.0f;
    }
    return 0.0f;
}

float blep(Shape s, float t, float dt)
{
    switch (s)
    {
        case Shape::Saw:
            return vlk::blepSaw(t, dt);
        case Shape::Square:
            return vlk::blepSquare(t, dt);
        case Shape::Pulse35:
            return vlk::blepPulse(t, dt, 0.35f);
    }
    return 0.0f;
}

// Power that lies away from the true harmonics of f0: what aliasing folds into the band.
double aliasPower(const std::vector<float>& x, double f0, double rate)
{
    const std::vector<double> power = vlktest::powerSpectrum(x);
    const double binHz = rate / static_cast<double>(x.size());
    double alias = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k)
    {
        const double hz = static_cast<double>(k) * binHz;
        const double harmonic = std::round(hz / f0) * f0;
        if (std::fabs(hz - harmonic) > 4.0 * binHz)
            alias += power[k];
    }
    return alias;
}

struct BlepCase
{
    Shape shape;
    double f0;
};

class SoundBlep : public ::testing::TestWithParam<BlepCase>
{
};

TEST_P(SoundBlep, BoundedAndFarLessAliasedThanTheNaiveWave)
{
    const BlepCase c = GetParam();
    const double rate = 48000.0;
    const float dt = static_cast<float>(c.f0 / rate);
    std::vector<float> corrected, plain;
    float t = 0.0f;
    for (int i = 0; i < 4096; ++i)
    {
        corrected.push_back(blep(c.shape, t, dt));
        plain.push_back(naive(c.shape, t));
        t = vlk::wrapPhase(t + dt);
    }
    EXPECT_LE(vlktest::peakAbs(corrected), 1.0f + 1e-6f);
    const double ratio = aliasPower(corrected, c.f0, rate) / aliasPower(plain, c.f0, rate);
    EXPECT_LT(ratio, 0.1) << "alias power only reduced to " << ratio;
}

INSTANTIATE_TEST_SUITE_P(Waves, SoundBlep,
                         ::testing::Values(BlepCase { Shape::Saw, 1234.5 }, BlepCase { Shape::Saw, 4567.8 },
                                           BlepCase { Shape::Square, 1234.5 }, BlepCase { Shape::Square, 4567.8 },
                                           BlepCase { Shape::Square, 9876.5 }, BlepCase { Shape::Pulse35, 2345.6 }));

TEST(SoundBlep, PhasesWithinARoundingOfTheFallStayBetweenTheLevels)
{
    // At the fall the corrected wave passes from +1 to -1; a phase that lands on
    // the width, or a float beside it, must not read the level from one side of
    // the fall and the correction from the other (a one-sample spike of +-2).
    for (const float dt : { 0.0046f, 0.02f })
    {
        for (int k = 1; k < 2000; ++k)
        {
            const float width = static_cast<float>(k) / 2000.0f;
            for (const float t : { std::nextafter(width, 0.0f), width, std::nextafter(width, 1.0f) })
            {
                const float y = vlk::blepPulse(t, dt, width);
                ASSERT_LE(std::fabs(y), 1.0f) << "pulse of width " << width << " at " << t;
            }
        }
        for (const float t : { std::nextafter(0.5f, 0.0f), 0.5f, std::nextafter(0.5f, 1.0f) })
            ASSERT_LE(std::fabs(vlk::blepSquare(t, dt)), 1.0f) << "square at " << t;
    }
}

TEST(SoundBlep, StaysFiniteAndBoundedAboveNyquist)
{
    // Notes far above the audio band (transposed MIDI 127 at 22.05 kHz) must not blow up.
    for (const float dt : { 0.6f, 1.0f, 2.3f, 4.5f })
    {
        float t = 0.0f;
        for (int i = 0; i < 1000; ++i)
        {
            for (const Shape s : { Shape::Saw, Shape::Square, Shape::Pulse35 })
            {
                const float y = blep(s, t, dt);
                ASSERT_TRUE(std::isfinite(y));
                ASSERT_LE(std::fabs(y), 3.0f);
            }
            t = vlk::wrapPhase(t + dt);
            ASSERT_GE(t, 0.0f);
            ASSERT_LT(t, 1.0f);
        }
    }
}

} // namespace
