// The mix bus: buffer sizes, echo heads and delay, DJ filter, limiter, stutter,
// build and drop.

#include "sound/MixBus.h"
#include "sound/fx/DcBlocker.h"
#include "sound/fx/Limiter.h"
#include "sound/fx/TapeEcho.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace
{

using vlk::BusControl;
using vlk::MixBus;
using vlk::MixSources;
using vlk::Params;

constexpr double kPi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;
};

using SourceFn = std::function<MixSources(int)>;

Stereo render(MixBus& bus, const Params& p, float bpm, BusControl& ctl, int n, const SourceFn& source)
{
    Stereo out;
    for (int i = 0; i < n; ++i)
    {
        float l = 0.0f, r = 0.0f;
        bus.render(source(i), p, bpm, ctl, l, r);
        out.left.push_back(l);
        out.right.push_back(r);
    }
    return out;
}

MixSources drums(float x)
{
    MixSources s;
    s.drumSum = x;
    return s;
}

SourceFn silence()
{
    return [](int) { return MixSources {}; };
}

SourceFn sineDrums(double hz, double rate, float amplitude)
{
    return [=](int i) { return drums(amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / rate))); };
}

SourceFn noiseDrums(float amplitude, std::uint32_t seed = 12345u)
{
    auto state = std::make_shared<std::uint32_t>(seed);
    return [=](int) {
        std::uint32_t& x = *state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return drums(amplitude * (static_cast<float>(x >> 8) / 16777216.0f * 2.0f - 1.0f));
    };
}

// Amplitude of the hz component of x (an integer number of periods is not needed
// when the window is long).
double toneAmplitude(const std::vector<float>& x, double hz, double rate, std::size_t from)
{
    double c = 0.0, s = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
    {
        c += x[i] * std::cos(2.0 * kPi * hz * static_cast<double>(i) / rate);
        s += x[i] * std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate);
    }
    return 2.0 * std::hypot(c, s) / static_cast<double>(x.size() - from);
}

// Dry only: no echo or reverb return, no drive beyond the always-on curve.
Params dryParams()
{
    Params p;
    p.echoMix = 0.0f;
    p.revMix = 0.0f;
    p.drive = 0.0f;
    p.master = 1.0f;
    return p;
}

// ---- sizes -----------------------------------------------------------------------

TEST(MixBus, BuffersAreSizedForTheSampleRate)
{
    const struct
    {
        float rate;
        std::size_t echo, stutter;
    } cases[] = { { 22050.0f, 262144, 88200 },
                  { 44100.0f, 524288, 176400 },
                  { 48000.0f, 524288, 192000 },
                  { 96000.0f, 1048576, 384000 },
                  { 192000.0f, 2097152, 768000 } };
    for (const auto& c : cases)
    {
        MixBus bus;
        bus.prepare(c.rate);
        EXPECT_EQ(bus.echoLength(), c.echo) << c.rate;
        EXPECT_EQ(bus.stutterLength(), c.stutter) << c.rate;
        EXPECT_EQ(bus.sampleRate(), c.rate);
        EXPECT_EQ(bus.limiterGain(), 1.0f);
    }
}

