#include "plugin/VlkProcessor.h"

#include <chrono>

using vlk::kNumParams;
using vlk::kParams;
using vlk::ParamKind;

juce::AudioProcessorValueTreeState::ParameterLayout VlkProcessor::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout result;

    for (const auto& row : kParams)
    {
        const juce::ParameterID pid { row.id, 1 };

        switch (row.kind)
        {
            case ParamKind::Float:
            {
                const juce::String id = row.id;
                const float lo = row.min, hi = row.max;
                auto toText = [id, lo, hi](float v, int) {
                    return juce::String(vlk::valueToText(id.toRawUTF8(), v, lo, hi));
                };
                result.add(std::make_unique<juce::AudioParameterFloat>(
                    pid, row.name, juce::NormalisableRange<float>(row.min, row.max, 0.0f, 1.0f), row.def,
                    juce::String(), juce::AudioProcessorParameter::genericParameter, toText));
                break;
            }
            case ParamKind::Choice:
            {
                juce::StringArray items;
                for (int i = 0; i < row.numChoices; ++i)
                    items.add(row.choices[i]);
                result.add(
                    std::make_unique<juce::AudioParameterChoice>(pid, row.name, items, static_cast<int>(row.def)));
                break;
            }
            case ParamKind::Bool:
                result.add(std::make_unique<juce::AudioParameterBool>(pid, row.name, row.def > 0.5f));
                break;
        }
    }
    return result;
}

// The instrument has one stereo output; the MIDI edition has no audio at all.
juce::AudioProcessor::BusesProperties VlkProcessor::busesOf(const vlk::Edition& edition)
{
    if (! edition.makesSound)
        return {};
    return BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

VlkProcessor::VlkProcessor(const vlk::Edition& e)
    : juce::AudioProcessor(busesOf(e)), edition(e), parameters(*this, nullptr, juce::Identifier("VLK"), layout()),
      midiOut(e.followsHostByDefault)
{
    engine.soundless = ! edition.makesSound;
    for (int i = 0; i < kNumParams; ++i)
    {
        paramValues[static_cast<size_t>(i)] = parameters.getRawParameterValue(kParams[i].id);
        jassert(paramValues[static_cast<size_t>(i)] != nullptr);
        parameters.addParameterListener(kParams[i].id, this);
    }
    hostBpm = 0.0;
    currentProgram = 0;
    modWheel = 0.0f;
    startTimer(33);
}

VlkProcessor::~VlkProcessor()
{
    stopTimer();
    for (const auto& row : kParams)
        parameters.removeParameterListener(row.id, this);
}

void VlkProcessor::parameterChanged(const juce::String&, float)
{
    // The tree has stored the new value before it calls its listeners.
    paramChanges.fetch_add(1, std::memory_order_release);
}

bool VlkProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (! edition.makesSound)
        return layouts.getMainOutputChannels() == 0 && layouts.getMainInputChannels() == 0;
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void VlkProcessor::applyParameters() noexcept
{
    // Taken before the values are read: a change landing meanwhile is applied again next block.
    appliedParamChanges = paramChanges.load(std::memory_order_acquire);
    for (int i = 0; i < kNumParams; ++i)
        kParams[i].setter(engine.params, paramValues[static_cast<size_t>(i)]->load(std::memory_order_relaxed));
    hostAcidCut = engine.params.acid.acidCut;
    ++parameterApplyCount;
}

void VlkProcessor::applyBlockPreamble() noexcept
{
    if (paramChanges.load(std::memory_order_acquire) != appliedParamChanges)
        applyParameters();
    engine.params.acid.acidCut = juce::jmin(hostAcidCut + modWheel * 0.6f, 1.0f);
    engine.params.lead.bend = engine.bend;
    engine.applySwitches();
}

void VlkProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // A host may restore state on another thread while it prepares; the
    // restore copies the pattern under this lock, and the first preparation
    // must see either none of it or all of it.
    const juce::ScopedLock sl(getCallbackLock());
    const vlk::EngineGate::MessageHold hold(engineGate);
    applyParameters();
    // The mono path renders the right channel into this; sized here so the
    // audio thread never allocates.
    monoScratch.assign(static_cast<size_t>(juce::jmax(maximumBlockSize, 4096)), 0.0f);
    engine.prepare(static_cast<float>(sampleRate));
    // The window shows the first pattern before any block runs.
    engine.publishView();
}

void VlkProcessor::releaseResources()
{
    lastBlockStartNs = 0;
    // The notes that sound end at the next block (a host may stop calling
    // blocks for a while, or prepare anew).
    midiOut.endAllAtNextBlock();
}

namespace
{
std::int64_t steadyNanos() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return juce::jmax<std::int64_t>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// Longer than any pause between the blocks of a running host.
constexpr std::int64_t kAudioIdleAfterNs = 1000000000;
} // namespace

