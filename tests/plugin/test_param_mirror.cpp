// The parameter mirror: summons and NEW SOUND requests made on the audio
// thread come back as host parameter changes at the next timer tick.

#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include "engine/Styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vlktest;

namespace
{

// Records the parameter notifications a host would receive.
struct HostSpy : juce::AudioProcessorListener
{
    // Indices are kept in call order with repeats, so comparing the whole vector checks the order
    // and that no parameter is notified twice.
    std::vector<int> changed;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { changed.push_back(index); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

// The order matters: the burst test turns these ids into indices and expects the notifications in
// exactly this sequence.
const char* const kSummonMirrored[] = { "acidCut", "acidRes",  "acidEnv", "acidDec",  "acidDrive",
                                        "kit",     "bassMode", "mood",    "leadMode", "swing" };

// Plain values far from anything a style holds, so a mirror that skips a
// parameter shows.
void scrambleMirroredParameters(VlkProcessor& p)
{
    setParameter(p, "acidCut", 0.01f);
    setParameter(p, "acidRes", 0.02f);
    setParameter(p, "acidEnv", 0.03f);
    setParameter(p, "acidDec", 0.04f);
    setParameter(p, "acidDrive", 0.99f);
    setParameter(p, "kit", 4.0f);
    setParameter(p, "bassMode", 4.0f);
    setParameter(p, "mood", 5.0f);
    setParameter(p, "leadMode", 6.0f);
    setParameter(p, "swing", 0.59f);
}

// Compares the host parameters with the two styles the engine published for its summon. The
// ASSERTs leave only this helper, so a calling test goes on after a null style.
void expectMirrorsSummon(VlkProcessor& p)
{
    // Two styles can be involved: leadMode is checked against the lead style, the other nine
    // values against the feel style.
    const vlk::Style* feel = p.engine.summonMoodStyle.load();
    const vlk::Style* lead = p.engine.summonLeadStyle.load();
    ASSERT_NE(feel, nullptr);
    ASSERT_NE(lead, nullptr);
    // Continuous values get a small tolerance for the trip through the normalised parameter range;
    // the choices further down are whole numbers and must match exactly.
    EXPECT_NEAR(parameterValue(p, "acidCut"), feel->acidCut, 1e-6);
    EXPECT_NEAR(parameterValue(p, "acidRes"), feel->acidRes, 1e-6);
    EXPECT_NEAR(parameterValue(p, "acidEnv"), feel->acidEnv, 1e-6);
    EXPECT_NEAR(parameterValue(p, "acidDec"), feel->acidDec, 1e-6);
    EXPECT_NEAR(parameterValue(p, "acidDrive"), feel->acidDrive, 1e-6);
    EXPECT_EQ(parameterValue(p, "kit"), static_cast<float>(feel->kit));
    EXPECT_EQ(parameterValue(p, "bassMode"), static_cast<float>(feel->bassMode));
    EXPECT_EQ(parameterValue(p, "mood"), static_cast<float>(feel->mood));
    EXPECT_EQ(parameterValue(p, "leadMode"), static_cast<float>(lead->leadMode));
    EXPECT_NEAR(parameterValue(p, "swing"), feel->swing, 1e-6);
}

} // namespace

TEST(ParamMirror, SummonSetsTenParametersInOneBurst)
{
    VlkProcessor p;
    prepare(p);
    p.timerCallback(); // the first pattern's mirror
    // Scrambling comes after the first tick, which would otherwise overwrite these values with the
    // first pattern's mirror.
    scrambleMirroredParameters(p);
    const auto before = parameterValues(p);

    HostSpy spy;
    p.addListener(&spy);
    p.postCommand(vlk::Command::make(vlk::CommandKind::Summon, 777));
    // The posted command takes effect while a block renders, so one block has to run before there
    // is a decision to mirror.
    render(p, 64, 64);
    EXPECT_TRUE(spy.changed.empty()); // nothing reaches the host before the tick

    p.timerCallback();
    std::vector<int> expectedOrder;
    // Comparing complete vectors also fails on an eleventh notification or a repeated one.
    for (const char* id : kSummonMirrored)
        expectedOrder.push_back(vlk::paramIndex(id));
    EXPECT_EQ(spy.changed, expectedOrder);
    expectMirrorsSummon(p);

    // Nothing else moved, and the engine keeps the feel from the next block on.
    const auto after = parameterValues(p);
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        if (std::find(expectedOrder.begin(), expectedOrder.end(), i) == expectedOrder.end())
        {
            EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << vlk::kParams[i].id;
        }
    }
    // This block copies the host parameters into the engine. Had the tick left the scrambled mood
    // in place, the copy would bring it back over the summoned one.
    render(p, 64, 64);
    EXPECT_EQ(p.engine.params.mood, p.engine.summonMoodStyle.load()->mood);

