// The lead's lane widths: the synth runs the widest lanes the processor has,
// and every width gives exactly the samples and the voice states that four
// lanes give in whole blocks, through note steals, releases, sound switches
// and any block sizes. (The fast
// path against the exact formulas is in the null tests, for every width.)

#include "SoundPaths.h"
#include "SoundSupport.h"
#include "core/SoundChoices.h"
#include "sound/LeadSynth.h"
#include "sound/Simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using vlk::LaneWidth;

TEST(LeadLanes, TheSynthRunsTheWidestLanesTheProcessorHas)
{
    bool eight = false;
#if VLK_SIMD_SSE2
    // The x86-64 build carries the AVX2 lanes; the plain build has none.
    __builtin_cpu_init();
    eight = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
#endif
    const LaneWidth widest = eight ? LaneWidth::Eight : LaneWidth::Four;
    EXPECT_EQ(vlk::widestLanes(), widest);

    vlk::LeadSynth s;
    EXPECT_EQ(s.laneWidth(), widest);
    s.setLaneWidth(LaneWidth::Four);
    EXPECT_EQ(s.laneWidth(), LaneWidth::Four);
    s.setLaneWidth(LaneWidth::Eight); // never wider than the processor runs
    EXPECT_EQ(s.laneWidth(), widest);
}

std::uint32_t bitsOf(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Every state a voice carries from one run to the next, as bits.
std::vector<std::uint32_t> stateOf(const vlk::LeadVoice& v)
{
    std::vector<std::uint32_t> s;
    for (float x : { v.freq,
                     v.vibPhase,
                     v.phase1,
                     v.phase2,
                     v.phase3,
                     v.phase4,
                     v.adsr.level,
                     v.modEnv.level,
                     v.svf.ic1,
                     v.svf.ic2,
                     v.formant1.ic1,
                     v.formant1.ic2,
                     v.formant2.ic1,
                     v.formant2.ic2,
                     v.formant3.ic1,
                     v.formant3.ic2,
                     v.held,
                     v.controls.shape,
                     v.controls.shapeStep,
                     v.controls.shapeNext })
        s.push_back(bitsOf(x));
    for (int f = 0; f < 3; ++f)
        for (int a = 0; a < 3; ++a)
            for (float x : { v.controls.coef[f][a], v.controls.coefStep[f][a], v.controls.coefNext[f][a] })
                s.push_back(bitsOf(x));
    for (std::int64_t x :
         { static_cast<std::int64_t>(v.active), static_cast<std::int64_t>(v.adsr.stage),
           static_cast<std::int64_t>(v.modEnv.stage), static_cast<std::int64_t>(v.holdCount),
           static_cast<std::int64_t>(v.noise), v.age, v.controls.nextAt, static_cast<std::int64_t>(v.controls.ready) })
        s.push_back(static_cast<std::uint32_t>(x));
    return s;
}

struct Played
{
    std::vector<float> out;
    std::vector<std::vector<std::uint32_t>> states; // each voice's, at the end
};

// Three seconds of one sound at 48 kHz, in blocks of the given sizes (used in
// turn, and split where something happens, as a host splits them at MIDI
// events): notes piling up past eight voices so that some are stolen, the
// lower four voices released while the upper four sound and the other way
// round, the brightness, vowel, vibrato and bend moved, the sound switched to
// `switchTo` under the held notes, then everything released into silence.
Played play(LaneWidth width, int sound, int switchTo, const std::vector<int>& blocks)
{
    vlk::LeadSynth s;
    s.setLaneWidth(width);
    s.prepare(48000.0f);
    vlk::LeadParams p;
    p.leadMode = sound;
    p.leadVib = 0.8f;
    p.leadAtk = 0.0f;
    p.leadRel = 0.05f;

    constexpr int kLength = 3 * 48000;
    constexpr int kNotes = 11, kNoteEvery = 1500;
    const int events[] = { 20000, 30000, 50000, 70000, 100000, kLength };
    Played r;
    r.out.assign(kLength, 0.0f);
    int at = 0, block = 0, leftInBlock = 0, note = 0, event = 0;
    while (at < kLength)
    {
        if (note < kNotes && note * kNoteEvery == at)
        {
            s.noteOn(static_cast<float>(48 + 5 * note % 24), 0.5f + 0.04f * static_cast<float>(note), p);
            ++note;
        }
        if (at == events[event])
        {
            switch (event++)
            {
                case 0:
                    for (int k = 0; k < 4; ++k)
                        s.voices[k].release(); // the lower four end, the upper four sound on
                    break;
                case 1:
                    p.leadBright = 0.9f;
                    p.leadVowel = 0.8f;
                    p.bend = -0.5f;
                    for (int k = 0; k < 4; ++k)
                        s.noteOn(static_cast<float>(60 + k), 0.7f, p);
                    break;
                case 2:
                    for (int k = 4; k < 8; ++k)
                        s.voices[k].release(); // now the upper four end
                    break;
                case 3:
                    p.leadMode = switchTo;
                    p.leadVib = 0.3f;
                    break;
                default:
                    s.releaseAll();
                    break;
            }
        }
        if (leftInBlock == 0)
            leftInBlock = blocks[static_cast<std::size_t>(block++) % blocks.size()];
        const int nextNote = note < kNotes ? note * kNoteEvery : kLength;
        const int n = std::min({ leftInBlock, nextNote - at, events[event] - at });
        s.render<vlk::FastMaths>(r.out.data() + at, n, p);
        at += n;
        leftInBlock -= n;
    }
    for (const vlk::LeadVoice& v : s.voices)
        r.states.push_back(stateOf(v));
    return r;
}

struct LaneCase
{
    std::string name;
    int sound, switchTo;
    std::vector<int> blocks;
};

std::vector<LaneCase> laneCases()
{
    const char* const names[] = { "velvet ep",    "analog haze", "vox formant", "music box",
                                  "brain square", "rave stab",   "glass bell" };
    const struct
    {
        const char* name;
        std::vector<int> blocks;
    } blockings[] = {
        { "single samples", { 1 } },
        { "uneven blocks", { 7, 256, 1, 300, 64, 1023, 33 } },
        { "8192 samples", { 8192 } },
    };
    std::vector<LaneCase> all;
    for (int sound = 0; sound < vlk::kNumLeadSounds; ++sound)
        for (const auto& b : blockings)
            all.push_back(
                { std::string(names[sound]) + " in " + b.name, sound, (sound + 3) % vlk::kNumLeadSounds, b.blocks });
    return all;
}

void PrintTo(const LaneCase& c, std::ostream* os)
{
    *os << c.name;
}

class LeadLaneRuns : public ::testing::TestWithParam<LaneCase>
{
};

} // namespace

