// The fast maths: sine, power of two and tangent within their stated errors
// over their whole ranges, four lanes giving what one lane gives, and the
// state-variable filter set the fast way describing the same filter.

#include "sound/Approx.h"
#include "sound/Maths.h"
#include "sound/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using vlk::simd::F4;

float lane(F4 v, int j)
{
    alignas(16) float x[4];
    v.store(x);
    return x[j];
}

TEST(Approx, SineWithinTwoTenMillionthsOverManyCycles)
{
    double worst = 0.0;
    for (int i = -4000000; i <= 4000000; ++i)
    {
        const float x = static_cast<float>(i) * 1.0e-6f; // -4 .. 4 cycles
        const double exact = std::sin(2.0 * 3.14159265358979323846 * static_cast<double>(x));
        worst = std::max(worst, std::fabs(static_cast<double>(vlk::approx::sin2pi(x)) - exact));
    }
    for (float x : { 1000.25f, 12345.75f, -99999.5f, 4194303.0f })
    {
        const double exact = std::sin(2.0 * 3.14159265358979323846 * std::fmod(static_cast<double>(x), 1.0));
        worst = std::max(worst, std::fabs(static_cast<double>(vlk::approx::sin2pi(x)) - exact));
    }
    EXPECT_LT(worst, 2e-7);
    EXPECT_EQ(vlk::approx::sin2pi(0.0f), 0.0f);
    EXPECT_EQ(vlk::approx::sin2pi(0.5f), 0.0f);
}

TEST(Approx, PowerOfTwoWithinTwoPointFiveTenMillionthsKeepsPitchesExact)
{
    double worst = 0.0;
    for (int i = -1260000; i <= 1260000; ++i)
    {
        const float x = static_cast<float>(i) * 1.0e-4f;
        const double exact = std::exp2(static_cast<double>(x));
        worst = std::max(worst, std::fabs(static_cast<double>(vlk::approx::exp2(x)) / exact - 1.0));
    }
    EXPECT_LT(worst, 2.5e-7);
    // a hundredth of a cent is a ratio of 5.8e-6: far above the error
    EXPECT_LT(worst, std::exp2(0.01 / 1200.0) - 1.0);
    for (int k = -20; k <= 20; ++k)
        EXPECT_EQ(vlk::approx::exp2(static_cast<float>(k)), std::ldexp(1.0f, k)) << k;
    EXPECT_EQ(vlk::approx::exp2(-1000.0f), std::ldexp(1.0f, -126)); // clamped, never subnormal
}

TEST(Approx, TangentWithinFourTenMillionthsUpToTheFilterCeiling)
{
    double worst = 0.0;
    for (int i = 1; i <= 450000; ++i)
    {
        const float x = static_cast<float>(i) * 1.0e-6f; // up to 0.45: the filters' ceiling
        float num, den;
        vlk::approx::tanPi(x, num, den);
        const double exact = std::tan(3.14159265358979323846 * static_cast<double>(x));
        worst = std::max(worst, std::fabs(static_cast<double>(num) / den / exact - 1.0));
    }
    EXPECT_LT(worst, 4e-7);
}

TEST(Approx, FourLanesGiveWhatOneLaneGives)
{
    const float xs[] = { -3.7f, -0.25f, 0.0f, 0.1f, 0.2499f, 0.25f, 0.33f, 0.5f, 0.75f, 0.999f, 7.5f, 100.0f };
    for (float x : xs)
    {
        const F4 v(x);
        EXPECT_EQ(lane(vlk::approx::sin2pi(v), 2), vlk::approx::sin2pi(x)) << x;
        EXPECT_EQ(lane(vlk::approx::exp2(v), 1), vlk::approx::exp2(x)) << x;
        const float t = std::fabs(std::fmod(x, 0.5f));
        F4 n4, d4;
        float n, d;
        vlk::approx::tanPi(F4(t), n4, d4);
        vlk::approx::tanPi(t, n, d);
        EXPECT_EQ(lane(n4, 3), n) << x;
        EXPECT_EQ(lane(d4, 0), d) << x;
    }
}

TEST(Approx, FilterSetTheFastWayIsTheSameFilter)
{
    for (float rate : { 22050.0f, 48000.0f, 192000.0f })
        for (float cutoff : { 5.0f, 40.0f, 440.0f, 3000.0f, 9000.0f, 30000.0f })
            for (float k : { 0.08f, 0.7f, 2.0f })
            {
                vlk::Svf exact, fast;
                exact.set(cutoff, k, rate);
                fast.setApprox(cutoff, k, rate);
                EXPECT_EQ(fast.setCutoff, exact.setCutoff) << "the same limits";
                // Near the ceiling the library path's own rounding of pi x cutoff / rate
                // (the tangent is steep there) is most of the difference.
                EXPECT_NEAR(fast.a1 / exact.a1, 1.0, 4e-6) << cutoff << " " << rate;
                EXPECT_NEAR(fast.a2 / exact.a2, 1.0, 4e-6) << cutoff << " " << rate;
                EXPECT_NEAR(fast.a3 / exact.a3, 1.0, 4e-6) << cutoff << " " << rate;
            }
}

} // namespace
