#pragma once
// Grooves for the groove-code tests, made without a host: a factory program's
// (its styles, its seeded summon, the sound the summon chose, its own list),
// and grooves whose every field holds noise.

#include "engine/Engine.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"
#include "plugin/SummonMirror.h"
#include "plugin/code/GrooveCode.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>

namespace vlktest
{

// The codec's names, for every test that reads or writes codes.
using vlk::code::decode;
using vlk::code::encode;
using vlk::code::Groove;
using vlk::code::Problem;

inline void setValue(vlk::code::Groove& g, const char* id, float value)
{
    if (const int row = vlk::paramIndex(id); row >= 0)
        g.values[static_cast<size_t>(row)] = value;
}

inline float valueOf(const vlk::code::Groove& g, const char* id)
{
    return g.values[static_cast<size_t>(vlk::paramIndex(id))];
}

// An engine holding `g`'s parameters, ready to run commands on its pattern.
inline std::unique_ptr<vlk::Engine> engineWith(const vlk::code::Groove& g)
{
    auto e = std::make_unique<vlk::Engine>();
    vlk::applyAll(e->params, g.values.data());
    e->pattern = g.pattern;
    e->recipe = g.recipe;
    return e;
}

// Runs commands on the groove's pattern in one engine, as the engine does;
// the parameters a summon chooses are mirrored into the groove.
inline void runCommands(vlk::code::Groove& g, std::initializer_list<vlk::Command> commands)
{
    auto e = engineWith(g);
    for (const auto& c : commands)
    {
        e->summonPending.store(false);
        e->exec(c);
        if (e->summonPending.load())
        {
            const auto m = vlk::summonMirror(e->summonMoodStyle.load(), e->summonLeadStyle.load());
            for (int i = 0; i < m.count; ++i)
                setValue(g, m.params[static_cast<size_t>(i)].id, m.params[static_cast<size_t>(i)].value);
        }
    }
    g.pattern = e->pattern;
    g.recipe = e->recipe;
}

// What loading factory program `index` leaves in a Velkor.
inline vlk::code::Groove programGroove(int index)
{
    const auto& preset = vlk::kPresets[index];
    auto g = vlk::code::Groove::defaults();
    setValue(g, "styleA", static_cast<float>(preset.styleA));
    setValue(g, "styleB", static_cast<float>(preset.styleB));
    setValue(g, "fusion", preset.fusion);
    setValue(g, "chaos", preset.chaos);
    runCommands(g, { vlk::Command::make(vlk::CommandKind::Summon, static_cast<int>(preset.seed)) });
    for (int i = 0; i < preset.numParams; ++i)
        setValue(g, preset.params[i].id, preset.params[i].value);
    return g;
}

// Every byte of the pattern image is noise (track lengths kept within 1 to
// 64); every parameter gets a random value its row can hold.
inline vlk::code::Groove noiseGroove(std::mt19937& rng)
{
    auto g = vlk::code::Groove::defaults();
    auto* bytes = reinterpret_cast<unsigned char*>(&g.pattern);
    for (size_t i = 0; i < sizeof g.pattern; ++i)
        bytes[i] = static_cast<unsigned char>(rng());
    vlk::limitTrackLengths(g.pattern);
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& row = vlk::kParams[i];
        const float u = static_cast<float>(rng() % 1000001u) / 1000000.0f;
        g.values[static_cast<size_t>(i)] = row.kind == vlk::ParamKind::Float
                                               ? row.min + (row.max - row.min) * u
                                               : static_cast<float>(rng() % static_cast<unsigned>(row.max + 1.0f));
    }
    return g;
}

inline bool sameGroove(const vlk::code::Groove& a, const vlk::code::Groove& b)
{
    return std::memcmp(&a.pattern, &b.pattern, sizeof a.pattern) == 0
           && std::memcmp(a.values.data(), b.values.data(), sizeof(float) * a.values.size()) == 0;
}

} // namespace vlktest