TEST(MixBus, RenderBeforePrepareIsSilent)
{
    MixBus bus;
    BusControl ctl;
    Params p;
    float l = 1.0f, r = 1.0f;
    bus.render(drums(1.0f), p, 120.0f, ctl, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
    bus.startStutter(0.5f, 120.0f); // nothing to loop yet: ignored
    EXPECT_FALSE(bus.stutterOn());
}

// ---- echo --------------------------------------------------------------------------

TEST(MixBus, EchoDelayFollowsTempoAndStaysInsideTheBuffer)
{
    const struct
    {
        float rate, bpm, echoTime, expected;
    } cases[] = {
        { 48000.0f, 120.0f, 0.375f, 9000.0f },                                        // 187.5 ms
        { 44100.0f, 90.0f, 1.0f, 29400.0f },   { 48000.0f, 20.0f, 0.125f, 12000.0f }, // below 30 bpm counts as 30
        { 48000.0f, 10000.0f, 0.125f, 64.0f },                                        // never shorter than 64 samples
        { 43000.0f, 30.0f, 1.0f, 81920.0f },                                          // N / 3.2 with N = 2^18
    };
    for (const auto& c : cases)
    {
        MixBus bus;
        bus.prepare(c.rate);
        Params p;
        p.echoTime = c.echoTime;
        EXPECT_FLOAT_EQ(bus.echoDelaySamples(p, c.bpm), c.expected) << c.rate << " " << c.bpm;
    }
}

struct HeadsCase
{
    int heads;
    float wow;
    std::set<int> echoes; // output positions of the repeats of an impulse at 0
};

class MixBusEchoHeads : public ::testing::TestWithParam<HeadsCase>
{
};

TEST_P(MixBusEchoHeads, ImpulseRepeatsOncePerActiveHead)
{
    const HeadsCase c = GetParam();
    MixBus bus;
    bus.prepare(48000.0f);
    Params p = dryParams();
    p.echoHeads = c.heads;
    p.echoWow = c.wow;
    p.echoFb = 0.0f;
    p.echoMix = 1.0f;
    p.drumEcho = 1.0f;
    BusControl ctl;
    const Stereo out = render(bus, p, 120.0f, ctl, 30000, [](int i) { return drums(i == 0 ? 1.0f : 0.0f); });

    std::set<int> found;
    for (int i = 100; i < 30000; ++i)
        if (std::fabs(out.left[static_cast<std::size_t>(i)]) > 0.05f)
            found.insert(i);
    EXPECT_EQ(found, c.echoes);
    EXPECT_EQ(out.left, out.right); // a mono send echoes the same on both sides
}

INSTANTIATE_TEST_SUITE_P(Heads, MixBusEchoHeads,
                         ::testing::Values(HeadsCase { 0, 0.0f, { 9000 } },                 // DIGITAL
                                           HeadsCase { 0, 1.0f, { 9000 } },                 // DIGITAL never wows
                                           HeadsCase { 1, 0.0f, { 9000 } },                 // H1
                                           HeadsCase { 2, 0.0f, { 18000 } },                // H2
                                           HeadsCase { 3, 0.0f, { 9000, 18000 } },          // H1+2
                                           HeadsCase { 4, 0.0f, { 27000 } },                // H3
                                           HeadsCase { 5, 0.0f, { 9000, 27000 } },          // H1+3
                                           HeadsCase { 6, 0.0f, { 18000, 27000 } },         // H2+3
                                           HeadsCase { 7, 0.0f, { 9000, 18000, 27000 } })); // ALL

TEST(MixBus, TapeWowMovesTheRepeat)
{
    MixBus bus;
    bus.prepare(48000.0f);
    Params p = dryParams();
    p.echoHeads = 1;
    p.echoWow = 1.0f;
    p.echoFb = 0.0f;
    p.echoMix = 1.0f;
    p.drumEcho = 1.0f;
    BusControl ctl;
    const Stereo out = render(bus, p, 120.0f, ctl, 12000, [](int i) { return drums(i == 0 ? 1.0f : 0.0f); });
    std::size_t loudest = 100;
    for (std::size_t i = 100; i < out.left.size(); ++i)
        if (std::fabs(out.left[i]) > std::fabs(out.left[loudest]))
            loudest = i;
    EXPECT_GT(loudest, 9005u); // wow of up to 20.5 samples, here about +12
    EXPECT_LT(loudest, 9025u);
}

TEST(MixBus, RepeatsAboveTheMaximumFeedbackActAsTheMaximum)
{
    Params at, above;
    at.echoFb = 0.95f;
    above.echoFb = 3.0f;
    MixBus a, b;
    a.prepare(44100.0f);
    b.prepare(44100.0f);
    BusControl ca, cb;
    const auto src = noiseDrums(1.0f);
    const Stereo ya = render(a, at, 140.0f, ca, 88200, [&](int i) { return i < 4000 ? src(i) : MixSources {}; });
    const auto src2 = noiseDrums(1.0f);
    const Stereo yb = render(b, above, 140.0f, cb, 88200, [&](int i) { return i < 4000 ? src2(i) : MixSources {}; });
    EXPECT_EQ(ya.left, yb.left);
    EXPECT_EQ(ya.right, yb.right);
    EXPECT_GT(vlktest::rms(ya.left, 80000), 1e-4); // still repeating after two seconds
}

// ---- DJ filter ---------------------------------------------------------------------

TEST(MixBus, DjFilterIsBypassedCloseToTheCentre)
{
    const struct
    {
        float filter;
        bool bypassed;
    } cases[] = { { -0.02f, true }, { -0.01f, true },    { 0.015f, true },
                  { 0.02f, true },  { -0.0201f, false }, { 0.021f, false } };

    auto run = [](float filter) {
        MixBus bus;
        bus.prepare(48000.0f);
        Params p;
        p.filter = filter;
        BusControl ctl;
        return render(bus, p, 120.0f, ctl, 9600, noiseDrums(0.8f)).left;
    };
    const std::vector<float> centre = run(0.0f);
    for (const auto& c : cases)
    {
        if (c.bypassed)
            EXPECT_EQ(run(c.filter), centre) << c.filter;
        else
            EXPECT_NE(run(c.filter), centre) << c.filter;
    }
}

TEST(MixBus, DjFilterIsLowPassBelowAndHighPassAboveTheCentre)
{
    const struct
    {
        float filter;
        double hz;
        bool passes;
    } cases[] = {
        { -1.0f, 1000.0, false },                          // low-pass at 39 Hz
        { -1.0f, 30.0, true },    { -0.5f, 200.0, true },  // 20000 x 2^-4.5 = 884 Hz
        { -0.5f, 8000.0, false }, { 1.0f, 1000.0, false }, // high-pass at 10240 Hz
        { 1.0f, 16000.0, true },  { 0.5f, 50.0, false },   // 20 x 2^4.5 = 453 Hz
        { 0.5f, 3000.0, true },
    };
    for (const auto& c : cases)
    {
        auto amplitude = [&](float filter) {
            MixBus bus;
            bus.prepare(48000.0f);
            Params p = dryParams();
            p.filter = filter;
            BusControl ctl;
            const Stereo out = render(bus, p, 120.0f, ctl, 24000, sineDrums(c.hz, 48000.0, 0.1f));
            return toneAmplitude(out.left, c.hz, 48000.0, 12000);
        };
        const double ratio = amplitude(c.filter) / amplitude(0.0f);
        if (c.passes)
            EXPECT_GT(ratio, 0.6) << c.filter << " at " << c.hz << " Hz";
        else
            EXPECT_LT(ratio, 0.03) << c.filter << " at " << c.hz << " Hz";
    }
}

// ---- limiter -----------------------------------------------------------------------

TEST(MixBus, LimiterLeavesNoSampleAboveItsCeiling)
{
    const struct
    {
        float master;
        SourceFn source;
    } cases[] = {
        { 1.0f, sineDrums(110.0, 48000.0, 20.0f) },
        // a hard square: the drive flattens it to +-1, the DC blocker overshoots to 2 at every flip
        { 0.8f, [](int i) { return drums((i / 2400) % 2 ? 10.0f : -10.0f); } },
        { 0.5f, [](int i) { return drums((i / 2400) % 2 ? 10.0f : -10.0f); } },
    };
    for (const auto& c : cases)
    {
        MixBus bus;
        bus.prepare(48000.0f);
        Params p = dryParams();
        p.master = c.master;
        BusControl ctl;
        const Stereo out = render(bus, p, 120.0f, ctl, 48000, c.source);
        const float top = std::max(vlktest::peakAbs(out.left), vlktest::peakAbs(out.right));
        EXPECT_LE(top, 0.89f + 1e-6f) << c.master;
        EXPECT_GE(top, 0.889f) << c.master; // the limiter did act
    }
}

TEST(MixBus, LimiterCatchesTheHotFrameItselfThenRecoversSlowly)
{
    MixBus bus;
    bus.prepare(48000.0f);
    Params p = dryParams();
    BusControl ctl;
    render(bus, p, 120.0f, ctl, 100, silence());
    float l = 0.0f, r = 0.0f;
    bus.render(drums(50.0f), p, 120.0f, ctl, l, r); // drive output 1: peak 1 x master 1
    EXPECT_NEAR(l, 0.89f, 1e-6f);
    EXPECT_NEAR(r, 0.89f, 1e-6f);
    const float g0 = bus.limiterGain();
    EXPECT_LT(g0, 0.9f);

    render(bus, p, 120.0f, ctl, 2000, silence());
    const double expected = 1.0 - (1.0 - g0) * std::pow(1.0 - 0.0005, 2000);
    EXPECT_NEAR(bus.limiterGain(), expected, 1e-4);
}

// ---- stutter -----------------------------------------------------------------------

TEST(MixBus, StutterLoopLengthFollowsTheTempo)
{
    const struct
    {
        float stutLen, bpm, rate;
        int expected;
    } cases[] = {
        { 0.5f, 120.0f, 48000.0f, 12000 },  // "1/8" at 120 bpm
        { 1.0f, 20.0f, 48000.0f, 96000 },   // below 30 bpm counts as 30
        { 0.125f, 174.0f, 44100.0f, 1900 }, // truncated
        { 0.0001f, 120.0f, 48000.0f, 32 },  // never below 32 samples
        { 1.0f, 30.0f, 22050.0f, 44100 },
    };
    for (const auto& c : cases)
    {
        MixBus bus;
        bus.prepare(c.rate);
        bus.startStutter(c.stutLen, c.bpm);
        EXPECT_TRUE(bus.stutterOn());
        EXPECT_EQ(bus.stutterLoopLength(), c.expected) << c.stutLen << " " << c.bpm;
        bus.stopStutter();
        EXPECT_FALSE(bus.stutterOn());
    }
}

TEST(MixBus, StutterLoopsTheMostRecentAudio)
{
    MixBus bus;
    bus.prepare(48000.0f);
    Params p = dryParams();
    BusControl ctl;
    render(bus, p, 120.0f, ctl, 30000, noiseDrums(0.5f));
    bus.startStutter(0.5f, 120.0f);
    // the live input is silent from here on: all that sounds is the loop
    const std::vector<float> looped = render(bus, p, 120.0f, ctl, 40000, silence()).left;
    EXPECT_GT(vlktest::rms(looped, 2000), 0.05);

    auto mismatch = [&](int period) {
        double worst = 0.0;
        for (int i = 15000; i < 27000; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(looped[static_cast<std::size_t>(i)])
                                              - looped[static_cast<std::size_t>(i + period)]));
        return worst;
    };
    EXPECT_LT(mismatch(12000), 1e-3);
    EXPECT_GT(mismatch(11999), 0.1);
    EXPECT_GT(mismatch(12001), 0.1);

    bus.stopStutter();
    const std::vector<float> after = render(bus, p, 120.0f, ctl, 3000, silence()).left;
    EXPECT_LT(vlktest::peakAbs(std::vector<float>(after.begin() + 1000, after.end())), 0.01f);
}

