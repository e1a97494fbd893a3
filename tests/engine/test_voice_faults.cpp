// A voice whose state or output stops being finite is reset and freed where
// the fault starts; the mix never hears it and everything else plays on. Shown
// by injection into each voice kind while a groove plays: the engine with the
// injected fault plays exactly what the same engine plays when that voice is
// simply reset at the same moment, and the bus never has a frame to contain.

#include "EngineDriver.h"
#include "ProgramSupport.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace vlktest;

namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every part busy: kick and snare on every step, acid and bass notes, a held
// three-note lead chord, echo and reverb ringing.
std::unique_ptr<EngineDriver> groove(int leadMode, int bassMode)
{
    auto d = std::make_unique<EngineDriver>();
    applyDefaults((*d)->params);
    (*d)->params.lead.leadMode = leadMode;
    (*d)->params.bass.bassMode = bassMode;
    vlk::Pattern p = emptyPattern(16, 120.0f);
    for (int i = 0; i < 16; ++i)
    {
        p.tracks[0].steps[i] = drumStep(i % 2 == 0 ? 0x1 : 0x3);
        p.tracks[1].steps[i] = noteStep(45 + (i % 4) * 3);
        p.tracks[2].steps[i] = noteStep(33 + (i % 3) * 5);
    }
    p.tracks[3].steps[0] = chordStep({ 60, 64, 67 });
    p.tracks[3].steps[0].gate = vlk::kNote;
    for (int i = 1; i < 16; ++i)
        p.tracks[3].steps[i].gate = vlk::kTie; // the chord holds through the bar
    (*d)->pattern = p;
    d->play();
    return d;
}

struct Injection
{
    std::string name;
    int leadMode, bassMode;
    std::function<void(vlk::Engine&)> inject;
    std::function<void(vlk::Engine&)> reset; // what the fault must amount to
    std::function<bool(const vlk::Engine&)> freed;
};

std::vector<Injection> injections()
{
    return {
        { "kick envelope", vlk::kAnalogHaze, vlk::kReese, [](vlk::Engine& e) { e.drums[0].amp.level = kNaN; },
          [](vlk::Engine& e) { e.drums[0].resetAfterFault(); },
          [](const vlk::Engine& e) { return ! e.drums[0].active; } },
        { "snare filter", vlk::kAnalogHaze, vlk::kReese, [](vlk::Engine& e) { e.drums[1].svf1.ic1 = kInf; },
          [](vlk::Engine& e) { e.drums[1].resetAfterFault(); },
          [](const vlk::Engine& e) { return ! e.drums[1].active; } },
        { "acid filter", vlk::kAnalogHaze, vlk::kReese, [](vlk::Engine& e) { e.acid.s1 = kNaN; },
          [](vlk::Engine& e) { e.acid.resetAfterFault(); }, [](const vlk::Engine& e) { return e.acid.parked; } },
        { "acid release", vlk::kAnalogHaze, vlk::kReese, [](vlk::Engine& e) { e.acid.hold = kInf; },
          [](vlk::Engine& e) { e.acid.resetAfterFault(); }, [](const vlk::Engine& e) { return e.acid.parked; } },
        { "bass filter", vlk::kAnalogHaze, vlk::kReese, [](vlk::Engine& e) { e.bass.svf.ic2 = kNaN; },
          [](vlk::Engine& e) { e.bass.resetAfterFault(); }, [](const vlk::Engine& e) { return e.bass.parked; } },
        { "bass level", vlk::kAnalogHaze, vlk::kSub, [](vlk::Engine& e) { e.bass.amp = kNaN; },
          [](vlk::Engine& e) { e.bass.resetAfterFault(); }, [](const vlk::Engine& e) { return e.bass.parked; } },
        { "lead level", vlk::kAnalogHaze, vlk::kReese, [](vlk::Engine& e) { e.lead.voices[1].adsr.level = kNaN; },
          [](vlk::Engine& e) { e.lead.voices[1].resetAfterFault(); },
          [](const vlk::Engine& e) { return ! e.lead.voices[1].active; } },
        { "lead filter", vlk::kVoxFormant, vlk::kReese, [](vlk::Engine& e) { e.lead.voices[0].formant2.ic1 = kInf; },
          [](vlk::Engine& e) { e.lead.voices[0].resetAfterFault(); },
          [](const vlk::Engine& e) { return ! e.lead.voices[0].active; } },
        { "lead tremolo", vlk::kVelvetEp, vlk::kReese,
          [](vlk::Engine& e) { e.lead.voices[2].controls.shapeNext = kNaN; },
          [](vlk::Engine& e) { e.lead.voices[2].resetAfterFault(); },
          [](const vlk::Engine& e) { return ! e.lead.voices[2].active; } },
    };
}

