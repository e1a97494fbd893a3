// The parameter table and the engine's parameter record. The table is what
// hosts see and what saved sessions are keyed by, and the record's memory
// order is what the voices read through their sub-records, so both are
// checked row by row against an independent transcription.

#include "core/Params.h"
#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

using vlk::ParamKind;

constexpr auto F = ParamKind::Float;
constexpr auto C = ParamKind::Choice;
constexpr auto B = ParamKind::Bool;

struct RowCase
{
    const char* id;
    const char* name;
    ParamKind kind;
    float min, max, def;
};

// clang-format off
const RowCase kExpectedRows[vlk::kNumParams] = {
    { "filter",     "DJ Filter",    F, -1.0f, 1.0f, 0.0f },
    { "drive",      "Drive",        F, 0.0f, 1.0f, 0.15f },
    { "echoMix",    "Echo",         F, 0.0f, 1.0f, 0.35f },
    { "revMix",     "Reverb",       F, 0.0f, 1.0f, 0.25f },
    { "acidCut",    "Acid Cutoff",  F, 0.0f, 1.0f, 0.35f },
    { "acidRes",    "Acid Reso",    F, 0.0f, 1.0f, 0.7f },
    { "acidEnv",    "Acid Env",     F, 0.0f, 1.0f, 0.6f },
    { "acidDec",    "Acid Decay",   F, 0.0f, 1.0f, 0.35f },
    { "acidAcc",    "Accent",       F, 0.0f, 1.0f, 0.6f },
    { "acidSlide",  "Slide Time",   F, 0.0f, 1.0f, 0.5f },
    { "acidWave",   "Saw/Square",   F, 0.0f, 1.0f, 0.0f },
    { "acidDrive",  "Acid Drive",   F, 0.0f, 1.0f, 0.3f },
    { "acidTune",   "Acid Tune",    F, -1.0f, 1.0f, 0.0f },
    { "acidVol",    "Acid Level",   F, 0.0f, 1.0f, 0.8f },
    { "acidEcho",   "Acid Echo",    F, 0.0f, 1.0f, 0.3f },
    { "acidRev",    "Acid Reverb",  F, 0.0f, 1.0f, 0.15f },
    { "kit",        "Drum Kit",     C, 0.0f, 4.0f, 0.0f },
    { "drumPitch",  "Drum Pitch",   F, -12.0f, 12.0f, 0.0f },
    { "drumDecay",  "Drum Decay",   F, 0.0f, 1.0f, 0.5f },
    { "drumCrush",  "Drum Crush",   F, 0.0f, 1.0f, 0.0f },
    { "kickTune",   "Kick Tune",    F, 0.0f, 1.0f, 0.5f },
    { "kickDecay",  "Kick Decay",   F, 0.0f, 1.0f, 0.5f },
    { "snareTone",  "Snare Tone",   F, 0.0f, 1.0f, 0.5f },
    { "hatDecay",   "Hat Decay",    F, 0.0f, 1.0f, 0.5f },
    { "bassMode",   "Bass Sound",   C, 0.0f, 4.0f, 0.0f },
    { "bassCut",    "Bass Tone",    F, 0.0f, 1.0f, 0.5f },
    { "bassWah",    "Bass Wah",     F, 0.0f, 1.0f, 0.5f },
    { "bassGlide",  "Bass Glide",   F, 0.0f, 1.0f, 0.2f },
    { "bassDrive",  "Bass Drive",   F, 0.0f, 1.0f, 0.2f },
    { "bassDetune", "Bass Detune",  F, 0.0f, 1.0f, 0.3f },
    { "bassTune",   "Bass Tune",    F, -1.0f, 1.0f, 0.0f },
    { "bassVol",    "Bass Level",   F, 0.0f, 1.0f, 0.8f },
    { "leadMode",   "Lead Sound",   C, 0.0f, 6.0f, 0.0f },
    { "leadBright", "Brightness",   F, 0.0f, 1.0f, 0.5f },
    { "leadVowel",  "Vowel",        F, 0.0f, 1.0f, 0.3f },
    { "leadVib",    "Vibrato",      F, 0.0f, 1.0f, 0.2f },
    { "leadAtk",    "Attack",       F, 0.0f, 1.0f, 0.05f },
    { "leadRel",    "Release",      F, 0.0f, 1.0f, 0.4f },
    { "leadDetune", "Detune",       F, 0.0f, 1.0f, 0.3f },
    { "leadVol",    "Lead Level",   F, 0.0f, 1.0f, 0.7f },
    { "echoHeads",  "Echo Heads",   C, 0.0f, 7.0f, 7.0f },
    { "echoTime",   "Echo Time",    F, 0.125f, 1.0f, 0.375f },
    { "echoFb",     "Echo Repeats", F, 0.0f, 0.95f, 0.45f },
    { "echoWow",    "Tape Wow",     F, 0.0f, 1.0f, 0.3f },
    { "revSize",    "Reverb Size",  F, 0.0f, 1.0f, 0.6f },
    { "revDamp",    "Reverb Damp",  F, 0.0f, 1.0f, 0.5f },
    { "crushBits",  "Bit Crush",    F, 0.0f, 1.0f, 0.0f },
    { "crushRate",  "Rate Crush",   F, 0.0f, 1.0f, 0.0f },
    { "styleA",     "Style A",      C, 0.0f, 14.0f, 0.0f },
    { "styleB",     "Style B",      C, 0.0f, 14.0f, 2.0f },
    { "fusion",     "Fusion",       F, 0.0f, 1.0f, 0.3f },
    { "chaos",      "Chaos",        F, 0.0f, 1.0f, 0.4f },
    { "mood",       "Feel",         C, 0.0f, 8.0f, 1.0f },
    { "key",        "Key",          C, 0.0f, 11.0f, 9.0f },
    { "swing",      "Swing",        F, 0.0f, 0.6f, 0.0f },
    { "density",    "Density",      F, 0.0f, 1.0f, 0.5f },
    { "drumVol",    "Drums Level",  F, 0.0f, 1.0f, 0.85f },
    { "drumEcho",   "Drums Echo",   F, 0.0f, 1.0f, 0.05f },
    { "leadEcho",   "Lead Echo",    F, 0.0f, 1.0f, 0.35f },
    { "leadRev",    "Lead Reverb",  F, 0.0f, 1.0f, 0.4f },
    { "stutRate",   "Stutter Rate", C, 0.0f, 3.0f, 1.0f },
    { "playTarget", "Keys Play",    C, 0.0f, 3.0f, 3.0f },
    { "scaleLock",  "Scale Lock",   B, 0.0f, 1.0f, 1.0f },
    { "master",     "Master",       F, 0.0f, 1.0f, 0.8f },
};
// clang-format on

