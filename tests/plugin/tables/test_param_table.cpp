// The parameter table and the engine's parameter record. The table is what
// hosts see and what saved sessions are keyed by, so it is checked row by row
// against an independent transcription; the setters are checked by what each
// one changes in the record. (That every parameter reaches the sound it
// belongs to is shown by the processor tests, EveryControl.)

#include "core/Params.h"
#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using vlk::ParamKind;

// Short names keep the rows of the table below in columns; the unnamed namespace keeps them out of
// other test files.
constexpr auto F = ParamKind::Float;
constexpr auto C = ParamKind::Choice;
constexpr auto B = ParamKind::Bool;

// One transcribed row. The array below is sized by kNumParams, so a row too many does not compile,
// and a row too few leaves a zeroed last entry whose null id fails the comparison. Choice names
// are not held here; the choice tests check them.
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

// ---- the engine record, field by field ----------------------------------------

struct Field
{
    const char* path; // "drum.kit", "acidCut", ...
    // Takes a lambda without captures, which converts to a plain function pointer. Widening to
    // double is exact for the float, int and bool members, so values of different types can be
    // compared with == and no tolerance.
    double (*get)(const vlk::Params&);

    // Drops the path up to the last dot: "drum.kit" gives "kit", and "echoTime" stays as it is.
    // The short name is what lets a parameter id be looked up as a field, so two paths must not
    // end in the same name; field() would find just the first.
    std::string name() const
    {
        const std::string p = path;
        const auto dot = p.rfind('.');
        return dot == std::string::npos ? p : p.substr(dot + 1);
    }
};

// Builds the path text and the accessor from the same tokens, so a name cannot drift from the
// member it reads. A misspelt member does not compile.
#define VLK_FIELD(path)                                                                                                \
    Field                                                                                                              \
    {                                                                                                                  \
#path, [](const vlk::Params& p) { return static_cast<double>(p.path); }                                        \
    }

// Every field of vlk::Params.
// clang-format off
const std::vector<Field>& allFields()
{
    // Built once on first use and then constant, so references handed out by field() stay valid
    // for the whole run. A member added to vlk::Params has to be added here as well, or
    // changedFields cannot notice a setter that writes it. The order matters too: changedFields
    // reports in this order, and the last test compares against it unsorted.
    static const std::vector<Field> fields = {
        VLK_FIELD(drum.kit),
        VLK_FIELD(drum.drumPitch),
        VLK_FIELD(drum.drumDecay),
        VLK_FIELD(drum.drumCrush),
        VLK_FIELD(drum.kickTune),
        VLK_FIELD(drum.kickDecay),
        VLK_FIELD(drum.snareTone),
        VLK_FIELD(drum.hatDecay),
        VLK_FIELD(drumGain),
        VLK_FIELD(acid.acidCut),
        VLK_FIELD(acid.acidRes),
        VLK_FIELD(acid.acidEnv),
        VLK_FIELD(acid.acidDec),
        VLK_FIELD(acid.acidAcc),
        VLK_FIELD(acid.acidSlide),
        VLK_FIELD(acid.acidWave),
        VLK_FIELD(acid.acidDrive),
        VLK_FIELD(acid.acidTune),
        VLK_FIELD(acid.acidGain),
        VLK_FIELD(bass.bassMode),
        VLK_FIELD(bass.bassCut),
        VLK_FIELD(bass.bassWah),
        VLK_FIELD(bass.bassGlide),
        VLK_FIELD(bass.bassDrive),
        VLK_FIELD(bass.bassTune),
        VLK_FIELD(bass.bassDetune),
        VLK_FIELD(bass.bassGain),
        VLK_FIELD(lead.leadMode),
        VLK_FIELD(lead.leadBright),
        VLK_FIELD(lead.leadAtk),
        VLK_FIELD(lead.leadRel),
        VLK_FIELD(lead.leadVowel),
        VLK_FIELD(lead.leadVib),
        VLK_FIELD(lead.leadDetune),
        VLK_FIELD(lead.leadGain),
        VLK_FIELD(lead.bend),
        VLK_FIELD(echoHeads),
        VLK_FIELD(echoTime),
        VLK_FIELD(echoFb),
        VLK_FIELD(echoWow),
        VLK_FIELD(echoMix),
        VLK_FIELD(revSize),
        VLK_FIELD(revDamp),
        VLK_FIELD(revMix),
        VLK_FIELD(crushBits),
        VLK_FIELD(crushRate),
        VLK_FIELD(filter),
        VLK_FIELD(drive),
        VLK_FIELD(master),
        VLK_FIELD(drumVol),
        VLK_FIELD(acidVol),
        VLK_FIELD(bassVol),
        VLK_FIELD(leadVol),
        VLK_FIELD(drumEcho),
        VLK_FIELD(acidEcho),
        VLK_FIELD(bassEcho),
        VLK_FIELD(leadEcho),
        VLK_FIELD(drumRev),
        VLK_FIELD(acidRev),
        VLK_FIELD(bassRev),
        VLK_FIELD(leadRev),
        VLK_FIELD(swing),
        VLK_FIELD(stutLen),
        VLK_FIELD(styleA),
        VLK_FIELD(styleB),
        VLK_FIELD(fusion),
        VLK_FIELD(chaos),
        VLK_FIELD(mood),
        VLK_FIELD(key),
        VLK_FIELD(density),
        VLK_FIELD(playTarget),
        VLK_FIELD(scaleLock),
        VLK_FIELD(keysTranspose),
    };
    return fields;
}
// clang-format on