void VlkProcessor::noteBlockStart(int numSamples) noexcept
{
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    lastBlockLengthNs.store(static_cast<std::int64_t>(juce::jmax(0, numSamples) / rate * 1.0e9),
                            std::memory_order_relaxed);
    lastBlockStartNs.store(steadyNanos(), std::memory_order_relaxed);
}

bool VlkProcessor::audioIsRunning() const noexcept
{
    const std::int64_t last = lastBlockStartNs.load(std::memory_order_relaxed);
    if (last == 0)
        return false;
    const std::int64_t window = juce::jmax(kAudioIdleAfterNs, 4 * lastBlockLengthNs.load(std::memory_order_relaxed));
    return steadyNanos() - last < window;
}

bool VlkProcessor::runEngineWhileAudioIdle()
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || isNonRealtime() || audioIsRunning())
        return false;
    const juce::ScopedLock requests(requestLock);
    // Should a block begin after all, it comes out silent for the moment this takes.
    const vlk::EngineGate::MessageHold hold(engineGate);
    applyBlockPreamble();
    engine.runPendingWork(hostBpm.load());
    return true;
}

void VlkProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // The host is calling blocks, even a suspended or silent one: the engine's
    // work is the audio thread's.
    noteBlockStart(buffer.getNumSamples());

    // The message thread may hold the engine for a moment (a dropped file's
    // swap, or the work of an audio thread that was not running): the block
    // is silent then, rather than wait.
    const vlk::EngineGate::AudioHold hold(engineGate);
    if (isSuspended() || ! hold.entered())
    {
        buffer.clear();
        midi.clear();
        return;
    }

    // Taken before the parameters are read: each command then runs with every
    // parameter its poster set before posting it (a program's seeded summon
    // with the program's styles).
    engine.markCommandsToRun();
    applyBlockPreamble();

    // What comes in is played, never passed on: the buffer then carries only
    // the notes Velkor plays.
    engine.noteOut.clear();
    for (const auto metadata : midi)
        handleMidi(metadata.data, metadata.numBytes);
    midi.clear();
    midiOut.beginBlock(midi);

    bool playing = false;
    double ppq = 0.0, tempo = 0.0;
    if (auto* head = getPlayHead())
    {
        if (const auto pos = head->getPosition())
        {
            playing = pos->getIsPlaying();
            ppq = pos->getPpqPosition().orFallback(0.0);
            if (const auto bpm = pos->getBpm())
            {
                tempo = *bpm;
                hostBpm = tempo;
            }
        }
    }

    followHost(playing);

    const int n = buffer.getNumSamples();
    if (! edition.makesSound)
    {
        buffer.clear();
        engine.process(nullptr, nullptr, n, playing, ppq, tempo);
    }
    else if (buffer.getNumChannels() >= 2)
        engine.process(buffer.getWritePointer(0), buffer.getWritePointer(1), n, playing, ppq, tempo);
    else if (buffer.getNumChannels() == 1)
        renderMono(buffer, playing, ppq, tempo);

    midiOut.write(engine.noteOut, midi);
}

void VlkProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
    midiOut.endAll(midi, 0);
}

// With FOLLOW HOST the host's play and stop act as PLAY pressed at that moment.
void VlkProcessor::followHost(bool hostPlaying) noexcept
{
    if (midiOut.followsHost() && hostPlaying != hostWasPlaying && engine.playing != hostPlaying)
        engine.setPlaying(hostPlaying);
    hostWasPlaying = hostPlaying;
}

void VlkProcessor::renderMono(juce::AudioBuffer<float>& buffer, bool playing, double ppq, double tempo) noexcept
{
    float* left = buffer.getWritePointer(0);
    const int n = buffer.getNumSamples();
    const int chunk = static_cast<int>(monoScratch.size());
    if (chunk == 0)
        return; // not prepared

    // A host may exceed the announced block size; render such a block in
    // pieces rather than grow the scratch buffer on the audio thread.
    for (int done = 0; done < n;)
    {
        const int len = juce::jmin(chunk, n - done);
        std::fill(monoScratch.begin(), monoScratch.begin() + len, 0.0f);
        const double beats = ppq + (done > 0 ? done * static_cast<double>(engine.bpm) / 60.0 / engine.sampleRate : 0.0);
        engine.process(left + done, monoScratch.data(), len, playing, beats, tempo);
        for (int i = 0; i < len; ++i)
            left[done + i] = (left[done + i] + monoScratch[static_cast<size_t>(i)]) * 0.5f;
        done += len;
    }
}

void VlkProcessor::setParameterNotifying(const char* id, float plainValue)
{
    if (auto* param = parameters.getParameter(id))
        param->setValueNotifyingHost(param->convertTo0to1(plainValue));
}
