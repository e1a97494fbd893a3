#pragma once
// Drives a VlkProcessor the way a host does: a play head the test controls,
// blocks of audio with timed MIDI, and the message loop for timers and
// delayed tasks. Header-only; shared by the processor, state, program and
// export tests.

#include "plugin/VlkProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <optional>
#include <vector>

#if ! JUCE_MODAL_LOOPS_PERMITTED
namespace juce
{
// The message manager's own dispatch step (juce_events); JUCE's plug-in
// wrappers declare it the same way to pump messages on Linux.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace vlktest
{

// A host transport whose fields a test sets. An unset field is one the host
// does not supply; with `hasPosition` false the play head returns no position
// at all. While playing with a position and a tempo, `advance` moves the
// position on like a running host.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    std::optional<bool> playing;
    std::optional<double> ppq;
    std::optional<double> bpm;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (playing)
            info.setIsPlaying(*playing);
        if (ppq)
            info.setPpqPosition(*ppq);
        if (bpm)
            info.setBpm(*bpm);
        return info;
    }

    void advance(int numSamples, double sampleRate)
    {
        if (playing.value_or(false) && ppq && bpm && sampleRate > 0.0)
            *ppq += numSamples / sampleRate * (*bpm / 60.0);
    }
};

// One MIDI event, at a sample offset counted from the start of a render.
struct TimedMidi
{
    int sampleOffset;
    juce::MidiMessage message;
};

// What a host does before the first block: announce the bus layout, rate and
// block size, then prepare.
inline void prepare(VlkProcessor& processor, double sampleRate = 48000.0, int blockSize = 512)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

// Renders numSamples through the processor in blocks of blockSize (the last
// block may be shorter) and returns the output, one channel per output
// channel of the processor's bus (two for the default stereo layout). Each
// MIDI event goes into the block that contains its offset; events at or past
// numSamples are not sent. The play head, when given, is installed for the
// render and advanced after every block. Blocks run under the processor's
// callback lock, as plug-in wrappers call them.
inline juce::AudioBuffer<float> render(VlkProcessor& processor, int numSamples, int blockSize,
                                       const std::vector<TimedMidi>& midi = {}, FakePlayHead* playHead = nullptr)
{
    const int channels = std::max(1, processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out(channels, std::max(0, numSamples));
    out.clear();
    if (numSamples <= 0 || blockSize <= 0)
        return out;

    processor.setPlayHead(playHead);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min(blockSize, numSamples - start);

        juce::MidiBuffer block;
        for (const auto& event : midi)
            if (event.sampleOffset >= start && event.sampleOffset < start + n)
                block.addEvent(event.message, event.sampleOffset - start);

        juce::AudioBuffer<float> view(out.getArrayOfWritePointers(), channels, start, n);
        {
            const juce::ScopedLock lock(processor.getCallbackLock());
            processor.processBlock(view, block);
        }

        if (playHead != nullptr)
            playHead->advance(n, processor.getSampleRate());
    }

    processor.setPlayHead(nullptr);
    return out;
}

// Puts a pattern into the engine while no block runs, the way a restored state
// or a dropped file does: the window and the exports see it at once.
inline void putPattern(VlkProcessor& processor, const vlk::Pattern& pattern)
{
    processor.engine.pattern = pattern;
    processor.engine.publishView();
}

// Runs the message loop on this (the message) thread for about `ms`
// milliseconds, so timer callbacks and posted tasks get to run.
inline void runMessageLoop(int ms)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
#else
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(std::max(0, ms));
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    } while (juce::Time::getMillisecondCounter() < end);
#endif
}

} // namespace vlktest
