// A real audio thread renders blocks while the message thread does what a
// host and the window do at the same time: saves and restores the state,
// loads programs, imports a MIDI file, exports MIDI and WAV, copies and
// pastes groove codes (and undoes pastes), changes parameters, posts
// commands, runs the timers, and reads every display field
// and the pattern on the window's 33 ms cadence. The ThreadSanitizer stage
// of scripts/test.sh runs this test; any race it sees fails the run.

#include "ExportSupport.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include <time.h>

using namespace vlktest;

namespace
{

// Everything the window reads of the engine, as its timer does.
struct WindowReads
{
    vlk::Pattern pattern;
    int frames = 0, patterns = 0;

    void read(const VlkProcessor& p)
    {
        const vlk::Display& d = p.display();
        volatile std::uintptr_t sink = reinterpret_cast<std::uintptr_t>(d.message());
        sink = sink + static_cast<std::uintptr_t>(d.currentScene() + d.queuedScene() + d.tryIndex() + d.playStep());
        sink = sink + static_cast<std::uintptr_t>(d.bpm() + d.energy() + d.peak());
        for (int i = 0; i < vlk::kNumScenes; ++i)
            sink = sink + (d.sceneUsed(i) ? 1u : 0u);
        for (int i = 0; i < vlk::kNumTracks; ++i)
            sink = sink + (d.muted(i) ? 1u : 0u);
        for (int i = 0; i < vlk::Display::kNumPads; ++i)
            sink = sink + (d.padHeld(i) ? 1u : 0u);
        sink = sink + (d.playing() ? 1u : 0u) + (d.candidatesReady() ? 1u : 0u) + (d.keysTranspose() ? 1u : 0u);
        patterns += d.readPattern(pattern) ? 1 : 0;
        ++frames;
    }
};

// A host transport playing at 128 bpm from the first beat.
void startPlaying(FakePlayHead& head)
{
    head.playing = true;
    head.ppq = 0.0;
    head.bpm = 128.0;
}

// The host's audio thread: blocks of 256 samples under the callback lock, a
// playing host transport, now and then live notes, pads and a program change
// passed on from the host (as some wrappers do from this thread).
class AudioThread
{
public:
    explicit AudioThread(VlkProcessor& processor) : p(processor)
    {
        thread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks { 0 };
    std::atomic<long> badSamples { 0 };

private:
    void run()
    {
        FakePlayHead head;
        startPlaying(head);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        p.setPlayHead(&head);
        for (long n = 0; running; ++n)
        {
            midi.clear();
            if (n % 40 == 0)
                midi.addEvent(
                    juce::MidiMessage::noteOn(1, 48 + static_cast<int>(n / 40 % 24), static_cast<juce::uint8>(100)), 3);
            if (n % 40 == 20)
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 123, 0), 0);
            if (n % 150 == 75)
                midi.addEvent(
                    juce::MidiMessage::noteOn(10, 36 + static_cast<int>(n / 150 % 8), static_cast<juce::uint8>(100)),
                    0);
            if (n % 150 == 100)
                midi.addEvent(juce::MidiMessage::noteOff(10, 36 + static_cast<int>(n / 150 % 8)), 0);
            if (n % 500 == 250)
                p.setCurrentProgram(static_cast<int>(n / 500 % vlk::kNumPresets));
            {
                const juce::ScopedLock lock(p.getCallbackLock());
                p.processBlock(buffer, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite(buffer.getSample(ch, i)) || std::fabs(buffer.getSample(ch, i)) > 1.0f)
                        ++badSamples;
            head.advance(buffer.getNumSamples(), 48000.0);
            ++blocks;
            // About a quarter of a real block's time: the message thread gets
            // the callback lock in between, as it does against a real device.
            std::this_thread::sleep_for(std::chrono::microseconds(1300));
        }
        p.setPlayHead(nullptr);
    }

    VlkProcessor& p;
    std::atomic<bool> running { true };
    std::thread thread;
};

} // namespace

