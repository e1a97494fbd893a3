// The acid voice: accent charge, glide rules, gate release and the wave control.

#include "sound/AcidVoice.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vlk::AcidParams;
using vlk::AcidVoice;

AcidVoice preparedVoice(float rate = 48000.0f)
{
    AcidVoice v;
    v.prepare(rate);
    return v;
}

std::vector<float> render(AcidVoice& v, const AcidParams& p, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(v.tick(p));
    return out;
}

TEST(AcidVoice, AccentChargeBuildsOverARunAndDropsOnAPlainNote)
{
    AcidParams p;
    p.acidAcc = 0.7f;
    AcidVoice v = preparedVoice();
    const float expected[] = { 0.6f, 0.96f, 1.0f, 1.0f };
    for (const float charge : expected)
    {
        v.noteOn(110.0f, false, true, p);
        EXPECT_NEAR(v.accentCharge, charge, 1e-6f);
        EXPECT_EQ(v.accentAmt, 0.7f);
        render(v, p, 100);
    }
    v.noteOn(110.0f, false, false, p);
    EXPECT_NEAR(v.accentCharge, 0.6f, 1e-6f);
    EXPECT_EQ(v.accentAmt, 0.0f);
}

TEST(AcidVoice, AnAccentAloneOpensTheFilterAndRaisesTheLevel)
{
    // No envelope depth and no resonance: whatever opens the filter is the accent.
    AcidParams p;
    p.acidDrive = 0.0f;
    p.acidEnv = 0.0f;
    p.acidRes = 0.0f;
    p.acidAcc = 1.0f;
    AcidVoice plain = preparedVoice(), accented = preparedVoice();
    plain.noteOn(55.0f, false, false, p);
    accented.noteOn(55.0f, false, true, p);
    const std::vector<float> yp = render(plain, p, 960);
    const std::vector<float> ya = render(accented, p, 960);
    // brightness: level of the first difference relative to the signal
    auto brightness = [](const std::vector<float>& x) {
        std::vector<float> d;
        for (std::size_t i = 1; i < x.size(); ++i)
            d.push_back(x[i] - x[i - 1]);
        return vlktest::rms(d) / vlktest::rms(x);
    };
    EXPECT_GT(brightness(ya), 1.5 * brightness(yp));
    EXPECT_GT(vlktest::rms(ya), 1.5 * vlktest::rms(yp)); // 1 + 0.8 x acidAcc louder
}

TEST(AcidVoice, SlideGlidesOnlyWhileTheGateIsOpen)
{
    AcidParams p;
    AcidVoice v = preparedVoice();
    v.noteOn(110.0f, false, false, p);
    render(v, p, 500);
    const int filterStage = v.filterEnv.stage;
    const float filterLevel = v.filterEnv.level;

    v.noteOn(220.0f, true, false, p); // gate still open: glide, no restart
    EXPECT_TRUE(v.sliding);
    EXPECT_FLOAT_EQ(v.freq, 110.0f);
    EXPECT_EQ(v.target, 220.0f);
    EXPECT_EQ(v.filterEnv.stage, filterStage);
    EXPECT_EQ(v.filterEnv.level, filterLevel);
    // the glide time constant is 0.12 x acidSlide + 0.02 s: 80 ms at the default 0.5
    render(v, p, static_cast<int>(0.08f * 48000.0f));
    EXPECT_NEAR(v.freq, 220.0f - 110.0f * std::exp(-1.0f), 0.5f);

    v.closeGate();
    v.noteOn(330.0f, true, false, p); // gate closed: an ordinary note, no glide
    EXPECT_FALSE(v.sliding);
    EXPECT_EQ(v.freq, 330.0f);
    EXPECT_EQ(v.filterEnv.stage, 1);
    EXPECT_EQ(v.ampEnv.stage, 1);
}

TEST(AcidVoice, AccentedSlideGlidesButRestartsTheFilterWithTheShortDecay)
{
    AcidParams p;
    p.acidDec = 0.5f;
    AcidVoice v = preparedVoice();
    v.noteOn(110.0f, false, false, p);
    EXPECT_FLOAT_EQ(v.filterEnv.decay, 0.85f); // 1.6 x 0.5 + 0.05
    render(v, p, 500);
    const float ampLevel = v.ampEnv.level;
    v.noteOn(220.0f, true, true, p);
    EXPECT_TRUE(v.sliding);
    EXPECT_FLOAT_EQ(v.freq, 110.0f);
    EXPECT_EQ(v.filterEnv.stage, 1);
    EXPECT_FLOAT_EQ(v.filterEnv.decay, 0.29f); // 0.4 x 0.5 + 0.09
    EXPECT_EQ(v.ampEnv.level, ampLevel);       // the amp envelope is not restarted
}

TEST(AcidVoice, ClosingTheGateFadesFromTheRecentPeak)
{
    AcidParams p;
    p.acidDrive = 0.0f;
    AcidVoice v = preparedVoice();
    v.noteOn(110.0f, false, false, p);
    render(v, p, 2000);
    const float held = v.hold;
    EXPECT_GT(held, 0.5f);
    v.closeGate();
    render(v, p, 200); // time constant of 200 samples
    EXPECT_NEAR(v.hold / held, std::exp(-1.0f), 0.01f);
    render(v, p, 3000);
    EXPECT_LT(vlktest::peakAbs(render(v, p, 500)), 1e-6f);
}

