// The bass voice: velocity only shapes the tone, glide, legato rules and release.

#include "core/SoundChoices.h"
#include "sound/BassVoice.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vlk::BassParams;
using vlk::BassVoice;

// Each call builds a new voice and never closes the gate, so two calls differ only by their
// arguments and no filter or envelope state carries over. Drive is set to zero for the render.
std::vector<float> playNote(int mode, float velocity, int samples, float rate = 48000.0f)
{
    BassParams p;
    p.bassMode = mode;
    p.bassDrive = 0.0f;
    BassVoice v;
    v.prepare(rate);
    v.noteOn(55.0f, false, velocity, p);
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
        out.push_back(v.tick(p));
    return out;
}

// Divides the level of the sample-to-sample difference by the level of the signal, so plain
// loudness cancels and only the spectrum counts. A sine gives 2 sin(pi f / rate): about 0.0072 for
// 55 Hz at 48 kHz, and nearly twice that an octave up. The input must not be silent, as its level
// is the divisor.
double brightness(const std::vector<float>& x)
{
    std::vector<float> d;
    for (std::size_t i = 1; i < x.size(); ++i)
        d.push_back(x[i] - x[i - 1]);
    return vlktest::rms(d) / vlktest::rms(x);
}

TEST(BassVoice, SubIsEquallyLoudAtEveryVelocity)
{
    const std::vector<float> loud = playNote(vlk::kSub, 1.0f, 9600);
    const std::vector<float> soft = playNote(vlk::kSub, 40.0f / 127.0f, 9600);
    // The level floor comes first because two silent renders would also compare equal. The
    // comparison after it is exact: velocity may not touch a single sample of this sound.
    EXPECT_GT(vlktest::rms(loud), 0.3);
    EXPECT_EQ(loud, soft);
}

TEST(BassVoice, VelocityOnlyChangesHowFarTheToneSweeps)
{
    for (const int mode : { vlk::kRubberWah, vlk::kSlap })
    {
        // 4800 samples are the first 0.1 s, inside the tone decays of both sounds (0.28 s and 0.12
        // s), while the sweep is still under way.
        const std::vector<float> loud = playNote(mode, 1.0f, 4800);
        const std::vector<float> soft = playNote(mode, 40.0f / 127.0f, 4800);
        EXPECT_GT(brightness(loud), 1.15 * brightness(soft)) << mode;
    }
}

TEST(BassVoice, EveryPitchChangeIsGlidedEvenWithGlideAtZero)
{
    for (const float glide : { 0.0f, 1.0f })
    {
        BassParams p;
        p.bassGlide = glide;
        BassVoice v;
        v.prepare(48000.0f);
        v.noteOn(55.0f, false, 1.0f, p);
        v.noteOn(110.0f, true, 1.0f, p); // gate held: glide, no restart
        // The slid note only sets a new target. The pitch itself moves in tick, so it still reads
        // 55 here.
        EXPECT_EQ(v.freq, 55.0f);
        // The time constant is 2 ms (96 samples) at glide 0 and 152 ms (7296 samples) at glide 1.
        // After one of them 1/e of the 55 Hz step is left, so both cases should read about 89.8
        // Hz.
        const float tc = 0.15f * glide + 0.002f;
        for (int i = 0; i < static_cast<int>(std::lround(tc * 48000.0f)); ++i)
            v.tick(p);
        EXPECT_NEAR(v.freq, 110.0f - 55.0f * std::exp(-1.0f), 0.3f) << glide;
    }
}

TEST(BassVoice, SlideOnAClosedGateRestartsAndJumps)
{
    BassParams p;
    BassVoice v;
    v.prepare(48000.0f);
    v.noteOn(55.0f, false, 0.8f, p);
    for (int i = 0; i < 3000; ++i)
        v.tick(p);
    const int toneStage = v.toneEnv.stage;
    const float toneLevel = v.toneEnv.level;

    v.noteOn(82.4f, true, 0.8f, p);
    EXPECT_EQ(v.freq, 55.0f); // held gate: no jump, envelopes untouched
    EXPECT_EQ(v.toneEnv.stage, toneStage);
    EXPECT_EQ(v.toneEnv.level, toneLevel);

    v.closeGate();
    v.noteOn(110.0f, true, 0.8f, p);
    // With the gate closed the slide flag has no effect: the pitch jumps and both envelopes go
    // back to stage 1.
    EXPECT_EQ(v.freq, 110.0f);
    EXPECT_EQ(v.toneEnv.stage, 1);
    EXPECT_EQ(v.pitchEnv.stage, 1);
    EXPECT_TRUE(v.gateOpen());
}

TEST(BassVoice, EnvelopeTimesDependOnTheSound)
{
    const struct
    {
        int mode;
        float toneDecay, pitchDecay;
    } cases[] = { { vlk::kSub, 0.35f, 0.03f },
                  { vlk::kReese, 0.35f, 0.03f },
                  { vlk::kRubberWah, 0.28f, 0.09f },
                  { vlk::kSlap, 0.12f, 0.03f },
                  { vlk::kFmBass, 0.35f, 0.03f } };
    for (const auto& c : cases)
    {
        BassParams p;
        p.bassMode = c.mode;
        BassVoice v;
        v.prepare(44100.0f);
        v.noteOn(55.0f, false, 0.5f, p);
        EXPECT_EQ(v.toneEnv.decay, c.toneDecay) << c.mode;
        // The velocity given to noteOn becomes the peak of the tone envelope. No tick is needed,
        // since noteOn sets all three values.
        EXPECT_EQ(v.toneEnv.peak, 0.5f) << c.mode;
        EXPECT_EQ(v.pitchEnv.decay, c.pitchDecay) << c.mode;
    }
}

