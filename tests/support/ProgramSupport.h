#pragma once
// Loads a factory program into a bare engine the way the processor does, with
// no host: every parameter at its default, the program's styles, its seeded
// summon, the summon's feel and lead sound handed over to the parameters, then
// the program's own list.

#include "engine/Engine.h"
#include "engine/Styles.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <vector>

namespace vlktest
{

inline void setParameter(vlk::Params& p, const char* id, float value)
{
    if (const int row = vlk::paramIndex(id); row >= 0)
        vlk::kParams[row].setter(p, value);
}

inline void applyDefaults(vlk::Params& p)
{
    std::vector<float> defaults;
    for (const auto& row : vlk::kParams)
        defaults.push_back(row.def);
    vlk::applyAll(p, defaults.data());
}

// The engine must be prepared; afterwards it holds the program's pattern and sound.
inline void loadProgram(vlk::Engine& e, int index)
{
    const vlk::Preset& preset = vlk::kPresets[index];
    applyDefaults(e.params);
    e.params.styleA = preset.styleA;
    e.params.styleB = preset.styleB;
    e.params.fusion = preset.fusion;
    e.params.chaos = preset.chaos;
    e.exec(vlk::Command::make(vlk::CommandKind::Summon, static_cast<int>(preset.seed)));
    if (const vlk::Style* feel = e.summonMoodStyle.load())
    {
        setParameter(e.params, "acidCut", feel->acidCut);
        setParameter(e.params, "acidRes", feel->acidRes);
        setParameter(e.params, "acidEnv", feel->acidEnv);
        setParameter(e.params, "acidDec", feel->acidDec);
        setParameter(e.params, "acidDrive", feel->acidDrive);
        setParameter(e.params, "kit", static_cast<float>(feel->kit));
        setParameter(e.params, "bassMode", static_cast<float>(feel->bassMode));
        setParameter(e.params, "mood", static_cast<float>(feel->mood));
        setParameter(e.params, "swing", feel->swing);
    }
    if (const vlk::Style* leadStyle = e.summonLeadStyle.load())
        setParameter(e.params, "leadMode", static_cast<float>(leadStyle->leadMode));
    for (int i = 0; i < preset.numParams; ++i)
        setParameter(e.params, preset.params[i].id, preset.params[i].value);
}

// Samples in one pass of the pattern (its longest track) at its own tempo.
inline int loopSamples(const vlk::Engine& e)
{
    int steps = 1;
    for (const auto& t : e.pattern.tracks)
        steps = std::max(steps, t.playLength());
    return static_cast<int>(steps * e.sampleRate * 60.0 / e.pattern.bpm / 4.0);
}

} // namespace vlktest
