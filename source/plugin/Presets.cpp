/*
 * Holds the presets as constant data: each row of kPresets joins a name and a bank with two
 * styles, three numbers and a list of parameter values. The lists name parameters by the ids of
 * the parameter table and give plain values in that table's ranges, with choices written as
 * positions. The compiler checks neither ids nor ranges, so a misspelt id or a position past the
 * last choice still builds.
 */
#include "plugin/Presets.h"

namespace vlk
{

// The rows of kPresets spell these names out again and follow the same bank order, so a renamed
// bank has to be changed in both places to keep them equal.
const char* const kPresetBankNames[kNumPresetBanks] = { "ACID",         "WARPED FUNK",  "BRAINDANCE",      "AMBIENT",
                                                        "DRILL N BASS", "JUNGLE / DNB", "RAVE / BIG BEAT", "ELECTRO",
                                                        "BREAKCORE",    "FUNK" };

namespace
{
// Style indices, named as the style table names them.
enum : std::int32_t
{
    // The values are positions in the style list that the styleA and styleB parameters choose
    // from, 0 to 14. They are written out, so a reordered style table does not move them along,
    // and every preset would then point at other styles.
    ACID = 0,
    DRILL_N_BASS = 1,
    JUNGLE = 2,
    ROLLING_DNB = 3,
    BREAKCORE = 4,
    BIG_BEAT = 5,
    RAVE_HARDCORE = 6,
    BRAINDANCE = 7,
    DARK_ELECTRO = 8,
    AMBIENT_IDM = 9,
    BROKEN_FUNK = 10,
    WARPED_FUNK = 11,
    SLAP_DNB = 12,
    MUSIC_BOX_IDM = 13,
    SPECTRAL_STEP = 14
};

// Choice indices used by the lists below.
constexpr float H1 = 1, H1_2 = 3, H1_3 = 5, H2_3 = 6, ALL_HEADS = 7;
// Positions in kLeadModeNames, kept as float because a list entry holds a float; the leadMode
// setter casts it back to int. MUSIC_BOX is a lead sound, MUSIC_BOX_IDM a style.
constexpr float VELVET_EP = 0, ANALOG_HAZE = 1, VOX_FORMANT = 2, MUSIC_BOX = 3, BRAIN_SQUARE = 4, RAVE_STAB = 5,
                GLASS_BELL = 6;
// Positions in kBassModeNames. No list here selects FM BASS, position 4, so it has no constant.
constexpr float SUB = 0, REESE = 1, RUBBER_WAH = 2, SLAP = 3;
// Positions in kKitNames; position 0, GRIT 909, is the kit parameter's default and is not named
// here. WARPED is a drum kit, not the style WARPED_FUNK.
constexpr float DEEP_808 = 1, WARPED = 2, LIVE_BREAK = 3, TOY_BOX = 4;
// Positions in the names of the mood parameter, which runs from 0 to 8 and defaults to 1.
constexpr float FUNKY = 2, MELANCHOLY = 3, DREAMY = 4, HYPNO = 7, SOUL = 8;

// clang-format off
constexpr PresetParam p00[] = { { "acidCut", 0.28f }, { "acidRes", 0.85f }, { "acidEnv", 0.75f }, { "acidDec", 0.3f }, { "acidDrive", 0.4f } };
// A list's number is the index of its row in kPresets: p01 belongs to row 1, "Chicago Night Acid".
// A preset inserted in the middle breaks this match for all rows after it, though the rows still
// name their lists correctly.
constexpr PresetParam p01[] = { { "acidCut", 0.22f }, { "acidRes", 0.9f }, { "acidEnv", 0.8f }, { "echoHeads", H1_3 }, { "echoMix", 0.4f } };
// acidWave runs from saw at 0, its default, to square at 1.
constexpr PresetParam p02[] = { { "acidWave", 1.0f }, { "acidCut", 0.32f }, { "acidRes", 0.8f }, { "acidSlide", 0.7f } };
constexpr PresetParam p03[] = { { "acidDrive", 0.85f }, { "acidRes", 0.88f }, { "drive", 0.4f } };
constexpr PresetParam p04[] = { { "mood", HYPNO }, { "acidCut", 0.3f }, { "echoWow", 0.5f } };
// ALL_HEADS is 7, which is also the default of echoHeads; the entry states it outright, so this
// preset does not depend on the table's default.
constexpr PresetParam p05[] = { { "echoHeads", ALL_HEADS }, { "echoWow", 0.7f }, { "echoFb", 0.6f }, { "acidCut", 0.25f } };

// Values are plain, not percentages: swing ends at 0.6, so 0.22 is shown as 37%.
constexpr PresetParam p06[] = { { "leadMode", VOX_FORMANT }, { "leadVowel", 0.35f }, { "bassMode", RUBBER_WAH }, { "bassWah", 0.75f }, { "swing", 0.22f } };
constexpr PresetParam p07[] = { { "leadMode", VOX_FORMANT }, { "leadVowel", 0.6f }, { "leadVib", 0.45f }, { "crushRate", 0.15f } };
// VELVET_EP is 0, the default of leadMode, so this entry spells out the default, as it does in the
// later lists that use it.
constexpr PresetParam p08[] = { { "leadMode", VELVET_EP }, { "bassMode", RUBBER_WAH }, { "mood", SOUL } };
constexpr PresetParam p09[] = { { "leadMode", VOX_FORMANT }, { "leadVowel", 0.1f }, { "drumCrush", 0.3f } };
// H1_2 is 3, the sum of head 1 and head 2.
constexpr PresetParam p10[] = { { "leadMode", VOX_FORMANT }, { "leadVib", 0.6f }, { "echoHeads", H1_2 } };
constexpr PresetParam p11[] = { { "bassMode", RUBBER_WAH }, { "bassWah", 0.9f }, { "bassGlide", 0.45f } };

constexpr PresetParam p12[] = { { "leadMode", BRAIN_SQUARE }, { "crushBits", 0.2f } };
constexpr PresetParam p13[] = { { "leadMode", MUSIC_BOX }, { "kit", TOY_BOX } };
constexpr PresetParam p14[] = { { "leadMode", MUSIC_BOX }, { "mood", MELANCHOLY }, { "revMix", 0.4f } };
constexpr PresetParam p15[] = { { "kit", WARPED }, { "drumCrush", 0.25f } };
// H2_3 is 6 = 2 + 4: heads 2 and 3 without head 1.
constexpr PresetParam p16[] = { { "leadMode", GLASS_BELL }, { "echoHeads", H2_3 } };
constexpr PresetParam p17[] = { { "crushRate", 0.3f }, { "leadMode", MUSIC_BOX } };

constexpr PresetParam p18[] = { { "leadMode", ANALOG_HAZE }, { "revMix", 0.5f }, { "echoWow", 0.6f } };
// echoFb ends at 0.95, not 1, so 0.7 is already 74% of its range.
constexpr PresetParam p19[] = { { "leadMode", ANALOG_HAZE }, { "echoHeads", ALL_HEADS }, { "echoFb", 0.7f } };
constexpr PresetParam p20[] = { { "leadMode", ANALOG_HAZE }, { "mood", DREAMY }, { "revSize", 0.9f } };
constexpr PresetParam p21[] = { { "leadMode", GLASS_BELL }, { "revMix", 0.45f } };

// SLAP is bass sound 3; the style of a similar name, SLAP_DNB, is 12 and stands in the preset's
// row, not in its list.
constexpr PresetParam p22[] = { { "bassMode", SLAP }, { "leadMode", VELVET_EP } };
constexpr PresetParam p23[] = { { "bassMode", SLAP }, { "bassGlide", 0.4f }, { "mood", FUNKY } };
constexpr PresetParam p24[] = { { "kit", LIVE_BREAK } };
constexpr PresetParam p25[] = { { "leadMode", VELVET_EP }, { "mood", SOUL } };
// 0.08 of a range that ends at 0.6 is shown as 13%.
constexpr PresetParam p26[] = { { "swing", 0.08f } };

// SUB is 0, the default of bassMode, stated outright.
constexpr PresetParam p27[] = { { "bassMode", SUB } };
// Twice the default bassDetune of 0.3.
constexpr PresetParam p28[] = { { "bassMode", REESE }, { "bassDetune", 0.6f } };
constexpr PresetParam p29[] = { { "leadMode", VOX_FORMANT } };
constexpr PresetParam p30[] = { { "leadMode", ANALOG_HAZE } };

constexpr PresetParam p31[] = { { "drive", 0.5f }, { "acidDrive", 0.7f } };
constexpr PresetParam p32[] = { { "leadMode", RAVE_STAB } };
constexpr PresetParam p33[] = { { "bassMode", RUBBER_WAH }, { "drive", 0.45f } };
constexpr PresetParam p34[] = { { "leadMode", RAVE_STAB }, { "bassMode", REESE } };

constexpr PresetParam p35[] = { { "kit", DEEP_808 } };
// H1 is 1, a single head, against the default of all three.
constexpr PresetParam p36[] = { { "leadMode", BRAIN_SQUARE }, { "echoHeads", H1 } };

constexpr PresetParam p37[] = { { "crushBits", 0.3f } };
constexpr PresetParam p38[] = { { "leadMode", MUSIC_BOX } };

constexpr PresetParam p39[] = { { "leadMode", VELVET_EP }, { "bassMode", SLAP } };
constexpr PresetParam p40[] = { { "leadMode", BRAIN_SQUARE }, { "leadBright", 0.8f }, { "mood", FUNKY } };
constexpr PresetParam p41[] = { { "mood", SOUL }, { "leadMode", VELVET_EP } };
// clang-format on

template <int N>
constexpr int countOf(const PresetParam (&)[N])
{
    // The size comes from the array's type, so it follows the list when entries are added: p00
    // gives 5. A pointer does not match the parameter and fails to compile.
    return N;
}
} // namespace

// Expands to two initialisers, the list's address and its length, for the last two fields of a
// row, so the two cannot drift apart. The lists have static storage, which keeps the addresses
// valid for the whole run. C++ has no arrays of length zero, so a preset without changes, such as
// the last row, writes nullptr and 0 itself; code that walks a list has to go by the count.
#define VLK_LIST(list) list, countOf(list)

// clang-format off
const Preset kPresets[kNumPresets] = {
    { "Ladder Squelch 303",   "ACID",            ACID,          ACID,          0.0f,  0.3f, 101,  VLK_LIST(p00) },
    { "Chicago Night Acid",   "ACID",            ACID,          DARK_ELECTRO,  0.2f,  0.4f, 102,  VLK_LIST(p01) },
    { "Square Rubber Acid",   "ACID",            ACID,          BRAINDANCE,    0.3f,  0.5f, 103,  VLK_LIST(p02) },
    { "Distorted Mind Acid",  "ACID",            ACID,          BREAKCORE,     0.25f, 0.6f, 104,  VLK_LIST(p03) },
    { "Hypnotic 1993",        "ACID",            ACID,          SPECTRAL_STEP, 0.3f,  0.2f, 105,  VLK_LIST(p04) },
    { "Analog Tape Acid",     "ACID",            ACID,          AMBIENT_IDM,   0.25f, 0.3f, 106,  VLK_LIST(p05) },

    { "Rubber Lips Funk",     "WARPED FUNK",     WARPED_FUNK,   BROKEN_FUNK,   0.2f,  0.4f, 201,  VLK_LIST(p06) },
    { "Window Glass Vox",     "WARPED FUNK",     WARPED_FUNK,   BRAINDANCE,    0.3f,  0.5f, 202,  VLK_LIST(p07) },
    { "Velvet EP Warp",       "WARPED FUNK",     WARPED_FUNK,   BROKEN_FUNK,   0.5f,  0.3f, 203,  VLK_LIST(p08) },
    { "Talkbox Tantrum",      "WARPED FUNK",     WARPED_FUNK,   BREAKCORE,     0.25f, 0.7f, 204,  VLK_LIST(p09) },
    { "Pitch-Bent Lover",     "WARPED FUNK",     WARPED_FUNK,   SPECTRAL_STEP, 0.3f,  0.4f, 205,  VLK_LIST(p10) },
    { "Slow Wah Strut",       "WARPED FUNK",     WARPED_FUNK,   BROKEN_FUNK,   0.6f,  0.2f, 206,  VLK_LIST(p11) },

    { "Brain Square Lead",    "BRAINDANCE",      BRAINDANCE,    BRAINDANCE,    0.0f,  0.5f, 301,  VLK_LIST(p12) },
    { "Prepared Toy Piano",   "BRAINDANCE",      MUSIC_BOX_IDM, BRAINDANCE,    0.3f,  0.4f, 302,  VLK_LIST(p13) },
    { "Music Box Melancholy", "BRAINDANCE",      MUSIC_BOX_IDM, AMBIENT_IDM,   0.4f,  0.3f, 303,  VLK_LIST(p14) },
    { "Ratchet Brain Drill",  "BRAINDANCE",      BRAINDANCE,    DRILL_N_BASS,  0.5f,  0.8f, 304,  VLK_LIST(p15) },
    { "Glass Bell Garden",    "BRAINDANCE",      BRAINDANCE,    AMBIENT_IDM,   0.5f,  0.3f, 305,  VLK_LIST(p16) },
    { "Crunchy Lullaby",      "BRAINDANCE",      MUSIC_BOX_IDM, BREAKCORE,     0.3f,  0.6f, 306,  VLK_LIST(p17) },

    { "Selected Haze",        "AMBIENT",         AMBIENT_IDM,   AMBIENT_IDM,   0.0f,  0.2f, 401,  VLK_LIST(p18) },
    { "Tape Hiss Sunrise",    "AMBIENT",         AMBIENT_IDM,   MUSIC_BOX_IDM, 0.3f,  0.2f, 402,  VLK_LIST(p19) },
    { "Frozen Lake Pads",     "AMBIENT",         AMBIENT_IDM,   SPECTRAL_STEP, 0.3f,  0.1f, 403,  VLK_LIST(p20) },
    { "Bell Fog",             "AMBIENT",         AMBIENT_IDM,   BRAINDANCE,    0.4f,  0.3f, 404,  VLK_LIST(p21) },

    { "Slap Bass Frenzy",     "DRILL N BASS",    SLAP_DNB,      DRILL_N_BASS,  0.3f,  0.6f, 501,  VLK_LIST(p22) },
    { "Fretless Breakdown",   "DRILL N BASS",    SLAP_DNB,      BROKEN_FUNK,   0.3f,  0.5f, 502,  VLK_LIST(p23) },
    { "Machine Gun Snares",   "DRILL N BASS",    DRILL_N_BASS,  BREAKCORE,     0.4f,  0.9f, 503,  VLK_LIST(p24) },
    { "Jazz Chord Drill",     "DRILL N BASS",    DRILL_N_BASS,  SLAP_DNB,      0.5f,  0.6f, 504,  VLK_LIST(p25) },
    { "Hyper Funk Kit",       "DRILL N BASS",    SLAP_DNB,      SLAP_DNB,      0.0f,  0.7f, 505,  VLK_LIST(p26) },

    { "Dark Amen Rollers",    "JUNGLE / DNB",    JUNGLE,        ROLLING_DNB,   0.3f,  0.5f, 601,  VLK_LIST(p27) },
    { "Reese Pressure",       "JUNGLE / DNB",    ROLLING_DNB,   ROLLING_DNB,   0.0f,  0.4f, 602,  VLK_LIST(p28) },
    { "Ragga Vox Jungle",     "JUNGLE / DNB",    JUNGLE,        WARPED_FUNK,   0.3f,  0.5f, 603,  VLK_LIST(p29) },
    { "Atmos Roll",           "JUNGLE / DNB",    ROLLING_DNB,   AMBIENT_IDM,   0.35f, 0.3f, 604,  VLK_LIST(p30) },

    { "Punk Rave Breaks",     "RAVE / BIG BEAT", BIG_BEAT,      RAVE_HARDCORE, 0.3f,  0.6f, 701,  VLK_LIST(p31) },
    { "Hoover Stab Rave",     "RAVE / BIG BEAT", RAVE_HARDCORE, RAVE_HARDCORE, 0.0f,  0.5f, 702,  VLK_LIST(p32) },
    { "Smack Big Beat",       "RAVE / BIG BEAT", BIG_BEAT,      DARK_ELECTRO,  0.3f,  0.5f, 703,  VLK_LIST(p33) },
    { "Warehouse 1992",       "RAVE / BIG BEAT", RAVE_HARDCORE, JUNGLE,        0.4f,  0.6f, 704,  VLK_LIST(p34) },

    { "Detroit 808 Ghost",    "ELECTRO",         DARK_ELECTRO,  DARK_ELECTRO,  0.0f,  0.3f, 801,  VLK_LIST(p35) },
    { "Laser Grid",           "ELECTRO",         DARK_ELECTRO,  SPECTRAL_STEP, 0.4f,  0.4f, 802,  VLK_LIST(p36) },

    { "Shredded Amen Core",   "BREAKCORE",       BREAKCORE,     BREAKCORE,     0.0f,  0.9f, 901,  VLK_LIST(p37) },
    { "Cartoon Violence",     "BREAKCORE",       BREAKCORE,     MUSIC_BOX_IDM, 0.4f,  0.9f, 902,  VLK_LIST(p38) },

    { "Broken Funk Pocket",   "FUNK",            BROKEN_FUNK,   BROKEN_FUNK,   0.0f,  0.3f, 1001, VLK_LIST(p39) },
    { "Clavinet Fever",       "FUNK",            BROKEN_FUNK,   WARPED_FUNK,   0.3f,  0.4f, 1002, VLK_LIST(p40) },
    { "Soul 9ths",            "FUNK",            BROKEN_FUNK,   SLAP_DNB,      0.3f,  0.3f, 1003, VLK_LIST(p41) },
    { "Spectral Step",        "FUNK",            SPECTRAL_STEP, WARPED_FUNK,   0.3f,  0.4f, 1004, nullptr, 0 },
};
// clang-format on

#undef VLK_LIST

} // namespace vlk
