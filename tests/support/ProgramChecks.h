#pragma once
// What a factory program must leave behind, checked against its recipe: the
// defaults, the program's styles, the summon's style-derived values and the
// program's own list, with the master level and the key kept.

#include "ProcessorState.h"

#include "engine/Styles.h"
#include "plugin/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace vlktest
{

// The parameters the mirror of a summon sets from the chosen styles.
inline const char* const kStyleDerived[] = { "acidCut", "acidRes",  "acidEnv", "acidDec",  "acidDrive",
                                             "kit",     "bassMode", "mood",    "leadMode", "swing" };

inline bool isStyleDerived(const char* id)
{
    return std::any_of(std::begin(kStyleDerived), std::end(kStyleDerived),
                       [&](const char* s) { return std::strcmp(s, id) == 0; });
}

// The program's own value for `id`, when its list names it (the last entry wins).
inline const vlk::PresetParam* listedValue(const vlk::Preset& preset, const char* id)
{
    const vlk::PresetParam* found = nullptr;
    for (int i = 0; i < preset.numParams; ++i)
        if (std::strcmp(preset.params[i].id, id) == 0)
            found = &preset.params[i];
    return found;
}

// Every parameter after program `index` has fully landed, with the master
// level and the key the processor had before.
inline void expectProgramParameters(VlkProcessor& p, int index, float master, float key)
{
    const auto& preset = vlk::kPresets[index];
    const vlk::Style* feel = p.engine.summonMoodStyle.load();
    const vlk::Style* lead = p.engine.summonLeadStyle.load();
    ASSERT_NE(feel, nullptr);
    ASSERT_NE(lead, nullptr);

    auto styleValue = [&](const char* id) -> float {
        const std::string s = id;
        if (s == "acidCut")
            return feel->acidCut;
        if (s == "acidRes")
            return feel->acidRes;
        if (s == "acidEnv")
            return feel->acidEnv;
        if (s == "acidDec")
            return feel->acidDec;
        if (s == "acidDrive")
            return feel->acidDrive;
        if (s == "kit")
            return static_cast<float>(feel->kit);
        if (s == "bassMode")
            return static_cast<float>(feel->bassMode);
        if (s == "mood")
            return static_cast<float>(feel->mood);
        if (s == "leadMode")
            return static_cast<float>(lead->leadMode);
        return feel->swing;
    };

    for (const auto& row : vlk::kParams)
    {
        const std::string id = row.id;
        float expected = row.def;
        if (id == "master")
            expected = master;
        else if (id == "key")
            expected = key;
        else if (id == "styleA")
            expected = static_cast<float>(preset.styleA);
        else if (id == "styleB")
            expected = static_cast<float>(preset.styleB);
        else if (id == "fusion")
            expected = preset.fusion;
        else if (id == "chaos")
            expected = preset.chaos;
        else if (const auto* listed = listedValue(preset, row.id))
            expected = listed->value;
        else if (isStyleDerived(row.id))
            expected = styleValue(row.id);
        EXPECT_NEAR(parameterValue(p, row.id), expected, 1e-6) << "program " << index << ", " << id;
    }
}

} // namespace vlktest
