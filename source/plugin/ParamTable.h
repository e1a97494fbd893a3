#pragma once
// The 64 host parameters: one row per knob, selector or switch, in the order
// the host sees them. Rows come in eight banks of eight.

#include "core/Params.h"
#include "core/SoundChoices.h"

#include <string>

namespace vlk
{

enum class ParamKind : int
{
    Float = 0,
    Choice = 1,
    Bool = 2
};

using ParamSetter = void (*)(Params&, float);

struct ParamDef
{
    const char* id;
    const char* name;
    ParamKind kind;
    float min, max, def;
    const char* const* choices;
    int numChoices;
    ParamSetter setter;
};

constexpr int kNumParams = 64;
constexpr int kParamsPerBank = 8;

extern const ParamDef kParams[kNumParams];
extern const char* const kBankNames[kNumParams / kParamsPerBank];

extern const char* const kKitNames[kNumKits];
extern const char* const kBassModeNames[kNumBassSounds];
extern const char* const kLeadModeNames[kNumLeadSounds];
extern const char* const kEchoHeadNames[8];
extern const char* const kStutRateNames[4];

// Row index of a parameter id, or -1.
int paramIndex(const char* id) noexcept;

// Calls every row's setter in table order with values[i].
void applyAll(Params& p, const float* values) noexcept;

// The text a Float parameter shows for plain value v.
std::string valueToText(const char* id, float v, float min, float max);

} // namespace vlk