// ---- build and drop ----------------------------------------------------------------

TEST(MixBus, DropFallsFromOneToZeroInTwoBeats)
{
    const struct
    {
        float bpm, rate;
    } cases[] = { { 120.0f, 48000.0f }, { 87.0f, 44100.0f }, { 174.0f, 96000.0f } };
    for (const auto& c : cases)
    {
        MixBus bus;
        bus.prepare(c.rate);
        Params p;
        BusControl ctl;
        ctl.drop = 1.0f;
        const double twoBeats = 2.0 * 60.0 / c.bpm * c.rate;
        int n = 0;
        float l = 0.0f, r = 0.0f;
        while (ctl.drop > 0.0f && n < 10000000)
        {
            bus.render(MixSources {}, p, c.bpm, ctl, l, r);
            ++n;
            if (n == static_cast<int>(twoBeats / 2.0))
            {
                EXPECT_NEAR(ctl.drop, 0.5f, 2e-3f) << c.bpm;
            }
        }
        EXPECT_NEAR(n, twoBeats, 0.003 * twoBeats) << c.bpm;
        EXPECT_GT(ctl.drop, -1e-3f) << c.bpm; // it just crosses zero, then stays put
        const float settled = ctl.drop;
        render(bus, p, c.bpm, ctl, 1000, silence());
        EXPECT_EQ(ctl.drop, settled);
    }
}