#undef VLK_FIELD

// Finds a field by its short name. An unknown name is recorded as a failure, and the first field
// is returned so that the caller has something valid to read; its later checks then mean nothing.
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
    // Exact comparison is wanted: a setter either stores a value or leaves the member alone, so
    // any difference at all counts as a write.
    for (const auto& f : allFields())
        if (f.get(before) != f.get(after))
            changed.push_back(f.name());
    return changed;
}

// Looks a row up through the code under test, paramIndex. An unknown id gives -1, which is
// reported and replaced by row 0 so the array is not read before its start.
const vlk::ParamDef& row(const char* id)
{
    const int index = vlk::paramIndex(id);
    EXPECT_GE(index, 0) << id;
    return vlk::kParams[index < 0 ? 0 : index];
}

// The row's range goes along because some texts depend on it: 0.45 reads as 47% for echoFb, whose
// maximum is 0.95.
std::string textOf(const char* id, float v)
{
    const auto& r = row(id);
    return vlk::valueToText(id, v, r.min, r.max);
}

} // namespace

// ---- the table ---------------------------------------------------------------

TEST(ParamTable, RowsMatchTheirTranscription)
{
    // Row order is checked along with content, since both tables are read at the same index. A row
    // inserted in the middle therefore shows up as a failure in the rows after it as well.
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& actual = vlk::kParams[i];
        const auto& expected = kExpectedRows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << expected.id << ")");
        EXPECT_STREQ(actual.id, expected.id);
        EXPECT_STREQ(actual.name, expected.name);
        EXPECT_EQ(actual.kind, expected.kind);
        // Exact comparison works because both sides come from float literals; no arithmetic has
        // rounded them.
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
            // This has to stop the test, because the loop below reads through the pointer.
            ASSERT_NE(r.choices, nullptr);
            // The maximum is the last index, so the count is one more: kit runs from 0 to 4 and
            // has five names.
            EXPECT_EQ(r.numChoices, static_cast<int>(r.max) + 1);
            EXPECT_EQ(r.min, 0.0f);
            for (int i = 0; i < r.numChoices; ++i)
                EXPECT_NE(r.choices[i], nullptr) << "choice " << i;
        }
        else
        {
            // Rows of the other kinds must carry no list, so a null pointer and a zero count go
            // together.
            EXPECT_EQ(r.choices, nullptr);
            EXPECT_EQ(r.numChoices, 0);
        }
    }
}

TEST(ParamTable, ChoiceLists)
{
    // The ends and one spot in between are checked, so a list that was shifted or partly reordered
    // is likely to show without writing it all out.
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
        // Stops before the names are read, because c.count - 1 and spotIndex are only valid
        // indices when the count is right.
        ASSERT_EQ(r.numChoices, c.count);
        EXPECT_STREQ(r.choices[0], c.first);
        EXPECT_STREQ(r.choices[c.count - 1], c.last);
        EXPECT_STREQ(r.choices[c.spotIndex], c.spot);
    }
}

