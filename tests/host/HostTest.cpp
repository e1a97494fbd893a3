// Loads VST3 and LV2 bundles through JUCE's own plug-in hosting, the way a
// DAW does, from wherever they are (the build's, or those taken out of the
// Debian package), and checks what a host relies on: identity, the binary
// loaded being the one given, the 64 parameters with their names and texts,
// the buses, state save and restore, audio with MIDI, and the notes on the
// MIDI output. It links none of the plug-in's code; only the parameter
// table's names and ranges come from the source tree. Both editions are
// checked when given: Velkor and Velkor MIDI, whose notes must be the
// instrument's for the same program and transport.
//
// Usage: velkor_host_test <Velkor.vst3> <Velkor.lv2> [<VelkorMIDI.vst3> <VelkorMIDI.lv2>]
// Prints one PASS/FAIL line per check and format; exits 0 only when all pass.
//
// To add a check: write a function `void check(const Subject&, Outcome&)`
// and add it to kChecks at the bottom.

#include "plugin/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <unistd.h>

#if ! defined(VELKOR_LV2_URI) || ! defined(VELKOR_MIDI_LV2_URI)
#error "the build passes the editions' LV2 URIs as VELKOR_LV2_URI and VELKOR_MIDI_LV2_URI"
#endif

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr const char* kPluginName = "Velkor";
constexpr const char* kMidiPluginName = "Velkor MIDI";

// ---- results -----------------------------------------------------------------

// What one check found: failures make it fail, notes are printed either way.
struct Outcome
{
    juce::StringArray failures;
    juce::StringArray notes;

    bool expect(bool condition, const juce::String& failure)
    {
        if (! condition)
            failures.add(failure);
        return condition;
    }
    void fail(const juce::String& failure) { failures.add(failure); }
    void note(const juce::String& text) { notes.add(text); }
};

// ---- the plug-in under test, as one format sees it ---------------------------

struct Subject
{
    juce::AudioPluginFormatManager& formats;
    juce::PluginDescription description;
    juce::String formatName;
    // VST3 asks the plug-in for its value texts; JUCE's LV2 hosting can only
    // show the plain number (or the label of an enumeration point).
    bool showsPluginTexts = false;
    // VST3 lists the parameters in the plug-in's order. LV2 parameters are an
    // unordered set of properties named by URI (plug-in URI, ":", our id);
    // JUCE lists them sorted by URI.
    bool keepsTableOrder = false;
    bool parameterIdsAreOurIds = false;
    // The bundle under test: the binary the host loads must come from it.
    juce::File bundle;
    juce::String pluginName = kPluginName;
    bool makesSound = true;
    // For the MIDI edition: the instrument in the same format, to compare with.
    const juce::PluginDescription* instrument = nullptr;

    std::unique_ptr<juce::AudioPluginInstance> create(Outcome& outcome) const { return create(description, outcome); }

    std::unique_ptr<juce::AudioPluginInstance> create(const juce::PluginDescription& d, Outcome& outcome) const
    {
        juce::String error;
        auto instance = formats.createPluginInstance(d, kSampleRate, kBlockSize, error);
        if (instance == nullptr)
            outcome.fail("could not create an instance: " + error);
        return instance;
    }
};

// Runs the host's message loop for a while; the plug-in's own timers run on
// its message thread meanwhile.
void pumpMessages(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

bool allFinite(const juce::AudioBuffer<float>& buffer, float& peak)
{
    peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = buffer.getSample(ch, i);
            if (! std::isfinite(s))
                return false;
            peak = std::max(peak, std::abs(s));
        }
    return true;
}

// Prepares the instance and runs `blocks` blocks; `midiFor(block)` fills each
// block's MIDI. Returns false on a non-finite sample.
bool runBlocks(juce::AudioPluginInstance& instance, int blocks, Outcome& outcome,
               const std::function<void(int, juce::MidiBuffer&)>& midiFor = {}, float* peakOut = nullptr)
{
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(std::max(1, channels), kBlockSize);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (midiFor)
            midiFor(b, midi);
        instance.processBlock(buffer, midi);

        float blockPeak = 0.0f;
        if (! allFinite(buffer, blockPeak))
        {
            outcome.fail("block " + juce::String(b) + " holds a non-finite sample");
            return false;
        }
        peak = std::max(peak, blockPeak);
    }
    if (peakOut != nullptr)
        *peakOut = peak;
    return true;
}

void prepare(juce::AudioPluginInstance& instance)
{
    instance.enableAllBuses();
    instance.prepareToPlay(kSampleRate, kBlockSize);
}

// ---- parameters ----------------------------------------------------------------

bool isOurName(const juce::String& name)
{
    for (const auto& row : vlk::kParams)
        if (name == row.name)
            return true;
    return false;
}

// The instance's parameters that carry our names, in the host's order.
// Anything else (a wrapper's MIDI controller or bypass parameters) goes to
// `extras` when given.
std::vector<juce::AudioProcessorParameter*> ourParameters(juce::AudioPluginInstance& instance,
                                                          juce::StringArray* extras = nullptr)
{
    std::vector<juce::AudioProcessorParameter*> ours;
    for (auto* p : instance.getParameters())
    {
        const auto name = p->getName(1024);
        if (isOurName(name))
            ours.push_back(p);
        else if (extras != nullptr)
            extras->add(name);
    }
    return ours;
}

