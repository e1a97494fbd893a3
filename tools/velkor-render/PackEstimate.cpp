#include "PackEstimate.h"

#include "PackShares.h"

#include "core/Pattern.h"
#include "engine/Styles.h"
#include "export/ExportNaming.h"
#include "export/WavExport.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <algorithm>
#include <cmath>

namespace vlkrender
{

namespace
{

// Steps of a summoned pattern's longest track: two bars of sixteenths.
constexpr int kSummonSteps = 32;
// A MIDI file of a busy loop, a WAV header with its loop chunks, a manifest line.
constexpr double kMidiBytes = 4096.0, kWavHeaderBytes = 512.0, kManifestLineBytes = 2048.0;

// The styles and fusion the summon reads: the program's or the options', and a --set of them last.
double slowestTempo(const RenderOptions& o)
{
    if (o.bpm)
        return *o.bpm;
    int a = o.styleA.value_or(0);
    int b = o.styleB.value_or(a);
    float fusion = o.fusion.value_or(vlk::kParams[vlk::paramIndex("fusion")].def);
    if (o.program)
    {
        const auto& p = vlk::kPresets[*o.program];
        a = p.styleA;
        b = p.styleB;
        fusion = p.fusion;
    }
    for (const auto& s : o.settings)
    {
        const juce::String id = vlk::kParams[s.row].id;
        if (id == "styleA")
            a = static_cast<int>(s.value);
        else if (id == "styleB")
            b = static_cast<int>(s.value);
        else if (id == "fusion")
            fusion = s.value;
    }
    const double lowA = vlk::styleAt(a).bpmMin, lowB = vlk::styleAt(b).bpmMin;
    return vlkexport::exportTempo(std::floor(lowA + (lowB - lowA) * fusion));
}

} // namespace

PackEstimate estimatePack(const RenderOptions& options)
{
    PackEstimate e;
    e.loops = seedsOfShare(options).count;
    const int rate = options.wavSampleRate();
    const double samples = vlkexport::loopSamples(kSummonSteps, slowestTempo(options), rate);
    const double wav = kWavHeaderBytes + options.loopCount() * samples * 2.0 * bitsPerSample(options.wavBits()) / 8.0;
    const double perLoop = wav * (options.stems ? 1 + vlk::kNumTracks : 1) + kMidiBytes + kManifestLineBytes;
    e.bytes = perLoop * static_cast<double>(e.loops);
    return e;
}

bool needsConfirmation(const PackEstimate& estimate) noexcept
{
    return estimate.loops > kLargePackLoops || estimate.bytes > kLargePackBytes;
}

juce::String estimateText(const PackEstimate& estimate)
{
    const double gb = estimate.bytes / 1.0e9;
    const auto size = gb >= 1.0 ? juce::String(gb, 1) + " GB" : juce::String(estimate.bytes / 1.0e6, 1) + " MB";
    return juce::String(estimate.loops) + (estimate.loops == 1 ? " loop" : " loops") + ", about " + size;
}

} // namespace vlkrender
