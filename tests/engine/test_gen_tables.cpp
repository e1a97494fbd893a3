// The style rows, drum templates, scales and name lists the generator reads.

#include "engine/Styles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using namespace vlk;

// Expected values for one row of kStyles, written out by hand so that the table is compared with a
// second copy. A deliberate change to any of these fields of a row has to be made here as well, or
// StylesRow fails for that row.
struct StyleSpot
{
    // Selects the row in both kStyles and kStyleNames and also names the test instance, so it must
    // lie within the tables and must not repeat: gtest rejects duplicate instance names.
    int index;
    const char* name;
    const char* shortName;
    int bpmMin, bpmMax;
    int mood, kit, drumTpl, bassKind, leadKind;
    float chop, melodyDensity, acidDrive;
};

// A few fields of every row: tempo range, feel, kit, template, line kinds and
// three amounts from different parts of the record.
const StyleSpot kSpots[] = {
    { 0, "ACID", "ACID", 124, 134, kMoodAcid, 0, 0, 0, 0, 0.0f, 0.25f, 0.35f },
    { 1, "DRILL N BASS", "DRILL", 165, 180, kMoodMelancholy, 3, 2, 4, 0, 0.6f, 0.45f, 0.2f },
    { 2, "JUNGLE", "JUNGLE", 160, 172, kMoodDark, 3, 2, 3, 1, 0.4f, 0.3f, 0.3f },
    { 3, "ROLLING DNB", "DNB", 170, 176, kMoodDark, 3, 3, 3, 1, 0.2f, 0.25f, 0.3f },
    { 4, "BREAKCORE", "BRKCOR", 180, 200, kMoodAlien, 2, 2, 4, 0, 0.9f, 0.4f, 0.6f },
    { 5, "BIG BEAT", "BIGBT", 128, 138, kMoodRave, 0, 7, 1, 3, 0.2f, 0.3f, 0.7f },
    { 6, "RAVE HARDCORE", "RAVE", 138, 150, kMoodRave, 0, 2, 1, 3, 0.3f, 0.35f, 0.5f },
    { 7, "BRAINDANCE", "BRAIN", 110, 140, kMoodDreamy, 2, 4, 4, 0, 0.5f, 0.5f, 0.3f },
    { 8, "DARK ELECTRO", "ELECTR", 126, 136, kMoodDark, 1, 1, 1, 0, 0.0f, 0.3f, 0.4f },
    { 9, "AMBIENT IDM", "AMBIEN", 86, 104, kMoodDreamy, 4, 8, 3, 1, 0.1f, 0.2f, 0.1f },
    { 10, "BROKEN FUNK", "FUNK", 98, 116, kMoodFunky, 3, 6, 2, 1, 0.1f, 0.35f, 0.2f },
    { 11, "WARPED FUNK", "WARPFK", 100, 108, kMoodSoul, 2, 5, 2, 0, 0.3f, 0.4f, 0.3f },
    { 12, "SLAP DNB", "SLAPDN", 168, 178, kMoodFunky, 3, 9, 4, 1, 0.5f, 0.35f, 0.2f },
    { 13, "MUSIC BOX IDM", "TOYBOX", 112, 132, kMoodMelancholy, 4, 4, 0, 2, 0.4f, 0.6f, 0.1f },
    { 14, "SPECTRAL STEP", "SPECTR", 134, 144, kMoodHypno, 1, 3, 1, 3, 0.3f, 0.3f, 0.35f },
};

class StylesRow : public ::testing::TestWithParam<StyleSpot>
{
};

TEST_P(StylesRow, MatchesTheRecipe)
{
    const StyleSpot& e = GetParam();
    // Indexed directly, not through styleAt, so an index past the end is not wrapped back into the
    // table.
    const Style& s = kStyles[e.index];
    EXPECT_STREQ(s.name, e.name);
    EXPECT_STREQ(s.shortName, e.shortName);
    // The names are held twice, in the row and in kStyleNames; checking both against one string
    // keeps the two in step.
    EXPECT_STREQ(kStyleNames[e.index], e.name);
    EXPECT_EQ(s.bpmMin, e.bpmMin);
    EXPECT_EQ(s.bpmMax, e.bpmMax);
    EXPECT_EQ(s.mood, e.mood);
    EXPECT_EQ(s.kit, e.kit);
    EXPECT_EQ(s.drumTpl, e.drumTpl);
    EXPECT_EQ(s.bassKind, e.bassKind);
    EXPECT_EQ(s.leadKind, e.leadKind);
    EXPECT_FLOAT_EQ(s.chopAmount, e.chop);
    EXPECT_FLOAT_EQ(s.melodyDensity, e.melodyDensity);
    EXPECT_FLOAT_EQ(s.acidDrive, e.acidDrive);
}