// For each table row, the instance's parameter of that name, or null.
std::vector<juce::AudioProcessorParameter*> parametersByRow(juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> byRow(static_cast<size_t>(vlk::kNumParams), nullptr);
    for (auto* p : instance.getParameters())
        for (int i = 0; i < vlk::kNumParams; ++i)
            if (p->getName(1024) == vlk::kParams[i].name && byRow[static_cast<size_t>(i)] == nullptr)
                byRow[static_cast<size_t>(i)] = p;
    return byRow;
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName(1024) == name)
            return p;
    return nullptr;
}

// A plain value of a table row as the normalised value a host works with.
float normalisedOf(const vlk::ParamDef& row, float plain)
{
    return row.max > row.min ? (plain - row.min) / (row.max - row.min) : 0.0f;
}

// ---- saved state ---------------------------------------------------------------

// The plug-in's own state block (JUCE's XML-in-binary, root "VLK") inside
// what the host saved. VST3: the host's XML carries the component state in
// base64, which starts with the plug-in's block. LV2: the host's Turtle text
// carries it base64-encoded in the plug-in's "StateString" property.
std::unique_ptr<juce::XmlElement> pluginStateXml(const Subject& subject, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;

    if (subject.formatName == "VST3")
    {
        const auto host =
            juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
        if (host == nullptr)
            return nullptr;
        const auto* component = host->getChildByName("IComponent");
        if (component == nullptr || ! block.fromBase64Encoding(component->getAllSubText().trim()))
            return nullptr;
    }
    else
    {
        const auto text = hostState.toString();
        const auto property = text.indexOf("StateString");
        if (property < 0)
            return nullptr;
        const auto open = text.indexOfChar(property, '"');
        const auto close = open < 0 ? -1 : text.indexOfChar(open + 1, '"');
        if (close < 0 || ! block.fromBase64Encoding(text.substring(open + 1, close)))
            return nullptr;
    }

    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

// When a host hands a saved state to a new instance: before it prepares the
// instance (a session being reopened), or once it runs (a preset or session
// loaded into a running instance; JUCE's LV2 plug-ins always prepare as they
// are instantiated).
enum class RestoreInto
{
    freshInstance,
    runningInstance
};

// Saves `source`, restores the state into a new instance, and runs a few
// blocks and the message loop so the restored values reach the host's view.
// Null on failure.
std::unique_ptr<juce::AudioPluginInstance> saveAndRestore(const Subject& subject, juce::AudioPluginInstance& source,
                                                          RestoreInto when, juce::MemoryBlock& savedState,
                                                          Outcome& outcome)
{
    source.getStateInformation(savedState);
    if (! outcome.expect(savedState.getSize() > 0, "the saved state is empty"))
        return nullptr;

    auto restored = subject.create(outcome);
    if (restored == nullptr)
        return nullptr;
    if (when == RestoreInto::runningInstance)
    {
        prepare(*restored);
        runBlocks(*restored, 1, outcome);
    }
    restored->setStateInformation(savedState.getData(), static_cast<int>(savedState.getSize()));
    if (when == RestoreInto::freshInstance)
        prepare(*restored);
    runBlocks(*restored, 2, outcome);
    pumpMessages(300);
    runBlocks(*restored, 2, outcome);
    return restored;
}

// Every one of our parameters of `b` holds the value it has in `a`.
void expectSameParameterValues(juce::AudioPluginInstance& a, juce::AudioPluginInstance& b, Outcome& outcome)
{
    const auto pa = parametersByRow(a);
    const auto pb = parametersByRow(b);
    for (size_t i = 0; i < pa.size(); ++i)
    {
        const juce::String name = vlk::kParams[i].name;
        if (! outcome.expect(pa[i] != nullptr && pb[i] != nullptr, "\"" + name + "\" is missing"))
            continue;
        const float va = pa[i]->getValue();
        const float vb = pb[i]->getValue();
        outcome.expect(std::abs(va - vb) < 1.0e-4f,
                       "\"" + name + "\" is " + juce::String(vb) + " after restore, " + juce::String(va) + " before");
    }
}

// ---- the checks ----------------------------------------------------------------

void checkIdentity(const Subject& subject, Outcome& outcome)
{
    outcome.expect(subject.description.name == subject.pluginName,
                   "description names \"" + subject.description.name + "\"");
    if (subject.makesSound)
        outcome.expect(subject.description.isInstrument, "not described as an instrument");

    auto instance = subject.create(outcome);
    if (instance == nullptr)
        return;
    outcome.expect(instance->getName() == subject.pluginName, "instance names \"" + instance->getName() + "\"");
    outcome.expect(instance->producesMidi(), "declares no MIDI output");
}

// The plug-in binaries of this process's memory map that sit in bundles of
// this format and bundle name ("Velkor.so" in a VST3 bundle, "libVelkor.so"
// in an LV2 one).
juce::Array<juce::File> mappedBinaries(const juce::String& format, const juce::String& bundleName)
{
    const auto bundleSuffix = "." + format.toLowerCase() + "/";
    const juce::String binaryName = bundleName + ".so";
    juce::Array<juce::File> found;
    for (const auto& line : juce::StringArray::fromLines(juce::File("/proc/self/maps").loadFileAsString()))
    {
        // address, permissions, offset, device, inode, then the path
        const auto path = line.fromFirstOccurrenceOf("/", true, false).trim();
        const auto name = path.fromLastOccurrenceOf("/", false, false);
        if ((name == binaryName || name == "lib" + binaryName) && path.contains(bundleSuffix))
            found.addIfNotAlreadyThere(juce::File(path));
    }
    return found;
}

// A host finds an LV2 plug-in by its URI, in every folder on its search path:
// a copy installed elsewhere under the same URI would be the one loaded. The
// binary running must be the one in the bundle under test.
void checkLoadedFromBundle(const Subject& subject, Outcome& outcome)
{
    auto instance = subject.create(outcome);
    if (instance == nullptr)
        return;
    const auto binaries = mappedBinaries(subject.formatName, subject.bundle.getFileNameWithoutExtension());
    outcome.expect(! binaries.isEmpty(), "no plug-in binary of a " + subject.formatName + " bundle is mapped");
    for (const auto& binary : binaries)
        if (! binary.isAChildOf(subject.bundle))
            outcome.fail("loaded " + binary.getFullPathName() + ", not the binary in "
                         + subject.bundle.getFullPathName());
}

void checkParameters(const Subject& subject, Outcome& outcome)
{
    auto instance = subject.create(outcome);
    if (instance == nullptr)
        return;

    juce::StringArray extras;
    const auto ours = ourParameters(*instance, &extras);
    outcome.expect(static_cast<int>(ours.size()) == vlk::kNumParams,
                   "found " + juce::String(static_cast<int>(ours.size())) + " of our parameters, expected "
                       + juce::String(vlk::kNumParams));

    if (subject.keepsTableOrder)
    {
        const auto n = std::min(ours.size(), static_cast<size_t>(vlk::kNumParams));
        for (size_t i = 0; i < n; ++i)
        {
            const auto name = ours[i]->getName(1024);
            outcome.expect(name == vlk::kParams[i].name, "parameter " + juce::String(static_cast<int>(i)) + " is \""
                                                             + name + "\", expected \""
                                                             + juce::String(vlk::kParams[i].name) + "\"");
        }
    }

    const auto byRow = parametersByRow(*instance);
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& row = vlk::kParams[i];
        const juce::String name = row.name;
        auto* p = byRow[static_cast<size_t>(i)];
        if (! outcome.expect(p != nullptr, "no parameter \"" + name + "\""))
            continue;

        if (subject.parameterIdsAreOurIds)
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
            const auto id = hosted != nullptr ? hosted->getParameterID() : juce::String();
            outcome.expect(id.fromLastOccurrenceOf(":", false, false) == row.id,
                           "\"" + name + "\" has the id \"" + id + "\", expected one ending in \":" + row.id + "\"");
        }

        const float expectedDefault = normalisedOf(row, row.def);
        outcome.expect(std::abs(p->getDefaultValue() - expectedDefault) < 1.0e-4f,
                       "\"" + name + "\" default is " + juce::String(p->getDefaultValue()) + ", expected "
                           + juce::String(expectedDefault));
        if (row.kind == vlk::ParamKind::Choice)
            outcome.expect(p->getNumSteps() == row.numChoices, "\"" + name + "\" has " + juce::String(p->getNumSteps())
                                                                   + " steps, expected "
                                                                   + juce::String(row.numChoices));
    }

    juce::String extraText = juce::String(extras.size()) + " parameters added by the wrapper";
    if (! extras.isEmpty())
    {
        juce::StringArray sample;
        for (int i = 0; i < std::min(3, extras.size()); ++i)
            sample.add("\"" + extras[i] + "\"");
        extraText << " (" << sample.joinIntoString(", ") << (extras.size() > 3 ? ", ..." : "") << ")";
    }
    outcome.note(extraText);
}

