#pragma once
// Plays a scripted host session into a real VlkProcessor: a transport with a
// tempo, a position that moves on sample by sample, loop points that send it
// back (splitting the block at the loop end, as most hosts do, or not),
// jumps, play and stop; blocks of a fixed size or from a list; sample-rate
// changes with a new prepare; MIDI at given samples; and program changes or
// state saves and restores between blocks; bypassed blocks. It hands back
// the audio, keeps the MIDI the processor sends, and calls a hook after every
// block with what happened in it, so a scenario can watch what a host (or a
// test) can observe as the session runs.
//
// A session drives one processor from the thread that calls `run`. Blocks run
// under the processor's callback lock, as plug-in wrappers call them.

#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vlktest
{

class HostSession
{
public:
    // What the hook sees after each block.
    struct Block
    {
        std::int64_t start = 0; // session samples before this block
        int size = 0;
        double ppq = 0.0;          // host position the block was given
        double elapsedBeats = 0.0; // musical time the host has played so far, loops counted out
        bool wrapped = false;      // the host jumped back to the loop start after this block
    };

    explicit HostSession(VlkProcessor& p, double sampleRate = 48000.0, int maxBlockSize = 512) : processor(p)
    {
        prepare(sampleRate, maxBlockSize);
    }

    // ---- the host's set-up -------------------------------------------------
    // A (new) sample rate and maximum block size, announced and prepared.
    void prepare(double sampleRate, int maxBlockSize)
    {
        rebase(); // the samples so far were played at the old rate
        rate = sampleRate;
        maxBlock = std::max(1, maxBlockSize);
        const juce::ScopedLock lock(processor.getCallbackLock());
        processor.setRateAndBufferSizeDetails(rate, maxBlock);
        processor.prepareToPlay(rate, maxBlock);
    }

    // Blocks of these sizes, taken in turn (and cycled); a block is shortened
    // only where a loop end or the end of a run cuts it.
    void blockSizes(std::vector<int> sizes)
    {
        sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [](int n) { return n < 1; }), sizes.end());
        blocks = sizes.empty() ? std::vector<int> { 512 } : std::move(sizes);
        nextSize = 0;
    }

    // ---- the transport -------------------------------------------------------
    void play(bool playing = true) { hostPlaying = playing; }
    void stop() { hostPlaying = false; }
    // A host tempo, or none (the engine then keeps the pattern's own).
    void tempo(std::optional<double> bpm)
    {
        rebase();
        hostBpm = bpm;
    }
    // Moves the host position (a jump, a relocation).
    void locate(double ppq)
    {
        basePpq = ppq;
        samplesSinceBase = 0;
    }
    // A cycle from `start` to `end` beats; the next block starting at or past
    // the end starts at `start` instead. With `split`, a block that would
    // cross the end is cut there.
    void loop(double start, double end, bool split = true)
    {
        loopStart = start;
        loopEnd = end;
        splitAtLoopEnd = split;
    }
    void noLoop() { loopEnd.reset(); }
    // Without a play head the processor sees no transport at all.
    void playHead(bool present) { withPlayHead = present; }
    // A host's bypass: blocks go to processBlockBypassed while it is on.
    void bypass(bool on) { bypassed = on; }
    // The engine's own PLAY (the host's play never starts it).
    void startEngine()
    {
        if (! processor.engine.playing)
            processor.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    }

    // ---- things that happen between or inside blocks -----------------------
    // A MIDI message at a session sample; it goes into the block holding that sample.
    void midiAt(std::int64_t atSample, const juce::MidiMessage& message) { midi.push_back({ atSample, message }); }
    // A message-thread request (a program, a save or restore, a parameter
    // change) made before the first block that starts at or after `sample`.
    void at(std::int64_t atSample, std::function<void()> action) { actions.push_back({ atSample, std::move(action) }); }

    // Puts a pattern in place between blocks, as a restore would.
    void installPattern(const vlk::Pattern& pattern)
    {
        const juce::ScopedLock lock(processor.getCallbackLock());
        processor.engine.pattern = pattern;
    }

    juce::MemoryBlock save() { return saveState(processor); }
    void restore(const juce::MemoryBlock& block) { restoreState(processor, block); }
    void program(int index) { processor.setCurrentProgram(index); }

    // Keep the rendered audio (the default) or only hand blocks to the hook.
    void keepAudio(bool keep) { keeping = keep; }
    std::function<void(const Block&)> afterBlock;

    // One message the processor sent, at the session sample it falls on.
    struct Sent
    {
        std::int64_t sample;
        juce::MidiMessage message;
    };
    // Everything the processor has sent so far.
    std::vector<Sent> sent;

    // ---- playing -------------------------------------------------------------
    // Renders `numSamples` and returns them (one channel per output channel;
    // empty when audio is not kept).
    juce::AudioBuffer<float> run(std::int64_t numSamples)
    {
        const int channels = std::max(1, processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> out(channels, keeping ? static_cast<int>(numSamples) : 0);
        out.clear();
        juce::AudioBuffer<float> scratch(channels, maxBlock);

        processor.setPlayHead(withPlayHead ? &head : nullptr);
        for (std::int64_t done = 0; done < numSamples;)
        {
            runActions();

            int n = static_cast<int>(std::min<std::int64_t>(blocks[nextSize], numSamples - done));
            nextSize = (nextSize + 1) % blocks.size();
            const double ppq = position();
            if (loopEnd && splitAtLoopEnd && hostPlaying && ppq < *loopEnd)
            {
                const double toEnd = std::ceil((*loopEnd - ppq) / beatsPerSample() - 1.0e-9);
                n = static_cast<int>(std::clamp<double>(toEnd, 1.0, n));
            }

            head.playing = hostPlaying;
            head.ppq = ppq;
            head.bpm = hostBpm;

            juce::MidiBuffer events;
            for (const auto& m : midi)
                if (m.sample >= sample && m.sample < sample + n)
                    events.addEvent(m.message, static_cast<int>(m.sample - sample));

            if (scratch.getNumSamples() < n)
                scratch.setSize(channels, n, false, false, true);
            juce::AudioBuffer<float> view(scratch.getArrayOfWritePointers(), channels, 0, n);
            {
                const juce::ScopedLock lock(processor.getCallbackLock());
                if (bypassed)
                    processor.processBlockBypassed(view, events);
                else
                    processor.processBlock(view, events);
            }
            for (const auto m : events)
                sent.push_back({ sample + m.samplePosition, m.getMessage() });
            if (keeping)
                for (int ch = 0; ch < channels; ++ch)
                    out.copyFrom(ch, static_cast<int>(done), view, ch, 0, n);

            Block b;
            b.start = sample;
            b.size = n;
            b.ppq = ppq;
            sample += n;
            done += n;
            if (hostPlaying)
            {
                samplesSinceBase += n;
                elapsed += n * beatsPerSample();
                if (loopEnd && position() >= *loopEnd - 1.0e-9)
                {
                    locate(loopStart + (splitAtLoopEnd ? 0.0 : position() - *loopEnd));
                    b.wrapped = true;
                }
            }
            b.elapsedBeats = elapsed;
            if (afterBlock)
                afterBlock(b);
        }
        processor.setPlayHead(nullptr);
        return out;
    }

    // The host position the next block will be given.
    double position() const { return basePpq + static_cast<double>(samplesSinceBase) * beatsPerSample(); }
    double sampleRate() const { return rate; }
    std::int64_t samplesPlayed() const { return sample; }
    ObservableState observeState() { return observe(processor); }

    VlkProcessor& processor;

private:
    struct TimedMessage
    {
        std::int64_t sample;
        juce::MidiMessage message;
    };
    struct Action
    {
        std::int64_t sample;
        std::function<void()> call;
    };

    // Beats per sample at the host tempo; a host without a tempo still moves
    // its position at the pattern's own.
    double beatsPerSample() const
    {
        const double bpm = hostBpm.value_or(static_cast<double>(processor.engine.pattern.bpm));
        return bpm / 60.0 / rate;
    }

    // The position is worked out from a sample count, as a host does, and
    // rebased where the tempo changes.
    void rebase()
    {
        basePpq = position();
        samplesSinceBase = 0;
    }

    void runActions()
    {
        for (auto& a : actions)
            if (a.call && a.sample <= sample)
            {
                auto call = std::move(a.call);
                a.call = nullptr;
                call();
            }
    }

    FakePlayHead head;
    double rate = 48000.0;
    int maxBlock = 512;
    std::vector<int> blocks { 512 };
    std::size_t nextSize = 0;

    bool hostPlaying = false;
    bool withPlayHead = true;
    bool bypassed = false;
    std::optional<double> hostBpm { 120.0 };
    double basePpq = 0.0;
    std::int64_t samplesSinceBase = 0;
    double loopStart = 0.0;
    std::optional<double> loopEnd;
    bool splitAtLoopEnd = true;
    double elapsed = 0.0;

    std::int64_t sample = 0;
    bool keeping = true;
    std::vector<TimedMessage> midi;
    std::vector<Action> actions;
};

} // namespace vlktest