// ---- the engine record, field by field, in memory order ---------------------

enum class FieldType
{
    Int,
    Float,
    Bool
};

template <typename T>
constexpr FieldType fieldTypeOf()
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool>,
                  "engine parameters are int, float or bool");
    return std::is_same_v<T, int> ? FieldType::Int : std::is_same_v<T, float> ? FieldType::Float : FieldType::Bool;
}

struct Field
{
    const char* path; // "drum.kit", "acidCut", ...
    FieldType type;
    std::size_t offset;
    double (*get)(const vlk::Params&);
    FieldType expectedType;
    double expectedAtConstruction;

    std::string name() const
    {
        const std::string p = path;
        const auto dot = p.rfind('.');
        return dot == std::string::npos ? p : p.substr(dot + 1);
    }
};

#define VLK_FIELD(path, type, initial)                                                                        \
    Field                                                                                                     \
    {                                                                                                         \
        #path, fieldTypeOf<decltype(std::declval<vlk::Params&>().path)>(), offsetof(vlk::Params, path),     \
            [](const vlk::Params& p) { return static_cast<double>(p.path); }, FieldType::type,               \
            static_cast<double>(initial)                                                                      \
    }

// Every field of vlk::Params, in the memory order the voices rely on, with
// its value at construction.
// clang-format off
const std::vector<Field>& allFields()
{
    static const std::vector<Field> fields = {
        VLK_FIELD(drum.kit, Int, 0),
        VLK_FIELD(drum.drumPitch, Float, 0.0f),
        VLK_FIELD(drum.drumDecay, Float, 0.5f),
        VLK_FIELD(drum.drumCrush, Float, 0.0f),
        VLK_FIELD(drum.kickTune, Float, 0.5f),
        VLK_FIELD(drum.kickDecay, Float, 0.5f),
        VLK_FIELD(drum.snareTone, Float, 0.5f),
        VLK_FIELD(drum.hatDecay, Float, 0.5f),
        VLK_FIELD(drumGain, Float, 0.8f),
        VLK_FIELD(acid.acidCut, Float, 0.35f),
        VLK_FIELD(acid.acidRes, Float, 0.7f),
        VLK_FIELD(acid.acidEnv, Float, 0.6f),
        VLK_FIELD(acid.acidDec, Float, 0.35f),
        VLK_FIELD(acid.acidAcc, Float, 0.6f),
        VLK_FIELD(acid.acidSlide, Float, 0.5f),
        VLK_FIELD(acid.acidWave, Float, 0.0f),
        VLK_FIELD(acid.acidDrive, Float, 0.3f),
        VLK_FIELD(acid.acidTune, Float, 0.0f),
        VLK_FIELD(acid.acidGain, Float, 0.8f),
        VLK_FIELD(bass.bassMode, Int, 0),
        VLK_FIELD(bass.bassCut, Float, 0.5f),
        VLK_FIELD(bass.bassWah, Float, 0.5f),
        VLK_FIELD(bass.bassGlide, Float, 0.2f),
        VLK_FIELD(bass.bassDrive, Float, 0.2f),
        VLK_FIELD(bass.bassTune, Float, 0.0f),
        VLK_FIELD(bass.bassDetune, Float, 0.3f),
        VLK_FIELD(bass.bassGain, Float, 0.8f),
        VLK_FIELD(lead.leadMode, Int, 0),
        VLK_FIELD(lead.leadBright, Float, 0.5f),
        VLK_FIELD(lead.leadAtk, Float, 0.05f),
        VLK_FIELD(lead.leadRel, Float, 0.4f),
        VLK_FIELD(lead.leadVowel, Float, 0.3f),
        VLK_FIELD(lead.leadVib, Float, 0.2f),
        VLK_FIELD(lead.leadDetune, Float, 0.3f),
        VLK_FIELD(lead.leadGain, Float, 0.7f),
        VLK_FIELD(lead.bend, Float, 0.0f),
        VLK_FIELD(echoHeads, Int, 7),
        VLK_FIELD(echoTime, Float, 0.375f),
        VLK_FIELD(echoFb, Float, 0.45f),
        VLK_FIELD(echoWow, Float, 0.3f),
        VLK_FIELD(echoMix, Float, 0.35f),
        VLK_FIELD(revSize, Float, 0.6f),
        VLK_FIELD(revDamp, Float, 0.5f),
        VLK_FIELD(revMix, Float, 0.25f),
        VLK_FIELD(crushBits, Float, 0.0f),
        VLK_FIELD(crushRate, Float, 0.0f),
        VLK_FIELD(filter, Float, 0.0f),
        VLK_FIELD(drive, Float, 0.15f),
        VLK_FIELD(master, Float, 0.8f),
        VLK_FIELD(drumVol, Float, 0.85f),
        VLK_FIELD(acidVol, Float, 0.8f),
        VLK_FIELD(bassVol, Float, 0.8f),
        VLK_FIELD(leadVol, Float, 0.7f),
        VLK_FIELD(drumEcho, Float, 0.05f),
        VLK_FIELD(acidEcho, Float, 0.3f),
        VLK_FIELD(bassEcho, Float, 0.05f),
        VLK_FIELD(leadEcho, Float, 0.35f),
        VLK_FIELD(drumRev, Float, 0.1f),
        VLK_FIELD(acidRev, Float, 0.15f),
        VLK_FIELD(bassRev, Float, 0.05f),
        VLK_FIELD(leadRev, Float, 0.4f),
        VLK_FIELD(swing, Float, 0.0f),
        VLK_FIELD(stutLen, Float, 0.125f),
        VLK_FIELD(styleA, Int, 0),
        VLK_FIELD(styleB, Int, 2),
        VLK_FIELD(fusion, Float, 0.3f),
        VLK_FIELD(chaos, Float, 0.4f),
        VLK_FIELD(mood, Int, 1),
        VLK_FIELD(key, Int, 9),
        VLK_FIELD(density, Float, 0.5f),
        VLK_FIELD(playTarget, Int, 3),
        VLK_FIELD(scaleLock, Bool, true),
        VLK_FIELD(keysTranspose, Bool, false),
    };
    return fields;
}
// clang-format on