void checkValueTexts(const Subject& subject, Outcome& outcome)
{
    auto instance = subject.create(outcome);
    if (instance == nullptr)
        return;

    struct TextCase
    {
        const char* name;
        float normalised; // < 0: the parameter's default
        const char* text;
    };
    struct NumberCase
    {
        const char* name;
        float normalised; // < 0: the parameter's default
        float plain;
    };

    auto valueFor = [](juce::AudioProcessorParameter& p, float normalised) {
        return normalised < 0.0f ? p.getDefaultValue() : normalised;
    };

    // Texts every host shows: choice labels at their first entry. JUCE's LV2
    // export places the other enumeration points on a 0..1 scale, so only
    // the first label is checked through both formats.
    std::vector<TextCase> texts = { { "Drum Kit", -1.0f, "GRIT 909" } };

    if (subject.showsPluginTexts)
    {
        const TextCase pluginTexts[] = {
            { "DJ Filter", -1.0f, "OPEN" },
            { "DJ Filter", 0.3f, "LOW-PASS 40%" },
            { "DJ Filter", 1.0f, "HIGH-PASS 100%" },
            { "Swing", 0.5f, "50%" },
            { "Echo Time", -1.0f, "1.5/16" },
            { "Echo Time", 1.0f, "4/16" },
            { "Acid Tune", 0.75f, "+6.0 st" },
            { "Drum Pitch", 0.0f, "-12.0 st" },
            { "Master", -1.0f, "80%" },
            { "Drum Kit", 0.5f, "WARPED" },
            { "Key", -1.0f, "A" },
            { "Style B", -1.0f, "JUNGLE" },
            { "Echo Heads", -1.0f, "ALL" },
            { "Stutter Rate", -1.0f, "1/8" },
        };
        texts.insert(texts.end(), std::begin(pluginTexts), std::end(pluginTexts));
    }
    else
    {
        // The plain numbers show that the host got the right ranges.
        const NumberCase numbers[] = {
            { "Swing", 0.5f, 0.3f },      { "Echo Time", -1.0f, 0.375f }, { "Echo Repeats", 1.0f, 0.95f },
            { "Acid Tune", 0.75f, 0.5f }, { "Drum Pitch", 0.25f, -6.0f }, { "DJ Filter", 0.0f, -1.0f },
            { "Master", -1.0f, 0.8f },
        };
        for (const auto& c : numbers)
        {
            auto* p = parameterNamed(*instance, c.name);
            if (! outcome.expect(p != nullptr, juce::String("no parameter \"") + c.name + "\""))
                continue;
            const auto text = p->getText(valueFor(*p, c.normalised), 1024);
            outcome.expect(std::abs(text.getFloatValue() - c.plain) < 1.0e-3f,
                           juce::String("\"") + c.name + "\" shows \"" + text + "\", expected "
                               + juce::String(c.plain));
        }
    }

    for (const auto& c : texts)
    {
        auto* p = parameterNamed(*instance, c.name);
        if (! outcome.expect(p != nullptr, juce::String("no parameter \"") + c.name + "\""))
            continue;
        const auto text = p->getText(valueFor(*p, c.normalised), 1024);
        outcome.expect(text == c.text,
                       juce::String("\"") + c.name + "\" shows \"" + text + "\", expected \"" + c.text + "\"");
    }
}