TEST(ParamTable, StyleChoicesInTableOrder)
{
    const char* const styles[] = { "ACID",        "DRILL N BASS",  "JUNGLE",     "ROLLING DNB",   "BREAKCORE",
                                   "BIG BEAT",    "RAVE HARDCORE", "BRAINDANCE", "DARK ELECTRO",  "AMBIENT IDM",
                                   "BROKEN FUNK", "WARPED FUNK",   "SLAP DNB",   "MUSIC BOX IDM", "SPECTRAL STEP" };
    // The position of a name is the number a parameter stores, so moving a style would change what
    // a stored number means.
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
    // This also rules out duplicate ids: a lookup gives one index per id, so one of two rows
    // sharing an id would fail.
    for (int i = 0; i < vlk::kNumParams; ++i)
        EXPECT_EQ(vlk::paramIndex(vlk::kParams[i].id), i) << vlk::kParams[i].id;

    // Lookup is exact about case and spaces. The last three are names of engine fields that are
    // not parameter ids, though they look like them.
    for (const char* unknown : { "", "Filter", "filter ", "bassEcho", "stutLen", "drumGain" })
        EXPECT_EQ(vlk::paramIndex(unknown), -1) << '"' << unknown << '"';
    // A null id is answered with -1, like an unknown one.
    EXPECT_EQ(vlk::paramIndex(nullptr), -1);
}

// ---- value texts -------------------------------------------------------------

