// Every voice alone, two seconds of notes rendered the engine's fast way and
// with the library's maths: they differ by less than -60 dB. One table row per
// drum lane and kit, acid setting, bass sound and lead sound.

#include "core/Pattern.h"
#include "core/SoundChoices.h"
#include "sound/AcidVoice.h"
#include "sound/BassVoice.h"
#include "sound/DrumVoice.h"
#include "sound/LeadSynth.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr float kRate = 48000.0f;
constexpr int kLength = 96000;   // two seconds
constexpr int kNoteEvery = 3000; // a thirty-second at 120 bpm: note starts and ends fall here
constexpr int kRun = 256;        // the engine renders runs of at most this

// Renders kLength samples in runs that end at every note time; `note(k)` plays
// note k before its run, `run(out, n)` renders.
std::vector<float> play(const std::function<void(int)>& note, const std::function<void(float*, int)>& run)
{
    std::vector<float> out(kLength);
    for (int i = 0; i < kLength;)
    {
        if (i % kNoteEvery == 0)
            note(i / kNoteEvery);
        const int toNote = kNoteEvery - i % kNoteEvery;
        const int n = std::min({ kRun, toNote, kLength - i });
        run(out.data() + i, n);
        i += n;
    }
    return out;
}

struct VoiceCase
{
    std::string name;
    // Renders the case with fast (true) or exact (false) maths.
    std::function<std::vector<float>(bool fast)> render;
};

std::vector<VoiceCase> voiceCases()
{
    std::vector<VoiceCase> cases;

    for (int lane = vlk::kKick; lane <= vlk::kCowbell; ++lane)
        for (int kit = 0; kit < vlk::kNumKits; ++kit)
            cases.push_back({ "drum lane " + std::to_string(lane) + " kit " + std::to_string(kit), [=](bool fast) {
                                 vlk::DrumParams p;
                                 p.kit = kit;
                                 p.drumDecay = 0.7f;
                                 vlk::DrumVoice v;
                                 return play(
                                     [&](int k) {
                                         if (k % 4 == 0) // a hit every eighth, a little off pitch each time
                                             v.trigger(lane, 0.9f, p, kRate,
                                                       0.004f * static_cast<float>(k % 5) - 0.008f);
                                     },
                                     [&](float* out, int n) {
                                         std::fill(out, out + n, 0.0f);
                                         if (fast)
                                             v.render<vlk::FastMaths>(out, n, p);
                                         else
                                             v.render<vlk::ExactMaths>(out, n, p);
                                     });
                             } });

    const struct
    {
        const char* name;
        float cut, res, env, drive;
    } acidSettings[] = { { "acid default", 0.35f, 0.7f, 0.6f, 0.3f },
                         { "acid screaming", 0.6f, 1.0f, 1.0f, 0.9f },
                         { "acid dark", 0.05f, 0.4f, 0.2f, 0.0f } };
    for (const auto& a : acidSettings)
        cases.push_back({ a.name, [=](bool fast) {
                             vlk::AcidParams p;
                             p.acidCut = a.cut;
                             p.acidRes = a.res;
                             p.acidEnv = a.env;
                             p.acidDrive = a.drive;
                             p.acidWave = 0.3f;
                             vlk::AcidVoice v;
                             v.prepare(kRate);
                             return play(
                                 [&](int k) {
                                     const int step = k / 2;
                                     if (k % 2 == 0) // sixteenths with slides and accents, a rest now and then
                                     {
                                         if (step % 7 != 6)
                                             v.noteOn(55.0f * static_cast<float>(1 + step % 4), step % 3 == 1,
                                                      step % 4 == 0, p);
                                     }
                                     else if (step % 3 != 1) // slid notes hold into the next step
                                     {
                                         v.closeGate();
                                     }
                                 },
                                 [&](float* out, int n) {
                                     if (fast)
                                         v.render<vlk::FastMaths>(out, n, p);
                                     else
                                         v.render<vlk::ExactMaths>(out, n, p);
                                 });
                         } });

    for (int mode = 0; mode < vlk::kNumBassSounds; ++mode)
        cases.push_back({ "bass sound " + std::to_string(mode), [=](bool fast) {
                             vlk::BassParams p;
                             p.bassMode = mode;
                             vlk::BassVoice v;
                             v.prepare(kRate);
                             return play(
                                 [&](int k) {
                                     const int step = k / 2;
                                     if (k % 2 == 1)
                                     {
                                         if (step % 4 == 3)
                                             v.closeGate();
                                     }
                                     else if (step % 8 != 7)
                                     {
                                         v.noteOn(41.2f * static_cast<float>(1 + step % 3), step % 4 == 1,
                                                  0.5f + 0.1f * static_cast<float>(step % 5), p);
                                     }
                                 },
                                 [&](float* out, int n) {
                                     if (fast)
                                         v.render<vlk::FastMaths>(out, n, p);
                                     else
                                         v.render<vlk::ExactMaths>(out, n, p);
                                 });
                         } });

    for (int sound = 0; sound < vlk::kNumLeadSounds; ++sound)
        cases.push_back({ "lead sound " + std::to_string(sound), [=](bool fast) {
                             vlk::LeadParams p;
                             p.leadMode = sound;
                             p.leadVib = 0.4f;
                             p.bend = 0.25f;
                             vlk::LeadSynth s;
                             s.prepare(kRate);
                             return play(
                                 [&](int k) {
                                     if (k % 8 == 0) // a chord every quarter, released an eighth later
                                         for (int n = 0; n < 3; ++n)
                                             s.noteOn(static_cast<float>(55 + 4 * n + k % 7), 0.8f, p);
                                     if (k % 8 == 4)
                                         s.releaseAll();
                                 },
                                 [&](float* out, int n) {
                                     if (fast)
                                         s.render<vlk::FastMaths>(out, n, p);
                                     else
                                         s.render<vlk::ExactMaths>(out, n, p);
                                 });
                         } });
    return cases;
}

class VoiceNull : public ::testing::TestWithParam<VoiceCase>
{
};

} // namespace

TEST_P(VoiceNull, FastAndExactMathsDifferByLessThanSixtyDecibelsOverTwoSeconds)
{
    const VoiceCase& c = GetParam();
    const std::vector<float> exact = c.render(false);
    const std::vector<float> fast = c.render(true);
    ASSERT_GT(vlktest::rms(exact), 1e-3) << c.name << " should sound";
    const double db = vlktest::differenceDb(fast, exact);
    RecordProperty("difference_db", std::to_string(db));
    EXPECT_LT(db, -60.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryVoice, VoiceNull, ::testing::ValuesIn(voiceCases()),
                         [](const ::testing::TestParamInfo<VoiceCase>& p) {
                             std::string name = p.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });
