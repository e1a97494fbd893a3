// The lead synthesiser: voice allocation and stealing, note-offs, the envelope and
// the sounds' sustain behaviour.

#include "core/SoundChoices.h"
#include "sound/LeadSounds.h"
#include "sound/LeadSynth.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using vlk::LeadParams;
using vlk::LeadSynth;
using vlk::LeadVoice;

LeadSynth preparedSynth(float rate = 48000.0f)
{
    LeadSynth s;
    s.prepare(rate);
    return s;
}

void run(LeadSynth& s, const LeadParams& p, int samples)
{
    for (int i = 0; i < samples; ++i)
        s.tick(p);
}

TEST(LeadSynth, NinthNoteStealsInRoundRobinOrderRegardlessOfAge)
{
    LeadParams p;
    p.leadMode = vlk::kAnalogHaze;
    LeadSynth s = preparedSynth();
    for (int n = 0; n < 8; ++n)
    {
        s.noteOn(static_cast<float>(60 + n), 0.8f, p);
        EXPECT_EQ(s.voices[n].note, static_cast<float>(60 + n)); // lowest free voice first
        run(s, p, 100);
    }
    for (int n = 0; n < 3; ++n)
    {
        s.noteOn(static_cast<float>(80 + n), 0.8f, p);
        EXPECT_EQ(s.voices[n].note, static_cast<float>(80 + n)) << "steal " << n;
        EXPECT_EQ(s.voices[n].age, 0); // the stolen voice's note clock restarts
        run(s, p, 100);
    }
    // a voice in its release is still busy: the counter keeps going
    s.noteOff(65.0f);
    EXPECT_EQ(s.voices[5].adsr.stage, 4);
    s.noteOn(90.0f, 0.8f, p);
    EXPECT_EQ(s.voices[3].note, 90.0f);
    // once it has finished, the lowest free voice is taken again
    while (s.voices[5].active)
        s.tick(p);
    s.noteOn(91.0f, 0.8f, p);
    EXPECT_EQ(s.voices[5].note, 91.0f);
    EXPECT_EQ(s.allocate(), 4); // all busy again: the counter continues at 4
}

TEST(LeadSynth, NoteOffReleasesEveryVoiceOfThatNote)
{
    LeadParams p;
    LeadSynth s = preparedSynth();
    s.noteOn(64.0f, 0.8f, p);
    s.noteOn(67.0f, 0.8f, p);
    s.noteOn(64.0f, 0.5f, p);
    run(s, p, 500);
    s.noteOff(64.0f);
    EXPECT_EQ(s.voices[0].adsr.stage, 4);
    EXPECT_EQ(s.voices[2].adsr.stage, 4);
    EXPECT_NE(s.voices[1].adsr.stage, 4);
    s.noteOff(66.995f); // within a hundredth of a semitone counts as the same note
    EXPECT_EQ(s.voices[1].adsr.stage, 4);
}

TEST(LeadSynth, ReleaseAllReleasesEverySoundingVoice)
{
    LeadParams p;
    LeadSynth s = preparedSynth();
    for (int n = 0; n < 5; ++n)
        s.noteOn(static_cast<float>(50 + 3 * n), 0.8f, p);
    run(s, p, 200);
    s.releaseAll();
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(s.voices[n].adsr.stage, 4) << n;
    for (int n = 5; n < 8; ++n)
        EXPECT_EQ(s.voices[n].adsr.stage, 0) << n;
}

TEST(LeadSynth, NoteOffDuringTheAttackReleasesFromTheLevelReached)
{
    LeadParams p;
    p.leadMode = vlk::kAnalogHaze; // attack of 2 x leadAtk + 0.25 s
    LeadSynth s = preparedSynth();
    s.noteOn(60.0f, 1.0f, p);
    run(s, p, 2400);
    const float reached = s.voices[0].adsr.level;
    EXPECT_NEAR(reached, 2400.0f / (0.35f * 48000.0f), 1e-3f);
    s.noteOff(60.0f);
    float previous = reached;
    for (int i = 0; i < 2000; ++i)
    {
        s.tick(p);
        ASSERT_LT(s.voices[0].adsr.level, previous);
        previous = s.voices[0].adsr.level;
    }
}