#undef VLK_FIELD

const Field& field(const std::string& name)
{
    for (const auto& f : allFields())
        if (f.name() == name)
            return f;
    ADD_FAILURE() << "no engine field named " << name;
    return allFields().front();
}

// Names of the fields whose value differs between two records.
std::vector<std::string> changedFields(const vlk::Params& before, const vlk::Params& after)
{
    std::vector<std::string> changed;
    for (const auto& f : allFields())
        if (f.get(before) != f.get(after))
            changed.push_back(f.name());
    return changed;
}

const vlk::ParamDef& row(const char* id)
{
    const int index = vlk::paramIndex(id);
    EXPECT_GE(index, 0) << id;
    return vlk::kParams[index < 0 ? 0 : index];
}

std::string textOf(const char* id, float v)
{
    const auto& r = row(id);
    return vlk::valueToText(id, v, r.min, r.max);
}

} // namespace

// ---- the table ---------------------------------------------------------------

TEST(ParamTable, RowsMatchTheirTranscription)
{
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& actual = vlk::kParams[i];
        const auto& expected = kExpectedRows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << expected.id << ")");
        EXPECT_STREQ(actual.id, expected.id);
        EXPECT_STREQ(actual.name, expected.name);
        EXPECT_EQ(actual.kind, expected.kind);
        EXPECT_EQ(actual.min, expected.min);
        EXPECT_EQ(actual.max, expected.max);
        EXPECT_EQ(actual.def, expected.def);
        ASSERT_NE(actual.setter, nullptr);
    }
}

