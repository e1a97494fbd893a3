// Every voice alone, a busy stretch of notes rendered the engine's fast way,
// with the library's maths, and (acid and bass) through the plain reference
// voices of tests/support. One table row per drum lane and kit, acid setting,
// bass sound and lead sound, at 48 kHz for two seconds and at 44.1, 96 and
// 192 kHz for half a second. The acid and bass voices with the library's maths
// are their formulas to within float rounding; the fast paths stay near each
// case's measured figure, over the whole render and in its worst 10 ms.

#include "SoundPaths.h"
#include "SoundRecording.h"
#include "SoundSupport.h"
#include "core/Pattern.h"
#include "core/SoundChoices.h"
#include "sound/AcidVoice.h"
#include "sound/BassVoice.h"
#include "sound/DrumVoice.h"
#include "sound/LeadSynth.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Renders scripted note patterns on the drum, acid, bass and lead voices, once by the fast path
// and once by the exact one, and checks that the two outputs differ by less than a stored decibel
// bound. voiceCases turns each voice setting into a named case holding a closure, so nothing is
// rendered until the test calls it. Each closure builds its own voice and hands a note script and
// a render call to play, which fixes when both run. The acid and bass cases go through playMono,
// which also returns a reference signal for the test to compare with both paths.
constexpr int kRun = 256; // the engine renders runs of at most this

struct Timeline
{
    float rate;
    // 96000 at 48 kHz, 22050 at 44.1 kHz, 48000 at 96 kHz and 96000 at 192 kHz.
    int length;    // samples rendered
    int noteEvery; // a thirty-second at 120 bpm: note starts and ends fall here
};

Timeline timelineAt(float rate)
{
    // A sixteenth of a second, cut to whole samples: 3000 at 48 kHz, but 2756 instead of 2756.25
    // at 44.1 kHz. Eight such notes end at sample 22048, so the 44.1 kHz render of 22050 samples
    // still starts note 8 and gives it two samples, while the 96 and 192 kHz renders stop after
    // note 7.
    const int every = static_cast<int>(rate / 16.0f);
    return { rate, static_cast<int>(rate == 48000.0f ? 2.0f * rate : 0.5f * rate), every };
}

// Renders the timeline in runs that end at every note time; `note(k)` plays
// note k before its run, `run(out, n)` renders.
std::vector<float> play(const Timeline& t, const std::function<void(int)>& note,
                        const std::function<void(float*, int)>& run)
{
    std::vector<float> out(static_cast<std::size_t>(t.length));
    for (int i = 0; i < t.length;)
    {
        // No run crosses a note time, so i lands on each multiple of noteEvery exactly and every
        // note is played once, before the first sample it affects.
        if (i % t.noteEvery == 0)
            note(i / t.noteEvery);
        // Between 1 and noteEvery, never zero, so each run renders at least one sample and the
        // loop ends. At 48 kHz the 3000 samples of a note become eleven runs of 256 and one of
        // 184, so short runs are exercised as well as full ones.
        const int toNote = t.noteEvery - i % t.noteEvery;
        const int n = std::min({ kRun, toNote, t.length - i });
        run(out.data() + i, n);
        i += n;
    }
    return out;
}

enum class Path
{
    Fast,
    Exact
};

struct Rendered
{
    std::vector<float> out;
    std::vector<float> reference; // the reference voice's, for the acid and bass
};

struct Bound
{
    // Both are levels of the difference signal, so a more negative figure means a closer match.
    // The test demands a figure strictly below the bound.
    double whole, window; // dB, fast against exact
};

