// The four-lane versions of the sound primitives against their scalar twins on
// special values (LanePrimitiveTable.h). This file also runs in the build
// without SSE2 (vlk_sound_plain_tests), so both four-lane paths answer to the
// same table; the eight lanes answer to it in vlk_sound_eight_tests.

#include "LanePrimitiveTable.h"

#include <gtest/gtest.h>

VLK_LANE_PRIMITIVE_TABLE(LanePrimitive, vlk::simd::F4);

TEST(LaneConversion, TruncationToIntegerIsDefinedForEveryFloat)
{
    vlktest::lanetable::checkTruncation<vlk::simd::F4>();
}