TEST(AcidVoice, WaveControlOutsideItsRangeActsAsTheNearestEnd)
{
    const struct
    {
        float outside, inside;
    } cases[] = { { -0.5f, 0.0f }, { 1.7f, 1.0f } };
    for (const auto& c : cases)
    {
        AcidParams a, b;
        a.acidWave = c.outside;
        b.acidWave = c.inside;
        AcidVoice va = preparedVoice(), vb = preparedVoice();
        va.noteOn(98.0f, false, true, a);
        vb.noteOn(98.0f, false, true, b);
        const std::vector<float> ya = render(va, a, 3000);
        const std::vector<float> yb = render(vb, b, 3000);
        EXPECT_EQ(ya, yb) << c.outside;
    }
}

TEST(AcidVoice, SelfOscillationAtFullResonanceStaysBounded)
{
    AcidParams p;
    p.acidRes = 1.0f;
    p.acidAcc = 1.0f;
    p.acidCut = 1.0f;
    p.acidEnv = 1.0f;
    p.acidDrive = 0.0f;
    for (const float rate : { 22050.0f, 44100.0f, 192000.0f })
    {
        AcidVoice v = preparedVoice(rate);
        for (int n = 0; n < 20; ++n)
        {
            v.noteOn(40.0f * static_cast<float>(n + 1), n % 3 == 1, true, p);
            for (const float y : render(v, p, static_cast<int>(rate / 20.0f)))
            {
                ASSERT_TRUE(std::isfinite(y));
                ASSERT_LT(std::fabs(y), 4.0f);
            }
        }
    }
}

TEST(AcidVoice, CachedCoefficientsLeaveTheOutputUnchanged)
{
    // One voice keeps its glide and high-pass coefficients between samples; the other
    // is made to work them out afresh on every sample.
    AcidParams p;
    AcidVoice cached = preparedVoice(44100.0f), fresh = preparedVoice(44100.0f);
    for (int n = 0; n < 24; ++n)
    {
        p.acidSlide = 0.1f * static_cast<float>(n % 7);
        const bool slide = n % 3 != 0, accent = n % 4 == 0;
        cached.noteOn(55.0f * static_cast<float>(1 + n % 5), slide, accent, p);
        fresh.noteOn(55.0f * static_cast<float>(1 + n % 5), slide, accent, p);
        for (int i = 0; i < 2000; ++i)
        {
            if (i == 1200)
            {
                cached.closeGate();
                fresh.closeGate();
            }
            fresh.glideRate = 0.0f;
            fresh.hpCoefFor = vlk::OnePoleCoef {};
            ASSERT_EQ(cached.tick(p), fresh.tick(p)) << "note " << n << " sample " << i;
        }
    }
}

// The fast path follows the filter along ramps that run on across calls, so how
// the engine cuts the voice into runs must not change a sample: not at a note,
// an accent, a slide, a gate closing or a change of the cut-off.
TEST(AcidVoice, FastRunLengthChangesNoSample)
{
    auto render = [](int run) {
        AcidParams p;
        p.acidRes = 0.8f;
        p.acidEnv = 0.9f;
        AcidVoice v = preparedVoice();
        std::vector<float> out(30000);
        for (int done = 0; done < static_cast<int>(out.size()); done += run)
        {
            const int note = done / 6000;
            if (done % 6000 == 0) // a note every 125 ms: every other one accented, every third slid
                v.noteOn(55.0f * static_cast<float>(1 + note % 3), note % 3 == 2, note % 2 == 0, p);
            if (done % 6000 == 3000 && note % 3 != 1) // the gate closes halfway, except before a slide
                v.closeGate();
            if (done == 12000)
                p.acidCut = 0.6f;
            const int n = std::min(run, static_cast<int>(out.size()) - done);
            v.render<vlk::FastMaths>(out.data() + done, n, p);
        }
        return out;
    };
    // runs that divide 3000, so that every event falls on the same sample
    const std::vector<float> single = render(1);
    ASSERT_GT(vlktest::rms(single), 1e-3);
    for (int run : { 3, 25, 200 })
        EXPECT_EQ(render(run), single) << "runs of " << run;
}

// Once a short filter sweep has died away, the fast filter rests where the
// exact one does: at the bare cut-off, not where its last ramp was headed.
TEST(AcidVoice, FastFilterComesToRestAtTheBareCutoff)
{
    auto render = [](bool fast) {
        AcidParams p;
        p.acidDec = 0.0f; // the shortest sweep: over in about an eighth of a second
        p.acidEnv = 1.0f;
        p.acidRes = 0.9f;
        AcidVoice v = preparedVoice();
        v.noteOn(110.0f, false, true, p);
        std::vector<float> out(24000); // the gate stays open throughout
        for (int done = 0; done < static_cast<int>(out.size()); done += 200)
        {
            if (fast)
                v.render<vlk::FastMaths>(out.data() + done, 200, p);
            else
                v.render<vlk::ExactMaths>(out.data() + done, 200, p);
        }
        return std::vector<float>(out.begin() + 12000, out.end());
    };
    const std::vector<float> exact = render(false);
    ASSERT_GT(vlktest::rms(exact), 1e-3);
    EXPECT_LT(vlktest::differenceDb(render(true), exact), -110.0);
}

} // namespace
