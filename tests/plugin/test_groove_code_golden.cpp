// Codes that Velkor 2.0.0 wrote, with what they must keep giving in every
// later version: the groove (pattern image and parameter values) and the
// audio of its loop. A change to the code reader, the generator, a sound or
// the mix that alters what one of these codes plays fails here; a code
// somebody shared must go on sounding the same.

#include "CodeSupport.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include "export/WavExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace vlktest;

namespace
{

struct Golden
{
    const char* what;
    const char* code;
    std::uint64_t groove; // FNV-1a of the pattern image and the 64 values
    std::uint64_t audio;  // FNV-1a of the loop as 24-bit samples, left and right interleaved
};

// clang-format off
const Golden kGolden[] = {
    { "a new Velkor's first pattern",
      "VLK1-CQTJmCAAzTqMDg",
      0x67aec9567235d05aull, 0xac5d80d7675a82d9ull },
    { "factory program 0, as loaded",
      "VLK1-GGAOAEiAmAIC4QEAaQUA2QSAmIEg27keWg",
      0x9827cae555b2d5f3ull, 0x5ae9d567728c38abull },
    { "program 27 with knobs turned and another key",
      "VLK1-H6BNkMmYqAIAZYKBA70bjx-GWIKLg1uUgZ-FA2kYnAE",
      0xd9908de8d629040ull, 0xf113038cf0800725ull },
    { "program 37, breakcore",
      "VLK1-DmB0IEqAyIAAlxhQwbRb",
      0x53a5d3ca1dc4ec02ull, 0x9efc6d178ac2c963ull },
    { "program 14 edited, rolled and given a new melody",
      "VLK1-wgE5DAQBxABIIgDIGwAEDUQQEDwMPDQAJAAEAcQADAQIBgR0GGT4QCAVAHH_l_cfyoEAAQAggACkHJUNNgAAIAAABQCgCA8"
      "qGDAkwqAHEwIcqPDvgQg8GPCnggEBB1yoMGDAgEcxCgAQTddRgSRkkmUARNMARAIfaAQAICIiIiaqoICAgICFhVqpKCBC0x9Cf63"
      "_-4wEAETrDUYrngmV0kaUXfCLlCUVEF2nSj0KqbuqSgWBQJAGgTQAQYpUEAgArZOg0Q",
      0x365f38beb1ce60c5ull, 0xf40dfa101d0019efull },
    { "an imported-looking lead: odd lengths, chance steps, rolls, chords",
      "VLK1-mQIpEMQISBcgCBwIHBAABAY4KAAsCAgESAuMpxvEuD4gMwBRXd1drQUAAQEB8UCSJAmgAAAT8TDxKTwETDwGEY_fVGwQETH"
      "xSAAAQEBAQJ7HOABANEWrqEyWsQsQywqIFGkSAAEAASCIoh9oPAAgkkuTU6OogYEtGAwMioaGcrm4XKoCIlolUmsVSQAEAAFAAAA"
      "RCAiIGJR9-PAJfET5CET5EA18iPoIMJ2fAwDJ8zwvAAiIIJgKhuJIluaJpurKSmDFaiUaCqOctNqLs94MABAOhVFOWu3FWW8GAIi"
      "HwignrfbirDcDABQQdV3XBYTuM7LAoTHJfEqr2M0w-QGOOPoQigUWlU9q1jtGt-U3AIAEQmutAQAAy_5Z0w",
      0xd2d4b51f024ac0eeull, 0xd9dcc8eaa5218d46ull },
};
// clang-format on

std::uint64_t fnv(std::uint64_t h, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

constexpr std::uint64_t kFnvStart = 0xCBF29CE484222325ull;

std::uint64_t grooveHash(const vlk::code::Groove& g)
{
    return fnv(fnv(kFnvStart, &g.pattern, sizeof g.pattern), g.values.data(), sizeof(float) * g.values.size());
}

std::uint64_t audioHash(const juce::AudioBuffer<float>& loop)
{
    std::uint64_t h = kFnvStart;
    for (int i = 0; i < loop.getNumSamples(); ++i)
        for (int ch = 0; ch < loop.getNumChannels(); ++ch)
        {
            const float x = juce::jlimit(-1.0f, 1.0f, loop.getSample(ch, i));
            const auto s = static_cast<std::int32_t>(std::lround(static_cast<double>(x) * 8388607.0));
            h = fnv(h, &s, sizeof s);
        }
    return h;
}

} // namespace

TEST(GrooveCodeGolden, OldCodesGiveTheSameGrooveAndTheSameAudio)
{
    for (const auto& g : kGolden)
    {
        SCOPED_TRACE(g.what);
        vlk::code::Groove groove;
        ASSERT_EQ(vlk::code::decode(g.code, groove), vlk::code::Problem::None) << g.code;
        EXPECT_EQ(grooveHash(groove), g.groove) << std::hex << "0x" << grooveHash(groove);

        VlkProcessor p;
        prepare(p);
        const auto result = p.applyGrooveCode(g.code);
        ASSERT_TRUE(result.applied);
        ASSERT_TRUE(settle(p));
        render(p, 64, 64); // the engine takes the parameters the timer set
        const auto s = p.takeExportSnapshot();
        const auto loop = vlkexport::renderLoop(s.params, s.pattern, vlkexport::loopTempo(0.0, s.pattern.bpm));
        ASSERT_GT(loop.getNumSamples(), 0);
        EXPECT_EQ(audioHash(loop), g.audio) << std::hex << "0x" << audioHash(loop);
        EXPECT_EQ(p.grooveCode(), juce::String(g.code)); // and it copies back as the same text
    }
}