TEST(ParamTable, ChoiceRowsHaveOneNamePerIndex)
{
    for (const auto& r : vlk::kParams)
    {
        SCOPED_TRACE(r.id);
        if (r.kind == ParamKind::Choice)
        {
            ASSERT_NE(r.choices, nullptr);
            EXPECT_EQ(r.numChoices, static_cast<int>(r.max) + 1);
            EXPECT_EQ(r.min, 0.0f);
            for (int i = 0; i < r.numChoices; ++i)
                EXPECT_NE(r.choices[i], nullptr) << "choice " << i;
        }
        else
        {
            EXPECT_EQ(r.choices, nullptr);
            EXPECT_EQ(r.numChoices, 0);
        }
    }
}

TEST(ParamTable, ChoiceLists)
{
    struct Case
    {
        const char* id;
        int count;
        const char* first;
        const char* last;
        int spotIndex;
        const char* spot;
    };
    const Case cases[] = {
        { "kit", 5, "GRIT 909", "TOY BOX", 3, "LIVE BREAK" },
        { "bassMode", 5, "SUB", "FM BASS", 2, "RUBBER WAH" },
        { "leadMode", 7, "VELVET EP", "GLASS BELL", 4, "BRAIN SQUARE" },
        { "echoHeads", 8, "DIGITAL", "ALL", 3, "H1+2" },
        { "styleA", 15, "ACID", "SPECTRAL STEP", 7, "BRAINDANCE" },
        { "styleB", 15, "ACID", "SPECTRAL STEP", 12, "SLAP DNB" },
        { "mood", 9, "DARK", "SOUL", 3, "MELANCHOLY" },
        { "key", 12, "C", "B", 6, "F#" },
        { "stutRate", 4, "1/4", "1/32", 2, "1/16" },
        { "playTarget", 4, "DRUMS", "LEAD", 2, "BASS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const auto& r = row(c.id);
        ASSERT_EQ(r.kind, ParamKind::Choice);
        ASSERT_EQ(r.numChoices, c.count);
        EXPECT_STREQ(r.choices[0], c.first);
        EXPECT_STREQ(r.choices[c.count - 1], c.last);
        EXPECT_STREQ(r.choices[c.spotIndex], c.spot);
    }
}

TEST(ParamTable, StyleChoicesInTableOrder)
{
    const char* const styles[] = { "ACID",         "DRILL N BASS", "JUNGLE",      "ROLLING DNB",   "BREAKCORE",
                                   "BIG BEAT",     "RAVE HARDCORE", "BRAINDANCE", "DARK ELECTRO",  "AMBIENT IDM",
                                   "BROKEN FUNK",  "WARPED FUNK",  "SLAP DNB",    "MUSIC BOX IDM", "SPECTRAL STEP" };
    for (int i = 0; i < 15; ++i)
        EXPECT_STREQ(row("styleA").choices[i], styles[i]) << "style " << i;
}

TEST(ParamTable, BanksOfEight)
{
    const char* const banks[] = { "PERFORM", "ACID", "DRUMS", "BASS", "LEAD", "FX", "GROOVE", "MIX & PLAY" };
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(vlk::kBankNames[i], banks[i]);
}

TEST(ParamTable, ParamIndexFindsEveryRowAndNothingElse)
{
    for (int i = 0; i < vlk::kNumParams; ++i)
        EXPECT_EQ(vlk::paramIndex(vlk::kParams[i].id), i) << vlk::kParams[i].id;

    for (const char* unknown : { "", "Filter", "filter ", "bassEcho", "stutLen", "drumGain" })
        EXPECT_EQ(vlk::paramIndex(unknown), -1) << '"' << unknown << '"';
    EXPECT_EQ(vlk::paramIndex(nullptr), -1);
}

// ---- value texts -------------------------------------------------------------

TEST(ParamTable, ValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "filter", 0.0f, "OPEN" },
        { "filter", 0.019f, "OPEN" },
        { "filter", -0.019f, "OPEN" },
        { "filter", -0.02f, "LOW-PASS 2%" },
        { "filter", -0.4f, "LOW-PASS 40%" },
        { "filter", -1.0f, "LOW-PASS 100%" },
        { "filter", 0.02f, "HIGH-PASS 2%" },
        { "filter", 0.555f, "HIGH-PASS 56%" },
        { "acidTune", 0.0f, "+0.0 st" },
        { "acidTune", -0.0f, "+0.0 st" }, // a negative zero is still zero
        { "drumPitch", -0.0f, "+0.0 st" },
        { "acidTune", 0.5f, "+6.0 st" },
        { "acidTune", -0.5f, "-6.0 st" },
        { "acidTune", 1.0f, "+12.0 st" },
        { "bassTune", -1.0f, "-12.0 st" },
        { "bassTune", 0.125f, "+1.5 st" },
        { "drumPitch", 3.5f, "+3.5 st" },
        { "drumPitch", -12.0f, "-12.0 st" },
        { "drumPitch", 12.0f, "+12.0 st" },
        { "echoTime", 0.375f, "1.5/16" },
        { "echoTime", 0.25f, "1/16" },
        { "echoTime", 0.125f, "0.5/16" },
        { "echoTime", 1.0f, "4/16" },
        { "echoTime", 0.5625f, "2.25/16" },
        { "echoTime", 0.3f, "1.2/16" },
        { "swing", 0.3f, "50%" },
        { "swing", 0.6f, "100%" },
        { "swing", 0.0f, "0%" },
        { "master", 0.8f, "80%" },
        { "drive", 0.15f, "15%" },
        { "echoFb", 0.45f, "47%" },
        { "echoFb", 0.95f, "100%" },
        { "chaos", 1.0f, "100%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.id, c.value), c.text) << c.id << " at " << c.value;
}

// ---- the engine record -------------------------------------------------------

TEST(ParamRecord, ConstructionValuesAndTypes)
{
    const vlk::Params fresh;
    for (const auto& f : allFields())
    {
        EXPECT_EQ(f.get(fresh), f.expectedAtConstruction) << f.path;
        EXPECT_EQ(f.type, f.expectedType) << f.path;
    }
}

TEST(ParamRecord, MemoryOrder)
{
    const auto& fields = allFields();
    for (std::size_t i = 1; i < fields.size(); ++i)
        EXPECT_LT(fields[i - 1].offset, fields[i].offset)
            << fields[i - 1].path << " must come before " << fields[i].path;

    // The numeric fields are 32-bit and packed, the two switches single bytes at the end.
    for (std::size_t i = 1; i < fields.size() - 2; ++i)
        EXPECT_EQ(fields[i].offset, fields[i - 1].offset + 4) << fields[i].path;
    EXPECT_EQ(offsetof(vlk::Params, keysTranspose), offsetof(vlk::Params, scaleLock) + 1);
}

TEST(ParamRecord, SubRecords)
{
    EXPECT_EQ(offsetof(vlk::Params, drum), 0u);
    EXPECT_EQ(sizeof(vlk::DrumParams), 8 * 4u);
    EXPECT_EQ(offsetof(vlk::DrumParams, kit), 0u);
    EXPECT_EQ(offsetof(vlk::DrumParams, hatDecay), 7 * 4u);
    EXPECT_EQ(offsetof(vlk::Params, drumGain), sizeof(vlk::DrumParams));

    EXPECT_EQ(sizeof(vlk::LeadParams), 9 * 4u);
    EXPECT_EQ(offsetof(vlk::LeadParams, leadMode), 0u);
    EXPECT_EQ(offsetof(vlk::LeadParams, bend), 8 * 4u);
    EXPECT_EQ(offsetof(vlk::Params, acid), offsetof(vlk::Params, drumGain) + 4);
    EXPECT_EQ(sizeof(vlk::AcidParams), 10 * 4u);
    EXPECT_EQ(offsetof(vlk::AcidParams, acidCut), 0u);
    EXPECT_EQ(offsetof(vlk::AcidParams, acidGain), 9 * 4u);
    EXPECT_EQ(offsetof(vlk::Params, bass), offsetof(vlk::Params, acid) + sizeof(vlk::AcidParams));
    EXPECT_EQ(sizeof(vlk::BassParams), 8 * 4u);
    EXPECT_EQ(offsetof(vlk::BassParams, bassMode), 0u);
    EXPECT_EQ(offsetof(vlk::BassParams, bassGain), 7 * 4u);
    EXPECT_EQ(offsetof(vlk::Params, lead), offsetof(vlk::Params, bass) + sizeof(vlk::BassParams));
    EXPECT_EQ(offsetof(vlk::Params, echoHeads), offsetof(vlk::Params, lead) + sizeof(vlk::LeadParams));

    EXPECT_LT(offsetof(vlk::BassParams, bassTune), offsetof(vlk::BassParams, bassDetune));
}

// ---- setters -----------------------------------------------------------------

TEST(ParamSetters, EachRowWritesOnlyItsOwnField)
{
    for (const auto& r : vlk::kParams)
    {
        SCOPED_TRACE(r.id);
        const vlk::Params fresh;
        vlk::Params p;

        // A value inside the range that no field holds at construction.
        const int nextChoice = r.kind == ParamKind::Choice ? (static_cast<int>(r.def) + 1) % r.numChoices : 0;
        const float value = r.kind == ParamKind::Float ? r.min + 0.3125f * (r.max - r.min)
                          : r.kind == ParamKind::Choice ? static_cast<float>(nextChoice)
                                                        : 0.0f;
        r.setter(p, value);

        const std::string target = std::string(r.id) == "stutRate" ? "stutLen" : r.id;
        std::vector<std::string> expectedChanges { target };
        if (target == "drumVol")
            expectedChanges = { "drumGain", "drumVol" };
        if (target == "stutLen")
            expectedChanges = { "stutLen" };

        auto changed = changedFields(fresh, p);
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, expectedChanges);

        if (r.kind == ParamKind::Float)
        {
            EXPECT_EQ(field(target).get(p), static_cast<double>(value));
        }
        else if (r.kind == ParamKind::Choice && target != "stutLen")
        {
            EXPECT_EQ(field(target).get(p), nextChoice);
        }
    }
}

