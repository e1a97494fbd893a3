// The processor's block frame as a host drives it: fixed answers, bus
// layouts, the mono path, host transport, mod wheel and re-preparation.

#include "ProcessorDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

using vlktest::FakePlayHead;
using vlktest::render;

namespace
{
std::unique_ptr<VlkProcessor> preparedProcessor(double rate = 48000.0, int block = 512)
{
    auto p = std::make_unique<VlkProcessor>();
    vlktest::prepare(*p, rate, block);
    return p;
}

// PlayStop toggles, so this is meant for a stopped engine and must not be called twice. The
// command is only posted; playing begins with the next rendered block.
void startEngine(VlkProcessor& p)
{
    p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
}

// Takes a plain value, such as kit 3, and converts it to the 0 to 1 range that the host interface
// expects. An unknown id fails the test but leaves only this helper.
void setParam(VlkProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter(id);
    ASSERT_NE(param, nullptr) << id;
    param->setValueNotifyingHost(param->convertTo0to1(plain));
}

bool samePattern(const vlk::Pattern& a, const vlk::Pattern& b)
{
    // A comparison byte for byte covers every field without listing them, but it also sees
    // padding, and it needs Pattern to stay free of pointers to its own data.
    return std::memcmp(&a, &b, sizeof(vlk::Pattern)) == 0;
}
} // namespace

