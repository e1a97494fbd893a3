// A host that does not process while stopped: the engine's waiting work (a
// program's summon, an edit, the first pattern) runs on the message thread,
// and the window's view of the engine follows every change at once. While
// blocks come, commands wait for the audio thread as before, and a block that
// meets the message thread holding the engine comes out silent without
// waiting.

#include "ExportSupport.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include "plugin/Presets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace vlktest;

namespace
{

// The pattern the window would draw.
vlk::Pattern shown(const VlkProcessor& p)
{
    vlk::Pattern out = emptyPattern(3, 1.0f);
    EXPECT_TRUE(p.display().readPattern(out)) << "nothing published";
    return out;
}

int notesIn(const vlk::Track& t)
{
    int n = 0;
    for (const auto& step : t.steps)
        n += step.gate == vlk::kNote ? 1 : 0;
    return n;
}

// How a prepared processor can be left without blocks.
enum class Stopped
{
    NeverProcessed,   // prepared, no block yet
    Released,         // played, then released by the host
    NoBlockForASecond // played, then no block came for more than a second
};

const char* nameOf(Stopped s)
{
    switch (s)
    {
        case Stopped::NeverProcessed:
            return "never processed";
        case Stopped::Released:
            return "released";
        default:
            return "no block for a second";
    }
}

std::unique_ptr<VlkProcessor> stoppedProcessor(Stopped how)
{
    auto p = std::make_unique<VlkProcessor>();
    prepare(*p);
    if (how == Stopped::NeverProcessed)
        return p;
    render(*p, 512, 512);
    if (how == Stopped::Released)
        p->releaseResources();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_FALSE(p->audioIsRunning()) << nameOf(how);
    return p;
}

constexpr Stopped kStoppedHosts[] = { Stopped::NeverProcessed, Stopped::Released, Stopped::NoBlockForASecond };

} // namespace

TEST(WithoutAudio, PreparingShowsTheFirstPattern)
{
    VlkProcessor p;
    EXPECT_FALSE(p.display().hasPattern());
    prepare(p);
    ASSERT_TRUE(p.display().hasPattern());
    EXPECT_TRUE(samePattern(shown(p), p.engine.pattern));
    EXPECT_GT(notesIn(shown(p).tracks[vlk::kAcid]), 0);
}

TEST(WithoutAudio, AProgramLoadRunsItsSummonAndShowsThePatternAtOnce)
{
    constexpr int program = 17;
    const auto& preset = vlk::kPresets[program];

    // What the program plays when a host processes all along.
    VlkProcessor reference;
    prepare(reference);
    render(reference, 512, 512);
    reference.setCurrentProgram(program);
    render(reference, 512, 512);

    for (const auto how : kStoppedHosts)
    {
        auto p = stoppedProcessor(how);
        p->setCurrentProgram(program);
        EXPECT_FALSE(p->engine.hasPendingCommands()) << nameOf(how);
        EXPECT_TRUE(samePattern(p->engine.pattern, reference.engine.pattern)) << nameOf(how);
        EXPECT_TRUE(samePattern(shown(*p), reference.engine.pattern)) << nameOf(how);
        EXPECT_STREQ(p->display().message(), "SUMMONED") << nameOf(how);

        // The summon's sounds and then the program's own settings land
        // without a block, on the timer.
        for (int waited = 0; waited < 2000 && ! listSettled(*p, preset); waited += 10)
            runMessageLoop(10);
        EXPECT_TRUE(listSettled(*p, preset)) << nameOf(how);
        EXPECT_TRUE(p->isSettled()) << nameOf(how);
    }
}

