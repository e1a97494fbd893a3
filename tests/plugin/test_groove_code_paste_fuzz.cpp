// Damaged and wild codes pasted into a playing processor, each followed by a
// rendered block and now and then a command: nothing may crash, read or
// write outside its arrays, or produce a sample that is not a finite number.
// A damaged code must change nothing; a wild one (noise in every pattern
// field, any legal parameter values) must play. The sanitizer build runs
// this same test.

#include "CodeSupport.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace vlktest;

TEST(GrooveCodePasteFuzz, DamagedAndWildCodesNeverBreakAPlayingProcessor)
{
    constexpr int kIterations = 400;
    constexpr int kBlockSamples = 256;

    VlkProcessor p;
    prepare(p);
    p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    FakePlayHead head;
    std::mt19937 rng(0x5EEDu);
    auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };

    int applied = 0;
    for (int i = 0; i < kIterations; ++i)
    {
        const vlk::code::Groove wild = below(2) == 0 ? noiseGroove(rng) : programGroove(below(vlk::kNumPresets));
        std::string code = vlk::code::encode(wild);
        const bool damage = below(2) == 0;
        if (damage)
        {
            if (below(2) == 0)
                code.resize(static_cast<size_t>(5 + below(static_cast<int>(code.size()) - 5)));
            else
                code[static_cast<size_t>(5 + below(static_cast<int>(code.size()) - 5))] ^= 0x01;
        }

        const auto before = observe(p);
        const auto result = p.applyGrooveCode(juce::String(code));
        if (damage)
        {
            ASSERT_NE(result.problem, Problem::None) << i;
            ASSERT_TRUE(observe(p) == before) << i;
        }
        else
        {
            ASSERT_TRUE(result.applied) << i;
            ++applied;
        }

        if (below(3) == 0)
            p.postCommand(vlk::Command::make(static_cast<vlk::CommandKind>(2 + below(12)), below(4), below(70) - 2,
                                             below(12) - 2));
        if (below(8) == 0)
            p.postCommand(vlk::Command::make(vlk::CommandKind::Undo));

        const bool withHost = below(2) == 0;
        head.playing = below(4) != 0;
        head.ppq = static_cast<double>(below(4000)) / 16.0 - 20.0;
        head.bpm = below(5) == 0 ? 0.0 : 30.0 + below(250);
        const auto out = render(p, kBlockSamples, kBlockSamples, {}, withHost ? &head : nullptr);
        if (below(4) == 0)
            runMessageLoop(1); // the timer puts pasted, undone and redone parameters in place
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int s = 0; s < out.getNumSamples(); ++s)
                ASSERT_TRUE(std::isfinite(out.getSample(ch, s))) << "iteration " << i;
    }
    EXPECT_GT(applied, kIterations / 4);
}
