// The effect lines' clear: every cell written since the line was last clean is
// zero afterwards, wherever the writes wrapped, and the line is rewound and
// silent. What it costs is measured in bench/sound (BM_RingLineClear).

#include "sound/fx/RingLine.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{

// Writes `count` ones through the line the way its owners do, from pos on.
void writeOnes(vlk::fx::RingLine& line, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        line.data[line.pos] = 1.0f;
        line.pos = (line.pos + 1) % line.size();
    }
    line.wrote(count, false);
}

} // namespace

TEST(RingLine, ClearZerosEveryWrittenCellWhereverTheWritesWrapped)
{
    const struct
    {
        std::size_t length, start, writes;
    } cases[] = {
        { 16, 0, 5 },  // no wrap, from the start
        { 16, 3, 5 },  // no wrap, in the middle
        { 16, 12, 4 }, // ends exactly at the end of the line
        { 16, 12, 9 }, // wraps round the end
        { 16, 7, 16 }, // the whole line, from the middle
        { 16, 7, 40 }, // more than the whole line: every cell
        { 1, 0, 3 },   // a line of one cell
        { 1024, 1000, 100 },
    };
    for (const auto& c : cases)
    {
        vlk::fx::RingLine line;
        line.allocate(c.length);
        line.pos = c.start;
        writeOnes(line, c.writes);
        ASSERT_FALSE(line.silent());
        line.clear();
        for (std::size_t i = 0; i < c.length; ++i)
            EXPECT_EQ(line.data[i], 0.0f)
                << "cell " << i << " of " << c.length << " after " << c.writes << " writes from " << c.start;
        EXPECT_EQ(line.pos, 0u);
        EXPECT_TRUE(line.silent());
    }
}

TEST(RingLine, ClearLeavesCellsThatWereNotWrittenAlone)
{
    // A clean line holds zeros where nothing was written; a marker there shows
    // that the clear touches only the cells written since.
    vlk::fx::RingLine line;
    line.allocate(32);
    line.pos = 28;
    writeOnes(line, 8); // cells 28..31 and 0..3
    line.data[10] = 5.0f;
    line.data[27] = 5.0f;
    line.clear();
    EXPECT_EQ(line.data[10], 5.0f);
    EXPECT_EQ(line.data[27], 5.0f);
    for (std::size_t i : { 0u, 3u, 28u, 31u })
        EXPECT_EQ(line.data[i], 0.0f) << i;
}

TEST(RingLine, SilentWhenEveryWriteSinceItWasCleanWasZero)
{
    // writes of sound, then zeros: silent only once the zeros cover the line
    // (or, from a clean line, at once)
    struct Case
    {
        std::size_t ones, zeros;
        bool silent;
    };
    const Case cases[] = {
        { 0, 5, true },   { 0, 100, true }, { 3, 0, false },   { 3, 5, false },
        { 3, 63, false }, { 3, 64, true },  { 200, 64, true },
    };
    for (const auto& c : cases)
    {
        vlk::fx::RingLine line;
        line.allocate(64);
        writeOnes(line, c.ones);
        for (std::size_t i = 0; i < c.zeros; ++i)
        {
            line.data[line.pos] = 0.0f;
            line.pos = (line.pos + 1) % line.size();
        }
        line.wrote(c.zeros, true);
        EXPECT_EQ(line.silent(), c.silent) << c.ones << " ones, then " << c.zeros << " zeros";
        bool allZero = true;
        for (float x : line.data)
            allZero &= x == 0.0f;
        EXPECT_EQ(line.silent(), allZero) << c.ones << " ones, then " << c.zeros << " zeros";
    }
}