TEST(ParamTable, ValueTexts)
{
    // Two tuning scales meet here. acidTune and bassTune run from -1 to 1 and are shown times
    // twelve, so 0.125 becomes "+1.5 st"; drumPitch already holds semitones, so 3.5 becomes "+3.5
    // st".
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Percentages are taken over the row's range and rounded: swing 0.3 of 0.6 is 50%, and echoFb
    // 0.45 of 0.95 is 47.4, shown as 47%. echoTime counts sixteenths, four to a unit, so 0.5625
    // gives 2.25. The filter reads OPEN while it is nearer to zero than 0.02; at 0.02 itself it
    // already names a side.
    const Case cases[] = {
        { "filter", 0.0f, "OPEN" },          { "filter", 0.019f, "OPEN" },
        { "filter", -0.019f, "OPEN" },       { "filter", -0.02f, "LOW-PASS 2%" },
        { "filter", -0.4f, "LOW-PASS 40%" }, { "filter", -1.0f, "LOW-PASS 100%" },
        { "filter", 0.02f, "HIGH-PASS 2%" }, { "filter", 0.555f, "HIGH-PASS 56%" },
        { "acidTune", 0.0f, "+0.0 st" },     { "acidTune", -0.0f, "+0.0 st" }, // a negative zero is still zero
        { "drumPitch", -0.0f, "+0.0 st" },   { "acidTune", 0.5f, "+6.0 st" },
        { "acidTune", -0.5f, "-6.0 st" },    { "acidTune", 1.0f, "+12.0 st" },
        { "bassTune", -1.0f, "-12.0 st" },   { "bassTune", 0.125f, "+1.5 st" },
        { "drumPitch", 3.5f, "+3.5 st" },    { "drumPitch", -12.0f, "-12.0 st" },
        { "drumPitch", 12.0f, "+12.0 st" },  { "echoTime", 0.375f, "1.5/16" },
        { "echoTime", 0.25f, "1/16" },       { "echoTime", 0.125f, "0.5/16" },
        { "echoTime", 1.0f, "4/16" },        { "echoTime", 0.5625f, "2.25/16" },
        { "echoTime", 0.3f, "1.2/16" },      { "swing", 0.3f, "50%" },
        { "swing", 0.6f, "100%" },           { "swing", 0.0f, "0%" },
        { "master", 0.8f, "80%" },           { "drive", 0.15f, "15%" },
        { "echoFb", 0.45f, "47%" },          { "echoFb", 0.95f, "100%" },
        { "chaos", 1.0f, "100%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.id, c.value), c.text) << c.id << " at " << c.value;
}

// ---- the engine record -------------------------------------------------------

// The fields no parameter sets: section gains and sends the mix reads as they
// are, the live pitch bend and the editor's KEYS TRANSPOSE switch. Applying
// every parameter, all at their minimum or all at their maximum, leaves them
// at the values the mix is built around.
TEST(ParamRecord, FieldsWithoutAParameterKeepTheirValues)
{
    const std::pair<const char*, float> kept[] = {
        { "acidGain", 0.8f }, { "bassGain", 0.8f }, { "leadGain", 0.7f }, { "bassEcho", 0.05f },
        { "drumRev", 0.1f },  { "bassRev", 0.05f }, { "bend", 0.0f },     { "keysTranspose", 0.0f },
    };
    // Both ends are tried because a stray write could happen to match the kept value at one of
    // them, but hardly at both.
    for (const bool atMaximum : { false, true })
    {
        float values[vlk::kNumParams];
        for (int i = 0; i < vlk::kNumParams; ++i)
            values[i] = atMaximum ? vlk::kParams[i].max : vlk::kParams[i].min;
        // A new record per pass, so that nothing written at the minimum carries over to the
        // maximum.
        vlk::Params p;
        vlk::applyAll(p, values);
        // The getter widens a float, so the expected value has to be a float widened the same way.
        // The double literal 0.8 would not equal 0.8f.
        for (const auto& [name, value] : kept)
            EXPECT_EQ(field(name).get(p), static_cast<double>(value))
                << name << (atMaximum ? " at maximum" : " at minimum");
    }
}

// ---- setters -----------------------------------------------------------------

TEST(ParamSetters, EachRowWritesOnlyItsOwnField)
{
    for (const auto& r : vlk::kParams)
    {
        SCOPED_TRACE(r.id);
        // The baseline stays untouched; the differences between it and p are exactly what the
        // setter wrote.
        const vlk::Params fresh;
        vlk::Params p;

        // A value inside the range that no field holds at construction.
        const int nextChoice = r.kind == ParamKind::Choice ? (static_cast<int>(r.def) + 1) % r.numChoices : 0;
        // Floats land 5/16 of the way up the range, so drumPitch gets -12 + 0.3125 * 24 = -4.5. A
        // choice takes the index after its default and wraps at the end: echoHeads goes from 7 to
        // 0. The one switch gets 0 because it starts on. A value equal to the constructed one
        // would hide the write.
        const float value = r.kind == ParamKind::Float    ? r.min + 0.3125f * (r.max - r.min)
                            : r.kind == ParamKind::Choice ? static_cast<float>(nextChoice)
                                                          : 0.0f;
        r.setter(p, value);

        // stutRate is the one row whose id is not a field name: its setter turns the index into a
        // length and stores that as stutLen. The index tried is 2, giving 0.25 beats; index 3
        // would give 0.125, the constructed length, and no change would show.
        const std::string target = std::string(r.id) == "stutRate" ? "stutLen" : r.id;
        std::vector<std::string> expectedChanges { target };
        // The drum level writes two fields: the level itself and the drum gain, which it sets to
        // full.
        if (target == "drumVol")
            expectedChanges = { "drumGain", "drumVol" };
        if (target == "stutLen")
            expectedChanges = { "stutLen" };

        auto changed = changedFields(fresh, p);
        // changedFields follows the order of the field list, while the expected names are written
        // alphabetically.
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, expectedChanges);

        if (r.kind == ParamKind::Float)
        {
            EXPECT_EQ(field(target).get(p), static_cast<double>(value));
        }
        else if (r.kind == ParamKind::Choice && target != "stutLen")
        {
            // The stutter row is kept out of this branch because its field holds beats, not the
            // index.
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
    // Most of these would come out differently if rounded: 2.999 would be 3. Mood 8.5 shows why it
    // matters, since rounding up would give 9, past the last of its nine names.
    const Case cases[] = {
        { "kit", 2.999f, 2 },      { "kit", 0.4f, 0 },        { "bassMode", 4.0f, 4 }, { "leadMode", 5.5f, 5 },
        { "echoHeads", 6.99f, 6 }, { "styleA", 14.2f, 14 },   { "styleB", 0.999f, 0 }, { "mood", 8.5f, 8 },
        { "key", 10.75f, 10 },     { "playTarget", 1.9f, 1 },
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
    // The length is one beat halved once per index, so 3 gives 0.125. Fractions are cut off first:
    // 2.7 counts as 2 and gives 0.25, and 0.9 counts as 0 and gives 1. Powers of two are exact in
    // a float, so == is fine.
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
    // Exactly half still counts as off; the value has to be greater.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.5001f, true }, { 1.0f, true } };
    for (const auto& [value, on] : cases)
    {
        vlk::Params p;
        // Starts from the opposite state, so a setter that writes nothing cannot pass.
        p.scaleLock = ! on;
        row("scaleLock").setter(p, value);
        EXPECT_EQ(p.scaleLock, on) << "value " << value;
    }
}

TEST(ParamSetters, DrumLevelZeroStillSetsFullDrumGain)
{
    vlk::Params p;
    // Confirms the starting point. If the gain were already 1.0 at construction, the last check
    // would prove nothing.
    ASSERT_EQ(p.drumGain, 0.8f);
    row("drumVol").setter(p, 0.0f);
    EXPECT_EQ(p.drumVol, 0.0f);
    // The gain does not follow the level: the lowest level sets it to 1.0 just as a higher one
    // does.
    EXPECT_EQ(p.drumGain, 1.0f);
}

TEST(ParamSetters, ApplyAllFeedsEachRowItsOwnValue)
{
    float values[vlk::kNumParams];
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& r = vlk::kParams[i];
        // Each float row sits at its own fraction of its range, so neighbours with equal ranges
        // still get different values and a mixed-up index shows. Row 0, the filter, gets -1 + 2 /
        // 70, about -0.971. The divisor has to stay at least as large as the number of rows, or
        // the last values would leave their ranges.
        values[i] = r.kind == ParamKind::Float    ? r.min + (r.max - r.min) * static_cast<float>(i + 1) / 70.0f
                    : r.kind == ParamKind::Choice ? static_cast<float>(i % r.numChoices)
                                                  : 1.0f;
    }

    vlk::Params p;
    vlk::applyAll(p, values);
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& r = vlk::kParams[i];
        // Choices are checked below by number instead, because stutRate has no field under its own
        // id.
        if (r.kind == ParamKind::Float)
        {
            EXPECT_EQ(field(r.id).get(p), static_cast<double>(values[i])) << r.id;
        }
    }
    // These numbers are row positions: kit is row 16 and has five names, so it gets 1. Moving a
    // row in the table means changing them here.
    EXPECT_EQ(p.drum.kit, 16 % 5);
    // Row 52 with nine names gives 7, and key, row 53 with twelve, gives 5.
    EXPECT_EQ(p.mood, 52 % 9);
    EXPECT_EQ(p.key, 53 % 12);
    // stutRate is row 60 with four names, so its index is 0 and the length is 1 / 1, one whole
    // beat.
    EXPECT_EQ(p.stutLen, 1.0f / static_cast<float>(1 << (60 % 4)));
}

TEST(ParamSetters, ApplyingTheDefaultsKeepsTheConstructionValues)
{
    float defaults[vlk::kNumParams];
    for (int i = 0; i < vlk::kNumParams; ++i)
        defaults[i] = vlk::kParams[i].def;

    // The record's own initial values and the table's defaults are written in two places.
    // Comparing them field by field makes a change to just one of them fail under the field's
    // name.
    const vlk::Params fresh;
    vlk::Params p;
    vlk::applyAll(p, defaults);

    // drumGain is full once the level has been applied; the stutter length
    // starts at 0.125 beats but the rate's default is "1/8", half a beat.
    const std::vector<std::string> expected { "drumGain", "stutLen" };
    // The list is compared unsorted, so its names have to stand in the order of allFields,
    // drumGain before stutLen.
    EXPECT_EQ(changedFields(fresh, p), expected);
    EXPECT_EQ(p.drumGain, 1.0f);
    EXPECT_EQ(p.stutLen, 0.5f);
}