TEST(MixBus, HeldBuildSweepsTheFilterTowardsHighPassEvenWithTheFilterCentred)
{
    auto lowTone = [](bool build, float buildTime) {
        MixBus bus;
        bus.prepare(48000.0f);
        Params p = dryParams();
        BusControl ctl;
        ctl.build = build;
        ctl.buildTime = buildTime;
        const Stereo out = render(bus, p, 120.0f, ctl, 48000, sineDrums(100.0, 48000.0, 0.2f));
        return toneAmplitude(out.left, 100.0, 48000.0, 24000);
    };
    const double open = lowTone(false, 0.0f);
    const double full = lowTone(true, 8.0f);    // high-pass at 20 x 2^6.75 = 2153 Hz
    const double halfway = lowTone(true, 4.0f); // 20 x 2^3.375 = 207 Hz
    EXPECT_LT(full, 0.02 * open);
    EXPECT_LT(halfway, 0.4 * open);
    EXPECT_GT(halfway, 5.0 * full);
    EXPECT_GT(lowTone(true, 0.4f), 0.9 * open); // amount 0.0375: a high-pass at 25 Hz
}

TEST(MixBus, BuildAtItsStartChangesNothing)
{
    auto run = [](bool build) {
        MixBus bus;
        bus.prepare(48000.0f);
        Params p;
        BusControl ctl;
        ctl.build = build;
        return render(bus, p, 120.0f, ctl, 4800, noiseDrums(0.6f)).left;
    };
    EXPECT_EQ(run(true), run(false)); // riser at zero level, filter amount still 0
}

} // namespace