void checkBuses(const Subject& subject, Outcome& outcome)
{
    auto instance = subject.create(outcome);
    if (instance == nullptr)
        return;
    prepare(*instance);

    outcome.expect(instance->getTotalNumInputChannels() == 0,
                   juce::String(instance->getTotalNumInputChannels()) + " input channels, expected none");
    const int outputs = subject.makesSound ? 2 : 0;
    outcome.expect(instance->getTotalNumOutputChannels() == outputs, juce::String(instance->getTotalNumOutputChannels())
                                                                         + " output channels, expected "
                                                                         + juce::String(outputs));
    if (! subject.makesSound)
    {
        outcome.expect(instance->acceptsMidi() && instance->producesMidi(), "not MIDI in and MIDI out");
        instance->releaseResources();
        return;
    }
    if (outcome.expect(instance->getBusCount(false) >= 1, "no output bus"))
        outcome.expect(instance->getBus(false, 0)->getCurrentLayout() == juce::AudioChannelSet::stereo(),
                       "the main output is " + instance->getBus(false, 0)->getCurrentLayout().getDescription());
    outcome.expect(instance->acceptsMidi(), "takes no MIDI");
    instance->releaseResources();
}

// Changes a few parameters, saves, restores into a new instance and expects
// every parameter back, and the plug-in's own state block inside the save.
void checkStateRoundTrip(const Subject& subject, RestoreInto when, Outcome& outcome)
{
    auto source = subject.create(outcome);
    if (source == nullptr)
        return;
    prepare(*source);
    runBlocks(*source, 2, outcome);
    pumpMessages(300); // lets the first pattern's sound choices reach the parameters
    runBlocks(*source, 1, outcome);

    struct Change
    {
        const char* name;
        float normalised;
    };
    const Change changes[] = {
        { "Swing", 0.5f }, { "Drum Kit", 0.75f }, { "Scale Lock", 0.0f }, { "Master", 0.25f }, { "DJ Filter", 0.2f },
    };
    for (const auto& c : changes)
        if (auto* p = parameterNamed(*source, c.name); outcome.expect(p != nullptr, juce::String("no ") + c.name))
            p->setValueNotifyingHost(c.normalised);
    runBlocks(*source, 2, outcome); // the formats hand parameter changes over with the next block
    pumpMessages(100);

    for (const auto& c : changes)
        if (auto* p = parameterNamed(*source, c.name))
            outcome.expect(std::abs(p->getValue() - c.normalised) < 1.0e-4f,
                           juce::String("\"") + c.name + "\" did not take the new value");

    juce::MemoryBlock saved;
    auto restored = saveAndRestore(subject, *source, when, saved, outcome);
    if (restored == nullptr)
        return;

    expectSameParameterValues(*source, *restored, outcome);

    const auto xml = pluginStateXml(subject, saved);
    if (outcome.expect(xml != nullptr, "the saved state holds no state block of the plug-in"))
        outcome.expect(xml->hasTagName("VLK"), "the plug-in's state block is <" + xml->getTagName() + ">");
}

void checkStateIntoFreshInstance(const Subject& subject, Outcome& outcome)
{
    checkStateRoundTrip(subject, RestoreInto::freshInstance, outcome);
}