TEST(ProcessorFrame, FixedAnswersAndBuses)
{
    VlkProcessor p;
    EXPECT_EQ(p.getName(), "Velkor");
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_TRUE(p.producesMidi()); // the notes it plays
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_DOUBLE_EQ(p.getTailLengthSeconds(), 4.0);
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getBusCount(true), 0);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p.getBus(false, 0)->isEnabled());
    EXPECT_EQ(p.getParameters().size(), vlk::kNumParams);
    EXPECT_EQ(p.parameters.state.getType().toString(), "VLK");

    struct Case
    {
        juce::AudioChannelSet out;
        bool supported;
    };
    for (const auto& c : { Case { juce::AudioChannelSet::stereo(), true }, Case { juce::AudioChannelSet::mono(), true },
                           Case { juce::AudioChannelSet::create5point1(), false },
                           Case { juce::AudioChannelSet::quadraphonic(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        // The layout holds no input bus, matching the processor, so only the output format decides
        // the answer.
        layout.outputBuses.add(c.out);
        EXPECT_EQ(p.checkBusesLayoutSupported(layout), c.supported) << c.out.getDescription();
    }
}

TEST(ProcessorFrame, MonoOutputIsTheAverageOfLeftAndRight)
{
    // Two processors in the same state render the same engine output.
    auto stereo = preparedProcessor();
    auto mono = std::make_unique<VlkProcessor>();
    juce::AudioProcessor::BusesLayout monoLayout;
    monoLayout.outputBuses.add(juce::AudioChannelSet::mono());
    // The layout is set before preparation, so the processor is prepared with one output channel.
    ASSERT_TRUE(mono->setBusesLayout(monoLayout));
    vlktest::prepare(*mono);
    ASSERT_EQ(mono->getTotalNumOutputChannels(), 1);
    // The sample comparison below only means something if both processors start from the same
    // pattern.
    ASSERT_TRUE(samePattern(stereo->engine.pattern, mono->engine.pattern));

    startEngine(*stereo);
    startEngine(*mono);
    // The last block is longer than the prepared block size: the mono path renders it in pieces.
    const int blocks[] = { 512, 512, 100, 10000 };
    for (int n : blocks)
    {
        // Both processors render the same block sizes in the same order, which keeps their engines
        // in step.
        const auto s = render(*stereo, n, n);
        const auto m = render(*mono, n, n);
        ASSERT_EQ(m.getNumChannels(), 1);
        float loudest = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float expected = (s.getSample(0, i) + s.getSample(1, i)) * 0.5f;
            // Exact equality is intended: both sides come from the same engine samples, so any
            // difference is a fault in the mono path and not rounding.
            ASSERT_EQ(m.getSample(0, i), expected) << "block of " << n << ", sample " << i;
            loudest = std::max(loudest, std::fabs(expected));
        }
        // Silence on both sides would pass every comparison above, so the longest block must also
        // contain sound.
        if (n == 10000)
        {
            EXPECT_GT(loudest, 0.0f) << "the playing engine is audible";
        }
    }
}

TEST(ProcessorFrame, HostTransportAndTempo)
{
    struct Case
    {
        const char* name;
        bool withPlayHead, hasPosition;
        // An empty optional stands for a host that does not supply that value, which is different
        // from supplying false or 0.
        std::optional<bool> playing;
        std::optional<double> ppq, bpm;
        bool usesHostTempo;
        bool followsHostPosition;
    };
    // Tempo and position are decided separately. A stopped host still sets the tempo but not the
    // position, while a playing host with tempo 0 or 1 sets the position and leaves the tempo to
    // the pattern.
    const Case cases[] = {
        { "no play head", false, false, {}, {}, {}, false, false },
        { "play head without position", true, false, true, 8.0, 140.0, false, false },
        { "host tempo 0", true, true, true, 8.0, 0.0, false, true },
        { "host tempo 1", true, true, true, 8.0, 1.0, false, true },
        { "host tempo 140, playing", true, true, true, 8.0, 140.0, true, true },
        { "host tempo 140, stopped", true, true, false, 8.0, 140.0, true, false },
        { "no tempo supplied", true, true, true, 8.0, {}, false, true },
    };
    for (const auto& c : cases)
    {
        auto p = preparedProcessor();
        // The engine is started on its own in every case, so those that do not follow the host
        // still play and report step 0.
        startEngine(*p);
        FakePlayHead head;
        head.hasPosition = c.hasPosition;
        head.playing = c.playing;
        head.ppq = c.ppq;
        head.bpm = c.bpm;
        // 64 samples are far shorter than a step, so lastStep still shows where playing began.
        render(*p, 64, 64, {}, c.withPlayHead ? &head : nullptr);

        const float expectedBpm = c.usesHostTempo ? static_cast<float>(*c.bpm) : p->engine.pattern.bpm;
        EXPECT_EQ(p->engine.bpm, expectedBpm) << c.name;
        // hostBpm reports what the host sent even when the engine does not use it: a tempo of 1 is
        // published as 1 while the engine keeps the pattern's. Without a tempo or a position it is
        // 0.
        EXPECT_EQ(p->hostBpm.load(), c.hasPosition && c.withPlayHead && c.bpm ? *c.bpm : 0.0) << c.name;
        // Following the host puts the engine at step 32 (beat 8); its own clock starts at step 0.
        EXPECT_EQ(p->engine.lastStep, c.followsHostPosition ? 32 : 0) << c.name;
    }
}

TEST(ProcessorFrame, ModWheelOpensTheAcidFilterFromTheNextBlockWithoutTouchingTheParameter)
{
    auto p = preparedProcessor();
    setParam(*p, "acidCut", 0.7f);
    const auto cc = [](int value) { return juce::MidiMessage::controllerEvent(1, 1, value); };

    render(*p, 64, 64, { { 0, cc(127) } });
    EXPECT_FLOAT_EQ(p->engine.params.acid.acidCut, 0.7f); // the block that carried the message
    render(*p, 64, 64);
    EXPECT_FLOAT_EQ(p->engine.params.acid.acidCut, 1.0f); // 0.7 + 0.6, clamped
    // The wheel is added only in the engine's copy; the host's parameter must stay at 0.7, or
    // automation would record the wheel.
    EXPECT_FLOAT_EQ(p->parameters.getRawParameterValue("acidCut")->load(), 0.7f);

    render(*p, 64, 64, { { 0, cc(32) } });
    render(*p, 64, 64);
    // The offset is added to the parameter and not to the previous clamped result: 32 / 127 * 0.6
    // is about 0.151, giving about 0.851.
    EXPECT_NEAR(p->engine.params.acid.acidCut, 0.7f + 32.0f / 127.0f * 0.6f, 1e-6f);
}

TEST(ProcessorFrame, EveryBlockAppliesTheHostParameters)
{
    auto p = preparedProcessor();
    setParam(*p, "drive", 0.9f);
    setParam(*p, "kit", 3.0f);
    // The value is a choice index, not a length: index 0 must arrive in the engine as a stutLen of
    // 1.
    setParam(*p, "stutRate", 0.0f);
    setParam(*p, "scaleLock", 0.0f);
    p->engine.params.drive = 0.1f; // anything written elsewhere lasts one block at most
    render(*p, 32, 32);
    EXPECT_FLOAT_EQ(p->engine.params.drive, 0.9f);
    EXPECT_EQ(p->engine.params.drum.kit, 3);
    EXPECT_FLOAT_EQ(p->engine.params.stutLen, 1.0f);
    EXPECT_FALSE(p->engine.params.scaleLock);
    EXPECT_FLOAT_EQ(p->engine.params.drumGain, 1.0f);
}

TEST(ProcessorFrame, MidiIsConsumedAndOnlyWhatPlaysIsProduced)
{
    auto p = preparedProcessor();
    juce::AudioBuffer<float> audio(2, 128);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(5, 60, 0.8f), 0);
    midi.addEvent(juce::MidiMessage::noteOff(5, 60), 64);
    // processBlock is called directly because the same MIDI buffer carries the input in and the
    // output back.
    p->processBlock(audio, midi);
    // The key played the lead, whose notes leave on channel 1 at the block's
    // start; nothing of the input is passed on.
    ASSERT_EQ(midi.getNumEvents(), 2);
    // Both events come out at sample 0 although the key was released at 64, and on channel 1
    // although it arrived on 5.
    for (const auto m : midi)
    {
        EXPECT_EQ(m.getMessage().getChannel(), 1);
        EXPECT_EQ(m.samplePosition, 0);
    }

    // Keys that transpose play nothing: nothing comes out.
    p->setKeysTranspose(true);
    // The buffer still holds the notes sent by the previous block, which would otherwise be fed
    // back as input.
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 64);
    p->processBlock(audio, midi);
    EXPECT_TRUE(midi.isEmpty());
}