    spy.changed.clear();
    p.timerCallback(); // no new decision: no notification
    EXPECT_TRUE(spy.changed.empty());
    // The spy is declared after the processor and so destroyed first; it must be detached before
    // that, or the processor would hold a dangling listener.
    p.removeListener(&spy);
}

// Here the parameters are scrambled before preparation, and nobody calls timerCallback by hand:
// the message loop has to deliver the tick.
TEST(ParamMirror, FirstPreparationsSummonIsMirroredByTheRunningTimer)
{
    VlkProcessor p;
    scrambleMirroredParameters(p);
    prepare(p);
    runMessageLoop(150);
    expectMirrorsSummon(p);
    // The flag must be down again, which shows that the tick took the summon and did not leave it
    // waiting.
    EXPECT_FALSE(p.engine.summonPending.load());
}

TEST(ParamMirror, SoundCodesSetTheirParameter)
{
    struct Case
    {
        int code;
        const char* id;
        float value;
    };
    // Kit codes start at 1, since 0 stands for no request: code 5 gives kit 4. Bass modes count
    // from 100 and lead modes from 200, so 206 gives lead mode 6.
    const Case cases[] = {
        { 1, "kit", 0.0f },        { 5, "kit", 4.0f },        { 100, "bassMode", 0.0f },
        { 104, "bassMode", 4.0f }, { 200, "leadMode", 0.0f }, { 206, "leadMode", 6.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        VlkProcessor p;
        // The start value always differs from the target (3 for a target of 0, otherwise 1), so a
        // code that does nothing cannot pass.
        setParameter(p, c.id, c.value == 0.0f ? 3.0f : 1.0f);
        const auto before = parameterValues(p);
        p.engine.soundRequest.store(c.code);
        p.timerCallback();
        // The tick takes the request and resets it to 0, so the next tick does not apply it again.
        EXPECT_EQ(p.engine.soundRequest.load(), 0);
        const auto after = parameterValues(p);
        for (int i = 0; i < vlk::kNumParams; ++i)
        {
            const bool isTarget = i == vlk::paramIndex(c.id);
            EXPECT_EQ(after[static_cast<size_t>(i)], isTarget ? c.value : before[static_cast<size_t>(i)])
                << vlk::kParams[i].id;
        }
    }
}

TEST(ParamMirror, AcidCodeAlwaysGivesTheSameSound)
{
    const char* const acidIds[] = { "acidCut", "acidRes", "acidEnv", "acidWave" };
    auto soundOf = [&](int code) {
        // A new processor for each call keeps earlier results out, so equal sounds can only come
        // from equal codes.
        VlkProcessor p;
        p.engine.soundRequest.store(code);
        p.timerCallback();
        std::vector<float> v;
        for (const char* id : acidIds)
            v.push_back(parameterValue(p, id));
        return v;
    };

    const auto first = soundOf(300);
    EXPECT_EQ(soundOf(300), first);
    EXPECT_NE(soundOf(301), first);

    // Checks both ends and the middle of 300 to 399. The indices into v follow acidIds: cutoff,
    // resonance, envelope, wave.
    for (int code : { 300, 345, 399 })
    {
        const auto v = soundOf(code);
        EXPECT_GE(v[0], 0.15f);
        EXPECT_LE(v[0], 0.5f);
        EXPECT_GE(v[1], 0.55f);
        EXPECT_LE(v[1], 0.95f);
        EXPECT_GE(v[2], 0.4f);
        EXPECT_LE(v[2], 0.9f);
        EXPECT_TRUE(v[3] == 0.0f || v[3] == 1.0f);
    }
}

// Two NEW SOUNDs between two ticks: the host gets the second only.
TEST(ParamMirror, OnlyTheLastNewSoundBeforeATickApplies)
{
    VlkProcessor p;
    prepare(p);
    // Uses up the first pattern's mirror, so that it does not mix with the sound change after the
    // baseline is taken.
    p.timerCallback();
    const auto baseline = parameterValues(p);

    p.postCommand(vlk::Command::make(vlk::CommandKind::NewSound));
    render(p, 16, 16);
    // Reading the code leaves it in place; the second request then overwrites it before any tick.
    const int firstCode = p.engine.soundRequest.load();
    p.postCommand(vlk::Command::make(vlk::CommandKind::NewSound));
    render(p, 16, 16);
    const int secondCode = p.engine.soundRequest.load();
    ASSERT_NE(firstCode, 0);
    // With two equal codes the test could not tell which of them was applied.
    ASSERT_NE(firstCode, secondCode);
    p.timerCallback();

    // The same baseline with the second code alone.
    VlkProcessor reference;
    for (int i = 0; i < vlk::kNumParams; ++i)
        setParameter(reference, vlk::kParams[i].id, baseline[static_cast<size_t>(i)]);
    reference.engine.soundRequest.store(secondCode);
    reference.timerCallback();

    EXPECT_EQ(parameterValues(p), parameterValues(reference));
    // Guards against both processors ignoring the code, which would also make them equal.
    EXPECT_NE(parameterValues(p), baseline);
}
