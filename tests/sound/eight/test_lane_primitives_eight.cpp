// The eight-lane (AVX2) versions of the sound primitives against their scalar
// twins on special values: the table the four lanes answer to
// (LanePrimitiveTable.h), and the conversions and masks eight lanes add. This
// executable is compiled for AVX2 and FMA, as the eight-lane lead is.

#include "LanePrimitiveTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#if ! VLK_SIMD_AVX2
#error "this file is compiled for AVX2 and FMA only"
#endif

namespace
{

using vlk::simd::F8;
using namespace vlktest::lanetable;

class LanePrimitiveEight : public ::testing::TestWithParam<Row<F8>>
{
};

} // namespace

TEST_P(LanePrimitiveEight, EveryLaneGivesWhatTheScalarGivesOnSpecialValues)
{
    checkRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, LanePrimitiveEight, ::testing::ValuesIn(rows<F8>()),
                         [](const ::testing::TestParamInfo<Row<F8>>& p) { return vlktest::testName(p.param.name); });

// As the four lanes: toward zero, and -2^31 for NaN and anything outside the
// 32-bit range, in every lane.
TEST(LaneConversionEight, TruncationToIntegerIsDefinedForEveryFloat)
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
        { 2147483648.0f, kLowest },
        { -3e9f, kLowest },
        { kInf, kLowest },
        { -kInf, kLowest },
        { kNaN, kLowest },
    };
    for (const auto& c : cases)
    {
        std::uint32_t bits[8];
        vlk::simd::PackTraits<F8>::store(bits, vlk::simd::truncToInt(F8(c.in)));
        for (std::uint32_t b : bits)
            EXPECT_EQ(static_cast<std::int32_t>(b), c.out) << show(c.in);
    }
}

// The lanes a mask holds are the bits it was made from, for every set of lanes.
TEST(LaneMaskEight, MaskFromBitsHoldsExactlyTheLanesNamed)
{
    for (int laneBits = 0; laneBits < 256; ++laneBits)
    {
        const auto m = vlk::simd::PackTraits<F8>::maskFromBits(laneBits);
        EXPECT_EQ(vlk::simd::bits(m), laneBits);
        alignas(32) float picked[8];
        vlk::simd::select(m, F8(1.0f), F8(-1.0f)).store(picked);
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(picked[j], ((laneBits >> j) & 1) != 0 ? 1.0f : -1.0f) << laneBits << " lane " << j;
    }
}