TEST(LeadSynth, SustainlessSoundsFadeButHoldTheirVoiceUntilNoteOff)
{
    for (const int mode : { vlk::kMusicBox, vlk::kRaveStab, vlk::kGlassBell })
    {
        LeadParams p;
        p.leadMode = mode;
        LeadSynth s = preparedSynth();
        s.noteOn(72.0f, 1.0f, p);
        run(s, p, 48000 * 4);
        EXPECT_EQ(s.voices[0].adsr.level, 0.0f) << mode;
        EXPECT_TRUE(s.voices[0].active) << mode;
        EXPECT_EQ(s.tick(p), 0.0f);
        s.noteOff(72.0f);
        s.tick(p);
        EXPECT_FALSE(s.voices[0].active) << mode;
    }
}

TEST(LeadSynth, EnvelopeTimesComeFromTheSoundAtNoteStart)
{
    const struct
    {
        int mode;
        float attack, decay, sustain, release;
    } cases[] = { { vlk::kVelvetEp, 0.002f, 1.2f, 0.25f, 0.75f },    { vlk::kAnalogHaze, 0.35f, 0.8f, 0.85f, 1.6f },
                  { vlk::kVoxFormant, 0.08f, 0.3f, 0.85f, 0.55f },   { vlk::kMusicBox, 0.001f, 0.9f, 0.0f, 0.4f },
                  { vlk::kBrainSquare, 0.003f, 0.25f, 0.6f, 0.28f }, { vlk::kRaveStab, 0.001f, 0.22f, 0.0f, 0.15f },
                  { vlk::kGlassBell, 0.001f, 1.6f, 0.0f, 0.8f } };
    for (const auto& c : cases)
    {
        LeadParams p;
        p.leadMode = c.mode;
        p.leadAtk = 0.05f;
        p.leadRel = 0.4f;
        LeadSynth s = preparedSynth();
        s.noteOn(60.0f, 1.0f, p);
        const vlk::Adsr& a = s.voices[0].adsr;
        EXPECT_FLOAT_EQ(a.attack, c.attack) << c.mode;
        EXPECT_FLOAT_EQ(a.decay, c.decay) << c.mode;
        EXPECT_FLOAT_EQ(a.sustain, c.sustain) << c.mode;
        EXPECT_FLOAT_EQ(a.release, c.release) << c.mode;
        EXPECT_FLOAT_EQ(s.voices[0].modEnv.decay, c.mode == vlk::kGlassBell ? 1.2f : 0.6f) << c.mode;
    }
}

TEST(LeadSynth, ReleaseTakesItsTimeToFallFourPointSixNepers)
{
    LeadParams p;
    p.leadMode = vlk::kBrainSquare; // sustain 0.6, release 0.5 x leadRel + 0.08
    p.leadRel = 0.44f;
    LeadSynth s = preparedSynth(44100.0f);
    s.noteOn(60.0f, 1.0f, p);
    run(s, p, 44100);
    ASSERT_EQ(s.voices[0].adsr.stage, 3);
    EXPECT_FLOAT_EQ(s.voices[0].adsr.level, 0.6f);
    s.noteOff(60.0f);
    run(s, p, static_cast<int>(std::lround(0.3f * 44100.0f)));
    EXPECT_NEAR(std::log(s.voices[0].adsr.level / 0.6f), -4.6, 0.01);
}

TEST(LeadSynth, VoxFormantScoopsUpIntoPitch)
{
    LeadParams p;
    p.leadMode = vlk::kVoxFormant;
    LeadSynth s = preparedSynth();
    s.noteOn(69.0f, 1.0f, p);
    EXPECT_FLOAT_EQ(s.voices[0].target, 440.0f);
    EXPECT_FLOAT_EQ(s.voices[0].freq, 0.94f * 440.0f);
    run(s, p, static_cast<int>(0.045f * 48000.0f)); // one glide time constant
    EXPECT_NEAR(s.voices[0].freq, 440.0f - 0.06f * 440.0f * std::exp(-1.0f), 0.05f);
}

