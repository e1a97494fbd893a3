#pragma once
// The factory programs: 43 rows in ten banks. A program is not a stored sound
// but a recipe: two styles, a fusion and a chaos amount, a generation seed,
// and a short list of sound parameters applied shortly after loading. The
// processor's program list and the editor's preset menu read this one table.

#include <cstdint>

namespace vlk
{

// One parameter a program sets after loading, in the parameter's own units
// (choice parameters by index).
struct PresetParam
{
    const char* id;
    float value;
};

struct Preset
{
    const char* name;
    const char* bank; // rows of one bank are contiguous
    std::int32_t styleA;
    std::int32_t styleB;
    float fusion;
    float chaos;
    std::uint32_t seed; // 100 x bank ordinal (1-based) + position in the bank (1-based)
    const PresetParam* params;
    int numParams;
};

constexpr int kNumPresets = 43;
constexpr int kNumPresetBanks = 10;

extern const Preset kPresets[kNumPresets];

// Bank names in table order.
extern const char* const kPresetBankNames[kNumPresetBanks];

} // namespace vlk
