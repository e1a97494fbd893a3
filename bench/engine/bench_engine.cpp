// Whole-engine figures: how long each command takes on the audio thread, and
// how many times faster than real time the engine renders a typical program
// and the most expensive case we can build.

#include "engine/Engine.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

std::unique_ptr<vlk::Engine> preparedEngine()
{
    auto e = std::make_unique<vlk::Engine>();
    std::vector<float> defaults;
    for (const auto& row : vlk::kParams)
        defaults.push_back(row.def);
    vlk::applyAll(e->params, defaults.data());
    e->prepare(kRate);
    return e;
}

void render(vlk::Engine& e, int samples)
{
    static float left[kBlock], right[kBlock];
    for (int done = 0; done < samples; done += kBlock)
        e.process(left, right, kBlock, false, 0.0, 0.0);
    benchmark::DoNotOptimize(left[0]);
}

// ---- commands ------------------------------------------------------------

void commandBench(benchmark::State& state, vlk::CommandKind kind, int a)
{
    auto e = preparedEngine();
    e->exec(vlk::Command::make(vlk::CommandKind::Summon, 1));
    for (auto _ : state)
    {
        e->exec(vlk::Command::make(kind, a));
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(commandBench, Summon, vlk::CommandKind::Summon, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, DiceDrums, vlk::CommandKind::DiceDrums, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, DiceAcid, vlk::CommandKind::DiceAcid, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, DiceLead, vlk::CommandKind::DiceLead, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, AllDice, vlk::CommandKind::AllDice, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, NewSound, vlk::CommandKind::NewSound, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, MelodyBusy, vlk::CommandKind::Melody, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, NextPhrases, vlk::CommandKind::NextPhrases, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(commandBench, StoreScene, vlk::CommandKind::StoreScene, 3)->Unit(benchmark::kMicrosecond);

// ---- rendering -------------------------------------------------------------

void reportRealtime(benchmark::State& state, int samplesPerIteration)
{
    const double audioSeconds = static_cast<double>(samplesPerIteration) / kRate;
    // Rate of audio seconds per CPU second: the real-time factor.
    state.counters["x_realtime"] =
        benchmark::Counter(audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A factory program as it plays after loading: default sound, the program's
// styles and seed, the program's own parameter list.
void typicalProgram(benchmark::State& state)
{
    const auto& preset = vlk::kPresets[static_cast<size_t>(state.range(0))];
    auto e = preparedEngine();
    e->params.styleA = preset.styleA;
    e->params.styleB = preset.styleB;
    e->params.fusion = preset.fusion;
    e->params.chaos = preset.chaos;
    e->exec(vlk::Command::make(vlk::CommandKind::Summon, static_cast<int>(preset.seed)));
    for (int i = 0; i < preset.numParams; ++i)
        if (const int row = vlk::paramIndex(preset.params[i].id); row >= 0)
            vlk::kParams[row].setter(e->params, preset.params[i].value);
    e->playing = true;
    render(*e, 48000); // let echoes and voices build up

    const int samples = 48000;
    for (auto _ : state)
        render(*e, samples);
    state.SetLabel(preset.name);
    reportRealtime(state, samples);
}
BENCHMARK(typicalProgram)->Arg(0)->Arg(6)->Arg(12)->Arg(18)->Arg(27)->Arg(32)->Arg(39)->Unit(benchmark::kMillisecond);

// The most expensive case: a dense pattern, all eight lead voices held in
// "VOX FORMANT", every echo head, reverb, DJ filter and both crushers on.
void worstCase(benchmark::State& state)
{
    auto e = preparedEngine();
    e->params.styleA = 4; // BREAKCORE
    e->params.styleB = 1; // DRILL N BASS
    e->params.density = 1.0f;
    e->exec(vlk::Command::make(vlk::CommandKind::Summon, 77));
    e->params.lead.leadMode = vlk::kVoxFormant;
    e->params.echoHeads = 7;     // ALL
    e->params.revMix = 0.6f;
    e->params.filter = -0.5f;
    e->params.crushBits = 0.5f;
    e->params.crushRate = 0.5f;
    e->params.bassMode = vlk::kRubberWah; // filtered with a tangent per sample
    e->params.playTarget = vlk::kLead;
    e->params.scaleLock = false;
    for (int k = 0; k < 8; ++k)
        e->keyOn(1, 48 + 3 * k, 100); // held keys keep all eight voices sounding
    e->playing = true;
    render(*e, 4800);

    const int samples = 48000;
    for (auto _ : state)
    {
        render(*e, samples);
        state.PauseTiming();
        for (int k = 0; k < 8; ++k) // pattern notes steal voices; keep the pool full
            if (! e->lead.voices[k].active)
                e->keyOn(1, 48 + 3 * k, 100);
        state.ResumeTiming();
    }
    int active = 0;
    for (const auto& v : e->lead.voices)
        active += v.active ? 1 : 0;
    state.counters["lead_voices_active"] = active;
    reportRealtime(state, samples);
}
BENCHMARK(worstCase)->Unit(benchmark::kMillisecond);

} // namespace