void checkStateIntoRunningInstance(const Subject& subject, Outcome& outcome)
{
    checkStateRoundTrip(subject, RestoreInto::runningInstance, outcome);
}

// A host transport that keeps running.
class RunningPlayHead : public juce::AudioPlayHead
{
public:
    double ppq = 0.0;
    double bpm = 126.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(bpm);
        info.setPpqPosition(ppq);
        info.setTimeInSamples(static_cast<juce::int64>(ppq * 60.0 / bpm * kSampleRate));
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
        return info;
    }
};

void checkAudioWithMidi(const Subject& subject, Outcome& outcome)
{
    auto instance = subject.create(outcome);
    if (instance == nullptr)
        return;

    RunningPlayHead head;
    instance->setPlayHead(&head);
    prepare(*instance);

    // Keyboard notes on channel 1, the pads (notes 36-43) on channel 10, the
    // mod wheel, pitch bend and all-notes-off.
    auto midiFor = [&head](int block, juce::MidiBuffer& midi) {
        switch (block)
        {
            case 0:
                midi.addEvent(juce::MidiMessage::noteOn(1, 48, static_cast<juce::uint8>(100)), 0);
                midi.addEvent(juce::MidiMessage::noteOn(10, 36, static_cast<juce::uint8>(110)), 64);
                break;
            case 1:
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 96), 10);
                midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 20);
                break;
            case 2:
                midi.addEvent(juce::MidiMessage::noteOff(1, 48), 100);
                midi.addEvent(juce::MidiMessage::noteOff(10, 36), 200);
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)), 300);
                midi.addEvent(juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(90)), 300);
                midi.addEvent(juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(90)), 300);
                break;
            case 4:
                midi.addEvent(juce::MidiMessage::noteOn(10, 41, static_cast<juce::uint8>(127)), 0);
                midi.addEvent(juce::MidiMessage::noteOff(10, 41), 256);
                break;
            case 6:
                midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                break;
            default:
                break;
        }
        head.ppq += kBlockSize / kSampleRate * head.bpm / 60.0;
    };

    float peak = 0.0f;
    if (runBlocks(*instance, 16, outcome, midiFor, &peak))
        outcome.note("peak " + juce::String(peak, 4) + " over 16 blocks");
    instance->releaseResources();
    instance->setPlayHead(nullptr);
}

// A new instance, prepared and run for a moment with the message loop, as a
// host has it before anyone touches it. Null on failure.
std::unique_ptr<juce::AudioPluginInstance> runningInstance(const Subject& subject,
                                                           const juce::PluginDescription& description, Outcome& outcome)
{
    auto instance = subject.create(description, outcome);
    if (instance == nullptr)
        return nullptr;
    prepare(*instance);
    runBlocks(*instance, 2, outcome);
    pumpMessages(200);
    return instance;
}

// The host's index of the program named `name`, or -1. JUCE's LV2 hosting
// lists the programs (LV2 presets) in an order of its own, so the index is
// found by name.
int programIndex(juce::AudioPluginInstance& instance, const juce::String& name, Outcome& outcome)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName(i) == name)
            return i;
    outcome.fail("no program named \"" + name + "\" among " + juce::String(instance.getNumPrograms()));
    return -1;
}

// Loads factory program 5 through the host's program interface, lets its
// pattern, the mirrored sound choices and the program's own list land, then
// saves, restores into a new instance, and expects the same pattern image,
// program index and parameter values, in the new instance and in its next save.
void checkProgramStateRoundTrip(const Subject& subject, Outcome& outcome)
{
    constexpr int kProgram = 5;
    const juce::String programName = "ACID / Analog Tape Acid";

    auto source = runningInstance(subject, subject.description, outcome);
    if (source == nullptr)
        return;
    const int hostIndex = programIndex(*source, programName, outcome);
    if (hostIndex < 0)
        return;

    juce::MemoryBlock before;
    source->getStateInformation(before);

    // Audio keeps running, as in a host: the program's summon runs at a block,
    // the mirror of its sound choices follows, the program's own list lands last.
    source->setCurrentProgram(hostIndex);
    for (int i = 0; i < 40; ++i)
    {
        runBlocks(*source, 1, outcome);
        pumpMessages(10);
    }

    // The program's own list sets the tape wow to 0.7 (default 0.3).
    if (auto* wow = parameterNamed(*source, "Tape Wow"); outcome.expect(wow != nullptr, "no \"Tape Wow\""))
        outcome.expect(std::abs(wow->getValue() - 0.7f) < 1.0e-4f,
                       "\"Tape Wow\" is " + juce::String(wow->getValue()) + " after the program, expected 0.7");

    juce::MemoryBlock saved;
    auto restored = saveAndRestore(subject, *source, RestoreInto::freshInstance, saved, outcome);
    if (restored == nullptr)
        return;
    expectSameParameterValues(*source, *restored, outcome);

    juce::MemoryBlock resaved;
    restored->getStateInformation(resaved);
    const auto xmlBefore = pluginStateXml(subject, before);
    const auto xmlSaved = pluginStateXml(subject, saved);
    const auto xmlResaved = pluginStateXml(subject, resaved);
    if (! outcome.expect(xmlBefore != nullptr && xmlSaved != nullptr && xmlResaved != nullptr,
                         "a saved state holds no state block of the plug-in"))
        return;

    const auto pattern = xmlSaved->getStringAttribute("pattern");
    outcome.expect(pattern.startsWith("4128."), "the saved pattern starts \"" + pattern.substring(0, 12) + "\"");
    outcome.expect(pattern != xmlBefore->getStringAttribute("pattern"), "the program did not change the pattern");
    outcome.expect(xmlResaved->getStringAttribute("pattern") == pattern, "the restored instance saves another pattern");
    outcome.expect(xmlSaved->getStringAttribute("preset") == juce::String(kProgram),
                   "the saved program is \"" + xmlSaved->getStringAttribute("preset") + "\"");
    outcome.expect(xmlResaved->getStringAttribute("preset") == juce::String(kProgram),
                   "the restored instance saves program \"" + xmlResaved->getStringAttribute("preset") + "\"");
}

