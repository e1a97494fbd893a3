// How long the drag-out exports and the MIDI drop block the message thread.
// Goals: the WAV loop of a 32-step pattern at 120 bpm under 50 ms, of a
// 64-step pattern at 40 bpm under 400 ms; a 100,000-note file imports in well
// under a second.

#include "export/MidiImport.h"
#include "plugin/VlkProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

juce::File scratchFile(const juce::String& name)
{
    const auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("velkor-bench");
    dir.createDirectory();
    return dir.getChildFile(name);
}

// A processor whose first summon gave it a full pattern, resized and retimed.
std::unique_ptr<VlkProcessor> processorWithPattern(int steps, float bpm)
{
    auto processor = std::make_unique<VlkProcessor>();
    processor->setRateAndBufferSizeDetails(48000.0, 512);
    processor->prepareToPlay(48000.0, 512);
    auto& pattern = processor->engine.pattern;
    for (auto& track : pattern.tracks)
    {
        // Longer tracks repeat their generated steps.
        const int generated = track.playLength();
        for (int s = generated; s < steps; ++s)
            track.steps[s] = track.steps[s % generated];
        track.length = steps;
    }
    pattern.bpm = bpm;
    return processor;
}

void wavLoop(benchmark::State& state, int steps, float bpm)
{
    auto processor = processorWithPattern(steps, bpm);
    const auto target = scratchFile("loop.wav");
    for (auto _ : state)
        benchmark::DoNotOptimize(processor->writeWavLoopTo(target));
    state.counters["loop_s"] = steps * 15.0 / bpm;
    target.deleteFile();
}

void BM_WavLoop_32Steps_120Bpm(benchmark::State& state)
{
    wavLoop(state, 32, 120.0f);
}
void BM_WavLoop_64Steps_40Bpm(benchmark::State& state)
{
    wavLoop(state, 64, 40.0f);
}

void BM_MidiFile_64Steps(benchmark::State& state)
{
    auto processor = processorWithPattern(64, 120.0f);
    const auto target = scratchFile("pattern.mid");
    for (auto _ : state)
        benchmark::DoNotOptimize(processor->writeMidiFileTo(target));
    target.deleteFile();
}

// 100,000 notes on one track. `overlapping` leaves every note without its
// note-off and repeats a handful of keys, the hardest case for note pairing.
juce::File manyNotesFile(bool overlapping)
{
    const auto file = scratchFile(overlapping ? "overlapping.mid" : "notes.mid");
    juce::MidiMessageSequence seq;
    juce::Random random(7);
    for (int i = 0; i < 100000; ++i)
    {
        const int tick = i * 2;
        const int note = overlapping ? 60 + (i % 4) : 24 + random.nextInt(80);
        seq.addEvent(
            juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(1 + random.nextInt(127))).withTimeStamp(tick));
        if (! overlapping)
            seq.addEvent(juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(0)).withTimeStamp(tick + 1));
    }
    // One note-off per key at the very end.
    for (int k = 0; k < 4 && overlapping; ++k)
        seq.addEvent(juce::MidiMessage::noteOff(1, 60 + k, static_cast<juce::uint8>(0)).withTimeStamp(400000));
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    midi.addTrack(seq);
    file.deleteFile();
    juce::FileOutputStream out(file);
    midi.writeTo(out, 1);
    return file;
}

void importBench(benchmark::State& state, bool overlapping)
{
    const auto file = manyNotesFile(overlapping);
    VlkProcessor processor;
    for (auto _ : state)
        processor.importMidiFile(file);
    file.deleteFile();
}

void BM_Import_100kNotes(benchmark::State& state)
{
    importBench(state, false);
}
void BM_Import_100kOverlappingNotes(benchmark::State& state)
{
    importBench(state, true);
}

// For comparison: reading the same files with JUCE's own note pairing.
void BM_JuceReadWithNotePairing_100kNotes(benchmark::State& state)
{
    const auto file = manyNotesFile(state.range(0) != 0);
    for (auto _ : state)
    {
        juce::FileInputStream in(file);
        juce::MidiFile midi;
        benchmark::DoNotOptimize(midi.readFrom(in, true));
    }
    file.deleteFile();
}

} // namespace

BENCHMARK(BM_WavLoop_32Steps_120Bpm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavLoop_64Steps_40Bpm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidiFile_64Steps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_100kNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_100kOverlappingNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JuceReadWithNotePairing_100kNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