// Every width, in any blocks, renders what four lanes render in whole blocks.
TEST_P(LeadLaneRuns, EveryWidthInAnyBlocksGivesTheSamplesAndStatesOfFourInWholeBlocks)
{
    const LaneCase& c = GetParam();
    const Played whole = play(LaneWidth::Four, c.sound, c.switchTo, { 1 << 20 });
    ASSERT_GT(vlktest::rms(whole.out), 1e-3) << "the case should sound";
    for (LaneWidth width : vlktest::leadLaneWidths())
    {
        SCOPED_TRACE(width == LaneWidth::Eight ? "eight lanes" : "four lanes");
        const Played played = play(width, c.sound, c.switchTo, c.blocks);
        std::size_t differing = 0, first = whole.out.size();
        for (std::size_t i = 0; i < whole.out.size(); ++i)
            if (bitsOf(whole.out[i]) != bitsOf(played.out[i]))
            {
                first = std::min(first, i);
                ++differing;
            }
        EXPECT_EQ(differing, 0u) << "first at sample " << first;
        for (std::size_t v = 0; v < whole.states.size(); ++v)
            EXPECT_EQ(whole.states[v], played.states[v]) << "voice " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(EverySound, LeadLaneRuns, ::testing::ValuesIn(laneCases()),
                         [](const ::testing::TestParamInfo<LaneCase>& p) { return vlktest::testName(p.param.name); });
