#include "LoopRender.h"

#include "RenderSession.h"

#include "engine/Styles.h"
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

void describe(LoopResult& result, VlkProcessor& processor, const RenderOptions& options, std::optional<int> seed)
{
    result.program = options.program;
    if (options.program)
        result.programName = processor.getProgramName(*options.program);
    result.seed = seed              ? seed
                  : options.program ? std::optional<int>(static_cast<int>(vlk::kPresets[*options.program].seed))
                                    : std::nullopt;
    result.styleA = vlk::styleAt(choiceValue(processor, "styleA")).name;
    result.styleB = vlk::styleAt(choiceValue(processor, "styleB")).name;
    result.feel = vlk::kMoodNames[vlk::moodIndex(choiceValue(processor, "mood"))];
    result.key = vlk::kKeyNames[vlk::keyIndex(choiceValue(processor, "key"))];
    result.fusion = processor.parameterValue(vlk::paramIndex("fusion"));
    result.chaos = processor.parameterValue(vlk::paramIndex("chaos"));

    result.code = processor.grooveCode();
    result.bpm = renderTempo(processor, options);
    result.steps = vlkexport::loopSteps(processor.takeExportSnapshot().pattern);
    if (options.writesWav())
        result.seconds = static_cast<double>(vlkexport::loopSamples(result.steps, result.bpm, options.wavSampleRate()))
                         * options.loopCount() / options.wavSampleRate();
    else
        result.seconds = result.steps * 15.0 / result.bpm;
}

VlkProcessor::WavLoopOptions wavOptions(const RenderOptions& options, unsigned mutedTracks)
{
    VlkProcessor::WavLoopOptions w;
    w.tempo = options.bpm.value_or(0.0);
    w.sampleRate = options.wavSampleRate();
    w.bitsPerSample = bitsPerSample(options.wavBits());
    w.mutedTracks = mutedTracks;
    w.loops = options.loopCount();
    return w;
}

// Writes the mix, the stems and the MIDI file; on the first failure names
// the file in `result` and stops.
bool writeFiles(LoopResult& result, VlkProcessor& processor, const RenderOptions& options)
{
    const auto& out = result.outputs;
    auto failed = [&result](const juce::File& file) {
        result.failedFile = file;
        return false;
    };

    if (out.wav)
    {
        float peak = 0.0f;
        if (! processor.writeWavLoopTo(*out.wav, wavOptions(options, 0), &peak))
            return failed(*out.wav);
        result.peak = peak;
    }
    constexpr unsigned kAllTracks = (1u << vlk::kNumTracks) - 1;
    for (size_t t = 0; t < out.stems.size(); ++t)
        if (! processor.writeWavLoopTo(out.stems[t], wavOptions(options, kAllTracks & ~(1u << t))))
            return failed(out.stems[t]);
    if (out.midi)
    {
        const bool written =
            options.bpm ? processor.writeMidiFileTo(*out.midi, *options.bpm) : processor.writeMidiFileTo(*out.midi);
        if (! written)
            return failed(*out.midi);
    }
    return true;
}

} // namespace

LoopResult renderOneLoop(const RenderOptions& options, std::optional<int> packSeed)
{
    LoopResult result;
    const auto seed = packSeed ? packSeed : options.seed;
    const auto processor = makeRenderedProcessor(options, seed);
    if (processor == nullptr)
    {
        result.status = LoopResult::Status::NotSettled;
        return result;
    }

    describe(result, *processor, options, seed);
    result.outputs =
        packSeed ? packOutputs(options, loopPackName(*processor, options, *packSeed)) : singleOutputs(options);

    if (options.skipExisting && result.outputs.allExist())
    {
        result.status = LoopResult::Status::Skipped;
        return result;
    }
    result.status =
        writeFiles(result, *processor, options) ? LoopResult::Status::Written : LoopResult::Status::WriteFailed;
    return result;
}

} // namespace vlkrender