TEST(BassVoice, ReleaseFallsWithASixtyMillisecondTimeConstant)
{
    BassParams p;
    BassVoice v;
    v.prepare(96000.0f);
    v.noteOn(55.0f, false, 1.0f, p);
    for (int i = 0; i < 1000; ++i)
        v.tick(p);
    // The amplitude has to be at exactly 1 before the gate closes, so that the value read after
    // 5760 samples (60 ms) is the fraction left, about 0.368.
    EXPECT_EQ(v.amp, 1.0f);
    v.closeGate();
    for (int i = 0; i < static_cast<int>(0.06f * 96000.0f); ++i)
        v.tick(p);
    EXPECT_NEAR(v.amp, std::exp(-1.0f), 1e-3f);
}

TEST(BassVoice, SubAndFmIgnoreTheToneKnob)
{
    for (const int mode : { vlk::kSub, vlk::kFmBass })
    {
        BassParams a, b;
        a.bassMode = b.bassMode = mode;
        a.bassCut = 0.0f;
        b.bassCut = 1.0f;
        BassVoice va, vb;
        va.prepare(48000.0f);
        vb.prepare(48000.0f);
        va.noteOn(73.4f, false, 0.9f, a);
        vb.noteOn(73.4f, false, 0.9f, b);
        // The two voices have the tone knob at opposite ends, so any use of it would show up as a
        // differing sample.
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ(va.tick(a), vb.tick(b)) << mode;
    }
}

TEST(BassVoice, CachedCoefficientsLeaveTheOutputUnchanged)
{
    for (int mode = vlk::kSub; mode <= vlk::kFmBass; ++mode)
    {
        BassParams p;
        p.bassMode = mode;
        BassVoice cached, fresh;
        cached.prepare(22050.0f);
        fresh.prepare(22050.0f);
        for (int n = 0; n < 12; ++n)
        {
            p.bassGlide = 0.15f * static_cast<float>(n % 5);
            cached.noteOn(41.2f * static_cast<float>(1 + n % 3), n % 2 == 1, 0.7f, p);
            fresh.noteOn(41.2f * static_cast<float>(1 + n % 3), n % 2 == 1, 0.7f, p);
            for (int i = 0; i < 1500; ++i)
            {
                // Closing at 900 of 1500 samples leaves 600 samples of release in every note, so
                // the release coefficient is compared as well as the held part.
                if (i == 900)
                {
                    cached.closeGate();
                    fresh.closeGate();
                }
                // Clearing the stored rates before each tick keeps them from matching the 22050 in
                // use, so this voice works its coefficients out again every sample.
                fresh.glideRate = 0.0f;
                fresh.releaseRate = 0.0f;
                fresh.svf.setRate = 0.0f;
                ASSERT_EQ(cached.tick(p), fresh.tick(p)) << "mode " << mode << " note " << n << " sample " << i;
            }
        }
    }
}

// The fast path follows the tone filter in lines that run on across calls and
// runs held and released notes apart, so how the engine cuts a note into runs
// must not change a sample of it.
TEST(BassVoice, FastRunLengthChangesNoSample)
{
    auto render = [](int mode, int run) {
        BassParams p;
        p.bassMode = mode;
        p.bassWah = 0.7f;
        BassVoice v;
        v.prepare(48000.0f);
        std::vector<float> out(24000);
        for (int done = 0; done < static_cast<int>(out.size()); done += run)
        {
            // True once per note, for the run that begins at the note's first sample, because each
            // run length used divides 6000.
            if (done % 6000 < run) // a note every 125 ms, every other one slid
                v.noteOn(41.2f * static_cast<float>(1 + (done / 6000) % 3), (done / 6000) % 2 == 1, 0.8f, p);
            // Of the four notes only the third (index 2) is let go, at sample 15600. The second
            // note therefore slides on a held gate and the fourth on a closed one, which covers
            // both a glide and a restart.
            if (done % 6000 >= 3600 && done % 6000 - 3600 < run && (done / 6000) % 4 == 2) // some notes let go
                v.closeGate();
            const int n = std::min(run, static_cast<int>(out.size()) - done);
            v.render<vlk::FastMaths>(out.data() + done, n, p);
        }
        return out;
    };
    for (int mode = vlk::kSub; mode <= vlk::kFmBass; ++mode)
    {
        // runs that divide the note spacing, so that every note starts on the same sample
        const std::vector<float> single = render(mode, 1);
        ASSERT_GT(vlktest::rms(single), 1e-3);
        for (int run : { 3, 25, 240 })
        {
            EXPECT_EQ(render(mode, run), single) << "mode " << mode << ", runs of " << run;
        }
    }
}

} // namespace