void PrintTo(const Injection& c, std::ostream* os)
{
    *os << c.name;
}

class VoiceFault : public ::testing::TestWithParam<Injection>
{
};

} // namespace

TEST_P(VoiceFault, IsResetWhereItStartsAndTheRestPlaysOn)
{
    const Injection& c = GetParam();
    for (bool exact : { false, true })
    {
        auto faulty = groove(c.leadMode, c.bassMode);
        auto healed = groove(c.leadMode, c.bassMode);
        (*faulty)->exactMaths = (*healed)->exactMaths = exact;
        // into the bar, with every part sounding and the chord held
        faulty->render(24000 + 77, 512);
        healed->render(24000 + 77, 512);
        c.inject(faulty->get());
        c.reset(healed->get());
        faulty->render(64, 64);
        healed->render(64, 64);
        EXPECT_TRUE(c.freed(faulty->get())) << c.name;
        faulty->render(48000, 512);
        healed->render(48000, 512);

        EXPECT_EQ((*faulty)->bus.framesContained(), 0) << c.name << ": the fault reached the bus";
        EXPECT_EQ(faulty->left, healed->left) << c.name << (exact ? " (exact maths)" : "");
        EXPECT_EQ(faulty->right, healed->right) << c.name;
        EXPECT_GT(rms(std::vector<float>(faulty->left.end() - 24000, faulty->left.end())), 1e-2) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVoiceKind, VoiceFault, ::testing::ValuesIn(injections()),
                         [](const ::testing::TestParamInfo<Injection>& p) { return vlktest::testName(p.param.name); });

// A fault born inside a run (a setting that turns a voice's maths non-finite)
// ends that voice at once; no frame that is not finite reaches the bus.
TEST(VoiceFault, OneBornInsideARunNeverReachesTheBus)
{
    const struct
    {
        const char* name;
        int leadMode;
        std::function<void(vlk::Params&)> spoil, mend;
        std::function<bool(const vlk::Engine&)> stopped;
    } cases[] = {
        { "acid resonance", vlk::kAnalogHaze, [](vlk::Params& p) { p.acid.acidRes = kInf; },
          [](vlk::Params& p) { p.acid.acidRes = 0.7f; }, [](const vlk::Engine& e) { return e.acid.parked; } },
        { "bass tone", vlk::kAnalogHaze, [](vlk::Params& p) { p.bass.bassCut = kNaN; },
          [](vlk::Params& p) { p.bass.bassCut = 0.5f; }, [](const vlk::Engine& e) { return e.bass.parked; } },
        { "lead brightness", vlk::kAnalogHaze, [](vlk::Params& p) { p.lead.leadBright = kNaN; },
          [](vlk::Params& p) { p.lead.leadBright = 0.5f; }, [](const vlk::Engine& e) { return ! e.lead.anyActive(); } },
        { "kick tune", vlk::kAnalogHaze, [](vlk::Params& p) { p.drum.kickTune = kInf; },
          [](vlk::Params& p) { p.drum.kickTune = 0.5f; }, [](const vlk::Engine&) { return true; } },
    };
    for (const auto& c : cases)
        for (bool exact : { false, true })
        {
            auto d = groove(c.leadMode, vlk::kReese);
            (*d)->exactMaths = exact;
            d->render(24000, 512);
            c.spoil((*d)->params);
            d->render(4096, 512);
            EXPECT_TRUE(c.stopped(d->get())) << c.name;
            c.mend((*d)->params);
            d->render(48000, 512); // the next notes sound again
            for (float x : d->left)
                ASSERT_TRUE(std::isfinite(x)) << c.name;
            EXPECT_EQ((*d)->bus.framesContained(), 0) << c.name << (exact ? " (exact maths)" : "");
            EXPECT_GT(rms(std::vector<float>(d->left.end() - 24000, d->left.end())), 1e-2) << c.name;
        }
}
