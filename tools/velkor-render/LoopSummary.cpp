/*
 * Turns a finished loop into the JSON object for --json or the one line for a terminal. A table of
 * names and functions yields the loop's own fields, and loopSummary copies them and adds the
 * skipped flag and the file paths. A value that does not apply becomes an empty var, which JUCE
 * writes as null, so the keys stay the same for each loop. The functions share no state and only
 * read what they are given.
 */
#include "LoopSummary.h"

#include "PackNames.h"

#include "core/Pattern.h"

#include <cmath>

namespace vlkrender
{

namespace
{

// A float parameter as the decimal it was set as (0.3, not 0.30000001).
juce::var decimal(float v)
{
    // Goes through text because widening 0.3f straight to double keeps the float's error, and the
    // JSON would show it.
    return juce::String(v).getDoubleValue();
}

juce::var rounded(double v, double step)
{
    // With a step of 0.01, -0.8273 becomes -82.73, then -83, then -0.83.
    return std::round(v / step) * step;
}

juce::var optionalInt(const std::optional<int>& v)
{
    return v ? juce::var(*v) : juce::var();
}

std::optional<double> peakDbfs(const LoopResult& r)
{
    // Silence has no finite level: log10(0) is minus infinity, which JSON cannot hold.
    if (! r.peak || *r.peak <= 0.0f)
        return std::nullopt;
    // A peak of 0.5 gives about -6.02, full scale gives 0, and a peak above full scale comes out
    // positive.
    return 20.0 * std::log10(static_cast<double>(*r.peak));
}

bool hasWav(const LoopResult& r)
{
    return r.outputs.wav.has_value();
}

using R = const LoopResult&;
using O = const RenderOptions&;

// Row order is the order of the keys in the output. The lambdas must not capture anything, or they
// would no longer convert to SummaryField's function pointer. peakDbfs is null both for a silent
// WAV and when there is no peak.
const SummaryField kSummaryFields[] = {
    { "seed", [](R r, O) { return optionalInt(r.seed); } },
    { "program", [](R r, O) { return optionalInt(r.program); } },
    { "programName", [](R r, O) { return r.program ? juce::var(r.programName) : juce::var(); } },
    { "styleA", [](R r, O) { return juce::var(r.styleA); } },
    { "styleB", [](R r, O) { return juce::var(r.styleB); } },
    { "fusion", [](R r, O) { return decimal(r.fusion); } },
    { "chaos", [](R r, O) { return decimal(r.chaos); } },
    { "feel", [](R r, O) { return juce::var(r.feel); } },
    { "key", [](R r, O) { return juce::var(r.key); } },
    { "bpm", [](R r, O) { return juce::var(r.bpm); } },
    { "steps", [](R r, O) { return juce::var(r.steps); } },
    { "loops", [](R r, O o) { return hasWav(r) ? juce::var(o.loopCount()) : juce::var(); } },
    { "seconds", [](R r, O) { return rounded(r.seconds, 1.0e-6); } },
    { "sampleRate", [](R r, O o) { return hasWav(r) ? juce::var(o.wavSampleRate()) : juce::var(); } },
    { "bits", [](R r, O o) { return hasWav(r) ? juce::var(bitsPerSample(o.wavBits())) : juce::var(); } },
    { "sampleFormat", [](R r, O o) { return hasWav(r) ? juce::var(bitDepthName(o.wavBits())) : juce::var(); } },
    { "peakDbfs", [](R r, O) { return peakDbfs(r) ? rounded(*peakDbfs(r), 0.01) : juce::var(); } },
    { "code", [](R r, O) { return juce::var(r.code); } },
};

juce::var path(const std::optional<juce::File>& file)
{
    return file ? juce::var(file->getFullPathName()) : juce::var();
}

} // namespace

juce::var loopFields(const LoopResult& result, const RenderOptions& options)
{
    // The object is reference counted and has no owner until the var below takes it.
    auto* object = new juce::DynamicObject();
    for (const auto& field : kSummaryFields)
        object->setProperty(field.name, field.value(result, options));
    return juce::var(object);
}

juce::var loopSummary(const juce::var& fields, bool skipped, const LoopOutputs& outputs)
{
    auto* object = new juce::DynamicObject();
    // Copied property by property because a var shares its object: adding to `fields` itself would
    // change the caller's copy. If `fields` holds no object, only the keys set below appear.
    if (auto* own = fields.getDynamicObject())
        for (const auto& p : own->getProperties())
            object->setProperty(p.name, p.value);
    object->setProperty("skipped", skipped);

    juce::var stems;
    if (! outputs.stems.empty())
    {
        auto* s = new juce::DynamicObject();
        // Stem t belongs to track t, so the order of outputs.stems must follow kTrackNames.
        for (int t = 0; t < vlk::kNumTracks && t < static_cast<int>(outputs.stems.size()); ++t)
            s->setProperty(juce::String(vlk::kTrackNames[t]).toLowerCase(),
                           outputs.stems[static_cast<size_t>(t)].getFullPathName());
        stems = juce::var(s);
    }
    auto* files = new juce::DynamicObject();
    files->setProperty("wav", path(outputs.wav));
    files->setProperty("midi", path(outputs.midi));
    files->setProperty("midiTracks", path(outputs.midiTracks));
    files->setProperty("stems", stems);
    object->setProperty("files", juce::var(files));
    return juce::var(object);
}

juce::var loopSummary(const LoopResult& result, const RenderOptions& options)
{
    // Any status other than Skipped, failures included, gives "skipped": false, so a caller must
    // check the status itself.
    return loopSummary(loopFields(result, options), result.status == LoopResult::Status::Skipped, result.outputs);
}

juce::String loopSummaryLine(const LoopResult& r, const RenderOptions& options)
{
    // A loop sent to standard output has no file name to show. `file` must hold a value, as the
    // callers below make sure.
    const auto name = [&options](const std::optional<juce::File>& file, RenderOptions::StandardOutput which) {
        return options.standardOutput == which ? juce::String("standard output") : file->getFileName();
    };
    juce::StringArray files;
    if (r.outputs.wav)
        files.add(
            name(r.outputs.wav, RenderOptions::StandardOutput::Wav)
            + (r.outputs.stems.empty() ? juce::String() : " (+" + juce::String(r.outputs.stems.size()) + " stems)"));
    if (r.outputs.midi)
        files.add(name(r.outputs.midi, RenderOptions::StandardOutput::Midi));
    if (r.outputs.midiTracks)
        files.add(r.outputs.midiTracks->getFileName());

    // Sixteen sixteenths make a bar: 32 steps are 2 bars, and dividing by 16.0 keeps 24 steps as
    // 1.5.
    auto line = files.joinIntoString(" and ") + ": " + tempoText(r.bpm) + " bpm, key " + r.key + ", "
                + tempoText(r.steps / 16.0) + (r.steps == 16 ? " bar" : " bars");
    // The repeat count applies to the WAV alone; the MIDI file holds one loop.
    if (r.outputs.wav && options.loopCount() > 1)
        line += " x " + juce::String(options.loopCount());
    if (r.outputs.wav)
    {
        const auto peak = peakDbfs(r);
        line += ", peak " + (peak ? juce::String(*peak, 1) + " dBFS" : juce::String("silent"));
    }
    return line;
}

} // namespace vlkrender