// ---- a frame that is not finite ------------------------------------------------------

TEST(MixBus, ANonFiniteFrameClearsTheBusAndPlaysAsSilence)
{
    // Echo, reverb and stutter all busy when the bad frame arrives; afterwards the
    // bus must sound exactly like one just prepared and fed what follows.
    const float faults[] = { std::nanf(""), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    for (const float fault : faults)
    {
        Params p;
        p.revMix = 0.6f;
        p.echoMix = 0.6f;
        p.filter = -0.4f;
        p.crushRate = 0.4f;
        MixBus hit, fresh;
        hit.prepare(48000.0f);
        fresh.prepare(48000.0f);
        BusControl ctlHit, ctlFresh;
        const SourceFn before = noiseDrums(0.5f, 7u), after = sineDrums(330.0, 48000.0, 0.4f);
        render(hit, p, 120.0f, ctlHit, 24000, before);

        MixSources bad = drums(0.3f);
        bad.leadSum = fault;
        float l = 1.0f, r = 1.0f;
        hit.render(bad, p, 120.0f, ctlHit, l, r);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(r, 0.0f);
        EXPECT_EQ(hit.framesContained(), 1);

        const Stereo a = render(hit, p, 120.0f, ctlHit, 48000, after);
        const Stereo b = render(fresh, p, 120.0f, ctlFresh, 48000, after);
        EXPECT_EQ(a.left, b.left) << fault;
        EXPECT_EQ(a.right, b.right) << fault;
        EXPECT_GT(vlktest::rms(a.left), 0.01);
    }
}

TEST(MixBus, ANonFiniteFrameInsideARunSilencesOnlyThatFrame)
{
    Params p;
    MixBus bus;
    bus.prepare(48000.0f);
    BusControl ctl;
    std::vector<float> drumsIn(64, 0.25f), zeros(64, 0.0f), left(64), right(64);
    drumsIn[20] = std::nanf("");
    const vlk::MixBlock block { drumsIn.data(), zeros.data(), zeros.data(), zeros.data(), false };
    bus.renderBlock<vlk::FastMaths>(block, 64, p, 120.0f, ctl, left.data(), right.data());
    EXPECT_EQ(bus.framesContained(), 1);
    EXPECT_EQ(left[20], 0.0f);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        if (i != 20)
        {
            EXPECT_NE(left[i], 0.0f) << i;
        }
    }
}

