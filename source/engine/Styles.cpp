/*
 * Defines the constant tables of style recipes, drum rows and scales with their display names, and
 * checks the first three while compiling. The tables refer to each other by index: a style's mood
 * picks a row of kScales and its drumTpl a row of kTpl. Because the tables are constexpr, the
 * static_asserts at the end can read every row, and an edit that breaks a checked rule stops the
 * build. At run time the one function left is styleAt, which reduces an index before reading
 * kStyles.
 */
#include "engine/Styles.h"

#include "core/SoundChoices.h"

namespace vlk
{

namespace
{
// Counts the characters before the terminator. It is written out as a loop because std::strlen is
// not constexpr in standard C++, and the row check has to run while compiling.
constexpr int textLength(const char* s)
{
    int n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

// Accepts only the four step characters, and letter case matters: 'X' is an accent, while 'G' is
// refused. An empty string passes, so the caller has to test the length as well.
constexpr bool templateCharsValid(const char* s)
{
    for (int i = 0; s[i] != '\0'; ++i)
        if (s[i] != '.' && s[i] != 'x' && s[i] != 'X' && s[i] != 'g')
            return false;
    return true;
}
} // namespace

// clang-format off
constexpr Style kStyles[kNumStyles] = {
    // short     name             bpm        swing  mood              kit         tpl  chop  ghost roll  hats  acidD acidS acidA  bassMode     bk leadMode      lk melD  cut   res   env   dec   drive
    { "ACID",   "ACID",          124, 134, 0.0f,  kMoodAcid,       kGrit909,   0,   0.0f, 0.1f, 0.05f,0.6f, 0.8f, 0.3f, 0.35f, kSub,       0, kGlassBell,   0, 0.25f,0.3f, 0.8f, 0.7f, 0.35f,0.35f },
    { "DRILL",  "DRILL N BASS",  165, 180, 0.05f, kMoodMelancholy, kLiveBreak, 2,   0.6f, 0.5f, 0.45f,0.8f, 0.55f,0.25f,0.3f,  kSlap,      4, kMusicBox,    0, 0.45f,0.4f, 0.7f, 0.6f, 0.3f, 0.2f  },
    { "JUNGLE", "JUNGLE",        160, 172, 0.08f, kMoodDark,       kLiveBreak, 2,   0.4f, 0.4f, 0.2f, 0.6f, 0.4f, 0.4f, 0.3f,  kSub,       3, kVoxFormant,  1, 0.3f, 0.35f,0.75f,0.6f, 0.4f, 0.3f  },
    { "DNB",    "ROLLING DNB",   170, 176, 0.0f,  kMoodDark,       kLiveBreak, 3,   0.2f, 0.3f, 0.1f, 0.7f, 0.45f,0.3f, 0.3f,  kReese,     3, kAnalogHaze,  1, 0.25f,0.3f, 0.75f,0.65f,0.35f,0.3f  },
    { "BRKCOR", "BREAKCORE",     180, 200, 0.0f,  kMoodAlien,      kWarped,    2,   0.9f, 0.3f, 0.7f, 0.9f, 0.6f, 0.2f, 0.5f,  kFmBass,    4, kBrainSquare, 0, 0.4f, 0.45f,0.85f,0.8f, 0.25f,0.6f  },
    { "BIGBT",  "BIG BEAT",      128, 138, 0.06f, kMoodRave,       kGrit909,   7,   0.2f, 0.2f, 0.1f, 0.5f, 0.55f,0.3f, 0.5f,  kRubberWah, 1, kRaveStab,    3, 0.3f, 0.35f,0.85f,0.75f,0.4f, 0.7f  },
    { "RAVE",   "RAVE HARDCORE", 138, 150, 0.0f,  kMoodRave,       kGrit909,   2,   0.3f, 0.2f, 0.15f,0.7f, 0.5f, 0.2f, 0.5f,  kReese,     1, kRaveStab,    3, 0.35f,0.4f, 0.8f, 0.8f, 0.3f, 0.5f  },
    { "BRAIN",  "BRAINDANCE",    110, 140, 0.1f,  kMoodDreamy,     kWarped,    4,   0.5f, 0.4f, 0.5f, 0.7f, 0.6f, 0.35f,0.4f,  kFmBass,    4, kBrainSquare, 0, 0.5f, 0.4f, 0.75f,0.7f, 0.3f, 0.3f  },
    { "ELECTR", "DARK ELECTRO",  126, 136, 0.0f,  kMoodDark,       kDeep808,   1,   0.0f, 0.1f, 0.1f, 0.8f, 0.6f, 0.25f,0.4f,  kFmBass,    1, kBrainSquare, 0, 0.3f, 0.3f, 0.85f,0.75f,0.3f, 0.4f  },
    { "AMBIEN", "AMBIENT IDM",    86, 104, 0.12f, kMoodDreamy,     kToyBox,    8,   0.1f, 0.3f, 0.3f, 0.3f, 0.25f,0.5f, 0.2f,  kSub,       3, kAnalogHaze,  1, 0.2f, 0.25f,0.6f, 0.4f, 0.5f, 0.1f  },
    { "FUNK",   "BROKEN FUNK",    98, 116, 0.18f, kMoodFunky,      kLiveBreak, 6,   0.1f, 0.6f, 0.1f, 0.7f, 0.4f, 0.4f, 0.3f,  kSlap,      2, kVelvetEp,    1, 0.35f,0.35f,0.7f, 0.55f,0.4f, 0.2f  },
    { "WARPFK", "WARPED FUNK",   100, 108, 0.22f, kMoodSoul,       kWarped,    5,   0.3f, 0.6f, 0.35f,0.7f, 0.35f,0.6f, 0.4f,  kRubberWah, 2, kVoxFormant,  0, 0.4f, 0.3f, 0.7f, 0.6f, 0.45f,0.3f  },
    { "SLAPDN", "SLAP DNB",      168, 178, 0.04f, kMoodFunky,      kLiveBreak, 9,   0.5f, 0.6f, 0.4f, 0.8f, 0.4f, 0.3f, 0.3f,  kSlap,      4, kVelvetEp,    1, 0.35f,0.4f, 0.7f, 0.6f, 0.3f, 0.2f  },
    { "TOYBOX", "MUSIC BOX IDM", 112, 132, 0.08f, kMoodMelancholy, kToyBox,    4,   0.4f, 0.4f, 0.55f,0.6f, 0.3f, 0.4f, 0.3f,  kSub,       0, kMusicBox,    2, 0.6f, 0.3f, 0.65f,0.55f,0.4f, 0.1f  },
    { "SPECTR", "SPECTRAL STEP", 134, 144, 0.1f,  kMoodHypno,      kDeep808,   3,   0.3f, 0.3f, 0.25f,0.6f, 0.5f, 0.45f,0.45f, kFmBass,    1, kVoxFormant,  3, 0.3f, 0.35f,0.8f, 0.7f, 0.35f,0.35f },
};

// Two bars of sixteenths per row: kick, snare, clap, closed hat, open hat.
// "x" hit, "X" accented hit, "g" ghost hit kept only by chance, "." nothing.
constexpr const char* kTpl[kNumTemplates][kTplRows] = {
    /* 0 */ { "x...x...x...x...x...x...x...x...", "....x.......x.......x.......x...", "................................", "..x...x...x...x...x...x...x...x.", "..x...x...x...x...x...x...x...x." },
    /* 1 */ { "x......x..x.....x......x..x..x..", "....x.......x.......x.......x...", "............x...............x...", "x.xxx.xxx.xxx.xxx.xxx.xxx.xxx.xx", "................................" },
    /* 2 */ { "x.x.......xx....x.x.......x.....", "....X..x.x..X..x....X..x.x....X.", "................................", "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", "..............x...............x." },
    /* 3 */ { "x.........x.....x.........x..x..", "....X.......X.......X..g....X...", "................................", "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.xx", "......x...............x........." },
    /* 4 */ { "x..x..x...x.x...x.....x..x..x...", "....x..g.x..x.g.....x.g...x.x..g", "...........x...............x....", "xx.xx.x.xx.xx.x.xx.xx.xx.x.xxx.x", "................................" },
    /* 5 */ { "x......x..x.....x.....x...x.....", "........X..g...g........X..g.g..", "........x...............x.......", "x.xgx.xgx.xgx.xgx.xgx.xgx.xgx.xg", "..............x...............x." },
    /* 6 */ { "x......x..x.....x.....x.x.......", "....X..g....X..g....X..g....X.g.", "................................", "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", "......x...............x........." },
    /* 7 */ { "x.....x...x.....x.....x...x..x..", "....X.......X.......X.......X...", "....x.......x.......x.......x...", "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", "..x...x...x...x...x...x...x...x." },
    /* 8 */ { "x...........x...........x.......", "........x...............x.......", "................................", "..x...x...x...x...x...x...x...x.", "................................" },
    /* 9 */ { "x.x...x...x..x..x.x.....x.x..x..", "....X..g.g..X..g....X.gg.g..X..g", "................................", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "......x.......x.......x........." },
};
// clang-format on

constexpr int kScales[kNumMoods][8] = {
    /* DARK       */ { 0, 1, 3, 5, 7, 8, 10, -1 },
    /* ACID       */ { 0, 3, 5, 7, 10, -1, -1, -1 },
    /* FUNKY      */ { 0, 2, 3, 5, 7, 9, 10, -1 },
    /* MELANCHOLY */ { 0, 2, 3, 5, 7, 8, 10, -1 },
    /* DREAMY     */ { 0, 2, 4, 6, 7, 9, 11, -1 },
    /* ALIEN      */ { 0, 2, 4, 6, 8, 10, -1, -1 },
    /* RAVE       */ { 0, 2, 3, 5, 7, 8, 10, -1 },
    /* HYPNO      */ { 0, 3, 5, 7, 10, -1, -1, -1 },
    /* SOUL       */ { 0, 2, 3, 5, 7, 9, 10, -1 },
};

// Read from the style rows so the parameter choices can never disagree with the table.
const char* const kStyleNames[kNumStyles] = {
    kStyles[0].name,  kStyles[1].name,  kStyles[2].name,  kStyles[3].name,  kStyles[4].name,
    kStyles[5].name,  kStyles[6].name,  kStyles[7].name,  kStyles[8].name,  kStyles[9].name,
    kStyles[10].name, kStyles[11].name, kStyles[12].name, kStyles[13].name, kStyles[14].name,
};

// Entry n names mood n, so the order must follow MoodIndex and the rows of kScales: kMoodHypno is
// 7 and entry 7 is "HYPNO". The checks below do not look at names, so a reordering has to be made
// in all three places.
const char* const kMoodNames[kNumMoods] = { "DARK",  "ACID", "FUNKY", "MELANCHOLY", "DREAMY",
                                            "ALIEN", "RAVE", "HYPNO", "SOUL" };

// The index is the number of semitones above C, because degNote adds the reduced key straight to
// the pitch: key 9 is "A" and raises a note by 9.
const char* const kKeyNames[kNumKeys] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

const Style& styleAt(int index) noexcept
{
    // Any int is accepted: 15 wraps to row 0 and -1 to row 14. The reference points into the
    // constant table, so it stays valid for the whole run.
    return kStyles[wrapIndex(index, kNumStyles)];
}

namespace
{
// The table stores pointers, so the compiler alone would accept a row that is one character short.
// This check compares each row's length with kTplSteps. A row left out of the table would be a
// null pointer, and reading it here is not allowed in a constant expression, so that stops the
// build too.
constexpr bool templatesWellFormed()
{
    for (const auto& tpl : kTpl)
        for (const char* row : tpl)
            if (textLength(row) != kTplSteps || ! templateCharsValid(row))
                return false;
    return true;
}

// Checks the tempo range and the fields with a fixed set of choices: mood and drumTpl against
// their table sizes, kit and bassKind as 0 to 4, leadKind as 0 to 3. Equal bpmMin and bpmMax are
// allowed. The density and amount values, bassMode and leadMode are not tested, so a change to
// those has to be checked by hand. If a new kit, bass kind or lead kind is added, the plain
// numbers here must grow with it.
constexpr bool stylesInRange()
{
    for (const Style& s : kStyles)
        if (s.bpmMin > s.bpmMax || s.mood < 0 || s.mood >= kNumMoods || s.kit < 0 || s.kit > 4 || s.drumTpl < 0
            || s.drumTpl >= kNumTemplates || s.bassKind < 0 || s.bassKind > 4 || s.leadKind < 0 || s.leadKind > 3)
            return false;
    return true;
}

// Every scale starts on the root, rises within the octave and holds at least
// five notes before its -1 terminator (the generators read index 4).
constexpr bool scalesWellFormed()
{
    for (const auto& row : kScales)
    {
        // Offset 0 has to come first so that degree 0 is the key itself.
        if (row[0] != 0)
            return false;
        // Starts at 1 because entry 0 is already checked and the loop compares each entry with the
        // one before it.
        int n = 1;
        // The n < 8 test comes first so the loop never reads past the row. The -1 terminator ends
        // the rise, since it is lower than any offset: ACID, with 0, 3, 5, 7, 10, stops at n = 5.
        while (n < 8 && row[n] > row[n - 1] && row[n] < 12)
            ++n;
        // n = 8 would mean a full row with no room for the terminator, and testing it before
        // row[n] keeps that read inside the array. For ACID n is 5 and row[5] is -1, so the row
        // passes.
        if (n < 5 || n >= 8 || row[n] != -1)
            return false;
    }
    return true;
}

// A constexpr function must be defined before a constant expression can call it, so these asserts
// stay below both the tables and the checks.
static_assert(templatesWellFormed(), "every template row is 32 known characters");
// The scale code depends on this: scaleLength counts up to the -1, and degreePitch divides by that
// count, so an empty row would divide by zero.
static_assert(scalesWellFormed(), "every scale is a rising row of 5 to 7 offsets ending in -1");
static_assert(stylesInRange(), "style rows point inside the other tables");
} // namespace

} // namespace vlk
