#pragma once
// The lane versions of the sound primitives against their scalar twins, on the
// values that trip up vector code: NaN, both infinities and both zeros, as
// every argument, with ordinary values in the other arguments and in the other
// lanes. A lane must give what the scalar gives: NaN for NaN, the same
// infinity, the same zero. Written once for any lane type F; each lane build
// (four lanes in SSE2 or plain arrays, eight in AVX2) answers to the same table.

#include "SoundSupport.h"
#include "sound/Approx.h"
#include "sound/LanePrimitives.h"
#include "sound/Primitives.h"
#include "sound/Simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace vlktest::lanetable
{

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline const std::vector<float> kSpecial = { kNaN, kInf, -kInf, 0.0f, -0.0f };

inline std::string show(float x)
{
    std::ostringstream s;
    if (x == 0.0f)
        s << (std::signbit(x) ? "-0" : "+0");
    else
        s << x;
    return s.str();
}

// How closely a lane must follow its twin. Same: the lane does the scalar's
// very operations. Rounding: it multiplies by a reciprocal where the scalar
// divides, so finite non-zero results may differ by a few roundings.
enum class Match
{
    Same,
    Rounding
};

inline bool agree(float scalar, float lane, Match m)
{
    if (std::isnan(scalar) || std::isnan(lane))
        return std::isnan(scalar) && std::isnan(lane);
    if (std::isinf(scalar) || std::isinf(lane) || scalar == 0.0f || lane == 0.0f || m == Match::Same)
    {
        std::uint32_t a, b;
        std::memcpy(&a, &scalar, 4);
        std::memcpy(&b, &lane, 4);
        return a == b || (m == Match::Rounding && std::fabs(scalar - lane) <= 1e-6f);
    }
    return std::fabs(scalar - lane) <= 1e-5f * std::max(1.0f, std::fabs(scalar));
}

template <typename F>
struct Row
{
    std::string name;
    std::vector<std::vector<float>> args; // the values each argument takes
    std::function<float(const float*)> scalar;
    std::function<F(const F*)> lanes;
    Match match;
};

template <typename F>
float laneOf(F v, int j)
{
    alignas(32) float x[vlk::simd::PackTraits<F>::kWidth];
    v.store(x);
    return x[j];
}

// Every argument takes each special value while the others take ordinary ones,
// then every combination of the listed values; a call takes one combination a lane.
template <typename F>
std::vector<std::vector<float>> combinations(const Row<F>& row)
{
    std::vector<std::vector<float>> all(1);
    for (const auto& values : row.args)
    {
        std::vector<std::vector<float>> next;
        for (const auto& prefix : all)
            for (float v : values)
            {
                auto c = prefix;
                c.push_back(v);
                next.push_back(c);
            }
        all = next;
    }
    return all;
}

inline std::vector<float> withSpecials(std::vector<float> ordinary)
{
    ordinary.insert(ordinary.end(), kSpecial.begin(), kSpecial.end());
    return ordinary;
}

// The numerator or the denominator of tanPi.
template <typename F>
Row<F> tanPiPart(const char* name, bool numerator)
{
    return { name,
             { withSpecials({ 0.1f, 0.3f, 0.5f }) },
             [=](const float* a) {
                 float n, d;
                 vlk::approx::tanPi(a[0], n, d);
                 return numerator ? n : d;
             },
             [=](const F* a) {
                 F n, d;
                 vlk::approx::tanPi(a[0], n, d);
                 return numerator ? n : d;
             },
             Match::Same };
}

// One step of a state-variable filter set to a cut-off, band or low output.
template <typename F>
Row<F> svfOutput(const char* name, bool band, const std::vector<float>& cutoff, const std::vector<float>& input)
{
    return { name,
             { cutoff, input },
             [=](const float* a) {
                 vlk::Svf f;
                 f.ic1 = 0.25f;
                 f.ic2 = -0.125f;
                 f.setApprox(a[0], 0.7f, 48000.0f);
                 const vlk::Svf::Out o = f.process(a[1]);
                 return band ? o.band : o.low;
             },
             [=](const F* a) {
                 vlk::lanes::SvfLanesOf<F> f { F(0.25f), F(-0.125f) };
                 const auto o = f.process(a[1], vlk::lanes::svfCoefs(a[0], F(0.7f), F(48000.0f)));
                 return band ? o.band : o.low;
             },
             Match::Same };
}

template <typename F>
std::vector<Row<F>> rows()
{
    using namespace vlk;
    const auto any = withSpecials({ 0.3f, -2.5f, 4.0f, 1e-3f });
    const auto phase = withSpecials({ 0.0f, 0.001f, 0.25f, 0.4999999f, 0.5f, 0.75f, 0.9995f });
    const auto inc = withSpecials({ 0.002f, 0.01f, 0.3f });
    const auto width = withSpecials({ 0.15f, 0.35f, 0.999f });
    const auto cutoff = withSpecials({ 5.0f, 440.0f, 19000.0f, 30000.0f });
    return {
        { "softClip",
          { any },
          [](const float* a) { return softClip(a[0]); },
          [](const F* a) { return softClip(a[0]); },
          Match::Same },
        { "settle",
          { withSpecials({ 1e-25f, -1e-25f, 0.5f }) },
          [](const float* a) { return settle(a[0]); },
          [](const F* a) { return settle(a[0]); },
          Match::Same },
        { "roundHalfAway",
          { withSpecials({ 2.5f, -2.5f, 0.49999997f, 1e9f, -3e9f }) },
          [](const float* a) { return roundHalfAway(a[0]); },
          [](const F* a) { return roundHalfAway(a[0]); },
          Match::Same },
        { "roundNearest",
          { any },
          [](const float* a) { return approx::roundNearest(a[0]); },
          [](const F* a) { return approx::roundNearest(a[0]); },
          Match::Same },
        { "sin2pi",
          { any },
          [](const float* a) { return approx::sin2pi(a[0]); },
          [](const F* a) { return approx::sin2pi(a[0]); },
          Match::Same },
        { "exp2",
          { withSpecials({ 3.7f, -130.0f, 130.0f }) },
          [](const float* a) { return approx::exp2(a[0]); },
          [](const F* a) { return approx::exp2(a[0]); },
          Match::Same },
        tanPiPart<F>("tanPi num", true),
        tanPiPart<F>("tanPi den", false),
        { "min",
          { any, any },
          [](const float* a) { return approx::minOf(a[0], a[1]); },
          [](const F* a) { return simd::min(a[0], a[1]); },
          Match::Same },
        { "max",
          { any, any },
          [](const float* a) { return approx::maxOf(a[0], a[1]); },
          [](const F* a) { return simd::max(a[0], a[1]); },
          Match::Same },
        { "wrap",
          { withSpecials({ 0.25f, 1.5f, -0.75f, 3.25f }) },
          [](const float* a) { return wrapPhase(a[0]); },
          [](const F* a) { return lanes::wrap(a[0]); },
          Match::Same },
        { "polyBlep",
          { phase, inc },
          [](const float* a) { return polyBlep(a[0], a[1]); },
          [](const F* a) { return lanes::blep(a[0], a[1], F(1.0f) / a[1]); },
          Match::Rounding },
        { "saw",
          { phase, inc },
          [](const float* a) { return blepSaw(a[0], a[1]); },
          [](const F* a) { return lanes::saw(a[0], a[1]); },
          Match::Rounding },
        { "square",
          { phase, inc },
          [](const float* a) { return blepSquare(a[0], a[1]); },
          [](const F* a) { return lanes::square(a[0], a[1]); },
          Match::Rounding },
        { "pulse",
          { phase, inc, width },
          [](const float* a) { return blepPulse(a[0], a[1], a[2]); },
          [](const F* a) { return lanes::pulse(a[0], a[1], a[2]); },
          Match::Rounding },
        svfOutput<F>("svf band", true, cutoff, any),
        svfOutput<F>("svf low", false, cutoff, any),
    };
}

// A row shows as its name in test reports.
template <typename F>
void PrintTo(const Row<F>& row, std::ostream* os)
{
    *os << row.name;
}

// Every combination of the row's values through the lanes, W at a time, each
// lane against the scalar on its own combination.
template <typename F>
void checkRow(const Row<F>& row)
{
    constexpr std::size_t W = vlk::simd::PackTraits<F>::kWidth;
    const auto all = combinations(row);
    const std::size_t arity = row.args.size();
    for (std::size_t start = 0; start < all.size(); start += W)
    {
        alignas(32) float x[3][W];
        for (std::size_t a = 0; a < arity; ++a)
            for (std::size_t j = 0; j < W; ++j)
                x[a][j] = all[std::min(start + j, all.size() - 1)][a];
        F in[3];
        for (std::size_t a = 0; a < arity; ++a)
            in[a] = F::load(x[a]);
        const F out = row.lanes(in);
        for (std::size_t j = 0; j < W && start + j < all.size(); ++j)
        {
            const auto& c = all[start + j];
            const float scalar = row.scalar(c.data());
            const float lane = laneOf(out, static_cast<int>(j));
            if (! agree(scalar, lane, row.match))
            {
                std::string args;
                for (float v : c)
                    args += (args.empty() ? "" : ", ") + show(v);
                ADD_FAILURE() << row.name << "(" << args << "): scalar " << show(scalar) << ", lane " << j << " "
                              << show(lane);
            }
        }
    }
}

// The conversion toward zero is defined everywhere, in every lane: NaN and
// anything outside the 32-bit range give -2^31, as the SSE2 instruction does.
template <typename F>
void checkTruncation()
{
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    const struct
    {
        float in;
        std::int32_t out;
    } cases[] = {
        { 1.75f, 1 },
        { -1.75f, -1 },
        { -0.0f, 0 },
        { 2147483520.0f, 2147483520 },
        { -2147483648.0f, kLowest },
        { 2147483648.0f, kLowest },
        { -3e9f, kLowest },
        { kInf, kLowest },
        { -kInf, kLowest },
        { kNaN, kLowest },
    };
    for (const auto& c : cases)
    {
        std::uint32_t bits[vlk::simd::PackTraits<F>::kWidth];
        vlk::simd::PackTraits<F>::store(bits, vlk::simd::truncToInt(F(c.in)));
        for (std::uint32_t b : bits)
            EXPECT_EQ(static_cast<std::int32_t>(b), c.out) << show(c.in);
    }
}

} // namespace vlktest::lanetable

// The table as the value-parameterised test Table/Suite, one case a row, for lane type F.
#define VLK_LANE_PRIMITIVE_TABLE(Suite, F)                                                                             \
    class Suite : public ::testing::TestWithParam<vlktest::lanetable::Row<F>>                                          \
    {                                                                                                                  \
    };                                                                                                                 \
    TEST_P(Suite, EveryLaneGivesWhatTheScalarGivesOnSpecialValues)                                                     \
    {                                                                                                                  \
        vlktest::lanetable::checkRow(GetParam());                                                                      \
    }                                                                                                                  \
    INSTANTIATE_TEST_SUITE_P(                                                                                          \
        Table, Suite, ::testing::ValuesIn(vlktest::lanetable::rows<F>()),                                              \
        [](const ::testing::TestParamInfo<vlktest::lanetable::Row<F>>& p) { return vlktest::testName(p.param.name); })