// ---- the MIDI output ---------------------------------------------------------------

struct SentMidi
{
    juce::int64 sample;
    juce::MidiMessage message;
};

// A host transport that plays from beat 0 at 126 bpm until told to stop.
class PlayingHead : public juce::AudioPlayHead
{
public:
    bool playing = true;
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(126.0);
        info.setPpqPosition(ppq);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
        return info;
    }
};

juce::uint32 littleEndian32(const void* p)
{
    const auto* b = static_cast<const juce::uint8*>(p);
    return static_cast<juce::uint32>(b[0]) | (static_cast<juce::uint32>(b[1]) << 8)
           | (static_cast<juce::uint32>(b[2]) << 16) | (static_cast<juce::uint32>(b[3]) << 24);
}

// `data` with the plug-in's own block at its start replaced by `xml`.
bool replaceLeadingBlock(juce::MemoryBlock& data, const juce::XmlElement& xml)
{
    if (data.getSize() < 9)
        return false;
    const size_t ours = 9 + littleEndian32(static_cast<const char*>(data.getData()) + 4);
    if (ours > data.getSize())
        return false;
    juce::MemoryBlock replaced;
    juce::AudioProcessor::copyXmlToBinary(xml, replaced);
    replaced.append(static_cast<const char*>(data.getData()) + ours, data.getSize() - ours);
    data = replaced;
    return true;
}