TEST(ParamSetters, ChoicesTruncateTowardZero)
{
    struct Case
    {
        const char* id;
        float value;
        int stored;
    };
    const Case cases[] = {
        { "kit", 2.999f, 2 },      { "kit", 0.4f, 0 },        { "bassMode", 4.0f, 4 },
        { "leadMode", 5.5f, 5 },   { "echoHeads", 6.99f, 6 }, { "styleA", 14.2f, 14 },
        { "styleB", 0.999f, 0 },   { "mood", 8.5f, 8 },       { "key", 10.75f, 10 },
        { "playTarget", 1.9f, 1 },
    };
    for (const auto& c : cases)
    {
        vlk::Params p;
        row(c.id).setter(p, c.value);
        EXPECT_EQ(field(c.id).get(p), c.stored) << c.id << " at " << c.value;
    }
}

TEST(ParamSetters, StutterRateSetsLoopLengthInBeats)
{
    const std::pair<float, float> cases[] = {
        { 0.0f, 1.0f }, { 1.0f, 0.5f }, { 2.0f, 0.25f }, { 3.0f, 0.125f }, { 2.7f, 0.25f }, { 0.9f, 1.0f },
    };
    for (const auto& [index, beats] : cases)
    {
        vlk::Params p;
        row("stutRate").setter(p, index);
        EXPECT_EQ(p.stutLen, beats) << "index " << index;
    }
}

