// The four-lane versions of the sound primitives against their scalar twins on
// special values (LanePrimitiveTable.h). This file also runs in the build
// without SSE2 (vlk_sound_plain_tests), so both four-lane paths answer to the
// same table; the eight lanes answer to it in vlk_sound_eight_tests.

#include "LanePrimitiveTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

using vlk::simd::F4;
using namespace vlktest::lanetable;

class LanePrimitive : public ::testing::TestWithParam<Row<F4>>
{
};

} // namespace

TEST_P(LanePrimitive, EveryLaneGivesWhatTheScalarGivesOnSpecialValues)
{
    checkRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, LanePrimitive, ::testing::ValuesIn(rows<F4>()),
                         [](const ::testing::TestParamInfo<Row<F4>>& p) { return vlktest::testName(p.param.name); });

// The conversion toward zero is defined everywhere: NaN and anything outside
// the 32-bit range give -2^31, as the SSE2 instruction does.
TEST(LaneConversion, TruncationToIntegerIsDefinedForEveryFloat)
{
    const struct
    {
        float in;
        std::int32_t out;
    } cases[] = {
        { 1.75f, 1 },
        { -1.75f, -1 },
        { -0.0f, 0 },
        { 2147483520.0f, 2147483520 },
        { -2147483648.0f, std::numeric_limits<std::int32_t>::min() },
        { 2147483648.0f, std::numeric_limits<std::int32_t>::min() },
        { -3e9f, std::numeric_limits<std::int32_t>::min() },
        { kInf, std::numeric_limits<std::int32_t>::min() },
        { -kInf, std::numeric_limits<std::int32_t>::min() },
        { kNaN, std::numeric_limits<std::int32_t>::min() },
    };
    for (const auto& c : cases)
    {
        std::uint32_t bits[4];
        vlk::simd::storeI4(bits, vlk::simd::truncToInt(F4(c.in)));
        for (std::uint32_t b : bits)
            EXPECT_EQ(static_cast<std::int32_t>(b), c.out) << show(c.in);
    }
}
