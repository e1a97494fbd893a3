/*
 * Ties each host parameter to its range, default, choice names and the setter that stores it in
 * Params, and offers lookup by id, bulk application and display text on top of that table. Values
 * are plain ones in the row's own range, not scaled to 0..1. A row's position is its identity for
 * applyAll and for the banks, so moving a row changes which value it receives and which bank it
 * belongs to.
 */
#include "plugin/ParamTable.h"

#include "core/Pattern.h"
#include "engine/Styles.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vlk
{

// Bank b covers rows 8b to 8b + 7 of kParams: row 17, drumPitch, lies in bank 2, DRUMS.
const char* const kBankNames[kNumParams / kParamsPerBank] = { "PERFORM", "ACID", "DRUMS",  "BASS",
                                                              "LEAD",    "FX",   "GROOVE", "MIX & PLAY" };

const char* const kKitNames[kNumKits] = { "GRIT 909", "DEEP 808", "WARPED", "LIVE BREAK", "TOY BOX" };
const char* const kBassModeNames[kNumBassSounds] = { "SUB", "REESE", "RUBBER WAH", "SLAP", "FM BASS" };
const char* const kLeadModeNames[kNumLeadSounds] = { "VELVET EP",    "ANALOG HAZE", "VOX FORMANT", "MUSIC BOX",
                                                     "BRAIN SQUARE", "RAVE STAB",   "GLASS BELL" };
// The positions work as a sum of heads: 1 for H1, 2 for H2 and 4 for H3, so 5 = 1 + 4 reads H1+3
// and 7 reads ALL. Position 0, with no head in the sum, is DIGITAL.
const char* const kEchoHeadNames[8] = { "DIGITAL", "H1", "H2", "H1+2", "H3", "H1+3", "H2+3", "ALL" };
// The stutRate setter halves the length with each position: 1, 0.5, 0.25, 0.125. Read against
// these names the length is in quarter notes, as 1/16 at position 2 stores 0.25. The setter masks
// the position with 3, which keeps the shift within the four names.
const char* const kStutRateNames[4] = { "1/4", "1/8", "1/16", "1/32" };

namespace
{
constexpr auto F = ParamKind::Float;
constexpr auto C = ParamKind::Choice;
constexpr auto B = ParamKind::Bool;
} // namespace

// A lambda without captures converts to the plain function pointer ParamSetter. The field may be
// nested, as in acid.acidCut. Rows that do more than copy a value write their lambda out.
#define VLK_SET(field) [](Params& p, float v) { p.field = v; }
// The cast drops the fraction, so a choice has to arrive as a whole number: 2.9 would select
// position 2.
#define VLK_SET_INT(field) [](Params& p, float v) { p.field = static_cast<int>(v); }

// clang-format off
const ParamDef kParams[kNumParams] = {
    // PERFORM
    { "filter",     "DJ Filter",    F, -1.0f, 1.0f, 0.0f,  nullptr, 0, VLK_SET(filter) },
    { "drive",      "Drive",        F, 0.0f, 1.0f, 0.15f,  nullptr, 0, VLK_SET(drive) },
    { "echoMix",    "Echo",         F, 0.0f, 1.0f, 0.35f,  nullptr, 0, VLK_SET(echoMix) },
    { "revMix",     "Reverb",       F, 0.0f, 1.0f, 0.25f,  nullptr, 0, VLK_SET(revMix) },
    { "acidCut",    "Acid Cutoff",  F, 0.0f, 1.0f, 0.35f,  nullptr, 0, VLK_SET(acid.acidCut) },
    { "acidRes",    "Acid Reso",    F, 0.0f, 1.0f, 0.7f,   nullptr, 0, VLK_SET(acid.acidRes) },
    { "acidEnv",    "Acid Env",     F, 0.0f, 1.0f, 0.6f,   nullptr, 0, VLK_SET(acid.acidEnv) },
    { "acidDec",    "Acid Decay",   F, 0.0f, 1.0f, 0.35f,  nullptr, 0, VLK_SET(acid.acidDec) },
    // ACID
    { "acidAcc",    "Accent",       F, 0.0f, 1.0f, 0.6f,   nullptr, 0, VLK_SET(acid.acidAcc) },
    { "acidSlide",  "Slide Time",   F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(acid.acidSlide) },
    { "acidWave",   "Saw/Square",   F, 0.0f, 1.0f, 0.0f,   nullptr, 0, VLK_SET(acid.acidWave) },
    { "acidDrive",  "Acid Drive",   F, 0.0f, 1.0f, 0.3f,   nullptr, 0, VLK_SET(acid.acidDrive) },
    { "acidTune",   "Acid Tune",    F, -1.0f, 1.0f, 0.0f,  nullptr, 0, VLK_SET(acid.acidTune) },
    { "acidVol",    "Acid Level",   F, 0.0f, 1.0f, 0.8f,   nullptr, 0, VLK_SET(acidVol) },
    { "acidEcho",   "Acid Echo",    F, 0.0f, 1.0f, 0.3f,   nullptr, 0, VLK_SET(acidEcho) },
    { "acidRev",    "Acid Reverb",  F, 0.0f, 1.0f, 0.15f,  nullptr, 0, VLK_SET(acidRev) },
    // DRUMS
    { "kit",        "Drum Kit",     C, 0.0f, 4.0f, 0.0f,   kKitNames, kNumKits, VLK_SET_INT(drum.kit) },
    { "drumPitch",  "Drum Pitch",   F, -12.0f, 12.0f, 0.0f, nullptr, 0, VLK_SET(drum.drumPitch) },
    { "drumDecay",  "Drum Decay",   F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(drum.drumDecay) },
    { "drumCrush",  "Drum Crush",   F, 0.0f, 1.0f, 0.0f,   nullptr, 0, VLK_SET(drum.drumCrush) },
    { "kickTune",   "Kick Tune",    F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(drum.kickTune) },
    { "kickDecay",  "Kick Decay",   F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(drum.kickDecay) },
    { "snareTone",  "Snare Tone",   F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(drum.snareTone) },
    { "hatDecay",   "Hat Decay",    F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(drum.hatDecay) },
    // BASS
    { "bassMode",   "Bass Sound",   C, 0.0f, 4.0f, 0.0f,   kBassModeNames, kNumBassSounds, VLK_SET_INT(bass.bassMode) },
    { "bassCut",    "Bass Tone",    F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(bass.bassCut) },
    { "bassWah",    "Bass Wah",     F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(bass.bassWah) },
    { "bassGlide",  "Bass Glide",   F, 0.0f, 1.0f, 0.2f,   nullptr, 0, VLK_SET(bass.bassGlide) },
    { "bassDrive",  "Bass Drive",   F, 0.0f, 1.0f, 0.2f,   nullptr, 0, VLK_SET(bass.bassDrive) },
    { "bassDetune", "Bass Detune",  F, 0.0f, 1.0f, 0.3f,   nullptr, 0, VLK_SET(bass.bassDetune) },
    { "bassTune",   "Bass Tune",    F, -1.0f, 1.0f, 0.0f,  nullptr, 0, VLK_SET(bass.bassTune) },
    { "bassVol",    "Bass Level",   F, 0.0f, 1.0f, 0.8f,   nullptr, 0, VLK_SET(bassVol) },
    // LEAD
    { "leadMode",   "Lead Sound",   C, 0.0f, 6.0f, 0.0f,   kLeadModeNames, kNumLeadSounds, VLK_SET_INT(lead.leadMode) },
    { "leadBright", "Brightness",   F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(lead.leadBright) },
    { "leadVowel",  "Vowel",        F, 0.0f, 1.0f, 0.3f,   nullptr, 0, VLK_SET(lead.leadVowel) },
    { "leadVib",    "Vibrato",      F, 0.0f, 1.0f, 0.2f,   nullptr, 0, VLK_SET(lead.leadVib) },
    { "leadAtk",    "Attack",       F, 0.0f, 1.0f, 0.05f,  nullptr, 0, VLK_SET(lead.leadAtk) },
    { "leadRel",    "Release",      F, 0.0f, 1.0f, 0.4f,   nullptr, 0, VLK_SET(lead.leadRel) },
    { "leadDetune", "Detune",       F, 0.0f, 1.0f, 0.3f,   nullptr, 0, VLK_SET(lead.leadDetune) },
    { "leadVol",    "Lead Level",   F, 0.0f, 1.0f, 0.7f,   nullptr, 0, VLK_SET(leadVol) },
    // FX
    { "echoHeads",  "Echo Heads",   C, 0.0f, 7.0f, 7.0f,   kEchoHeadNames, 8, VLK_SET_INT(echoHeads) },
    { "echoTime",   "Echo Time",    F, 0.125f, 1.0f, 0.375f, nullptr, 0, VLK_SET(echoTime) },
    { "echoFb",     "Echo Repeats", F, 0.0f, 0.95f, 0.45f, nullptr, 0, VLK_SET(echoFb) },
    { "echoWow",    "Tape Wow",     F, 0.0f, 1.0f, 0.3f,   nullptr, 0, VLK_SET(echoWow) },
    { "revSize",    "Reverb Size",  F, 0.0f, 1.0f, 0.6f,   nullptr, 0, VLK_SET(revSize) },
    { "revDamp",    "Reverb Damp",  F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(revDamp) },
    { "crushBits",  "Bit Crush",    F, 0.0f, 1.0f, 0.0f,   nullptr, 0, VLK_SET(crushBits) },
    { "crushRate",  "Rate Crush",   F, 0.0f, 1.0f, 0.0f,   nullptr, 0, VLK_SET(crushRate) },
    // GROOVE
    { "styleA",     "Style A",      C, 0.0f, 14.0f, 0.0f,  kStyleNames, kNumStyles, VLK_SET_INT(styleA) },
    { "styleB",     "Style B",      C, 0.0f, 14.0f, 2.0f,  kStyleNames, kNumStyles, VLK_SET_INT(styleB) },
    { "fusion",     "Fusion",       F, 0.0f, 1.0f, 0.3f,   nullptr, 0, VLK_SET(fusion) },
    { "chaos",      "Chaos",        F, 0.0f, 1.0f, 0.4f,   nullptr, 0, VLK_SET(chaos) },
    { "mood",       "Feel",         C, 0.0f, 8.0f, 1.0f,   kMoodNames, kNumMoods, VLK_SET_INT(mood) },
    { "key",        "Key",          C, 0.0f, 11.0f, 9.0f,  kKeyNames, kNumKeys, VLK_SET_INT(key) },
    { "swing",      "Swing",        F, 0.0f, 0.6f, 0.0f,   nullptr, 0, VLK_SET(swing) },
    { "density",    "Density",      F, 0.0f, 1.0f, 0.5f,   nullptr, 0, VLK_SET(density) },
    // MIX & PLAY
    { "drumVol",    "Drums Level",  F, 0.0f, 1.0f, 0.85f,  nullptr, 0,
      [](Params& p, float v) { p.drumVol = v; p.drumGain = 1.0f; } },
    { "drumEcho",   "Drums Echo",   F, 0.0f, 1.0f, 0.05f,  nullptr, 0, VLK_SET(drumEcho) },
    { "leadEcho",   "Lead Echo",    F, 0.0f, 1.0f, 0.35f,  nullptr, 0, VLK_SET(leadEcho) },
    { "leadRev",    "Lead Reverb",  F, 0.0f, 1.0f, 0.4f,   nullptr, 0, VLK_SET(leadRev) },
    { "stutRate",   "Stutter Rate", C, 0.0f, 3.0f, 1.0f,   kStutRateNames, 4,
      [](Params& p, float v) { p.stutLen = 1.0f / static_cast<float>(1 << (static_cast<int>(v) & 3)); } },
    { "playTarget", "Keys Play",    C, 0.0f, 3.0f, 3.0f,   kTrackNames, kNumTracks, VLK_SET_INT(playTarget) },
    { "scaleLock",  "Scale Lock",   B, 0.0f, 1.0f, 1.0f,   nullptr, 0,
      [](Params& p, float v) { p.scaleLock = v > 0.5f; } },
    { "master",     "Master",       F, 0.0f, 1.0f, 0.8f,   nullptr, 0, VLK_SET(master) },
};
// clang-format on

#undef VLK_SET
#undef VLK_SET_INT

// Compares ids exactly, row by row, and costs up to 64 string comparisons for an unknown id.
// Callers have to check for -1 before they index kParams with the result.
int paramIndex(const char* id) noexcept
{
    if (id == nullptr)
        return -1;
    for (int i = 0; i < kNumParams; ++i)
        if (std::strcmp(kParams[i].id, id) == 0)
            return i;
    return -1;
}

// values must hold kNumParams plain values in row order. Nothing is clamped here, so a value
// outside its row's range reaches Params as it is.
void applyAll(Params& p, const float* values) noexcept
{
    // Each setter writes one field, except that of drumVol, which also puts drumGain back to 1; a
    // drumGain set before this loop is lost.
    for (int i = 0; i < kNumParams; ++i)
        kParams[i].setter(p, values[i]);
}

namespace
{
std::string percent(float fraction)
{
    // Rounds to the nearest whole percent, halves away from zero: 0.375 gives 38%.
    return std::to_string(static_cast<long>(std::round(fraction * 100.0f))) + "%";
}

std::string signedOneDecimal(float v)
{
    // The comparison holds for both zeros, and the assignment drops the sign. Without it a
    // negative zero would pass the v >= 0 test, get a plus and print as "+-0.0 st".
    if (v == 0.0f)
        v = 0.0f; // -0.0 reads as +0.0
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.1f st", v >= 0.0f ? "+" : "", static_cast<double>(v));
    return buf;
}
} // namespace

// The named cases ignore min and max; these serve the percentage at the end, which any other id
// gets.
std::string valueToText(const char* id, float v, float min, float max)
{
    // A std::string must not be built from null; a null id ends up as a percentage.
    const std::string name = id != nullptr ? id : "";

    if (name == "filter")
    {
        // A small zone around the centre reads as open: 0.01 shows OPEN, -0.5 shows "LOW-PASS
        // 50%".
        if (std::fabs(v) < 0.02f)
            return "OPEN";
        return std::string(v < 0.0f ? "LOW-PASS " : "HIGH-PASS ") + percent(std::fabs(v));
    }
    // These knobs run from -1 to 1 and span an octave each way, so 0.5 shows "+6.0 st". drumPitch
    // below is already in semitones and is not scaled.
    if (name == "acidTune" || name == "bassTune")
        return signedOneDecimal(v * 12.0f);
    if (name == "drumPitch")
        return signedOneDecimal(v);
    if (name == "echoTime")
    {
        char buf[32];
        // Four sixteenths to the unit: the default 0.375 becomes "1.50" and ends as "1.5/16".
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v * 4.0f));
        std::string s = buf;
        // Zeros go first, then a point left at the end: "4.00" becomes "4." and then "4". The
        // point stops the loop, so zeros before it survive.
        while (! s.empty() && s.back() == '0')
            s.pop_back();
        if (! s.empty() && s.back() == '.')
            s.pop_back();
        return s + "/16";
    }
    // Shows the position within the range, not the value itself: echoFb at 0.45 of 0..0.95 reads
    // 47%. An empty range gives 0% instead of a division by zero.
    const float span = max - min;
    return percent(span != 0.0f ? (v - min) / span : 0.0f);
}

} // namespace vlk
