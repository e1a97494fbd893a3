// Whole-engine figures: how long each command takes on the audio thread, and
// how many times faster than real time the engine renders a typical program,
// the slowest program, the most expensive case we can build and an instance
// left stopped and silent.

#include "EngineCases.h"
#include "../plugin/CoreSpeed.h"

#include <benchmark/benchmark.h>

namespace
{
using vlkbench::kRate;
using vlkbench::preparedEngine;
using vlkbench::render;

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

// A factory program as it plays after loading (see programEngine).
void typicalProgram(benchmark::State& state)
{
    auto e = vlkbench::programEngine(static_cast<int>(state.range(0)));
    const int samples = 48000;
    for (auto _ : state)
        render(*e, samples);
    state.SetLabel(vlk::kPresets[state.range(0)].name);
    reportRealtime(state, samples);
    state.counters["adds_per_ns"] = vlkbench::addsPerNanosecond();
}
// 7 "Window Glass Vox" (eight "VOX FORMANT" voices with long releases) is the
// slowest of the 43 by instruction count; run everyProgram to survey them all.
BENCHMARK(typicalProgram)
    ->Arg(0)
    ->Arg(6)
    ->Arg(12)
    ->Arg(18)
    ->Arg(27)
    ->Arg(32)
    ->Arg(39)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond);

// Every factory program once, to find the slowest: --benchmark_filter=everyProgram
void everyProgram(benchmark::State& state)
{
    typicalProgram(state);
}
BENCHMARK(everyProgram)->DenseRange(0, vlk::kNumPresets - 1)->Unit(benchmark::kMillisecond)->Iterations(3);

void worstCase(benchmark::State& state)
{
    auto e = vlkbench::worstCaseEngine();
    const int samples = 48000;
    for (auto _ : state)
    {
        render(*e, samples);
        state.PauseTiming();
        vlkbench::keepLeadPoolFull(*e);
        state.ResumeTiming();
    }
    int active = 0;
    for (const auto& v : e->lead.voices)
        active += v.active ? 1 : 0;
    state.counters["lead_voices_active"] = active;
    state.counters["adds_per_ns"] = vlkbench::addsPerNanosecond();
    reportRealtime(state, samples);
}
BENCHMARK(worstCase)->Unit(benchmark::kMillisecond);

// Transport stopped, no keys, every tail died away.
void stoppedSilent(benchmark::State& state)
{
    auto e = vlkbench::stoppedSilentEngine();
    const int samples = 48000;
    for (auto _ : state)
        render(*e, samples);
    reportRealtime(state, samples);
}
BENCHMARK(stoppedSilent)->Unit(benchmark::kMillisecond);

} // namespace