struct VoiceCase
{
    // Has to be unique over all cases, because the test name is made from it; the rate and
    // lane-width suffixes keep repeated settings apart.
    std::string name;
    float rate;
    // Called twice per test, once for each path. It has to start from a fresh voice every time, or
    // state left by the first render would show up as a difference in the second.
    std::function<Rendered(Path)> render;
    Bound bound;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VoiceCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const VoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string rateName(float rate)
{
    // Integer arithmetic keeps one decimal: 44100 becomes 441, then 44 and 1, giving "44.1 kHz";
    // 96000 gives "96.0 kHz".
    return std::to_string(static_cast<int>(rate / 100.0f) / 10) + "."
           + std::to_string(static_cast<int>(rate / 100.0f) % 10) + " kHz";
}

// What each case measures, fast against exact, whole render and worst 10 ms
// (dB), at 48, 44.1, 96 and 192 kHz; -150 stands for identical to the bit (a
// quantising crush can hide the approximations entirely). The bounds add 3 dB
// to the whole figure and 4 dB to the window.
struct Measured
{
    const char* name;
    // Indexed in step with kRates, so reordering either one alone would pair figures with the
    // wrong rate.
    Bound atRate[4];
};

// Names are the ones voiceCases looks up, without the rate or lane-width suffix. A new kit, bass
// sound or lead sound needs a row here, since the loops in voiceCases run up to the library's own
// counts and a name without a row is reported as a failure.
constexpr Measured kMeasured[] = {
    { "drum lane 0 kit 0", { { -134.8, -126.9 }, { -135.0, -127.0 }, { -134.9, -127.2 }, { -134.9, -127.2 } } },
    { "drum lane 0 kit 1", { { -135.8, -130.9 }, { -135.8, -131.2 }, { -135.8, -131.0 }, { -135.9, -131.5 } } },
    { "drum lane 0 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -82.8, -70.6 } } },
    { "drum lane 0 kit 3", { { -135.9, -128.3 }, { -135.9, -128.2 }, { -135.9, -128.6 }, { -135.9, -128.6 } } },
    { "drum lane 0 kit 4", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 1 kit 0", { { -140.6, -130.4 }, { -140.9, -130.9 }, { -140.9, -131.0 }, { -140.9, -131.0 } } },
    { "drum lane 1 kit 1", { { -140.0, -129.8 }, { -140.4, -130.4 }, { -140.3, -130.4 }, { -140.4, -130.2 } } },
    { "drum lane 1 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 1 kit 3", { { -141.3, -132.2 }, { -141.5, -132.7 }, { -141.7, -133.1 }, { -141.5, -132.9 } } },
    { "drum lane 1 kit 4", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 2 kit 0", { { -154.5, -142.4 }, { -154.3, -143.7 }, { -154.3, -142.9 }, { -153.6, -142.1 } } },
    { "drum lane 2 kit 1", { { -154.5, -142.4 }, { -154.3, -143.7 }, { -154.3, -142.9 }, { -153.6, -142.1 } } },
    { "drum lane 2 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 2 kit 3", { { -154.5, -142.4 }, { -154.3, -143.7 }, { -154.3, -142.9 }, { -153.6, -142.1 } } },
    { "drum lane 2 kit 4", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 3 kit 0", { { -133.8, -118.1 }, { -134.0, -120.7 }, { -136.6, -123.2 }, { -135.3, -122.6 } } },
    { "drum lane 3 kit 1", { { -134.6, -119.1 }, { -135.0, -122.7 }, { -136.4, -124.3 }, { -136.1, -122.3 } } },
    { "drum lane 3 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 3 kit 3", { { -133.8, -118.1 }, { -134.0, -120.7 }, { -136.6, -123.2 }, { -135.3, -122.6 } } },
    { "drum lane 3 kit 4", { { -150, -150 }, { -150, -150 }, { -67.0, -50.0 }, { -150, -150 } } },
    { "drum lane 4 kit 0", { { -134.6, -124.9 }, { -134.1, -126.5 }, { -135.5, -127.6 }, { -135.4, -126.0 } } },
    { "drum lane 4 kit 1", { { -134.9, -126.8 }, { -134.4, -125.9 }, { -135.8, -127.8 }, { -135.4, -127.2 } } },
    { "drum lane 4 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 4 kit 3", { { -134.6, -124.9 }, { -134.1, -126.5 }, { -135.5, -127.6 }, { -135.4, -126.0 } } },
    { "drum lane 4 kit 4", { { -77.2, -54.2 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 5 kit 0", { { -136.4, -129.2 }, { -136.4, -129.2 }, { -136.4, -129.6 }, { -136.4, -129.6 } } },
    { "drum lane 5 kit 1", { { -136.5, -128.8 }, { -136.5, -129.3 }, { -136.4, -129.3 }, { -136.5, -129.3 } } },
    { "drum lane 5 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -87.8, -70.8 } } },
    { "drum lane 5 kit 3", { { -136.4, -129.2 }, { -136.4, -129.2 }, { -136.4, -129.6 }, { -136.4, -129.6 } } },
    { "drum lane 5 kit 4", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -90.2, -78.0 } } },
    { "drum lane 6 kit 0", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 6 kit 1", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 6 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 6 kit 3", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 6 kit 4", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 7 kit 0", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 7 kit 1", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 7 kit 2", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 7 kit 3", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "drum lane 7 kit 4", { { -150, -150 }, { -150, -150 }, { -150, -150 }, { -150, -150 } } },
    { "acid default", { { -120.5, -111.2 }, { -116.3, -108.1 }, { -119.1, -109.3 }, { -123.4, -115.0 } } },
    { "acid screaming", { { -119.9, -100.4 }, { -123.0, -109.2 }, { -108.0, -92.5 }, { -111.3, -100.3 } } },
    { "acid dark", { { -124.2, -110.0 }, { -128.8, -115.2 }, { -125.4, -112.9 }, { -131.4, -118.0 } } },
    { "bass sound 0", { { -135.7, -132.5 }, { -135.7, -132.7 }, { -135.8, -133.2 }, { -135.7, -133.2 } } },
    { "bass sound 1", { { -137.6, -133.5 }, { -139.9, -135.5 }, { -128.2, -122.8 }, { -140.2, -134.7 } } },
    { "bass sound 2", { { -99.8, -90.5 }, { -100.3, -91.0 }, { -96.9, -87.4 }, { -90.9, -80.3 } } },
    { "bass sound 3", { { -99.6, -86.5 }, { -98.4, -87.4 }, { -107.5, -99.4 }, { -102.5, -94.9 } } },
    { "bass sound 4", { { -97.4, -90.8 }, { -105.9, -95.9 }, { -105.6, -99.0 }, { -100.1, -96.1 } } },
    { "lead sound 0", { { -108.3, -102.2 }, { -106.6, -98.9 }, { -109.0, -103.9 }, { -103.8, -98.4 } } },
    { "lead sound 1", { { -112.5, -107.6 }, { -114.9, -108.9 }, { -112.8, -108.9 }, { -111.7, -108.2 } } },
    { "lead sound 2", { { -78.8, -63.1 }, { -83.1, -73.3 }, { -76.6, -67.4 }, { -76.1, -66.0 } } },
    { "lead sound 3", { { -112.1, -103.6 }, { -109.8, -102.3 }, { -109.1, -102.3 }, { -112.4, -106.0 } } },
    { "lead sound 4", { { -74.2, -54.8 }, { -87.8, -74.2 }, { -76.2, -59.2 }, { -106.2, -90.9 } } },
    { "lead sound 5", { { -123.3, -109.9 }, { -120.3, -107.5 }, { -134.3, -123.6 }, { -126.7, -116.3 } } },
    { "lead sound 6", { { -106.3, -99.3 }, { -107.3, -99.8 }, { -107.2, -99.2 }, { -105.0, -99.6 } } },
};

constexpr float kRates[] = { 48000.0f, 44100.0f, 96000.0f, 192000.0f };

// Adds the headroom to the stored figures: "drum lane 0 kit 0" at 48 kHz is stored as -134.8 and
// -126.9, so its bounds are -131.8 and -122.9. A row of -150 gives -147 and -146.
Bound measuredBound(const std::string& name, float rate)
{
    for (const Measured& m : kMeasured)
        if (name == m.name)
            for (int r = 0; r < 4; ++r)
                if (kRates[r] == rate)
                    return { m.atRate[r].whole + 3.0, m.atRate[r].window + 4.0 };
    ADD_FAILURE() << "no measured figure for " << name;
    return { 0.0, 0.0 };
}

// The acid and bass voices with the library's maths against their reference
// voices: float rounding only (worst measured -125.6 dB whole, -111.6 dB window,
// the screaming acid at 192 kHz).
constexpr Bound kExactToReference { -122.0, -108.0 };

// A mono voice (acid, bass) played through `script(voice, k)` with a tap on it;
// its reference voice replays the calls the tap saw.
template <typename Voice, typename Settings, typename Script>
Rendered playMono(const Timeline& t, Path path, const Settings& p, Script script,
                  std::vector<float> (vlktest::SoundRecording::*reference)(float) const)
{
    Voice v;
    v.prepare(t.rate);
    vlktest::SoundRecording rec;
    // Set before play starts, so the recording holds the script's calls from the first note on.
    v.tap = &rec;
    Rendered r;
    r.out = play(
        t, [&](int k) { script(v, k); },
        [&](float* out, int n) { vlktest::renderWith(path == Path::Fast, v, out, n, p); });
    // Has to follow play, because the recording is complete only when the last note has been
    // scripted.
    r.reference = (rec.*reference)(t.rate);
    return r;
}

// The closures outlive this function, so the outer lambdas capture by value; for the acid
// settings, [=] copies the array element that the loop reference names. The inner lambdas may
// capture by reference because play finishes before they go out of scope.
std::vector<VoiceCase> voiceCases(float rate)
{
    const Timeline t = timelineAt(rate);
    const std::string at = rate == 48000.0f ? "" : " at " + rateName(rate);
    std::vector<VoiceCase> cases;

    for (int lane = vlk::kKick; lane <= vlk::kCowbell; ++lane)
        for (int kit = 0; kit < vlk::kNumKits; ++kit)
            cases.push_back(
                { "drum lane " + std::to_string(lane) + " kit " + std::to_string(kit) + at, rate,
                  [=](Path path) {
                      // Params and voice are made inside the closure, so the fast and exact
                      // renders start from the same state.
                      vlk::DrumParams p;
                      p.kit = kit;
                      p.drumDecay = 0.7f;
                      vlk::DrumVoice v;
                      return Rendered { play(
                                            t,
                                            [&](int k) {
                                                if (k % 4 == 0) // a hit every eighth, a little off pitch each time
                                                    v.trigger(lane, 0.9f, p, rate,
                                                              0.004f * static_cast<float>(k % 5) - 0.008f);
                                            },
                                            [&](float* out, int n) {
                                                std::fill(out, out + n, 0.0f);
                                                vlktest::renderWith(path == Path::Fast, v, out, n, p);
                                            }),
                                        {} };
                  },
                  measuredBound("drum lane " + std::to_string(lane) + " kit " + std::to_string(kit), rate) });

    const struct
    {
        const char* name;
        float cut, res, env, drive;
    } acidSettings[] = { { "acid default", 0.35f, 0.7f, 0.6f, 0.3f },
                         { "acid screaming", 0.6f, 1.0f, 1.0f, 0.9f },
                         { "acid dark", 0.05f, 0.4f, 0.2f, 0.0f } };
    for (const auto& a : acidSettings)
        cases.push_back({ a.name + at, rate,
                          [=](Path path) {
                              vlk::AcidParams p;
                              p.acidCut = a.cut;
                              p.acidRes = a.res;
                              p.acidEnv = a.env;
                              p.acidDrive = a.drive;
                              p.acidWave = 0.3f;
                              return playMono<vlk::AcidVoice>(
                                  t, path, p,
                                  [&](vlk::AcidVoice& v, int k) {
                                      // Two thirty-seconds make one step: an even k starts it and
                                      // an odd k is its middle, where the gate may close.
                                      const int step = k / 2;
                                      if (k % 2 == 0) // sixteenths with slides and accents, a rest now and then
                                      {
                                          // Rests fall on steps 6 and 13. The steps before them, 5
                                          // and 12, both close their gate, so no held note runs
                                          // into a rest. The half-second renders end before step 6
                                          // and contain no rest.
                                          if (step % 7 != 6)
                                              v.noteOn(55.0f * static_cast<float>(1 + step % 4), step % 3 == 1,
                                                       step % 4 == 0, p);
                                      }
                                      else if (step % 3 != 1) // slid notes hold into the next step
                                      {
                                          v.closeGate();
                                      }
                                  },
                                  &vlktest::SoundRecording::referenceAcid);
                          },
                          measuredBound(a.name, rate) });

    for (int mode = 0; mode < vlk::kNumBassSounds; ++mode)
        cases.push_back({ "bass sound " + std::to_string(mode) + at, rate,
                          [=](Path path) {
                              vlk::BassParams p;
                              p.bassMode = mode;
                              return playMono<vlk::BassVoice>(
                                  t, path, p,
                                  [&](vlk::BassVoice& v, int k) {
                                      const int step = k / 2;
                                      if (k % 2 == 1)
                                      {
                                          // The gate closes only in the middle of steps 3, 7, 11
                                          // and 15, so the notes between run into each other. Step
                                          // 7 starts no note: the one from step 6 holds through
                                          // its first half and is then released.
                                          if (step % 4 == 3)
                                              v.closeGate();
                                      }
                                      else if (step % 8 != 7)
                                      {
                                          // The first argument cycles through 41.2, 82.4 and 123.6
                                          // and the third climbs from 0.5 to 0.9 over five steps.
                                          // The cycles of three, four and five steps drift against
                                          // each other, so the combinations vary along the render.
                                          v.noteOn(41.2f * static_cast<float>(1 + step % 3), step % 4 == 1,
                                                   0.5f + 0.1f * static_cast<float>(step % 5), p);
                                      }
                                  },
                                  &vlktest::SoundRecording::referenceBass);
                          },
                          measuredBound("bass sound " + std::to_string(mode), rate) });

    // The lane width enters the case name but not the bound lookup, so every width is held to the
    // same measured figures.
    for (vlk::LaneWidth width : vlktest::leadLaneWidths())
        for (int sound = 0; sound < vlk::kNumLeadSounds; ++sound)
            cases.push_back(
                { "lead sound " + std::to_string(sound) + at + vlktest::laneSuffix(width), rate,
                  [=](Path path) {
                      vlk::LeadParams p;
                      p.leadMode = sound;
                      p.leadVib = 0.4f;
                      p.bend = 0.25f;
                      vlk::LeadSynth s;
                      s.setLaneWidth(width);
                      s.prepare(rate);
                      return Rendered { play(
                                            t,
                                            [&](int k) {
                                                if (k % 8 == 0) // a chord every quarter, released an eighth later
                                                    for (int n = 0; n < 3; ++n)
                                                        s.noteOn(static_cast<float>(55 + 4 * n + k % 7), 0.8f, p);
                                                if (k % 8 == 4)
                                                    s.releaseAll();
                                            },
                                            [&](float* out, int n) {
                                                vlktest::renderWith(path == Path::Fast, s, out, n, p);
                                            }),
                                        {} };
                  },
                  measuredBound("lead sound " + std::to_string(sound), rate) });
    return cases;
}

// Also fixes the order of the tests: all cases at 48 kHz first, then the other rates as kRates
// lists them.
std::vector<VoiceCase> allCases()
{
    std::vector<VoiceCase> all;
    for (float rate : kRates)
    {
        const auto some = voiceCases(rate);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

class VoiceNull : public ::testing::TestWithParam<VoiceCase>
{
};

} // namespace

TEST_P(VoiceNull, FastStaysNearExactAndExactIsTheFormulas)
{
    const VoiceCase& c = GetParam();
    const Rendered exact = c.render(Path::Exact);
    const Rendered fast = c.render(Path::Fast);
    // Two silent renders would match perfectly, so silence has to stop the test before the
    // comparisons.
    ASSERT_GT(vlktest::rms(exact.out), 1e-3) << c.name << " should sound";
    // 10 ms in samples, such as 480 at 48 kHz and 441 at 44.1 kHz.
    const std::size_t window = static_cast<std::size_t>(c.rate * 0.01f);
    const vlktest::NullFigure f = vlktest::nullFigure(fast.out, exact.out, window);
    // Written to GoogleTest's XML report whether or not the checks pass, which gives the numbers
    // to compare with kMeasured when a voice changes.
    RecordProperty("difference_db", std::to_string(f.whole));
    RecordProperty("worst_window_db", std::to_string(f.window));
    EXPECT_LT(f.whole, c.bound.whole) << c.name << ": fast against exact";
    EXPECT_LT(f.window, c.bound.window) << c.name << ": fast against exact, worst 10 ms";
    // Empty for drum and lead cases, which end here.
    if (! exact.reference.empty())
    {
        const vlktest::NullFigure e = vlktest::nullFigure(exact.out, exact.reference, window);
        EXPECT_LT(e.whole, kExactToReference.whole) << c.name << ": exact against the reference";
        EXPECT_LT(e.window, kExactToReference.window) << c.name << ": exact against the reference, worst 10 ms";
        // Uses the reference replayed from the fast render's own recording, and the same bounds as
        // fast against exact.
        const vlktest::NullFigure r = vlktest::nullFigure(fast.out, fast.reference, window);
        EXPECT_LT(r.whole, c.bound.whole) << c.name << ": fast against the reference";
        EXPECT_LT(r.window, c.bound.window) << c.name << ": fast against the reference, worst 10 ms";
    }
}

// GoogleTest takes only letters, digits and underscores in a test name, so "acid dark at 44.1 kHz"
// can't be used as it stands and goes through testName.
INSTANTIATE_TEST_SUITE_P(EveryVoice, VoiceNull, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<VoiceCase>& p) { return vlktest::testName(p.param.name); });
