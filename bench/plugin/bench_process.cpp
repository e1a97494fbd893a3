// What one 256-sample block costs the host's audio thread while a factory
// program plays under a playing host (FOLLOW HOST on), notes going out on the
// MIDI output:
// the instrument (voices and mix bus) against the MIDI edition (clock, pads,
// keys and notes, no sound). One iteration is one block; the time is the
// block's, in microseconds.
//
//   build/bench/velkor_bench_plugin --benchmark_filter=ProcessBlock

#include "SteadyPlayHead.h"
#include "plugin/VlkProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int kBlock = 256;
constexpr double kRate = 48000.0;

void processBlocks(benchmark::State& state, const vlk::Edition& edition)
{
    const int program = static_cast<int>(state.range(0));
    auto p = std::make_unique<VlkProcessor>(edition);
    p->setRateAndBufferSizeDetails(kRate, kBlock);
    p->prepareToPlay(kRate, kBlock);
    p->setCurrentProgram(program);
    // Both follow the host, which plays from the first block: the same notes go out.
    auto settings = p->midiOutSettings();
    settings.followHost = true;
    p->setMidiOutSettings(settings);

    SteadyPlayHead transport;
    transport.bpm = 128.0;
    transport.playing = true;
    p->setPlayHead(&transport);
    juce::AudioBuffer<float> audio(std::max(1, p->getTotalNumOutputChannels()), kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(8192);

    std::int64_t notes = 0;
    auto block = [&] {
        midi.clear();
        p->processBlock(audio, midi);
        notes += midi.getNumEvents();
        transport.samples += kBlock;
    };
    for (int warmUp = 0; warmUp < 200; ++warmUp)
        block();
    notes = 0;
    for (auto _ : state)
        block();

    p->setPlayHead(nullptr);
    state.SetLabel(juce::String(edition.name).toStdString() + ", program " + std::to_string(program));
    state.counters["midi_per_block"] = benchmark::Counter(static_cast<double>(notes) / state.iterations());
}

void BM_ProcessBlock_Instrument(benchmark::State& state)
{
    processBlocks(state, vlk::kInstrumentEdition);
}
void BM_ProcessBlock_MidiEdition(benchmark::State& state)
{
    processBlocks(state, vlk::kMidiEdition);
}
} // namespace

BENCHMARK(BM_ProcessBlock_Instrument)->Arg(0)->Arg(14)->Arg(27)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessBlock_MidiEdition)->Arg(0)->Arg(14)->Arg(27)->Unit(benchmark::kMicrosecond);
