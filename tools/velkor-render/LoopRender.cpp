/*
 * Renders one loop and writes its files, reporting the outcome in a LoopResult. renderOneLoop()
 * gets a settled processor, has describe() read the settings and pattern facts back from it, picks
 * the output files, checks them, then writes them. The order matters: a pack's file names are
 * built from the described values, and the files are checked together before the first is written.
 * The processor lives for one call, so the mix, stems and MIDI files come from the same one.
 */
#include "LoopRender.h"

#include "PackNames.h"
#include "RenderSession.h"

#include "engine/Styles.h"
#include "export/SafeWrite.h"
#include "export/WavExport.h"
#include "plugin/Presets.h"

namespace vlkrender
{

namespace
{

int choiceValue(VlkProcessor& processor, const char* id)
{
    return static_cast<int>(processor.parameterValue(vlk::paramIndex(id)));
}

// Reads styles, feel and key back from the processor rather than from the options, so values that
// came from a program or a groove code are reported as well.
void describe(LoopResult& result, VlkProcessor& processor, const RenderOptions& options, std::optional<int> seed)
{
    result.program = options.program;
    if (options.program)
        result.programName = processor.getProgramName(*options.program);
    // An explicit seed wins, then the program's own seed; a style render without --seed reports
    // none.
    result.seed = seed              ? seed
                  : options.program ? std::optional<int>(static_cast<int>(vlk::kPresets[*options.program].seed))
                                    : std::nullopt;
    // The indices are brought into range first because they subscript the name tables below.
    result.styleIndexA = vlk::wrapIndex(choiceValue(processor, "styleA"), vlk::kNumStyles);
    result.styleIndexB = vlk::wrapIndex(choiceValue(processor, "styleB"), vlk::kNumStyles);
    result.feelIndex = vlk::moodIndex(choiceValue(processor, "mood"));
    result.keyIndex = vlk::keyIndex(choiceValue(processor, "key"));
    result.styleA = vlk::kStyles[result.styleIndexA].name;
    result.styleB = vlk::kStyles[result.styleIndexB].name;
    result.feel = vlk::kMoodNames[result.feelIndex];
    result.key = vlk::kKeyNames[result.keyIndex];
    result.fusion = processor.parameterValue(vlk::paramIndex("fusion"));
    result.chaos = processor.parameterValue(vlk::paramIndex("chaos"));

    result.code = processor.grooveCode();
    result.bpm = renderTempo(processor, options);
    result.steps = vlkexport::loopSteps(processor.takeExportSnapshot().pattern);
    // With a WAV the length follows from whole samples and counts the repeats. For MIDI alone it
    // is a single pass: a sixteenth note lasts 60 / bpm / 4 = 15 / bpm seconds, so 16 steps at 120
    // bpm take 2 seconds.
    if (options.writesWav())
        result.seconds = static_cast<double>(vlkexport::loopSamples(result.steps, result.bpm, options.wavSampleRate()))
                         * options.loopCount() / options.wavSampleRate();
    else
        result.seconds = result.steps * 15.0 / result.bpm;
}

// The seed is passed separately so that the name carries the pack's own long long value rather
// than the int in the result.
LoopNameFields nameFields(const LoopResult& r, long long seed)
{
    LoopNameFields f;
    f.program = r.program;
    f.styleA = r.styleIndexA;
    f.styleB = r.styleIndexB;
    f.key = r.keyIndex;
    f.feel = r.feelIndex;
    f.bpm = r.bpm;
    f.seed = seed;
    f.fusion = r.fusion;
    f.chaos = r.chaos;
    return f;
}

// Bit t of mutedTracks silences track t, and 0 keeps the full mix. Mix and stems share these
// settings, so they agree in tempo, sample rate, bit depth and repeats. Without --bpm the tempo
// passed is 0.0.
VlkProcessor::WavLoopOptions wavOptions(const RenderOptions& options, unsigned mutedTracks)
{
    VlkProcessor::WavLoopOptions w;
    w.tempo = options.bpm.value_or(0.0);
    w.sampleRate = options.wavSampleRate();
    w.bitsPerSample = bitsPerSample(options.wavBits());
    w.mutedTracks = mutedTracks;
    w.loops = options.loopCount();
    w.loopMarkers = true;
    return w;
}

// Returns false so that a caller can record the failure and leave in one statement.
bool failed(LoopResult& result, const juce::File& file, const juce::String& why)
{
    result.status = LoopResult::Status::WriteFailed;
    result.failedFile = file;
    result.failure = why;
    return false;
}

// Every file may be written, before anything is rendered.
bool checkFiles(LoopResult& result)
{
    // Covers the stems and MIDI files too, so a problem with the last file is found before the mix
    // is written.
    for (const auto& file : result.outputs.all())
    {
        const auto problem = vlkexport::replaceProblem(file);
        if (problem.isNotEmpty())
            return failed(result, file, problem);
    }
    return true;
}

// Writes the mix, the stems and the MIDI file; on the first failure names
// the file and the reason in `result` and stops.
bool writeFiles(LoopResult& result, VlkProcessor& processor, const RenderOptions& options)
{
    // Files written before a failure are not removed here, so a failed result can leave some of
    // its outputs on disk.
    const auto& out = result.outputs;
    if (out.wav)
    {
        float peak = 0.0f;
        const auto written = processor.writeWavLoopTo(*out.wav, wavOptions(options, 0), &peak);
        if (written.failed())
            return failed(result, *out.wav, written.getErrorMessage());
        // The peak is taken from the mix alone; the stems are written without asking for theirs.
        result.peak = peak;
    }
    // One bit per track: four tracks would give 0b1111, and the stem of track 1 would mute 0b1101,
    // everything but itself. The track count must stay below the bit width of unsigned for the
    // shift to be defined.
    constexpr unsigned kAllTracks = (1u << vlk::kNumTracks) - 1;
    for (size_t t = 0; t < out.stems.size(); ++t)
    {
        const auto written = processor.writeWavLoopTo(out.stems[t], wavOptions(options, kAllTracks & ~(1u << t)));
        if (written.failed())
            return failed(result, out.stems[t], written.getErrorMessage());
    }
    if (out.midi)
    {
        const auto written = processor.writeMidiFileTo(*out.midi, options.bpm.value_or(0.0));
        if (written.failed())
            return failed(result, *out.midi, written.getErrorMessage());
    }
    if (out.midiTracks)
    {
        const auto written = processor.writeMidiTracksTo(*out.midiTracks, options.bpm.value_or(0.0));
        if (written.failed())
            return failed(result, *out.midiTracks, written.getErrorMessage());
    }
    return true;
}

} // namespace

LoopResult renderOneLoop(const RenderOptions& options, std::optional<long long> packSeed)
{
    LoopResult result;
    // In a pack the seed of the current loop takes the place of --seed.
    const auto seed = packSeed ? std::optional<int>(static_cast<int>(*packSeed)) : options.seed;
    int patternFeel = 0;
    const auto processor = makeRenderedProcessor(options, seed, kSettleTimeoutMs, &patternFeel);
    // No processor means that the settings did not settle in time; the result then carries the
    // status alone, with no outputs named.
    if (processor == nullptr)
    {
        result.status = LoopResult::Status::NotSettled;
        return result;
    }

    describe(result, *processor, options, seed);
    result.patternFeel = patternFeel;
    // Must follow describe(), since nameFields() copies the styles, key, feel and tempo out of the
    // result.
    result.outputs = packSeed ? packOutputs(options, packLoopName(options.nameTemplate.value_or(kDefaultPackName),
                                                                  nameFields(result, *packSeed)))
                              : singleOutputs(options);

    // If either step fails, failed() has already set the status, so there is no else branch.
    if (checkFiles(result) && writeFiles(result, *processor, options))
        result.status = LoopResult::Status::Written;
    return result;
}

} // namespace vlkrender
