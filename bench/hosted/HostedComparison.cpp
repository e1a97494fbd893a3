// Velkor beside dedicated synthesisers, each loaded as an LV2 plug-in through
// JUCE's own hosting and driven the same way on one thread: 48 kHz, 256-sample
// blocks, the same notes. The measure is seconds of audio rendered per second
// of this thread's CPU time (x real time), the best of several rounds, so time
// other processes take does not count.
//
//   acid line:   Velkor's acid voice from keys with every effect it sends to at
//                0, against Calf Monosynth, on a sixteenth-note line.
//   eight held:  Velkor's lead with eight notes held, against synthv1 holding
//                the same eight notes.
//
// Usage: velkor_bench_hosted <folder holding Velkor.lv2> [seconds per round]
// The other synthesisers are found on the usual LV2 path (Debian's
// calf-plugins and synthv1-lv2); a missing one is reported and skipped.

#include "../plugin/BenchNotes.h"
#include "../plugin/ThreadSeconds.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#if ! defined(VELKOR_LV2_URI)
#error "the build passes Velkor's LV2 URI as VELKOR_LV2_URI"
#endif

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr const char* kMonosynthUri = "http://calf.sourceforge.net/plugins/Monosynth";
constexpr const char* kPolysynthUri = "http://synthv1.sourceforge.net/lv2";

// The MIDI a block carries, given the block's first sample.
using NotesForBlock = std::function<void(juce::MidiBuffer&, std::int64_t start, int n)>;

// The chord struck at the start and held.
void heldChordNotes(juce::MidiBuffer& midi, std::int64_t start, int)
{
    if (start == 0)
        vlkbench::addEightNoteChord(midi);
}

std::unique_ptr<juce::AudioPluginInstance> load(juce::AudioPluginFormat& lv2, const juce::String& uri)
{
    juce::OwnedArray<juce::PluginDescription> found;
    lv2.findAllTypesForFile(found, uri);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = lv2.createInstanceFromDescription(*found[0], kRate, kBlock, error);
    if (instance == nullptr)
        std::fprintf(stderr, "%s: %s\n", uri.toRawUTF8(), error.toRawUTF8());
    return instance;
}

// Sets a parameter by its id (Velkor's LV2 parameter ids end in ours) to a
// value in the parameter's own range, given as that range's bounds.
bool setParameter(juce::AudioPluginInstance& p, const juce::String& id, float value, float low, float high)
{
    for (auto* param : p.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(param))
            if (hosted->getParameterID().fromLastOccurrenceOf(":", false, false) == id)
            {
                hosted->setValueNotifyingHost((value - low) / (high - low));
                return true;
            }
    std::fprintf(stderr, "no parameter %s\n", id.toRawUTF8());
    return false;
}

// Renders `seconds` of audio in blocks, the notes of each block in its MIDI,
// and returns the thread's CPU seconds; the plug-in keeps its place.
struct Driven
{
    juce::AudioPluginInstance& plugin;
    NotesForBlock notes;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::int64_t at = 0;

    Driven(juce::AudioPluginInstance& p, NotesForBlock n) : plugin(p), notes(std::move(n))
    {
        plugin.setRateAndBufferSizeDetails(kRate, kBlock);
        plugin.prepareToPlay(kRate, kBlock);
        const int channels = std::max({ 2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() });
        buffer.setSize(channels, kBlock);
    }

    ~Driven() { plugin.releaseResources(); }

    double render(double seconds)
    {
        const auto blocks = static_cast<std::int64_t>(seconds * kRate / kBlock);
        const double t0 = vlkbench::threadSeconds();
        for (std::int64_t b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            notes(midi, at, kBlock);
            plugin.processBlock(buffer, midi);
            at += kBlock;
        }
        return vlkbench::threadSeconds() - t0;
    }
};

// The best x real time of a few rounds, after a second to settle.
double timesRealTime(juce::AudioPluginInstance& plugin, const NotesForBlock& notes, double seconds)
{
    Driven driven(plugin, notes);
    driven.render(1.0);
    double best = 1e30;
    for (int round = 0; round < 5; ++round)
        best = std::min(best, driven.render(seconds));
    return seconds / best;
}

// Lets the message thread deliver what the plug-in posted to it (its first
// pattern, parameter changes), with blocks running in between.
void settle(juce::AudioPluginInstance& plugin)
{
    Driven driven(plugin, [](juce::MidiBuffer&, std::int64_t, int) {});
    for (int i = 0; i < 20; ++i)
    {
        driven.render(0.05);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
}

void printRow(const char* caseName, const char* who, double x)
{
    std::printf("%-12s %-34s %10.1f x real time\n", caseName, who, x);
}

// One case: Velkor, set up by `setUp`, and then the synthesiser at `uri` (when
// it is installed) play the same notes. False when Velkor could not be set up.
bool compare(juce::LV2PluginFormat& lv2, juce::AudioPluginInstance& velkor, double seconds, const char* caseName,
             const std::function<bool()>& setUp, const char* ours, const NotesForBlock& notes, const char* uri,
             const char* theirs, const char* debianPackage)
{
    const bool set = setUp();
    settle(velkor);
    const double oursX = timesRealTime(velkor, notes, seconds);
    printRow(caseName, ours, oursX);
    if (auto other = load(lv2, uri))
    {
        const double theirsX = timesRealTime(*other, notes, seconds);
        printRow(caseName, theirs, theirsX);
        std::printf("%-12s Velkor / %s: %.2f\n", caseName, theirs, oursX / theirsX);
    }
    else
        std::printf("%-12s %s not found (Debian: %s)\n", caseName, theirs, debianPackage);
    return set;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <folder holding Velkor.lv2> [seconds per round]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 4.0;

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::LV2PluginFormat lv2;
    juce::FileSearchPath path(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]).getFullPathName());
    lv2.searchPathsForPlugins(path, false, false);

    auto velkor = load(lv2, VELKOR_LV2_URI);
    if (velkor == nullptr)
    {
        std::fprintf(stderr, "Velkor's LV2 bundle was not found under %s\n", argv[1]);
        return 1;
    }

    std::printf("48 kHz, %d-sample blocks, best of 5 rounds of %.1f s, thread CPU time\n", kBlock, seconds);
    const bool acidSet = compare(
        lv2, *velkor, seconds, "acid line",
        [&] {
            bool set = setParameter(*velkor, "playTarget", 1.0f, 0.0f, 3.0f);
            for (const char* id : { "echoMix", "revMix", "drive", "acidEcho", "acidRev" })
                set = setParameter(*velkor, id, 0.0f, 0.0f, 1.0f) && set;
            return set;
        },
        "Velkor (acid from keys, sends at 0)", vlkbench::addLineEvents, kMonosynthUri, "Calf Monosynth",
        "calf-plugins");
    const bool leadSet = compare(
        lv2, *velkor, seconds, "eight held", [&] { return setParameter(*velkor, "playTarget", 3.0f, 0.0f, 3.0f); },
        "Velkor (lead from keys)", heldChordNotes, kPolysynthUri, "synthv1", "synthv1-lv2");
    return acidSet && leadSet ? 0 : 1;
}
