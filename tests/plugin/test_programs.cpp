// Factory programs: the table, the host's program interface, and what a load
// leaves behind once its summon, the parameter mirror and the program's own
// list have all landed.

#include "EngineDriver.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"
#include "ProgramChecks.h"

#include "engine/Styles.h"
#include "plugin/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace vlktest;

TEST(Programs, TableFollowsItsBanks)
{
    int bank = -1, position = 0;
    for (int i = 0; i < vlk::kNumPresets; ++i)
    {
        const auto& preset = vlk::kPresets[i];
        SCOPED_TRACE(preset.name);
        if (bank < 0 || std::strcmp(preset.bank, vlk::kPresetBankNames[bank]) != 0)
        {
            ++bank;
            position = 0;
            ASSERT_LT(bank, vlk::kNumPresetBanks);
            EXPECT_STREQ(preset.bank, vlk::kPresetBankNames[bank]); // contiguous, in bank order
        }
        ++position;
        EXPECT_EQ(preset.seed, static_cast<std::uint32_t>(100 * (bank + 1) + position));
        EXPECT_TRUE(preset.styleA >= 0 && preset.styleA < vlk::kNumStyles);
        EXPECT_TRUE(preset.styleB >= 0 && preset.styleB < vlk::kNumStyles);
        EXPECT_TRUE(preset.fusion >= 0.0f && preset.fusion <= 1.0f);
        EXPECT_TRUE(preset.chaos >= 0.0f && preset.chaos <= 1.0f);
        for (int k = 0; k < preset.numParams; ++k)
        {
            const int row = vlk::paramIndex(preset.params[k].id);
            ASSERT_GE(row, 0) << preset.params[k].id;
            EXPECT_GE(preset.params[k].value, vlk::kParams[row].min) << preset.params[k].id;
            EXPECT_LE(preset.params[k].value, vlk::kParams[row].max) << preset.params[k].id;
        }
    }
    EXPECT_EQ(bank, vlk::kNumPresetBanks - 1);
}

