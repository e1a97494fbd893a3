// Every factory program played through the engine and, call for call, through
// the plain reference implementations of the acid voice, the bass voice and
// the bus (tests/support/Reference*.h): the engine records what those parts
// were asked to do and the references do the same. The drums and the lead
// come into the reference bus as the engine's exact maths rendered them. With
// the library's maths (Engine::exactMaths) each part is its formulas to within
// float rounding; with its fast maths the whole program stays within its own
// measured figure, over the whole render and in its worst 10 ms. Every program
// plays two passes of its pattern at 48 kHz, and a program for every lead
// sound, bass sound and kit plays one pass at 44.1, 96 and 192 kHz.

#include "EngineDriver.h"
#include "ProgramSupport.h"
#include "SoundRecording.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace vlktest;

namespace
{

struct ProgramRender
{
    std::vector<float> audio; // left then right
    std::unique_ptr<SoundRecording> recording;
};

ProgramRender renderProgram(int index, bool exact, float rate, int passes)
{
    ProgramRender r { {}, std::make_unique<SoundRecording>() };
    EngineDriver d(rate);
    d->acid.tap = d->bass.tap = d->bus.tap = r.recording.get();
    loadProgram(*d, index);
    d->exactMaths = exact;
    d.play();
    d.render(passes * loopSamples(*d), 512);
    r.audio = d.left;
    r.audio.insert(r.audio.end(), d.right.begin(), d.right.end());
    return r;
}

struct ProgramCase
{
    int index;
    float rate;
    int passes;
};

void PrintTo(const ProgramCase& c, std::ostream* os)
{
    *os << "program " << c.index << " at " << c.rate << " Hz";
}

std::vector<ProgramCase> programCases()
{
    std::vector<ProgramCase> all;
    for (int i = 0; i < vlk::kNumPresets; ++i)
        all.push_back({ i, 48000.0f, 2 });
    // every lead sound, bass sound and kit among these seven
    for (float rate : { 44100.0f, 96000.0f, 192000.0f })
        for (int i : { 4, 7, 13, 22, 28, 31, 37 })
            all.push_back({ i, rate, 1 });
    return all;
}

// Each part with the library's maths against its reference: float rounding
// only. Worst measured over every case (dB, whole render and worst 10 ms):
// acid -135.5 and -121.3, bass -149.4 and -138.0, bus -146.2 and -132.1.
constexpr NullFigure kExactAcid { -131.0, -117.0 };
constexpr NullFigure kExactBass { -145.0, -134.0 };
constexpr NullFigure kExactBus { -142.0, -128.0 };

// What each case measures with the fast maths against the reference, whole
// render and worst 10 ms (dB); the bounds add 3 dB to the whole figure and
// 4 dB to the window. The programs that quantise (a crush, "BRAIN SQUARE")
// sit highest: an input a hair from a step's edge flips it.
struct Measured
{
    int index, rate;
    double whole, window;
};

constexpr Measured kMeasured[] = {
    { 0, 48000, -119.2, -104.1 },  { 1, 48000, -120.4, -103.8 },   { 2, 48000, -93.2, -68.7 },
    { 3, 48000, -123.3, -107.3 },  { 4, 48000, -96.2, -84.8 },     { 5, 48000, -120.7, -101.4 },
    { 6, 48000, -81.9, -60.5 },    { 7, 48000, -75.6, -57.5 },     { 8, 48000, -99.2, -71.7 },
    { 9, 48000, -86.8, -68.3 },    { 10, 48000, -81.2, -63.8 },    { 11, 48000, -96.8, -83.2 },
    { 12, 48000, -75.2, -69.4 },   { 13, 48000, -124.2, -106.8 },  { 14, 48000, -113.3, -87.2 },
    { 15, 48000, -87.3, -62.1 },   { 16, 48000, -90.8, -72.9 },    { 17, 48000, -94.6, -74.6 },
    { 18, 48000, -128.2, -109.8 }, { 19, 48000, -125.4, -106.0 },  { 20, 48000, -128.6, -106.8 },
    { 21, 48000, -109.8, -80.1 },  { 22, 48000, -100.6, -88.0 },   { 23, 48000, -99.9, -85.7 },
    { 24, 48000, -90.8, -67.8 },   { 25, 48000, -100.3, -86.9 },   { 26, 48000, -101.3, -86.7 },
    { 27, 48000, -122.3, -108.3 }, { 28, 48000, -122.3, -105.7 },  { 29, 48000, -82.1, -64.1 },
    { 30, 48000, -124.2, -98.8 },  { 31, 48000, -104.6, -89.5 },   { 32, 48000, -122.3, -106.7 },
    { 33, 48000, -93.0, -69.6 },   { 34, 48000, -123.4, -106.1 },  { 35, 48000, -90.3, -67.4 },
    { 36, 48000, -86.8, -66.1 },   { 37, 48000, -74.4, -65.3 },    { 38, 48000, -126.8, -110.5 },
    { 39, 48000, -102.6, -85.9 },  { 40, 48000, -84.8, -62.5 },    { 41, 48000, -101.7, -85.5 },
    { 42, 48000, -80.9, -62.9 },   { 4, 44100, -98.0, -88.3 },     { 7, 44100, -76.1, -59.7 },
    { 13, 44100, -106.1, -80.3 },  { 22, 44100, -98.9, -87.4 },    { 28, 44100, -122.1, -107.4 },
    { 31, 44100, -103.5, -89.2 },  { 37, 44100, -81.4, -71.1 },    { 4, 96000, -94.2, -83.9 },
    { 7, 96000, -83.3, -69.5 },    { 13, 96000, -109.5, -85.5 },   { 22, 96000, -109.3, -98.9 },
    { 28, 96000, -124.5, -109.8 }, { 31, 96000, -103.7, -90.0 },   { 37, 96000, -77.7, -71.3 },
    { 4, 192000, -85.7, -77.3 },   { 7, 192000, -81.4, -69.3 },    { 13, 192000, -112.1, -87.9 },
    { 22, 192000, -105.7, -93.8 }, { 28, 192000, -123.6, -107.2 }, { 31, 192000, -96.2, -83.0 },
    { 37, 192000, -77.5, -69.6 },
};

NullFigure fastBound(const ProgramCase& c)
{
    for (const Measured& m : kMeasured)
        if (m.index == c.index && static_cast<float>(m.rate) == c.rate)
            return { m.whole + 3.0, m.window + 4.0 };
    ADD_FAILURE() << "no measured figure";
    return { 0.0, 0.0 };
}

void expectBelow(const NullFigure& f, const NullFigure& bound, const std::string& what)
{
    EXPECT_LT(f.whole, bound.whole) << what;
    EXPECT_LT(f.window, bound.window) << what << ", worst 10 ms";
}

class ProgramNull : public ::testing::TestWithParam<ProgramCase>
{
};

} // namespace

