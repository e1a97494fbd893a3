// Program changes, NEW SOUND and state restores, asked for from the threads
// and in the orders hosts use, end in the state of the request made last --
// whatever the block size, however late the audio runs, and wherever the
// timer's tick stands when a host thread restores.

#include "ProcessorDriver.h"
#include "ProcessorState.h"
#include "ProgramChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace vlktest;

namespace
{

constexpr float kMaster = 0.42f, kKey = 5.0f;
constexpr int kProgramA = 12; // BRAINDANCE / BRAINDANCE
constexpr int kProgramB = 5;  // ACID / Analog Tape Acid: its list sets acidCut 0.25 over the feel's 0.30

// A playing host's processor with a master level and key of its own, every
// earlier request landed.
struct Rig
{
    VlkProcessor p;

    Rig()
    {
        prepare(p);
        setParameter(p, "master", kMaster);
        setParameter(p, "key", kKey);
        EXPECT_TRUE(settle(p));
    }
};

// A saved state far from any program: its own sound, pattern, scenes and program index.
const juce::MemoryBlock& savedState()
{
    static const juce::MemoryBlock block = [] {
        VlkProcessor source;
        prepare(source);
        source.setCurrentProgram(30);
        EXPECT_TRUE(settle(source));
        setParameter(source, "acidCut", 0.11f);
        setParameter(source, "swing", 0.3f);
        setParameter(source, "drive", 0.9f);
        setParameter(source, "kit", 4.0f);
        source.engine.pattern.tracks[vlk::kAcid].steps[3].notes[0] = 99;
        source.engine.scenes[2] = source.engine.pattern;
        source.engine.sceneUsed[2] = true;
        juce::MemoryBlock b;
        source.getStateInformation(b);
        return b;
    }();
    return block;
}

ObservableState observationAfterRestoring(const juce::MemoryBlock& block)
{
    VlkProcessor fresh;
    restoreState(fresh, block);
    return observe(fresh);
}

// The saved state with one parameter changed.
juce::MemoryBlock savedStateWith(const char* id, float value)
{
    auto xml = xmlOf(savedState());
    xml->getChildByAttribute("id", id)->setAttribute("value", value);
    return blockOf(*xml);
}

// The pattern program `index` generates with this rig's key.
Bytes programPattern(int index)
{
    Rig reference;
    reference.p.setCurrentProgram(index);
    EXPECT_TRUE(settle(reference.p));
    return patternImage(reference.p.engine.pattern);
}

void fromAnotherThread(const std::function<void()>& call)
{
    std::thread other(call);
    other.join();
}

// Calls `during` on another thread at the first parameter change the message
// thread makes, and waits (briefly) for it there: a restore that could land
// in the middle of the timer's work lands there. (JUCE holds that
// parameter's listener lock meanwhile, so a restore that changes the same
// parameter would wait for it anyway.)
struct InterruptTimerWork : juce::AudioProcessorListener
{
    explicit InterruptTimerWork(VlkProcessor& processor, std::function<void()> call)
        : p(processor), during(std::move(call))
    {
        p.addListener(this);
    }
    ~InterruptTimerWork() override
    {
        if (other.joinable())
            other.join();
        p.removeListener(this);
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
    {
        if (started || ! juce::MessageManager::existsAndIsCurrentThread())
            return;
        started = true;
        other = std::thread([this] {
            during();
            done = true;
        });
        // Long enough for the other thread to finish unless something holds it back.
        for (int waited = 0; waited < 250 && ! done; ++waited)
            juce::Thread::sleep(1);
        finishedInside = done.load();
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    VlkProcessor& p;
    std::function<void()> during;
    bool started = false;
    bool finishedInside = false;
    std::atomic<bool> done { false };
    std::thread other;
};

} // namespace

TEST(RequestOrder, TheLastRequestWins)
{
    enum class Expect
    {
        ProgramB,
        ProgramA,
        Restored
    };
    struct Case
    {
        const char* name;
        // Returns the state block it restored, if any.
        std::function<juce::MemoryBlock(VlkProcessor&)> act;
        Expect expect;
        int blockSize = 512;
        int gapMs = 10;
    };

    const Case cases[] = {
        { "off-thread A, then B on the message thread",
          [](VlkProcessor& p) {
              fromAnotherThread([&] { p.setCurrentProgram(kProgramA); });
              p.setCurrentProgram(kProgramB);
              return juce::MemoryBlock();
          },
          Expect::ProgramB },
        { "B on the message thread, then off-thread A",
          [](VlkProcessor& p) {
              p.setCurrentProgram(kProgramB);
              fromAnotherThread([&] { p.setCurrentProgram(kProgramA); });
              return juce::MemoryBlock();
          },
          Expect::ProgramA },
        { "off-thread A, then a restore",
          [](VlkProcessor& p) {
              fromAnotherThread([&] { p.setCurrentProgram(kProgramA); });
              restoreState(p, savedState());
              return savedState();
          },
          Expect::Restored },
        { "a NEW SOUND decided, then B",
          [](VlkProcessor& p) {
              p.postCommand(vlk::Command::make(vlk::CommandKind::NewSound));
              render(p, 64, 64);
              EXPECT_NE(p.engine.soundRequest.load(), 0);
              p.setCurrentProgram(kProgramB);
              return juce::MemoryBlock();
          },
          Expect::ProgramB },
        { "a NEW SOUND still in the ring, then B",
          [](VlkProcessor& p) {
              p.postCommand(vlk::Command::make(vlk::CommandKind::NewSound));
              p.setCurrentProgram(kProgramB);
              return juce::MemoryBlock();
          },
          Expect::ProgramB },
        { "B with 8192-sample blocks",
          [](VlkProcessor& p) {
              p.setCurrentProgram(kProgramB);
              runMessageLoop(186); // the first block comes a block's time later
              return juce::MemoryBlock();
          },
          Expect::ProgramB, 8192, 186 },
        { "B while no blocks run for 400 ms, then blocks",
          [](VlkProcessor& p) {
              p.setCurrentProgram(kProgramB);
              runMessageLoop(400);
              return juce::MemoryBlock();
          },
          Expect::ProgramB },
        { "a restore from another thread while the timer mirrors a summon",
          [](VlkProcessor& p) {
              p.postCommand(vlk::Command::make(vlk::CommandKind::Summon, 4242));
              render(p, 64, 64);
              EXPECT_TRUE(p.engine.summonPending.load());
              // The mirror's first parameter keeps the value the mirror gives
              // it, so the restore waits for nothing JUCE holds; the rest of
              // the ten differ.
              const vlk::Style* feel = p.engine.summonMoodStyle.load();
              EXPECT_TRUE(feel->kit != 4 || feel->swing != 0.3f);
              const auto block = savedStateWith("acidCut", feel->acidCut);
              InterruptTimerWork restore(p, [&] { restoreState(p, block); });
              p.timerCallback();
              EXPECT_TRUE(restore.started);
              EXPECT_FALSE(restore.finishedInside);
              return block;
          },
          Expect::Restored },
        { "a restore from another thread while the timer loads a deferred program",
          [](VlkProcessor& p) {
              fromAnotherThread([&] { p.setCurrentProgram(kProgramA); });
              InterruptTimerWork restore(p, [&] { restoreState(p, savedState()); });
              p.timerCallback();
              EXPECT_TRUE(restore.started);
              EXPECT_FALSE(restore.finishedInside);
              return savedState();
          },
          Expect::Restored },
    };

    const Bytes patternA = programPattern(kProgramA), patternB = programPattern(kProgramB);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        VlkProcessor& p = rig.p;
        const juce::MemoryBlock restoredBlock = c.act(p);
        ASSERT_TRUE(settle(p, c.blockSize, c.gapMs));

        switch (c.expect)
        {
            case Expect::ProgramA:
            case Expect::ProgramB:
            {
                const bool isA = c.expect == Expect::ProgramA;
                const int program = isA ? kProgramA : kProgramB;
                EXPECT_EQ(p.getCurrentProgram(), program);
                expectProgramParameters(p, program, kMaster, kKey);
                EXPECT_TRUE(patternImage(p.engine.pattern) == (isA ? patternA : patternB));
                break;
            }
            case Expect::Restored:
                EXPECT_TRUE(observe(p) == observationAfterRestoring(restoredBlock));
                EXPECT_EQ(p.getCurrentProgram(), 30);
                EXPECT_FLOAT_EQ(parameterValue(p, "drive"), 0.9f);
                break;
        }
    }
}

// The condition a renderer waits for: after a program load nothing is settled
// until a block has run the summon and a timer tick has mirrored it and then
// applied the program's own list.
TEST(RequestOrder, SettledOnlyOnceTheProgramHasFullyLanded)
{
    Rig rig;
    VlkProcessor& p = rig.p;
    EXPECT_TRUE(p.isSettled());

    p.setCurrentProgram(kProgramB);
    EXPECT_FALSE(p.isSettled()); // its summon waits in the ring
    p.timerCallback();
    EXPECT_FALSE(p.isSettled()); // no block has run it yet
    render(p, 64, 64);
    EXPECT_FALSE(p.isSettled()); // its mirror and the program's list wait for the timer
    EXPECT_NE(parameterValue(p, "acidCut"), 0.25f);
    p.timerCallback();
    EXPECT_TRUE(p.isSettled());
    EXPECT_FLOAT_EQ(parameterValue(p, "acidCut"), 0.25f);
    expectProgramParameters(p, kProgramB, kMaster, kKey);

    // Other requests still on their way.
    fromAnotherThread([&] { p.setCurrentProgram(kProgramA); });
    EXPECT_FALSE(p.isSettled());
    ASSERT_TRUE(settle(p));

    p.postCommand(vlk::Command::make(vlk::CommandKind::NewSound));
    EXPECT_FALSE(p.isSettled());
    render(p, 64, 64);
    EXPECT_FALSE(p.isSettled());
    p.timerCallback();
    EXPECT_TRUE(p.isSettled());
}

// A full command ring loses the program's summon; its list then applies at
// once instead of waiting for a mirror that will never come.
TEST(RequestOrder, ProgramWhoseSummonIsLostStillSettles)
{
    Rig rig;
    VlkProcessor& p = rig.p;
    while (p.postCommand(vlk::Command::make(vlk::CommandKind::Undo)))
    {
    }
    p.setCurrentProgram(kProgramB);
    EXPECT_FLOAT_EQ(parameterValue(p, "acidCut"), 0.25f);
    ASSERT_TRUE(settle(p));
    EXPECT_FLOAT_EQ(parameterValue(p, "acidCut"), 0.25f);
    EXPECT_EQ(p.getCurrentProgram(), kProgramB);
}