TEST(Programs, HostProgramInterface)
{
    VlkProcessor p;
    EXPECT_EQ(p.getNumPrograms(), 43);
    EXPECT_EQ(p.getCurrentProgram(), 0);

    struct Case
    {
        int index;
        const char* name;
    };
    const Case cases[] = {
        { 0, "ACID / Ladder Squelch 303" },
        { 5, "ACID / Analog Tape Acid" },
        { 27, "JUNGLE / DNB / Dark Amen Rollers" },
        { 42, "FUNK / Spectral Step" },
        { 43, "" },
        { -1, "" },
        { std::numeric_limits<int>::min(), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.getProgramName(c.index), juce::String(c.name)) << c.index;

    p.changeProgramName(3, "Renamed");
    EXPECT_EQ(p.getProgramName(3), "ACID / Distorted Mind Acid");
}

TEST(Programs, OutOfRangeIndexChangesNothing)
{
    VlkProcessor p;
    prepare(p);
    loadProgramAndSettle({ &p }, 9);
    setParameter(p, "drive", 0.93f);
    const auto before = observe(p);
    const auto writeIndex = p.engine.fifoWrite.load();

    for (int index : { 43, -1, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        p.setCurrentProgram(index);
    EXPECT_EQ(p.engine.fifoWrite.load(), writeIndex);
    // A stray program would land by the timer's next tick; the witness kit
    // is the only change that may show.
    ASSERT_TRUE(waitForATimerTick(p, 3));
    auto expected = before;
    expected.params[static_cast<size_t>(vlk::paramIndex("kit"))] = 3.0f;
    EXPECT_TRUE(observe(p) == expected);
    EXPECT_EQ(p.getCurrentProgram(), 9);
}

// Every program, loaded by two processors in opposite orders: each leaves
// the parameters its recipe gives (master and key untouched) and generates
// the same pattern whatever was loaded before it.
TEST(Programs, EveryProgramLoadsItsRecipeAndRepeatsItsPattern)
{
    VlkProcessor up, down;
    for (auto* p : { &up, &down })
    {
        prepare(*p);
        setParameter(*p, "master", 0.42f);
        setParameter(*p, "key", 5.0f);
        setParameter(*p, "drumPitch", 7.0f); // must return to its default
    }

    std::vector<Bytes> upPatterns(vlk::kNumPresets), downPatterns(vlk::kNumPresets);
    for (int i = 0; i < vlk::kNumPresets; ++i)
    {
        const int j = vlk::kNumPresets - 1 - i;
        up.setCurrentProgram(i);
        down.setCurrentProgram(j);
        for (auto* p : { &up, &down })
            render(*p, 64, 64);
        // Each processor waits for its own program's list.
        runMessageLoop(130);
        for (int waited = 0;
             waited < 3000 && ! (listSettled(up, vlk::kPresets[i]) && listSettled(down, vlk::kPresets[j]));
             waited += 10)
            runMessageLoop(10);

        EXPECT_EQ(up.getCurrentProgram(), i);
        expectProgramParameters(up, i, 0.42f, 5.0f);
        expectProgramParameters(down, j, 0.42f, 5.0f);
        upPatterns[static_cast<size_t>(i)] = patternImage(up.engine.pattern);
        downPatterns[static_cast<size_t>(j)] = patternImage(down.engine.pattern);
    }

    for (int i = 0; i < vlk::kNumPresets; ++i)
        EXPECT_TRUE(upPatterns[static_cast<size_t>(i)] == downPatterns[static_cast<size_t>(i)]) << "program " << i;
    EXPECT_FALSE(upPatterns[0] == upPatterns[1]);
}

// "Hyper Funk Kit": the default swing, then the feel style's, then the
// program's own 0.08, which stays.
TEST(Programs, ProgramListLandsAfterTheSummonMirror)
{
    VlkProcessor p;
    prepare(p);
    p.timerCallback();
    setParameter(p, "swing", 0.5f);

    struct SwingSpy : juce::AudioProcessorListener
    {
        std::vector<float> values;
        int swingIndex = vlk::paramIndex("swing");
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised) override
        {
            if (index == swingIndex)
                values.push_back(normalised * 0.6f);
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    } spy;
    p.addListener(&spy);

    loadProgramAndSettle({ &p }, 26);
    runMessageLoop(100);
    render(p, 64, 64);
    p.removeListener(&spy);

    ASSERT_EQ(spy.values.size(), 3u);
    EXPECT_EQ(spy.values[0], 0.0f);
    EXPECT_NEAR(spy.values[1], p.engine.summonMoodStyle.load()->swing, 1e-6);
    EXPECT_NEAR(spy.values[2], 0.08f, 1e-6);
    EXPECT_NEAR(parameterValue(p, "swing"), 0.08f, 1e-6);
    EXPECT_NEAR(p.engine.params.swing, 0.08f, 1e-6);
}

// The load itself never touches what a block reads: with audio running, the
// block that runs the program's summon reads the program's values first;
// with no audio running, the load runs the summon itself with those values.
// Either way the summon makes the same pattern.
TEST(Programs, LoadPushesValuesIntoTheEngineBeforeItsSummonRuns)
{
    VlkProcessor running, stopped;
    for (auto* p : { &running, &stopped })
    {
        prepare(*p);
        setParameter(*p, "echoMix", 0.9f);
    }
    render(running, 64, 64);
    running.setCurrentProgram(12); // BRAINDANCE / BRAINDANCE
    stopped.setCurrentProgram(12);
    EXPECT_TRUE(running.engine.hasPendingCommands());
    render(running, 64, 64);
    for (auto* p : { &running, &stopped })
    {
        EXPECT_FALSE(p->engine.hasPendingCommands());
        EXPECT_EQ(p->engine.params.styleA, 7);
        EXPECT_EQ(p->engine.params.styleB, 7);
        EXPECT_FLOAT_EQ(p->engine.params.echoMix, 0.35f);
        EXPECT_FLOAT_EQ(p->engine.params.chaos, 0.5f);
    }
    EXPECT_TRUE(samePattern(running.engine.pattern, stopped.engine.pattern));
    runMessageLoop(150); // the program's list task runs and is freed
}

TEST(Programs, FullCommandRingLosesTheSummonButNotTheParameters)
{
    VlkProcessor p;
    prepare(p);
    while (p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop)))
    {
    }
    p.setCurrentProgram(12);
    EXPECT_EQ(p.getCurrentProgram(), 12);
    EXPECT_EQ(parameterValue(p, "styleA"), 7.0f);
    render(p, 64, 64);
    // A summon with its seed would have left the counter at seed + 1.
    EXPECT_NE(p.engine.seedCounter, 302);

    p.setCurrentProgram(12);
    render(p, 64, 64);
    EXPECT_EQ(p.engine.seedCounter, 302);
    runMessageLoop(150); // the program's list tasks run and are freed
}

// A program change from another thread (some wrappers pass the host's on
// from the audio thread) is loaded on the message thread by the next tick.
TEST(Programs, ChangeFromAnotherThreadLoadsAtTheNextTick)
{
    VlkProcessor p;
    prepare(p);
    p.timerCallback();
    const auto before = parameterValues(p);
    const auto writeIndex = p.engine.fifoWrite.load();

    std::thread other([&] { p.setCurrentProgram(12); });
    other.join();
    EXPECT_EQ(p.getCurrentProgram(), 12);
    EXPECT_EQ(parameterValues(p), before);
    EXPECT_EQ(p.engine.fifoWrite.load(), writeIndex);

    p.timerCallback();
    EXPECT_EQ(parameterValue(p, "styleA"), 7.0f);
    EXPECT_NE(p.engine.fifoWrite.load(), writeIndex);
    render(p, 64, 64);
    runMessageLoop(130);
    for (int waited = 0; waited < 3000 && ! listSettled(p, vlk::kPresets[12]); waited += 10)
        runMessageLoop(10);
    expectProgramParameters(p, 12, before[static_cast<size_t>(vlk::paramIndex("master"))],
                            before[static_cast<size_t>(vlk::paramIndex("key"))]);
}

// The delayed list must not touch a processor the host has already deleted;
// a live processor loading the same program alongside shows the list's task
// did run in that time.
TEST(Programs, DelayedListAfterTheProcessorIsGone)
{
    for (int index : { 5, 26 })
    {
        VlkProcessor live;
        prepare(live);
        auto gone = std::make_unique<VlkProcessor>();
        prepare(*gone);
        live.setCurrentProgram(index);
        gone->setCurrentProgram(index);
        render(live, 64, 64);
        render(*gone, 64, 64);
        gone.reset();
        runMessageLoop(130);
        for (int waited = 0; waited < 3000 && ! listSettled(live, vlk::kPresets[index]); waited += 10)
            runMessageLoop(10);
        EXPECT_TRUE(listSettled(live, vlk::kPresets[index]));
    }
}

TEST(Programs, RestoreRightAfterALoadKeepsTheRestoredPatternAndParameters)
{
    // A host that loads a program and then restores a project before any
    // block runs: neither the program's summon nor its delayed list may land
    // on the restored state.
    VlkProcessor source;
    prepare(source);
    setParameter(source, "swing", 0.3f);
    setParameter(source, "drive", 0.9f);
    source.engine.pattern.tracks[vlk::kAcid].steps[3].notes[0] = 99;
    juce::MemoryBlock saved;
    source.getStateInformation(saved);

    for (const bool preparedFirst : { false, true })
    {
        VlkProcessor p;
        if (preparedFirst)
            prepare(p);
        p.setCurrentProgram(26); // its own list sets swing to 0.08 after its summon's mirror
        p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        if (! preparedFirst)
            prepare(p);
        // Whatever the program still had on its way would have landed by the
        // timer tick that sets the witness kit.
        ASSERT_TRUE(waitForATimerTick(p, 2));
        render(p, 512, 512);

        EXPECT_EQ(patternImage(p.engine.pattern), patternImage(source.engine.pattern))
            << "prepared first: " << preparedFirst;
        EXPECT_FLOAT_EQ(parameterValue(p, "swing"), 0.3f) << "prepared first: " << preparedFirst;
        EXPECT_FLOAT_EQ(parameterValue(p, "drive"), 0.9f) << "prepared first: " << preparedFirst;
    }
}

TEST(Programs, ALaterLoadSupersedesTheDelayedListOfAnEarlierOne)
{
    VlkProcessor p;
    prepare(p);
    p.setCurrentProgram(26); // lists swing 0.08
    p.setCurrentProgram(0);  // lists no swing: the feel style's own swing stays
    render(p, 64, 64);
    runMessageLoop(250);
    render(p, 64, 64);
    const vlk::Style* feel = p.engine.summonMoodStyle.load();
    ASSERT_NE(feel, nullptr);
    EXPECT_FLOAT_EQ(parameterValue(p, "swing"), feel->swing);
    EXPECT_FLOAT_EQ(parameterValue(p, "acidCut"), 0.28f); // program 0's own list did land
}