TEST(AudioThread, MessageThreadWorkWhileBlocksRender)
{
    ScratchFolder scratch;
    const auto midiFile = scratch.file("line.mid");
    writeMidiFile(makeMidiFile({ { 0, 40, 45 }, { 48, 90, 52 }, { 96, 140, 57, 120 }, { 192, 230, 60 } }), midiFile);

    // A state of its own to restore, far from what the audio thread plays.
    juce::MemoryBlock saved;
    ObservableState savedObservation;
    {
        VlkProcessor source;
        prepare(source);
        source.setCurrentProgram(30);
        ASSERT_TRUE(settle(source));
        setParameter(source, "drive", 0.9f);
        source.engine.pattern.tracks[vlk::kAcid].steps[3].notes[0] = 99;
        saved = saveState(source);
        savedObservation = observe(source);
    }

    // Two groove codes to paste: one a recipe, one a whole edited pattern.
    juce::String codes[2];
    {
        VlkProcessor source;
        prepare(source);
        source.setCurrentProgram(12);
        ASSERT_TRUE(settle(source));
        codes[0] = source.grooveCode();
        source.postCommand(vlk::Command::make(vlk::CommandKind::EditStep, 2, 5, 1));
        ASSERT_TRUE(settle(source));
        codes[1] = source.grooveCode();
    }

    VlkProcessor p;
    prepare(p, 48000.0, 256);
    p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));

    WindowReads window;
    int saves = 0, restores = 0, programs = 0, imports = 0, midiExports = 0, wavExports = 0, pastes = 0, copies = 0;
    {
        AudioThread audio(p);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500) || i < 40; ++i)
        {
            window.read(p);
            switch (i % 8)
            {
                case 0:
                    saves += saveState(p).getSize() > 8 ? 1 : 0;
                    break;
                case 1:
                    restoreState(p, saved);
                    ++restores;
                    break;
                case 2:
                    p.setCurrentProgram(i % vlk::kNumPresets);
                    ++programs;
                    break;
                case 3:
                    p.importMidiFile(midiFile);
                    ++imports;
                    break;
                case 4:
                    midiExports += p.writeMidiFileTo(scratch.file("out.mid")) ? 1 : 0;
                    break;
                case 5:
                    if (wavExports < 2)
                        wavExports += p.writeWavLoopTo(scratch.file("out.wav")) ? 1 : 0;
                    break;
                case 6:
                    setParameter(p, "drive", static_cast<float>(i % 10) / 10.0f);
                    p.postCommand(vlk::Command::make(
                        i % 16 < 8 ? vlk::CommandKind::DiceAcid : vlk::CommandKind::NewSound, i % 4));
                    pastes += p.applyGrooveCode(codes[i / 8 % 2]).applied ? 1 : 0;
                    break;
                default:
                    p.setKeysTranspose(i % 16 == 7);
                    copies += p.grooveCode().startsWith("VLK1-") ? 1 : 0;
                    if (i % 16 == 15)
                        p.postCommand(vlk::Command::make(vlk::CommandKind::Undo));
                    break;
            }
            runMessageLoop(33); // the timers tick, as the window's does
        }
        audio.stop();
        EXPECT_GT(audio.blocks.load(), 100);
        EXPECT_EQ(audio.badSamples.load(), 0);
    }
    EXPECT_GE(window.frames, 40);
    EXPECT_GT(window.patterns, 0);
    EXPECT_GT(saves, 4);
    EXPECT_GT(restores, 4);
    EXPECT_GT(programs, 4);
    EXPECT_GT(imports, 4);
    EXPECT_GT(midiExports, 4);
    EXPECT_EQ(wavExports, 2);
    EXPECT_GT(pastes, 4);
    EXPECT_GT(copies, 4);

    // Whatever happened before, a restore made once everything is still
    // brings back exactly what was saved.
    p.setKeysTranspose(false);
    ASSERT_TRUE(settle(p));
    restoreState(p, saved);
    EXPECT_TRUE(observe(p) == savedObservation);
}