// ---- runs ------------------------------------------------------------------------

// The bus works through a run in stretches (the echo a chunk at a time, the
// stages that keep no state several samples at once). However the caller cuts
// its runs, every sample comes out the same: here with every echo head at the
// shortest delay and full wow, where a chunk comes closest to reading its own
// writes, and every stage of the chain in play.
template <typename M>
Stereo renderInRuns(int run, float bpm, float wow)
{
    MixBus bus;
    bus.prepare(48000.0f);
    Params p;
    p.echoHeads = 7;
    p.echoTime = 0.125f;
    p.echoWow = wow;
    p.echoFb = 0.95f;
    p.echoMix = 1.0f;
    p.revMix = 0.6f;
    p.filter = -0.4f;
    p.crushRate = 0.5f;
    p.crushBits = 0.4f;
    p.drive = 0.7f;
    BusControl ctl;
    const int total = 48000;
    std::vector<float> drumsIn(total), acidIn(total), bassIn(total), leadIn(total);
    SourceFn noise = noiseDrums(0.8f);
    for (int i = 0; i < total; ++i)
    {
        // bursts of noise, so that the echo's repeats and the reverb's tail are heard alone too
        const float x = noise(i).drumSum;
        drumsIn[i] = (i / 4000) % 3 == 0 ? x : 0.0f;
        leadIn[i] = 0.5f * x;
    }
    Stereo out;
    out.left.resize(total);
    out.right.resize(total);
    for (int done = 0; done < total; done += run)
    {
        const int n = std::min(run, total - done);
        const vlk::MixBlock block { drumsIn.data() + done, acidIn.data() + done, bassIn.data() + done,
                                    leadIn.data() + done, false };
        bus.renderBlock<M>(block, n, p, bpm, ctl, out.left.data() + done, out.right.data() + done);
    }
    return out;
}

template <typename M>
void expectRunLengthChangesNoSample(const char* maths)
{
    // 6000 bpm: the echo sits at its shortest delay of 64 samples; 90 bpm: a usual one.
    for (float bpm : { 6000.0f, 90.0f })
        for (float wow : { 0.0f, 1.0f })
        {
            const Stereo single = renderInRuns<M>(1, bpm, wow);
            ASSERT_GT(vlktest::rms(single.left), 1e-3);
            for (int run : { 7, 33, 256 })
            {
                const Stereo cut = renderInRuns<M>(run, bpm, wow);
                int differing = 0;
                for (std::size_t i = 0; i < single.left.size(); ++i)
                    differing += (cut.left[i] != single.left[i] || cut.right[i] != single.right[i]) ? 1 : 0;
                EXPECT_EQ(differing, 0) << maths << ", runs of " << run << ", " << bpm << " bpm, wow " << wow;
            }
        }
}

TEST(MixBus, RunLengthChangesNoSample)
{
    expectRunLengthChangesNoSample<vlk::ExactMaths>("exact maths");
    expectRunLengthChangesNoSample<vlk::FastMaths>("fast maths");
}