TEST(LeadSynth, EverySoundIsAudibleAndQuietWhenReleased)
{
    for (int mode = vlk::kVelvetEp; mode <= vlk::kGlassBell; ++mode)
    {
        LeadParams p;
        p.leadMode = mode;
        LeadSynth s = preparedSynth();
        s.noteOn(60.0f, 1.0f, p);
        std::vector<float> out;
        for (int i = 0; i < 9600; ++i)
            out.push_back(s.tick(p));
        EXPECT_GT(vlktest::rms(out), 0.05) << mode;
        s.releaseAll();
        run(s, p, 48000 * 5);
        EXPECT_FALSE(s.voices[0].active) << mode;
        EXPECT_EQ(s.tick(p), 0.0f);
    }
}

TEST(LeadSynth, CachedCoefficientsLeaveTheOutputUnchanged)
{
    for (int mode = vlk::kVelvetEp; mode <= vlk::kGlassBell; ++mode)
    {
        LeadParams p;
        p.leadMode = mode;
        LeadVoice cached, fresh;
        cached.sampleRate = fresh.sampleRate = 96000.0f;
        cached.start(57.0f, 0.9f, p);
        fresh.start(57.0f, 0.9f, p);
        for (int i = 0; i < 6000; ++i)
        {
            if (i == 4000)
            {
                cached.release();
                fresh.release();
            }
            fresh.constRate = 0.0f;
            fresh.svf.setRate = 0.0f;
            fresh.formant1.setRate = fresh.formant2.setRate = fresh.formant3.setRate = 0.0f;
            ASSERT_EQ(cached.tick(p), fresh.tick(p)) << "sound " << mode << " sample " << i;
        }
    }
}

} // namespace

TEST(LeadSynth, ANoteHeldTenMinutesKeepsItsModulationRates)
{
    // The tremolo, drift, vowel wobble and pulse width are read from the note's
    // own clock. Held for ten minutes, the clock must still tell the time to the
    // sample: a float seconds counter runs 10 % fast after a minute and stops
    // altogether after about eight.
    LeadParams p;
    p.leadMode = vlk::kVoxFormant;
    LeadSynth s = preparedSynth();
    s.noteOn(60.0f, 0.8f, p);
    constexpr std::int64_t kTenMinutes = 600LL * 48000;
    std::vector<float> out(48000);
    float lastMinute = 0.0f;
    for (std::int64_t done = 0; done < kTenMinutes; done += 48000)
    {
        s.render<vlk::FastMaths>(out.data(), 48000, p);
        if (done >= kTenMinutes - 48000)
            lastMinute = static_cast<float>(vlktest::rms(out));
    }
    const LeadVoice& v = s.voices[0];
    ASSERT_TRUE(v.active);
    EXPECT_EQ(v.age, kTenMinutes);
    EXPECT_DOUBLE_EQ(v.seconds(), 600.0);
    // the 0.8 Hz vowel wobble is exactly 480 cycles in
    EXPECT_EQ(vlk::leadModulationCycles(v.seconds(), 0.8), 0.0f);
    EXPECT_GT(lastMinute, 0.01f); // still sounding, held at its sustain

    // One more second: the engine's path and the reference voice sample by
    // sample still agree on where the wobble is.
    LeadSynth one = preparedSynth();
    one.voices[0] = v;
    LeadVoice exact = v;
    std::vector<float> a(48000), b(48000);
    one.render<vlk::FastMaths>(a.data(), 48000, p);
    for (float& y : b)
        y = exact.tick(p);
    EXPECT_LT(vlktest::differenceDb(a, b), -60.0);
}

TEST(LeadSynth, AVowelThatIsNotANumberReadsAsTheFirstVowelBothWays)
{
    // The vowel position becomes a row of the formant table: a NaN must give a
    // row inside it (the first, as any position below it does), not an
    // undefined conversion.
    for (bool fast : { false, true })
    {
        std::vector<float> outs[2];
        for (int k = 0; k < 2; ++k)
        {
            LeadParams p;
            p.leadMode = vlk::kVoxFormant;
            p.leadVowel = k == 0 ? std::nanf("") : -1.0f;
            LeadSynth s = preparedSynth();
            s.noteOn(57.0f, 0.8f, p);
            outs[k].resize(4800);
            if (fast)
                s.render<vlk::FastMaths>(outs[k].data(), 4800, p);
            else
                s.render<vlk::ExactMaths>(outs[k].data(), 4800, p);
        }
        EXPECT_GT(vlktest::rms(outs[0]), 1e-3);
        EXPECT_EQ(outs[0], outs[1]) << (fast ? "fast" : "exact");
    }
}