TEST_P(ProgramNull, ExactEngineIsTheFormulasAndFastStaysNearIt)
{
    const ProgramCase c = GetParam();
    const std::size_t window = static_cast<std::size_t>(c.rate * 0.01f);
    const ProgramRender exact = renderProgram(c.index, true, c.rate, c.passes);
    const ProgramRender fast = renderProgram(c.index, false, c.rate, c.passes);
    ASSERT_EQ(fast.audio.size(), exact.audio.size());
    ASSERT_GT(rms(exact.audio), 1e-3) << "the program should be audible";

    const SoundRecording& rec = *exact.recording;
    const std::vector<float> acid = rec.referenceAcid(c.rate);
    const std::vector<float> bass = rec.referenceBass(c.rate);
    const std::vector<float> reference = rec.referenceBus(c.rate, &acid, &bass);
    ASSERT_EQ(rec.busOut(), exact.audio);

    const std::string name = vlk::kPresets[c.index].name;
    expectBelow(nullFigure(rec.acidOut, acid, window), kExactAcid, name + ": exact acid against the reference");
    expectBelow(nullFigure(rec.bassOut, bass, window), kExactBass, name + ": exact bass against the reference");
    expectBelow(nullFigure(rec.busOut(), rec.referenceBus(c.rate), window), kExactBus,
                name + ": exact bus against the reference");

    const NullFigure f = nullFigure(fast.audio, reference, window);
    RecordProperty("difference_db", std::to_string(f.whole));
    RecordProperty("worst_window_db", std::to_string(f.window));
    expectBelow(f, fastBound(c), name + ": fast engine against the reference");
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramNull, ::testing::ValuesIn(programCases()),
                         [](const ::testing::TestParamInfo<ProgramCase>& p) {
                             return "program" + std::to_string(p.param.index) + "_"
                                    + std::to_string(static_cast<int>(p.param.rate));
                         });