// An acid hit after a long silence, at each place in a run of 7 frames (the bus
// takes four frames side by side, then the rest one by one): the echo and the
// reverb hear it and ring on, just as in a bus that never skips.
TEST(MixBus, ASendHeardAnywhereInARunWakesTheEchoAndTheReverb)
{
    constexpr int kRun = 7, kTotal = kRun * 3500;
    for (int at : { 0, 3, 4, 6 })
    {
        auto session = [at](bool skip) {
            MixBus bus;
            bus.prepare(48000.0f);
            bus.skipsSilence = skip;
            Params p = dryParams();
            p.echoMix = p.revMix = 1.0f;
            p.drumEcho = p.bassEcho = p.leadEcho = p.drumRev = p.bassRev = p.leadRev = 0.0f;
            p.acidEcho = p.acidRev = 0.8f;
            std::vector<float> zero(kTotal, 0.0f), acid(kTotal, 0.0f);
            acid[static_cast<std::size_t>(100 * kRun + at)] = 0.5f;
            BusControl ctl;
            Stereo out { std::vector<float>(kTotal), std::vector<float>(kTotal) };
            for (int done = 0; done < kTotal; done += kRun)
            {
                const vlk::MixBlock block { zero.data() + done, acid.data() + done, zero.data() + done,
                                            zero.data() + done, false };
                bus.renderBlock<vlk::FastMaths>(block, kRun, p, 120.0f, ctl, out.left.data() + done,
                                                out.right.data() + done);
            }
            return out;
        };
        const Stereo skipping = session(true), working = session(false);
        EXPECT_TRUE(skipping.left == working.left && skipping.right == working.right) << "hit at frame " << at;
        // long after the dry hit, the repeats and the reverb's tail sound
        const std::vector<float> later(skipping.left.begin() + 100 * kRun + 2000, skipping.left.end());
        EXPECT_GT(vlktest::peakAbs(later), 1e-3f) << "hit at frame " << at;
    }
}

TEST(TapeEcho, ASkippedSilenceLeavesTheEchoAsRunningItWould)
{
    // Skips of every length against the line under way: shorter than the
    // wow's control interval, across it, and long enough for both wow phases
    // to wrap several times. Afterwards an impulse reads the wow's heads, so a
    // wow phase or slope one unit in the last place apart shows in the repeats.
    std::vector<float> zeros(250000, 0.0f), l(zeros.size()), r(zeros.size());
    const vlk::fx::EchoSettings s { 7, 0.375f, 0.6f, 0.8f, 120.0f };
    vlk::fx::TapeEcho ran, skipped;
    for (float rate : { 44100.0f, 48000.0f, 192000.0f })
    {
        ran.prepare(rate);
        skipped.prepare(rate);
        for (int before : { 0, 3, 13 })
            for (int n : { 1, 7, 8, 9, 100, 4099, 200003 })
            {
                ran.reset();
                skipped.reset();
                ran.process<vlk::FastMaths>(zeros.data(), l.data(), r.data(), before, s);
                skipped.process<vlk::FastMaths>(zeros.data(), l.data(), r.data(), before, s);
                ran.process<vlk::FastMaths>(zeros.data(), l.data(), r.data(), n, s);
                skipped.skip(n, s);

                std::vector<float> in(static_cast<std::size_t>(0.6f * rate), 0.0f); // past the third head
                in[0] = 1.0f;
                std::vector<float> ranL(in.size()), ranR(in.size()), skippedL(in.size()), skippedR(in.size());
                ran.process<vlk::FastMaths>(in.data(), ranL.data(), ranR.data(), static_cast<int>(in.size()), s);
                skipped.process<vlk::FastMaths>(in.data(), skippedL.data(), skippedR.data(),
                                                static_cast<int>(in.size()), s);
                ASSERT_GT(*std::max_element(ranL.begin(), ranL.end()), 0.1f);
                EXPECT_TRUE(ranL == skippedL && ranR == skippedR)
                    << rate << " Hz, " << before << " samples run, then " << n << " skipped";
            }
    }
}