INSTANTIATE_TEST_SUITE_P(StylesAllRows, StylesRow, ::testing::ValuesIn(kSpots),
                         [](const ::testing::TestParamInfo<StyleSpot>& row) {
                             // gtest allows only letters, digits and underscores in instance
                             // names, so a style name with spaces such as "BIG BEAT" could not
                             // serve here.
                             return "Row" + std::to_string(row.param.index);
                         });

TEST(StylesTable, StyleIndexWrapsIntoTheTable)
{
    // Addresses are compared, so another row with equal contents would not pass.
    EXPECT_EQ(&styleAt(0), &kStyles[0]);
    EXPECT_EQ(&styleAt(15), &kStyles[0]);
    EXPECT_EQ(&styleAt(17), &kStyles[2]);
    // In C++ -1 % 15 is -1, so a bare remainder would read before the table; -1 + 15 gives row 14,
    // as does -16 + 30 below.
    EXPECT_EQ(&styleAt(-1), &kStyles[14]);
    EXPECT_EQ(&styleAt(-16), &kStyles[14]);
    // -2147483648 = -143165577 x 15 + 7, and 2147483647 = 143165576 x 15 + 7.
    EXPECT_EQ(&styleAt(INT32_MIN), &kStyles[7]);
    // Adding 15 before taking the remainder would overflow a 32-bit int at this value.
    EXPECT_EQ(&styleAt(INT32_MAX), &kStyles[7]);
}

TEST(StylesTemplates, RowsAreTwoBarsOfKnownCharacters)
{
    for (const auto& tpl : kTpl)
        for (const char* row : tpl)
        {
            ASSERT_EQ(std::strlen(row), 32u) << row;
            // strspn counts the leading characters found in the set, so on failure its result is
            // the position of the first unknown one.
            EXPECT_EQ(std::strspn(row, ".xXg"), 32u) << row;
        }
}

TEST(StylesTemplates, SpotRows)
{
    // Four-on-the-floor kick of template 0, accented snares of the breaks,
    // the solid hats of template 9 and the empty clap row of template 8.
    EXPECT_STREQ(kTpl[0][0], "x...x...x...x...x...x...x...x...");
    // Capitals stand at 4, 12, 20 and 30: the last accent comes two steps later than an even
    // spacing of 8 would put it.
    EXPECT_STREQ(kTpl[2][1], "....X..x.x..X..x....X..x.x....X.");
    EXPECT_STREQ(kTpl[5][3], "x.xgx.xgx.xgx.xgx.xgx.xgx.xgx.xg");
    EXPECT_STREQ(kTpl[9][3], "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    EXPECT_STREQ(kTpl[8][2], "................................");
    EXPECT_STREQ(kTpl[7][4], "..x...x...x...x...x...x...x...x.");
    // Template row r plays on lane r, with no reordering.
    const int lanes[5] = { 0, 1, 2, 3, 4 };
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(laneOf[r], lanes[r]);
}

TEST(StylesScales, RowsEndWithTerminatorAfterFiveSixOrSeven)
{
    // Indexed by mood. A mood added without a length here gets 0, which fails below.
    const int expectedLength[kNumMoods] = { 7, 5, 7, 7, 7, 6, 7, 5, 7 };
    for (int m = 0; m < kNumMoods; ++m)
    {
        int n = 0;
        // The bound is tested first, so a row without a terminator stops at n = 8 without reading
        // further and then fails the ASSERT_LT.
        while (n < 8 && kScales[m][n] >= 0)
            ++n;
        EXPECT_EQ(n, expectedLength[m]) << kMoodNames[m];
        ASSERT_LT(n, 8) << kMoodNames[m];
        EXPECT_EQ(kScales[m][0], 0) << kMoodNames[m];
    }
    // Two rows that set the character of the feels.
    const int dreamy[8] = { 0, 2, 4, 6, 7, 9, 11, -1 };
    // Six notes and the terminator; the slot after it is not compared.
    const int alien[7] = { 0, 2, 4, 6, 8, 10, -1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kScales[kMoodDreamy][i], dreamy[i]);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(kScales[kMoodAlien][i], alien[i]);
}

TEST(StylesNames, MoodAndKeyNamesInChoiceOrder)
{
    EXPECT_STREQ(kMoodNames[0], "DARK");
    EXPECT_STREQ(kMoodNames[3], "MELANCHOLY");
    EXPECT_STREQ(kMoodNames[8], "SOUL");
    EXPECT_STREQ(kKeyNames[0], "C");
    // Keys count semitones up from C, so A is 9 and B is 11.
    EXPECT_STREQ(kKeyNames[9], "A");
    EXPECT_STREQ(kKeyNames[11], "B");
}

} // namespace
