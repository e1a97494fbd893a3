#pragma once
// The whole-engine cases the benchmarks and the instruction counter share:
// a factory program as a host plays it, the most expensive case we can build,
// and an instance that sits stopped and silent.

#include "engine/Engine.h"
#include "engine/Styles.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <memory>
#include <vector>

namespace vlkbench
{

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

inline void setParam(vlk::Params& p, const char* id, float value)
{
    if (const int row = vlk::paramIndex(id); row >= 0)
        vlk::kParams[row].setter(p, value);
}

inline std::unique_ptr<vlk::Engine> preparedEngine()
{
    auto e = std::make_unique<vlk::Engine>();
    std::vector<float> defaults;
    for (const auto& row : vlk::kParams)
        defaults.push_back(row.def);
    vlk::applyAll(e->params, defaults.data());
    e->prepare(kRate);
    return e;
}

// Renders whole blocks of kBlock samples (the engine's own transport, no host).
inline void render(vlk::Engine& e, int samples)
{
    static float left[kBlock], right[kBlock];
    for (int done = 0; done < samples; done += kBlock)
        e.process(left, right, kBlock, false, 0.0, 0.0);
}

// A factory program as it plays once loaded: default sound, the program's
// styles and seeded summon, the summon's feel and lead sound handed over to
// the parameters, then the program's own list; playing, one second in.
inline std::unique_ptr<vlk::Engine> programEngine(int index)
{
    const auto& preset = vlk::kPresets[index];
    auto e = preparedEngine();
    e->params.styleA = preset.styleA;
    e->params.styleB = preset.styleB;
    e->params.fusion = preset.fusion;
    e->params.chaos = preset.chaos;
    e->exec(vlk::Command::make(vlk::CommandKind::Summon, static_cast<int>(preset.seed)));
    if (const vlk::Style* feel = e->summonMoodStyle.load())
    {
        setParam(e->params, "acidCut", feel->acidCut);
        setParam(e->params, "acidRes", feel->acidRes);
        setParam(e->params, "acidEnv", feel->acidEnv);
        setParam(e->params, "acidDec", feel->acidDec);
        setParam(e->params, "acidDrive", feel->acidDrive);
        setParam(e->params, "kit", static_cast<float>(feel->kit));
        setParam(e->params, "bassMode", static_cast<float>(feel->bassMode));
        setParam(e->params, "mood", static_cast<float>(feel->mood));
        setParam(e->params, "swing", feel->swing);
    }
    if (const vlk::Style* leadStyle = e->summonLeadStyle.load())
        setParam(e->params, "leadMode", static_cast<float>(leadStyle->leadMode));
    for (int i = 0; i < preset.numParams; ++i)
        setParam(e->params, preset.params[i].id, preset.params[i].value);
    e->playing = true;
    render(*e, 48000); // let echoes and voices build up
    return e;
}

// Pattern notes steal voices from the held keys; restarting the idle ones keeps the pool full.
inline void keepLeadPoolFull(vlk::Engine& e)
{
    for (int k = 0; k < 8; ++k)
        if (! e.lead.voices[k].active)
            e.keyOn(1, 48 + 3 * k, 100);
}

// The most expensive case: a dense pattern, all eight lead voices held in
// "VOX FORMANT", every echo head, reverb, DJ filter and both crushers on.
inline std::unique_ptr<vlk::Engine> worstCaseEngine()
{
    auto e = preparedEngine();
    e->params.styleA = 4; // BREAKCORE
    e->params.styleB = 1; // DRILL N BASS
    e->params.density = 1.0f;
    e->exec(vlk::Command::make(vlk::CommandKind::Summon, 77));
    e->params.lead.leadMode = vlk::kVoxFormant;
    e->params.echoHeads = 7; // ALL
    e->params.revMix = 0.6f;
    e->params.filter = -0.5f;
    e->params.crushBits = 0.5f;
    e->params.crushRate = 0.5f;
    setParam(e->params, "bassMode", static_cast<float>(vlk::kRubberWah)); // filtered with a tangent per sample
    e->params.playTarget = vlk::kLead;
    e->params.scaleLock = false;
    for (int k = 0; k < 8; ++k)
        e->keyOn(1, 48 + 3 * k, 100); // held keys keep all eight voices sounding
    e->playing = true;
    render(*e, 4800);
    return e;
}

// An instance left alone: a program played for two seconds, then stopped, and
// a minute and a half of silence so every echo, reverb and voice tail has died.
inline std::unique_ptr<vlk::Engine> stoppedSilentEngine()
{
    auto e = programEngine(0);
    render(*e, 2 * 48000);
    e->playing = false;
    render(*e, 90 * 48000);
    return e;
}

} // namespace vlkbench
