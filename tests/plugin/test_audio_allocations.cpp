// The audio path allocates nothing: not for SysEx or other messages it
// ignores, and not for an ordinary playing block fed every kind of live input.

#include "AllocationCounter.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vlktest;

namespace
{

using juce::MidiMessage;

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

MidiMessage sysEx(int payloadBytes)
{
    std::vector<juce::uint8> payload(static_cast<size_t>(payloadBytes));
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<juce::uint8>(i & 0x7F);
    return MidiMessage::createSysExMessage(payload.data(), payloadBytes);
}

// A processor playing its own pattern under a playing host.
class AudioAllocations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! allocationCountingWorks())
            GTEST_SKIP() << "a sanitizer replaces the allocator; allocations are not counted in this build";

        prepare(p, kRate, kBlock);
        head.playing = true;
        head.ppq = 0.0;
        head.bpm = 126.0;
        p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
        p.timerCallback();
        buffer.setSize(2, kBlock);
        midi.ensureSize(8192);
    }

    // Runs one block holding `messages` (built before counting starts) and
    // returns the allocations processBlock made.
    long allocationsIn(const std::vector<MidiMessage>& messages)
    {
        // The host's buffer, which now also carries the notes sent back: kept
        // for the session and sized before it plays, as plug-in wrappers do.
        midi.clear();
        int offset = 0;
        for (const auto& m : messages)
            midi.addEvent(m, (offset++ * 7) % kBlock);
        buffer.clear();
        p.setPlayHead(&head);

        long made = 0;
        {
            const juce::ScopedLock lock(p.getCallbackLock());
            const CountAllocations count;
            p.processBlock(buffer, midi);
            made = count.count();
        }
        p.setPlayHead(nullptr);
        head.advance(kBlock, kRate);
        return made;
    }

    VlkProcessor p;
    FakePlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

} // namespace

// JUCE keeps a long message on the heap with std::malloc: the count must see
// that, or the checks below would prove nothing.
TEST_F(AudioAllocations, TheCounterSeesJuceBuildingALongMessage)
{
    const auto message = sysEx(300);
    const CountAllocations count;
    const MidiMessage copy(message.getRawData(), message.getRawDataSize());
    EXPECT_GT(count.count(), 0);
    EXPECT_EQ(copy.getRawDataSize(), 302);
}

TEST_F(AudioAllocations, SysExAndJunkBesidePadsAllNotesOffAndBend)
{
    const std::vector<MidiMessage> block = {
        sysEx(300),
        MidiMessage::noteOn(10, 36, static_cast<juce::uint8>(100)), // pad: mute drums
        sysEx(9),
        MidiMessage::controllerEvent(1, 123, 0),
        MidiMessage::pitchWheel(1, 0x3000),
        MidiMessage::midiClock(),
        MidiMessage::programChange(1, 5),
        MidiMessage::channelPressureChange(1, 64),
        sysEx(2000),
        MidiMessage::noteOff(10, 36),
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        allocationsIn(block);

    for (int i = 0; i < 8; ++i)
    {
        const bool muted = p.engine.mute[vlk::kDrums];
        EXPECT_EQ(allocationsIn(block), 0) << "block " << i;
        // The messages around the SysEx still did their work: the pad toggles the mute.
        EXPECT_NE(p.engine.mute[vlk::kDrums], muted) << "block " << i;
    }
    EXPECT_FLOAT_EQ(p.engine.bend, (0x3000 - 8192) / 8192.0f);
    // A program change is a host matter; as MIDI it is ignored.
    EXPECT_EQ(p.getCurrentProgram(), 0);
}

TEST_F(AudioAllocations, PlayingBlockWithEveryKindOfLiveInput)
{
    struct Case
    {
        const char* name;
        int playTarget;
        bool scaleLock;
        bool keysTranspose;
    };
    const Case cases[] = {
        { "drums", 0, false, false }, { "acid", 1, false, false },         { "bass", 2, false, false },
        { "lead", 3, false, false },  { "lead in scale", 3, true, false }, { "keys transpose", 1, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setParameter(p, "playTarget", static_cast<float>(c.playTarget));
        setParameter(p, "scaleLock", c.scaleLock ? 1.0f : 0.0f);
        p.setKeysTranspose(c.keysTranspose);

        std::vector<MidiMessage> holdKeys, releaseKeys;
        for (int note : { 48, 55, 61, 67, 72, 79 })
        {
            holdKeys.push_back(MidiMessage::noteOn(1, note, static_cast<juce::uint8>(80 + note % 40)));
            releaseKeys.push_back(MidiMessage::noteOff(1, note));
        }
        for (int pad = 36; pad <= 43; ++pad)
        {
            holdKeys.push_back(MidiMessage::noteOn(pad % 2 == 0 ? 10 : 11, pad, static_cast<juce::uint8>(100)));
            releaseKeys.push_back(MidiMessage::noteOff(pad % 2 == 0 ? 10 : 11, pad));
        }
        holdKeys.push_back(MidiMessage::controllerEvent(1, 1, 90));
        holdKeys.push_back(MidiMessage::pitchWheel(1, 0x2800));
        releaseKeys.push_back(MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0))); // a note-off by velocity 0
        releaseKeys.push_back(MidiMessage::controllerEvent(1, 120, 0));
        releaseKeys.push_back(MidiMessage::controllerEvent(1, 123, 0));
        releaseKeys.push_back(MidiMessage::controllerEvent(1, 1, 0));

        // Blocks of the same kinds before counting: whatever is sized on
        // first use is sized outside the count.
        allocationsIn(holdKeys);
        allocationsIn(releaseKeys);

        long made = 0;
        for (int round = 0; round < 6; ++round)
        {
            made += allocationsIn(holdKeys);
            made += allocationsIn({});
            made += allocationsIn(releaseKeys);
        }
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(p.engine.playing);
        EXPECT_GT(buffer.getMagnitude(0, 0, kBlock), 0.0f); // it did play
    }
}

TEST_F(AudioAllocations, PlayingBlocksSendingMidiOut)
{
    // The fixture's MIDI buffer is the host's, sized before it plays (JUCE's
    // VST3 and LV2 wrappers reserve 2048 and 8192 bytes).
    p.setPlayHead(&head);

    long made = 0;
    int sent = 0;
    for (int b = 0; b < 400; ++b)
    {
        // Between blocks, on the message thread: the lead moves, the acid is
        // switched off and back, the stutter is held for a while.
        if (b == 100)
            p.setMidiOutSettings({ { 10, 2, 3, 7 }, false });
        if (b == 150)
            p.setMidiOutSettings({ { 10, 0, 3, 7 }, false });
        if (b == 200)
            p.setMidiOutSettings({ { 10, 2, 3, 1 }, false });
        midi.clear();
        if (b == 250)
            midi.addEvent(MidiMessage::noteOn(10, 41, static_cast<juce::uint8>(100)), 0);
        if (b == 300)
            midi.addEvent(MidiMessage::noteOff(10, 41), 0);
        buffer.clear();
        {
            const juce::ScopedLock lock(p.getCallbackLock());
            const CountAllocations count;
            if (b == 350)
                p.processBlockBypassed(buffer, midi);
            else
                p.processBlock(buffer, midi);
            made += b >= 20 ? count.count() : 0; // the first blocks may size what is sized on first use
        }
        head.advance(kBlock, kRate);
        sent += midi.getNumEvents();
    }
    p.setPlayHead(nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_GT(sent, 50) << "the blocks did send notes";
}