TEST(WithoutAudio, ARestoreShowsTheRestoredPatternAndScenes)
{
    juce::MemoryBlock saved;
    vlk::Pattern savedPattern;
    {
        VlkProcessor source;
        prepare(source);
        source.setCurrentProgram(30);
        ASSERT_TRUE(settle(source));
        source.postCommand(vlk::Command::make(vlk::CommandKind::StoreScene, 4));
        source.postCommand(vlk::Command::make(vlk::CommandKind::DiceDrums));
        render(source, 512, 512);
        savedPattern = source.engine.pattern;
        saved = saveState(source);
    }

    for (const auto how : kStoppedHosts)
    {
        auto p = stoppedProcessor(how);
        ASSERT_FALSE(samePattern(shown(*p), savedPattern));
        ASSERT_FALSE(p->display().sceneUsed(4));
        restoreState(*p, saved);
        EXPECT_TRUE(samePattern(shown(*p), savedPattern)) << nameOf(how);
        EXPECT_TRUE(p->display().sceneUsed(4)) << nameOf(how);
    }
}

TEST(WithoutAudio, ADroppedFileShowsItsTrackAtOnce)
{
    ScratchFolder scratch;
    // Median note 40: a bass line.
    const auto file =
        writeMidiFile(makeMidiFile({ { 0, 40, 28 }, { 96, 130, 40 }, { 192, 230, 50 } }), scratch.file("bass.mid"));
    for (const auto how : kStoppedHosts)
    {
        auto p = stoppedProcessor(how);
        const vlk::Pattern before = shown(*p);
        p->importMidiFile(file);
        const vlk::Pattern after = shown(*p);
        EXPECT_TRUE(samePattern(after, p->engine.pattern)) << nameOf(how);
        EXPECT_FALSE(sameBytes(after.tracks[vlk::kBass], before.tracks[vlk::kBass])) << nameOf(how);
        EXPECT_TRUE(sameBytes(after.tracks[vlk::kDrums], before.tracks[vlk::kDrums])) << nameOf(how);
    }
}

TEST(WithoutAudio, AnEditPostedWhileStoppedRunsAtTheNextTimerTick)
{
    for (const auto how : kStoppedHosts)
    {
        auto p = stoppedProcessor(how);
        const auto before = shown(*p).tracks[vlk::kDrums].steps[5].lanes;
        ASSERT_TRUE(p->postCommand(vlk::Command::make(vlk::CommandKind::EditStep, vlk::kDrums, 5, vlk::kCowbell)));
        for (int waited = 0; waited < 1000 && p->engine.hasPendingCommands(); waited += 10)
            runMessageLoop(10);
        EXPECT_FALSE(p->engine.hasPendingCommands()) << nameOf(how);
        EXPECT_EQ(shown(*p).tracks[vlk::kDrums].steps[5].lanes, before ^ (1u << vlk::kCowbell)) << nameOf(how);
    }
}

TEST(WithoutAudio, WhileBlocksComeCommandsWaitForTheAudioThread)
{
    VlkProcessor p;
    prepare(p);
    render(p, 512, 512);
    ASSERT_TRUE(p.audioIsRunning());
    EXPECT_FALSE(p.runEngineWhileAudioIdle());

    p.postCommand(vlk::Command::make(vlk::CommandKind::StoreScene, 3));
    runMessageLoop(100); // timer ticks, but a block came a moment ago
    EXPECT_TRUE(p.engine.hasPendingCommands());
    EXPECT_FALSE(p.engine.sceneUsed[3]);
    render(p, 512, 512);
    EXPECT_TRUE(p.engine.sceneUsed[3]);
    EXPECT_TRUE(p.display().sceneUsed(3));
}

TEST(WithoutAudio, ABlockThatFindsTheEngineHeldIsSilentAndDoesNotWait)
{
    VlkProcessor p;
    prepare(p);
    p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    const auto playing = render(p, 48000, 512);
    ASSERT_GT(playing.getMagnitude(0, 24000, 24000), 0.01f);

    juce::AudioBuffer<float> out;
    {
        const vlk::EngineGate::MessageHold hold(p.engineGate);
        std::thread audio([&] { out = render(p, 512, 512); });
        audio.join(); // would never end if the block waited for the hold
    }
    EXPECT_EQ(out.getMagnitude(0, 512), 0.0f);
    EXPECT_GT(render(p, 24000, 512).getMagnitude(0, 0, 24000), 0.01f); // plays on once the hold ends
}