TEST(ParamSetters, ScaleLockIsOnOnlyAboveHalf)
{
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.5001f, true }, { 1.0f, true } };
    for (const auto& [value, on] : cases)
    {
        vlk::Params p;
        p.scaleLock = ! on;
        row("scaleLock").setter(p, value);
        EXPECT_EQ(p.scaleLock, on) << "value " << value;
    }
}

TEST(ParamSetters, DrumLevelZeroStillSetsFullDrumGain)
{
    vlk::Params p;
    ASSERT_EQ(p.drumGain, 0.8f);
    row("drumVol").setter(p, 0.0f);
    EXPECT_EQ(p.drumVol, 0.0f);
    EXPECT_EQ(p.drumGain, 1.0f);
}

TEST(ParamSetters, ApplyAllFeedsEachRowItsOwnValue)
{
    float values[vlk::kNumParams];
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& r = vlk::kParams[i];
        values[i] = r.kind == ParamKind::Float ? r.min + (r.max - r.min) * static_cast<float>(i + 1) / 70.0f
                  : r.kind == ParamKind::Choice ? static_cast<float>(i % r.numChoices)
                                                : 1.0f;
    }

    vlk::Params p;
    vlk::applyAll(p, values);
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& r = vlk::kParams[i];
        if (r.kind == ParamKind::Float)
        {
            EXPECT_EQ(field(r.id).get(p), static_cast<double>(values[i])) << r.id;
        }
    }
    EXPECT_EQ(p.drum.kit, 16 % 5);
    EXPECT_EQ(p.mood, 52 % 9);
    EXPECT_EQ(p.key, 53 % 12);
    EXPECT_EQ(p.stutLen, 1.0f / static_cast<float>(1 << (60 % 4)));
}

TEST(ParamSetters, ApplyingTheDefaultsKeepsTheConstructionValues)
{
    float defaults[vlk::kNumParams];
    for (int i = 0; i < vlk::kNumParams; ++i)
        defaults[i] = vlk::kParams[i].def;

    const vlk::Params fresh;
    vlk::Params p;
    vlk::applyAll(p, defaults);

    // drumGain is full once the level has been applied; the stutter length
    // starts at 0.125 beats but the rate's default is "1/8", half a beat.
    const std::vector<std::string> expected { "drumGain", "stutLen" };
    EXPECT_EQ(changedFields(fresh, p), expected);
    EXPECT_EQ(p.drumGain, 1.0f);
    EXPECT_EQ(p.stutLen, 0.5f);
}
