/*
 * Works out which files a loop is written to, without touching the disk except in allExist().
 * singleOutputs() and packOutputs() both go through outputsFor(), which adds the stems beside the
 * mix.
 */
#include "LoopOutputs.h"

#include "RenderOptions.h"

#include "core/Pattern.h"

namespace vlkrender
{

juce::File stemFile(const juce::File& wav, int track)
{
    auto base = wav.getFileName();
    // "Loop.WAV" and a track named DRUMS give "Loop-drums.wav"; another extension stays part of
    // the name.
    if (base.endsWithIgnoreCase(".wav"))
        base = base.dropLastCharacters(4);
    const auto trackName = juce::String(vlk::kTrackNames[track]).toLowerCase();
    return wav.getSiblingFile(base + "-" + trackName + ".wav");
}

juce::Array<juce::File> LoopOutputs::all() const
{
    juce::Array<juce::File> files;
    if (wav)
        files.add(*wav);
    for (const auto& s : stems)
        files.add(s);
    if (midi)
        files.add(*midi);
    if (midiTracks)
        files.add(*midiTracks);
    return files;
}

bool LoopOutputs::allExist() const
{
    // A directory of that name does not count as a file, and an empty set of outputs yields true.
    for (const auto& f : all())
        if (! f.existsAsFile())
            return false;
    return true;
}

namespace
{

LoopOutputs outputsFor(const RenderOptions& options, std::optional<juce::File> wav, std::optional<juce::File> midi)
{
    LoopOutputs out;
    out.wav = std::move(wav);
    out.midi = std::move(midi);
    // Tests out.wav because the parameter has been moved from.
    if (out.wav && options.stems)
        for (int t = 0; t < vlk::kNumTracks; ++t)
            out.stems.push_back(stemFile(*out.wav, t));
    return out;
}

} // namespace

LoopOutputs singleOutputs(const RenderOptions& options)
{
    auto out = outputsFor(options, options.wav, options.midi);
    out.midiTracks = options.midiTracks;
    return out;
}

LoopOutputs packOutputs(const RenderOptions& options, const juce::String& base)
{
    // The caller must have set outDir; it is dereferenced unchecked.
    const auto& dir = *options.outDir;
    return outputsFor(options, dir.getChildFile(base + ".wav"), dir.getChildFile(base + ".mid"));
}

} // namespace vlkrender