// What the host saved, with the plug-in's own block replaced by `xml`: the
// inverse of pluginStateXml.
juce::MemoryBlock withPluginState(const Subject& subject, const juce::MemoryBlock& hostState,
                                  const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    if (subject.formatName == "VST3")
    {
        auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
        auto* component = host != nullptr ? host->getChildByName("IComponent") : nullptr;
        if (component == nullptr || ! block.fromBase64Encoding(component->getAllSubText().trim())
            || ! replaceLeadingBlock(block, xml))
            return {};
        component->deleteAllTextElements();
        component->addTextElement(block.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary(*host, out);
        return out;
    }

    const auto text = hostState.toString();
    const auto property = text.indexOf("StateString");
    const auto open = property < 0 ? -1 : text.indexOfChar(property, '"');
    const auto close = open < 0 ? -1 : text.indexOfChar(open + 1, '"');
    if (close < 0 || ! block.fromBase64Encoding(text.substring(open + 1, close)) || ! replaceLeadingBlock(block, xml))
        return {};
    const auto changed = text.substring(0, open + 1) + block.toBase64Encoding() + text.substring(close);
    return juce::MemoryBlock(changed.toRawUTF8(), changed.getNumBytesAsUTF8());
}

// Factory program 5 played under a host that plays from beat 0 for 200 blocks
// and then stops, with FOLLOW HOST switched on through a saved state the
// host restores (as a session reopened with it on). Returns what the
// instance sent on its MIDI output.
std::vector<SentMidi> playProgramFollowingTheHost(const Subject& subject, const juce::PluginDescription& description,
                                                  Outcome& outcome)
{
    auto source = runningInstance(subject, description, outcome);
    if (source == nullptr)
        return {};
    const int hostIndex = programIndex(*source, "ACID / Analog Tape Acid", outcome);
    if (hostIndex < 0)
        return {};
    source->setCurrentProgram(hostIndex);
    for (int i = 0; i < 40; ++i)
    {
        runBlocks(*source, 1, outcome);
        pumpMessages(10);
    }

    juce::MemoryBlock saved;
    source->getStateInformation(saved);
    auto xml = pluginStateXml(subject, saved);
    auto* midiOut = xml != nullptr ? xml->getChildByName("MIDIOUT") : nullptr;
    if (! outcome.expect(midiOut != nullptr, "the saved state holds no MIDI OUT settings"))
        return {};
    outcome.expect(midiOut->getStringAttribute("drums") == "10" && midiOut->getStringAttribute("lead") == "1",
                   "the default channels are not saved as such");
    midiOut->setAttribute("followHost", "1");
    const auto following = withPluginState(subject, saved, *xml);
    if (! outcome.expect(following.getSize() > 0, "could not write the changed state"))
        return {};

    auto instance = subject.create(description, outcome);
    if (instance == nullptr)
        return {};
    instance->setStateInformation(following.getData(), static_cast<int>(following.getSize()));
    PlayingHead head;
    instance->setPlayHead(&head);
    prepare(*instance);

    std::vector<SentMidi> sent;
    const int channels = std::max(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(std::max(1, channels), kBlockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < 208; ++b)
    {
        head.playing = b < 200;
        buffer.clear();
        midi.clear();
        instance->processBlock(buffer, midi);
        for (const auto m : midi)
            sent.push_back({ static_cast<juce::int64>(b) * kBlockSize + m.samplePosition, m.getMessage() });
        if (head.playing)
            head.ppq += kBlockSize / kSampleRate * 126.0 / 60.0;
    }
    instance->releaseResources();
    instance->setPlayHead(nullptr);
    return sent;
}

void checkMidiOutput(const Subject& subject, Outcome& outcome)
{
    const auto sent = playProgramFollowingTheHost(subject, subject.description, outcome);
    if (! outcome.expect(sent.size() >= 20, juce::String(static_cast<int>(sent.size())) + " messages sent"))
        return;

    static constexpr int kGm[] = { 36, 38, 39, 42, 46, 45, 37, 56 };
    std::map<std::pair<int, int>, bool> sounding;
    std::set<int> channels;
    for (const auto& s : sent)
    {
        const auto& m = s.message;
        if (! outcome.expect(m.isNoteOnOrOff(), "sent " + m.getDescription()))
            continue;
        const int ch = m.getChannel(), note = m.getNoteNumber();
        if (m.isNoteOn())
            channels.insert(ch);
        if (ch == 10)
            outcome.expect(std::find(std::begin(kGm), std::end(kGm), note) != std::end(kGm),
                           "drum note " + juce::String(note) + " is not one of the General MIDI notes");
        bool& on = sounding[{ ch, note }];
        outcome.expect(on != m.isNoteOn(), "note " + juce::String(note) + " on channel " + juce::String(ch)
                                               + (on ? " starts while it sounds" : " ends without a start"));
        on = m.isNoteOn();
    }
    for (const auto& [key, on] : sounding)
        outcome.expect(! on, "note " + juce::String(key.second) + " on channel " + juce::String(key.first)
                                 + " still sounds after the host stopped");
    for (const int ch : channels)
        outcome.expect(ch == 1 || ch == 2 || ch == 3 || ch == 10, "a note on channel " + juce::String(ch));
    outcome.expect(channels.count(10) == 1, "no drums on channel 10");
    outcome.note(juce::String(static_cast<int>(sent.size())) + " messages on " + juce::String(channels.size())
                 + " channels");
}

void checkSameNotesAsTheInstrument(const Subject& subject, Outcome& outcome)
{
    if (subject.instrument == nullptr)
    {
        outcome.note("not the MIDI edition: nothing to compare");
        return;
    }
    const auto ours = playProgramFollowingTheHost(subject, subject.description, outcome);
    const auto theirs = playProgramFollowingTheHost(subject, *subject.instrument, outcome);
    if (! outcome.expect(ours.size() == theirs.size() && ! ours.empty(),
                         juce::String(static_cast<int>(ours.size())) + " messages, the instrument sent "
                             + juce::String(static_cast<int>(theirs.size()))))
        return;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        const auto& a = ours[i].message;
        const auto& b = theirs[i].message;
        const bool same = ours[i].sample == theirs[i].sample && a.getRawDataSize() == b.getRawDataSize()
                          && std::memcmp(a.getRawData(), b.getRawData(), static_cast<size_t>(a.getRawDataSize())) == 0;
        if (! outcome.expect(same, "message " + juce::String(static_cast<int>(i)) + ": " + a.getDescription() + " at "
                                       + juce::String(ours[i].sample) + ", the instrument sent " + b.getDescription()
                                       + " at " + juce::String(theirs[i].sample)))
            return;
    }
}

struct Check
{
    const char* name;
    void (*run)(const Subject&, Outcome&);
};

const Check kChecks[] = {
    { "name", checkIdentity },
    { "binary from the bundle under test", checkLoadedFromBundle },
    { "64 parameters", checkParameters },
    { "value texts", checkValueTexts },
    { "outputs", checkBuses },
    { "state restored before prepare", checkStateIntoFreshInstance },
    { "state restored into a running instance", checkStateIntoRunningInstance },
    { "audio with MIDI", checkAudioWithMidi },
    { "program 5 saved and restored", checkProgramStateRoundTrip },
    { "notes on the MIDI output", checkMidiOutput },
    { "the instrument's notes", checkSameNotesAsTheInstrument },
};

// ---- finding the plug-in in a bundle -------------------------------------------

juce::AudioPluginFormat* formatNamed(juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* f : formats.getFormats())
        if (f->getName() == name)
            return f;
    return nullptr;
}

// The description of our plug-in in `bundle`, found the way a host's scan
// finds it: VST3 by the bundle path; LV2 by the plug-in's URI once the
// folder holding the bundle is on the search path.
std::unique_ptr<juce::PluginDescription> findPlugin(juce::AudioPluginFormat& format, const juce::File& bundle,
                                                    const juce::String& name, juce::String& problem)
{
    if (! bundle.isDirectory())
    {
        problem = "no bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::String identifier = bundle.getFullPathName();
    if (format.getName() == "LV2")
    {
        identifier = name == kMidiPluginName ? VELKOR_MIDI_LV2_URI : VELKOR_LV2_URI;
        const auto manifest = bundle.getChildFile("manifest.ttl").loadFileAsString();
        if (! manifest.contains("<" + identifier + ">"))
        {
            problem = "the bundle's manifest does not declare <" + identifier + ">";
            return nullptr;
        }
        format.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()), false, false);
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, identifier);
    for (auto* d : found)
        if (d->name == name)
            return std::make_unique<juce::PluginDescription>(*d);

    problem =
        "no plug-in named " + name + " found for " + identifier + " (" + juce::String(found.size()) + " descriptions)";
    return nullptr;
}

