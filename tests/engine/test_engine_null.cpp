// The engine's fast maths against the library's: every factory program,
// played for two passes of its pattern both ways, differs by less than -60 dB.

#include "EngineDriver.h"
#include "ProgramSupport.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vlktest;

namespace
{

struct TwoPasses
{
    std::vector<float> audio; // left then right
};

std::vector<float> renderProgram(int index, bool exact)
{
    EngineDriver d;
    loadProgram(*d, index);
    d->exactMaths = exact;
    d.play();
    d.render(2 * loopSamples(*d), 512);
    std::vector<float> both = d.left;
    both.insert(both.end(), d.right.begin(), d.right.end());
    return both;
}

class ProgramNull : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(ProgramNull, FastAndExactMathsDifferByLessThanSixtyDecibels)
{
    const int index = GetParam();
    const std::vector<float> exact = renderProgram(index, true);
    const std::vector<float> fast = renderProgram(index, false);
    ASSERT_EQ(fast.size(), exact.size());
    ASSERT_GT(rms(exact), 1e-3) << "the program should be audible";
    const double db = differenceDb(fast, exact);
    RecordProperty("difference_db", std::to_string(db));
    EXPECT_LT(db, -60.0) << vlk::kPresets[index].name;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramNull, ::testing::Range(0, vlk::kNumPresets),
                         [](const ::testing::TestParamInfo<int>& p) { return "program" + std::to_string(p.param); });