TEST(ProcessorFrame, PreparingAgainAtAnotherRateKeepsThePattern)
{
    auto p = preparedProcessor(48000.0);
    // This is a copy, not a reference, so it still holds the first pattern after the engine is
    // prepared again.
    const vlk::Pattern first = p->engine.pattern;
    startEngine(*p);
    render(*p, 4096, 512);

    vlktest::prepare(*p, 44100.0, 256);
    EXPECT_TRUE(samePattern(first, p->engine.pattern));
    EXPECT_EQ(p->engine.sampleRate, 44100.0f);
    // The effect bus keeps a sample rate of its own, which has to change together with the
    // engine's.
    EXPECT_EQ(p->engine.bus.sampleRate(), 44100.0f);

    // One second at the new rate, with the engine having played before, would show state left over
    // from the old rate as NaN or infinity.
    const auto out = render(*p, 44100, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(out.getSample(ch, i)));
}

// An empty block between sounding ones: it renders nothing, publishes a peak
// of 0 (the blocks before it left a real one), and does not move the clock.
TEST(ProcessorFrame, AZeroLengthBlockRendersNothing)
{
    auto p = preparedProcessor();
    startEngine(*p);
    render(*p, 4096, 512);
    ASSERT_GT(p->engine.peak.load(), 0.0f) << "the blocks before must leave a peak, or 0 proves nothing";
    ASSERT_GT(p->display().peak(), 0.0f);
    // The clock is read before the empty block, to be compared exactly after it.
    const double beats = p->engine.ownBeats;
    const auto step = p->engine.lastStep;

    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    p->processBlock(empty, midi);
    EXPECT_EQ(p->engine.peak.load(), 0.0f);
    EXPECT_EQ(p->display().peak(), 0.0f);
    EXPECT_EQ(p->engine.ownBeats, beats);
    EXPECT_EQ(p->engine.lastStep, step);

    // The next sounding block goes on from where the clock stood.
    const auto out = render(*p, 512, 512);
    // Both checks are needed: the clock must move on again, and the empty block must not have
    // silenced the engine.
    EXPECT_GT(p->engine.ownBeats, beats);
    EXPECT_GT(out.getMagnitude(0, 512), 0.0f);
}

TEST(ProcessorFrame, BlocksCopyTheParametersIntoTheEngineOnlyAfterAChange)
{
    auto p = preparedProcessor();
    render(*p, 64, 64);
    // The first block may copy the parameters after preparation, so counting starts from here and
    // not from 0.
    const std::int64_t settled = p->parameterApplications();
    render(*p, 100 * 64, 64);
    EXPECT_EQ(p->parameterApplications(), settled) << "no parameter changed";

    // a change from another thread, as host automation may arrive
    std::thread automation([&] { setParam(*p, "drive", 0.9f); });
    // Joining before the render makes sure the change is complete, so exactly one copy is expected
    // in the next block.
    automation.join();
    render(*p, 64, 64);
    EXPECT_EQ(p->parameterApplications(), settled + 1);
    EXPECT_FLOAT_EQ(p->engine.params.drive, 0.9f);
    render(*p, 100 * 64, 64);
    EXPECT_EQ(p->parameterApplications(), settled + 1);

    // a restored state that changes parameters reaches the engine too
    juce::MemoryBlock state;
    // The state is saved while drive is 0.9. Drive then goes to 0.2 and is seen in the engine, so
    // the final 0.9 can only come from the restore.
    p->getStateInformation(state);
    setParam(*p, "drive", 0.2f);
    render(*p, 64, 64);
    EXPECT_FLOAT_EQ(p->engine.params.drive, 0.2f);
    p->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    render(*p, 64, 64);
    EXPECT_FLOAT_EQ(p->engine.params.drive, 0.9f);
}