// The LV2 host also reads ~/.lv2; a copy installed there under the same URI
// would shadow the bundle under test. A private HOME keeps the test on the
// given binaries (and keeps the plug-in's settings out of the user's).
juce::String isolateHome()
{
    char pattern[] = "/tmp/velkor-host-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return {};
    ::setenv("HOME", pattern, 1);
    return pattern;
}

// `path` as the memory map names it: absolute, with every link resolved.
juce::File resolved(const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    char buffer[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return file;
    return juce::File(juce::String::fromUTF8(buffer));
}

} // namespace

int main(int argc, char** argv)
{
    // Bundles by name: VelkorMIDI.* is the MIDI edition, the others the instrument.
    juce::String vst3Path, lv2Path, midiVst3Path, midiLv2Path;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String(argv[i]).trimCharactersAtEnd("/");
        const bool midiEdition =
            juce::File::createFileWithoutCheckingPath(arg).getFileNameWithoutExtension() == "VelkorMIDI";
        if (arg.endsWithIgnoreCase(".vst3"))
            (midiEdition ? midiVst3Path : vst3Path) = arg;
        else if (arg.endsWithIgnoreCase(".lv2"))
            (midiEdition ? midiLv2Path : lv2Path) = arg;
        else
        {
            std::fprintf(stderr, "unexpected argument: %s\n", argv[i]);
            return 2;
        }
    }
    if (vst3Path.isEmpty() || lv2Path.isEmpty())
    {
        std::fprintf(stderr, "usage: %s <Velkor.vst3> <Velkor.lv2> [<VelkorMIDI.vst3> <VelkorMIDI.lv2>]\n", argv[0]);
        return 2;
    }

    const auto fileOf = [](const juce::String& path) { return path.isEmpty() ? juce::File() : resolved(path); };

    const auto home = isolateHome();
    int passed = 0, failed = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();

        struct Target
        {
            const char* format;
            juce::File bundle;
            bool showsPluginTexts;
            bool keepsTableOrder;
            bool parameterIdsAreOurIds;
            const char* name;
        };
        std::vector<Target> targets = { { "VST3", fileOf(vst3Path), true, true, false, kPluginName },
                                        { "LV2", fileOf(lv2Path), false, false, true, kPluginName } };
        if (midiVst3Path.isNotEmpty())
            targets.push_back({ "VST3", fileOf(midiVst3Path), true, true, false, kMidiPluginName });
        if (midiLv2Path.isNotEmpty())
            targets.push_back({ "LV2", fileOf(midiLv2Path), false, false, true, kMidiPluginName });

        // The instrument's description in each format, for the MIDI edition to compare with.
        std::map<juce::String, std::unique_ptr<juce::PluginDescription>> instruments;

        for (const auto& target : targets)
        {
            const juce::String label = juce::String(target.format) + (target.name == kPluginName ? "" : " MIDI");
            auto report = [&](const juce::String& check, const Outcome& outcome) {
                const bool ok = outcome.failures.isEmpty();
                (ok ? passed : failed)++;
                std::cout << (ok ? "PASS " : "FAIL ") << label << ": " << check << "\n";
                for (const auto& f : outcome.failures)
                    std::cout << "    - " << f << "\n";
                for (const auto& n : outcome.notes)
                    std::cout << "    (" << n << ")\n";
                std::cout.flush();
            };

            Outcome loading;
            auto* format = formatNamed(formats, target.format);
            std::unique_ptr<juce::PluginDescription> description;
            if (format == nullptr)
                loading.fail(juce::String("this host was built without ") + target.format + " hosting");
            else
            {
                juce::String problem;
                description = findPlugin(*format, target.bundle, target.name, problem);
                if (description == nullptr)
                    loading.fail(problem);
                else
                    loading.note(description->fileOrIdentifier);
            }
            report("load " + target.bundle.getFullPathName(), loading);
            if (description == nullptr)
            {
                failed += static_cast<int>(std::size(kChecks));
                continue;
            }

            const bool instrument = target.name == kPluginName;
            if (instrument)
                instruments[target.format] = std::make_unique<juce::PluginDescription>(*description);
            Subject subject { formats,
                              *description,
                              target.format,
                              target.showsPluginTexts,
                              target.keepsTableOrder,
                              target.parameterIdsAreOurIds,
                              target.bundle };
            subject.pluginName = target.name;
            subject.makesSound = instrument;
            if (! instrument && instruments.count(target.format) != 0)
                subject.instrument = instruments[target.format].get();
            for (const auto& check : kChecks)
            {
                Outcome outcome;
                check.run(subject, outcome);
                report(check.name, outcome);
            }
        }
    }

    if (home.isNotEmpty())
        juce::File(home).deleteRecursively();

    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
