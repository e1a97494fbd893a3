// What the processor costs the host's audio thread, driven the way a host
// drives it: fixed blocks, MIDI in the block, a play head when it plays.
//
// Each iteration renders one second of audio at 48 kHz inside a function whose
// name holds "measured", so callgrind can count it alone (bench/count_units.sh
// does, unit by unit):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured*'
//       build/bench/velkor_bench_plugin --benchmark_filter=acidFromKeys --benchmark_min_time=0.01
// x_realtime is seconds of audio rendered per second of CPU time.

#include "BenchNotes.h"
#include "CoreSpeed.h"
#include "SteadyPlayHead.h"
#include "ThreadSeconds.h"
#include "plugin/VlkProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSecond = 48000;

// A processor as a host holds it: prepared, the first factory program
// loaded, then its parameters set through the host side, with blocks run and
// the timer ticked until every request has landed.
struct HostedProcessor
{
    std::unique_ptr<VlkProcessor> processor = std::make_unique<VlkProcessor>();
    SteadyPlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int block;

    HostedProcessor(int blockSize, std::initializer_list<std::pair<const char*, float>> settings) : block(blockSize)
    {
        processor->setPlayHead(&head);
        processor->setRateAndBufferSizeDetails(kRate, block);
        processor->prepareToPlay(kRate, block);
        buffer.setSize(2, block);
        processor->setCurrentProgram(0);
        settle();
        for (const auto& [id, value] : settings)
            processor->setParameterNotifying(id, value);
        settle();
    }

    void settle()
    {
        for (int tick = 0; tick < 100 && ! processor->isSettled(); ++tick)
        {
            for (int i = 0; i < 16; ++i)
                runBlock();
            processor->timerCallback();
        }
        for (int i = 0; i < 16; ++i)
            runBlock();
    }

    // The host's transport and the instrument's own PLAY both run.
    void play()
    {
        head.playing = true;
        if (! processor->engine.playing)
            processor->postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
        runBlock();
    }

    void runBlock()
    {
        processor->processBlock(buffer, midi);
        midi.clear();
        head.samples += block;
    }
};

__attribute__((noinline)) void measuredSecondOfLine(HostedProcessor& host)
{
    for (int done = 0; done < kSecond; done += host.block)
    {
        vlkbench::addLineEvents(host.midi, host.head.samples, host.block);
        host.runBlock();
    }
}

__attribute__((noinline)) void measuredSecondHeld(HostedProcessor& host)
{
    for (int done = 0; done < kSecond; done += host.block)
        host.runBlock();
}

void reportRealtime(benchmark::State& state)
{
    state.counters["adds_per_ns"] = vlkbench::addsPerNanosecond();
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The acid voice alone from keys, every effect it sends to switched off.
void acidFromKeysEffectsOff(benchmark::State& state)
{
    HostedProcessor host(256, { { "playTarget", 1.0f },
                                { "echoMix", 0.0f },
                                { "revMix", 0.0f },
                                { "drive", 0.0f },
                                { "acidEcho", 0.0f },
                                { "acidRev", 0.0f } });
    for (auto _ : state)
        measuredSecondOfLine(host);
    reportRealtime(state);
}

// Eight lead voices held as one chord through the plug-in.
void eightHeldLeadVoices(benchmark::State& state)
{
    HostedProcessor host(256, { { "playTarget", 3.0f } });
    vlkbench::addEightNoteChord(host.midi);
    host.runBlock();
    for (auto _ : state)
        measuredSecondHeld(host);
    reportRealtime(state);
}

// The first factory program playing in 64-sample blocks: the 50th and 99th
// percentile and the slowest block as a share of its real-time budget
// (64 / 48,000 s), in thread CPU time.
//
// On a shared or virtual machine even a fixed amount of work now and then
// takes three times its usual time (a neighbour's cache traffic, the host
// taking the core), so one pass measures the machine as much as the block.
// The engine is deterministic: every round plays the same seconds from the
// same start, and each block's cost is its least over the rounds, the work
// the block itself asked for. The `raw_` counters are the same shares over
// every block of every round, as they fell.
void playingAt64SampleBlocks(benchmark::State& state)
{
    constexpr int kRounds = 7;
    constexpr int kBlocks = 2 * kSecond / 64;
    std::vector<double> leastSeconds(kBlocks, 1e30);
    std::vector<double> rawSeconds;
    rawSeconds.reserve(kRounds * kBlocks);
    double renderedSeconds = 0.0;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            HostedProcessor host(64, {});
            host.play();
            for (int i = 0; i < kSecond / 64; ++i)
                host.runBlock();
            for (int b = 0; b < kBlocks; ++b)
            {
                const double t0 = vlkbench::threadSeconds();
                host.runBlock();
                const double took = vlkbench::threadSeconds() - t0;
                leastSeconds[static_cast<size_t>(b)] = std::min(leastSeconds[static_cast<size_t>(b)], took);
                rawSeconds.push_back(took);
                renderedSeconds += took;
            }
        }
    }
    const double budget = 64.0 / kRate;
    const auto shareAt = [budget](std::vector<double> seconds, double q) {
        std::sort(seconds.begin(), seconds.end());
        return 100.0 * seconds[static_cast<size_t>(q * static_cast<double>(seconds.size() - 1))] / budget;
    };
    state.counters["adds_per_ns"] = vlkbench::addsPerNanosecond();
    state.counters["p50_budget_pct"] = shareAt(leastSeconds, 0.50);
    state.counters["p99_budget_pct"] = shareAt(leastSeconds, 0.99);
    state.counters["max_budget_pct"] = shareAt(leastSeconds, 1.0);
    state.counters["raw_p50_budget_pct"] = shareAt(rawSeconds, 0.50);
    state.counters["raw_p99_budget_pct"] = shareAt(rawSeconds, 0.99);
    state.counters["x_realtime"] = static_cast<double>(rawSeconds.size()) * budget / renderedSeconds;
}

// The same for callgrind: one second of the program in 64-sample blocks.
void playingAt64SampleBlocksCounted(benchmark::State& state)
{
    HostedProcessor host(64, {});
    host.play();
    for (auto _ : state)
        measuredSecondHeld(host);
    reportRealtime(state);
}

} // namespace

BENCHMARK(acidFromKeysEffectsOff)->Unit(benchmark::kMillisecond);
BENCHMARK(eightHeldLeadVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(playingAt64SampleBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(playingAt64SampleBlocksCounted)->Unit(benchmark::kMillisecond);