TEST(Limiter, EveryRunLengthGivesThePlainPerSampleLimiterToTheBit)
{
    // Bursts over the ceiling, each followed by a quiet stretch long enough for
    // the gain to recover until its recovery step no longer moves it (just
    // below one), where whole chunks pass with one gain.
    constexpr int kFrames = 3 * 60000;
    std::vector<float> inL(kFrames), inR(kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        const float level = (i % 60000) < 300 ? 2.5f : 0.3f;
        inL[static_cast<std::size_t>(i)] = level * static_cast<float>(std::sin(0.01 * i));
        inR[static_cast<std::size_t>(i)] = level * static_cast<float>(std::cos(0.013 * i));
    }
    for (float master : { 0.5f, 1.0f, 1.7f })
    {
        std::vector<float> wantL(inL), wantR(inR);
        float gain = 1.0f;
        for (std::size_t i = 0; i < wantL.size(); ++i)
        {
            const float peak = std::max(std::fabs(wantL[i]), std::fabs(wantR[i])) * master;
            const float target = peak > 0.89f ? 0.89f / peak : 1.0f;
            gain = target < gain ? target : std::min(target, gain + 0.0005f * (1.0f - gain));
            wantL[i] = wantL[i] * master * gain;
            wantR[i] = wantR[i] * master * gain;
        }
        for (int run : { 1, 37, 64, 256 })
        {
            vlk::fx::Limiter limiter;
            std::vector<float> l(inL), r(inR);
            bool steadyBelowOne = false;
            for (int at = 0; at < kFrames; at += run)
            {
                limiter.process(l.data() + at, r.data() + at, std::min(run, kFrames - at), master);
                steadyBelowOne |= limiter.settled() && limiter.currentGain() < 1.0f;
            }
            EXPECT_TRUE(steadyBelowOne) << "the gain should come to rest just below one";
            EXPECT_TRUE(l == wantL && r == wantR) << "master " << master << ", runs of " << run;
        }
    }
}

TEST(DcBlocker, EveryRunLengthGivesThePlainPerFrameBlockerToTheBit)
{
    // A sound with a DC offset, then silence for as long as the state takes
    // to die below the silence floor, where it is settled to zero: that one
    // frame falls somewhere inside a chunk.
    constexpr float kRate = 48000.0f;
    constexpr int kSound = 3000, kFrames = kSound + 30000;
    std::vector<float> inL(kFrames, 0.0f), inR(kFrames, 0.0f);
    for (int i = 0; i < kSound; ++i)
    {
        inL[static_cast<std::size_t>(i)] = 0.4f + 0.5f * static_cast<float>(std::sin(0.02 * i));
        inR[static_cast<std::size_t>(i)] = -0.3f + 0.6f * static_cast<float>(std::cos(0.031 * i));
    }
    const float coef = vlk::OnePoleCoef {}.get(15.0f, kRate);
    std::vector<float> wantL(inL), wantR(inR);
    float stateL = 0.0f, stateR = 0.0f;
    int settledAt = -1;
    for (std::size_t i = 0; i < wantL.size(); ++i)
    {
        stateL = vlk::settle(stateL + coef * (wantL[i] - stateL));
        stateR = vlk::settle(stateR + coef * (wantR[i] - stateR));
        wantL[i] -= stateL;
        wantR[i] -= stateR;
        if (settledAt < 0 && stateL == 0.0f && stateR == 0.0f && i >= kSound)
            settledAt = static_cast<int>(i);
    }
    ASSERT_GT(settledAt, kSound) << "the tail should die inside the fixture";
    for (int run : { 1, 5, 64, 100, 4096 })
    {
        vlk::fx::DcBlocker dc;
        dc.prepare(kRate);
        std::vector<float> l(inL), r(inR);
        for (int at = 0; at < kFrames; at += run)
            dc.process(l.data() + at, r.data() + at, std::min(run, kFrames - at));
        EXPECT_TRUE(l == wantL && r == wantR) << "runs of " << run;
        EXPECT_TRUE(dc.silent()) << "runs of " << run;
    }
}