// While a block is stuck in the middle (its thread pre-empted, the callback
// lock held throughout), the window still exports, loads programs and takes
// dropped files: none of them needs the lock the audio callback runs under.
TEST(AudioThread, ExportsProgramLoadsDropsAndCodesNeverNeedTheAudioCallbacksLock)
{
    ScratchFolder scratch;
    const auto midiFile = scratch.file("line.mid");
    writeMidiFile(makeMidiFile({ { 0, 40, 45 }, { 48, 90, 52 }, { 96, 140, 57, 120 } }), midiFile);

    VlkProcessor p;
    prepare(p, 48000.0, 256);
    p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    render(p, 4096, 256);

    std::atomic<bool> holding { false }, done { false }, gaveUp { false };
    std::thread stuckBlock([&] {
        const juce::ScopedLock lock(p.getCallbackLock());
        holding = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (! done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gaveUp = ! done;
    });
    while (! holding)
        std::this_thread::yield();

    EXPECT_TRUE(p.writeMidiFileTo(scratch.file("out.mid")));
    EXPECT_TRUE(p.writeWavLoopTo(scratch.file("out.wav")));
    p.setCurrentProgram(12);
    p.setCurrentProgram(13);
    p.importMidiFile(midiFile);
    EXPECT_TRUE(p.grooveCode().startsWith("VLK1-"));
    done = true;
    stuckBlock.join();
    EXPECT_FALSE(gaveUp) << "the message thread waited for the audio callback's lock";
}

namespace
{
// The CPU time this thread has used: a block's work apart from the time the
// system gave other processes while it ran.
long threadCpuNanos()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long>(now.tv_sec) * 1000000000L + static_cast<long>(now.tv_nsec);
}
} // namespace

// A real audio thread renders back to back (so any hold of the callback lock
// by the message thread meets a block) while the message thread exports,
// loads programs and takes dropped files in a loop. The audio thread tries
// the callback lock before it takes it, as a wrapper takes it around every
// block: it never once finds the lock held. The longest block is reported.
TEST(AudioThread, NeverWaitsWhileTheWindowExportsLoadsProgramsAndTakesDrops)
{
    ScratchFolder scratch;
    const auto midiFile = scratch.file("line.mid");
    writeMidiFile(makeMidiFile({ { 0, 40, 45 }, { 48, 90, 52 }, { 96, 140, 57, 120 }, { 192, 230, 60 } }), midiFile);

    VlkProcessor p;
    prepare(p, 48000.0, 256);
    p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, waits { 0 }, longestNs { 0 }, longestCpuNs { 0 };
    std::thread audio([&] {
        FakePlayHead head;
        startPlaying(head);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        p.setPlayHead(&head);
        auto& lock = p.getCallbackLock();
        while (running)
        {
            const auto start = std::chrono::steady_clock::now();
            const long startCpu = threadCpuNanos();
            if (! lock.tryEnter())
            {
                ++waits;
                lock.enter();
            }
            p.processBlock(buffer, midi);
            lock.exit();
            const long took = static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
            if (took > longestNs)
                longestNs = took;
            const long tookCpu = threadCpuNanos() - startCpu;
            if (tookCpu > longestCpuNs)
                longestCpuNs = tookCpu;
            head.advance(buffer.getNumSamples(), 48000.0);
            ++blocks;
            std::this_thread::yield();
        }
        p.setPlayHead(nullptr);
    });

    int midiExports = 0, wavExports = 0, programs = 0, imports = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2000) || i < 60; ++i)
    {
        switch (i % 4)
        {
            case 0:
                midiExports += p.writeMidiFileTo(scratch.file("out.mid")) ? 1 : 0;
                if (wavExports < 2)
                    wavExports += p.writeWavLoopTo(scratch.file("out.wav")) ? 1 : 0;
                break;
            case 1:
            case 2:
                p.setCurrentProgram((i * 7) % vlk::kNumPresets);
                ++programs;
                break;
            default:
                p.importMidiFile(midiFile);
                ++imports;
                break;
        }
        runMessageLoop(2); // the timers tick
    }
    running = false;
    audio.join();

    const double longestMs = static_cast<double>(longestNs.load()) / 1.0e6;
    const double longestCpuMs = static_cast<double>(longestCpuNs.load()) / 1.0e6;
    std::cout << "[ longest ] " << blocks.load() << " blocks of 256 samples, the longest " << longestMs
              << " ms wall clock, " << longestCpuMs << " ms of the audio thread's CPU time\n";
    RecordProperty("longestBlockMicroseconds", static_cast<int>(longestNs.load() / 1000));
    RecordProperty("longestBlockCpuMicroseconds", static_cast<int>(longestCpuNs.load() / 1000));
    EXPECT_EQ(waits.load(), 0);
    EXPECT_GT(blocks.load(), 200);
    EXPECT_GT(midiExports, 5);
    EXPECT_EQ(wavExports, 2);
    EXPECT_GT(programs, 10);
    EXPECT_GT(imports, 5);
}
