// The processor's export and import entry points (message thread).

#include "plugin/VlkProcessor.h"

#include "export/ExportNaming.h"
#include "export/MidiExport.h"
#include "export/MidiImport.h"
#include "export/WavExport.h"
#include "engine/Styles.h"

#include <algorithm>
#include <cmath>

namespace
{

using Snapshot = VlkProcessor::ExportSnapshot;

int styleAIndex(const VlkProcessor& processor)
{
    static const int row = vlk::paramIndex("styleA");
    return row >= 0 ? static_cast<int>(processor.parameterValue(row)) : 0;
}

juce::String nameFor(const VlkProcessor& processor, const Snapshot& snapshot)
{
    return vlkexport::exportBaseName(styleAIndex(processor), snapshot.pattern.bpm, juce::Time::getCurrentTime());
}

juce::Result writeMidi(const Snapshot& snapshot, const juce::File& target)
{
    return vlkexport::writeMidiFile(vlkexport::patternToMidiFile(snapshot.pattern), target);
}

juce::Result writeWav(const Snapshot& snapshot, const juce::File& target, int loops)
{
    const double tempo = vlkexport::loopTempo(snapshot.hostBpm, snapshot.pattern.bpm);
    return vlkexport::writeWavFile(vlkexport::renderLoop(snapshot.params, snapshot.pattern, tempo), loops, target);
}

} // namespace

VlkProcessor::ExportSnapshot VlkProcessor::takeExportSnapshot()
{
    // The parameters as the next block applies them, from the host's atomic
    // values, and the whole pattern as the engine last published it (at the
    // end of a block, or when the message thread ran it without audio): no
    // lock the audio thread could wait on.
    ExportSnapshot snapshot;
    for (int i = 0; i < vlk::kNumParams; ++i)
        vlk::kParams[i].setter(snapshot.params, parameterValue(i));
    snapshot.hostBpm = hostBpm.load();
    if (! display().readPattern(snapshot.pattern))
    {
        // Nothing published yet: no block has run and none is running.
        const vlk::EngineGate::MessageHold hold(engineGate);
        snapshot.pattern = engine.pattern;
    }
    vlk::limitTrackLengths(snapshot.pattern);
    return snapshot;
}

juce::File VlkProcessor::tempDir()
{
    const auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Velkor");
    dir.createDirectory();
    return dir;
}

juce::String VlkProcessor::baseName()
{
    return nameFor(*this, takeExportSnapshot());
}

bool VlkProcessor::writeMidiFileTo(const juce::File& target)
{
    return writeMidi(takeExportSnapshot(), target);
}

bool VlkProcessor::writeWavLoopTo(const juce::File& target, int loops)
{
    return writeWav(takeExportSnapshot(), target, loops);
}

juce::Result VlkProcessor::writeWavLoopTo(const juce::File& target, const WavLoopOptions& options, float* peak)
{
    vlkexport::WavFileFormat format;
    format.sampleRate = options.sampleRate;
    switch (options.bitsPerSample)
    {
        case 16:
            format.sampleFormat = vlkexport::WavSampleFormat::Int16Dithered;
            break;
        case 24:
            format.sampleFormat = vlkexport::WavSampleFormat::Int24;
            break;
        case 32:
            format.sampleFormat = vlkexport::WavSampleFormat::Float32;
            break;
        default:
            return juce::Result::fail("no such bit depth");
    }

    const auto snapshot = takeExportSnapshot();
    // A tempo given here takes the host tempo's place in the loop's tempo rule.
    const double tempo =
        vlkexport::loopTempo(options.tempo > 1.0 ? options.tempo : snapshot.hostBpm, snapshot.pattern.bpm);
    const auto loop =
        vlkexport::renderLoop(snapshot.params, snapshot.pattern, tempo, { options.sampleRate, options.mutedTracks });
    if (peak != nullptr)
        *peak = loop.getNumSamples() > 0 ? loop.getMagnitude(0, loop.getNumSamples()) : 0.0f;
    if (options.loopMarkers)
    {
        const int loops = std::max(options.loops, 1);
        format.markers = vlkexport::LoopMarkers {
            tempo, static_cast<int>(std::lround(vlkexport::loopSteps(snapshot.pattern) * loops / 4.0)),
            vlkexport::kLoopRootOctaveNote + vlk::keyIndex(snapshot.params.key)
        };
    }
    return vlkexport::writeWavFile(loop, options.loops, target, format);
}

juce::Result VlkProcessor::writeMidiFileTo(const juce::File& target, double tempo)
{
    auto snapshot = takeExportSnapshot();
    if (tempo > 1.0)
        snapshot.pattern.bpm = static_cast<float>(vlkexport::exportTempo(tempo));
    return writeMidi(snapshot, target);
}

juce::Result VlkProcessor::writeMidiTracksTo(const juce::File& target, double tempo)
{
    auto snapshot = takeExportSnapshot();
    if (tempo > 1.0)
        snapshot.pattern.bpm = static_cast<float>(vlkexport::exportTempo(tempo));
    return vlkexport::writeMidiFile(vlkexport::patternToPartsFile(snapshot.pattern, midiOut.settings().channels),
                                    target);
}

// The dragged files: named and written from one snapshot, so the tempo in the
// name is the tempo in the file. A failed write leaves no stale file under
// the new name.
juce::File VlkProcessor::writeMidiFile()
{
    const auto snapshot = takeExportSnapshot();
    const auto target = tempDir().getChildFile(nameFor(*this, snapshot) + ".mid");
    target.deleteFile();
    writeMidi(snapshot, target);
    return target;
}

juce::File VlkProcessor::writeWavLoop()
{
    const auto snapshot = takeExportSnapshot();
    const auto target = tempDir().getChildFile(nameFor(*this, snapshot) + ".wav");
    target.deleteFile();
    writeWav(snapshot, target, 1);
    return target;
}

void VlkProcessor::importMidiFile(const juce::File& file)
{
    // Everything is read and decided first; the engine only waits for the copy.
    const auto imported = vlkexport::importTrackFromFile(file);
    if (! imported)
        return;

    // Ordered with a restore a host may run on another thread at the same
    // time. The engine is held only for the copy: a block that begins
    // meanwhile comes out silent instead of waiting.
    const juce::ScopedLock requests(requestLock);
    const vlk::EngineGate::MessageHold hold(engineGate);
    engine.pattern.tracks[imported->trackIndex] = imported->track;
    engine.publishView();
}
