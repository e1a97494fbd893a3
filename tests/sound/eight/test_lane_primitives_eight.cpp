// The eight-lane (AVX2) versions of the sound primitives against their scalar
// twins on special values: the table the four lanes answer to
// (LanePrimitiveTable.h), and the conversions and masks eight lanes add. This
// executable is compiled for AVX2 and FMA, as the eight-lane lead is.

#include "LanePrimitiveTable.h"

#include <gtest/gtest.h>

#if ! VLK_SIMD_AVX2
#error "this file is compiled for AVX2 and FMA only"
#endif

VLK_LANE_PRIMITIVE_TABLE(LanePrimitiveEight, vlk::simd::F8);

TEST(LaneConversionEight, TruncationToIntegerIsDefinedForEveryFloat)
{
    vlktest::lanetable::checkTruncation<vlk::simd::F8>();
}

// The lanes a mask holds are the bits it was made from, for every set of lanes.
TEST(LaneMaskEight, MaskFromBitsHoldsExactlyTheLanesNamed)
{
    for (int laneBits = 0; laneBits < 256; ++laneBits)
    {
        const auto m = vlk::simd::PackTraits<vlk::simd::F8>::maskFromBits(laneBits);
        EXPECT_EQ(vlk::simd::bits(m), laneBits);
        alignas(32) float picked[8];
        vlk::simd::select(m, vlk::simd::F8(1.0f), vlk::simd::F8(-1.0f)).store(picked);
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(picked[j], ((laneBits >> j) & 1) != 0 ? 1.0f : -1.0f) << laneBits << " lane " << j;
    }
}
