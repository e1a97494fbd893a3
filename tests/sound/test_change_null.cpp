// The fast sound against the exact one where something changes under a
// sounding note: the lead's sound switched under a held chord (every ordered
// pair), the bass sound switched mid-note (every ordered pair), and cutoff,
// resonance, vowel, wah and brightness stepped mid-note. The exact side is the
// plain reference voice (tests/support/Reference*.h) for the acid and the
// bass, and the lead's own per-voice path (LeadVoice::tick) for the lead. The
// 50 ms after each change are compared, over the whole stretch and in its
// worst 10 ms window, against a bound per kind of change a few dB above what
// the worst case of that kind measures.

#include "ReferenceAcid.h"
#include "ReferenceBass.h"
#include "SoundPaths.h"
#include "SoundSupport.h"
#include "core/SoundChoices.h"
#include "sound/AcidVoice.h"
#include "sound/BassVoice.h"
#include "sound/LeadSynth.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

constexpr float kRate = 48000.0f;
constexpr int kRun = 256;          // the engine's longest run
constexpr int kBefore = 4800 + 77; // 0.1 s, off the lanes' control points
constexpr int kAfter = 2400;       // 50 ms
constexpr std::size_t kWindow = 480;

// Renders `before` samples, applies the change, then keeps the `kAfter` samples
// that follow it: in engine-sized runs, each through `run(out, n)`.
std::vector<float> around(int before, const std::function<void()>& change, const std::function<void(float*, int)>& run)
{
    std::vector<float> out(static_cast<std::size_t>(before + kAfter));
    for (int i = 0; i < before;)
    {
        const int n = std::min(kRun, before - i);
        run(out.data() + i, n);
        i += n;
    }
    change();
    for (int i = before; i < before + kAfter;)
    {
        const int n = std::min(kRun, before + kAfter - i);
        run(out.data() + i, n);
        i += n;
    }
    return std::vector<float>(out.begin() + before, out.end());
}

struct Bound
{
    double whole, window; // dB
};

struct Change
{
    std::string kind, name;
    // The stretch after the change, the fast way (true) or the exact way (false).
    std::function<std::vector<float>(bool fast)> render;
    Bound bound;
};

// Bounds per kind of change, a few dB above the worst case measured of that
// kind. "BRAIN SQUARE" mixes in a copy quantised to 24 levels: an input a hair
// from a step's edge flips it, so its figures sit higher than the others'.
constexpr Bound kLeadSwitch { -82.0, -77.0 };
constexpr Bound kLeadSwitchToQuantised { -55.0, -51.0 };
constexpr Bound kBassSwitch { -78.0, -74.0 };
constexpr Bound kAcidStep { -114.0, -109.0 };
constexpr Bound kBassStep { -87.0, -83.0 };
constexpr Bound kLeadStep { -81.0, -78.0 };
constexpr Bound kLeadStepQuantised { -59.0, -52.0 };

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.kind << ": " << c.name;
}

const char* const kLeadNames[] = { "VELVET EP",    "ANALOG HAZE", "VOX FORMANT", "MUSIC BOX",
                                   "BRAIN SQUARE", "RAVE STAB",   "GLASS BELL" };
const char* const kBassNames[] = { "SUB", "REESE", "RUBBER WAH", "SLAP", "FM BASS" };

// A three-note chord held on the lead with full vibrato, `change` applied to the
// settings after kBefore samples; the fast way runs `width` lanes.
std::vector<float> leadAround(bool fast, vlk::LaneWidth width, vlk::LeadParams p,
                              const std::function<void(vlk::LeadParams&)>& change)
{
    vlk::LeadSynth s;
    s.setLaneWidth(width);
    s.prepare(kRate);
    for (float note : { 55.0f, 59.0f, 62.0f })
        s.noteOn(note, 0.8f, p);
    return around(
        kBefore, [&] { change(p); }, [&](float* out, int n) { vlktest::renderWith(fast, s, out, n, p); });
}

// A mono voice, the engine's (fast) or the reference (exact), with one note
// started by `start`; `change` applied `into` samples in.
template <typename Voice, typename Reference, typename Settings, typename Start>
std::vector<float> monoAround(bool fast, Settings p, int into, Start start,
                              const std::function<void(Settings&)>& change)
{
    if (fast)
    {
        Voice v;
        v.prepare(kRate);
        start(v, p);
        return around(
            into, [&] { change(p); }, [&](float* out, int n) { vlktest::renderWith(true, v, out, n, p); });
    }
    Reference v(kRate);
    start(v, p);
    return around(
        into, [&] { change(p); },
        [&](float* out, int n) {
            for (int i = 0; i < n; ++i)
                out[i] = v.tick(p);
        });
}

// One bass note held at full velocity, `change` applied 40 ms in, while the
// tone envelope falls (where the fast path follows the filter in straight lines).
std::vector<float> bassAround(bool fast, vlk::BassParams p, const std::function<void(vlk::BassParams&)>& change)
{
    return monoAround<vlk::BassVoice, vlktest::ref::BassVoice>(
        fast, p, 1920 + 5, [](auto& v, const vlk::BassParams& q) { v.noteOn(55.0f, false, 1.0f, q); }, change);
}

// An accented acid note held, `change` applied 30 ms in.
std::vector<float> acidAround(bool fast, vlk::AcidParams p, const std::function<void(vlk::AcidParams&)>& change)
{
    return monoAround<vlk::AcidVoice, vlktest::ref::AcidVoice>(
        fast, p, 1440 + 3, [](auto& v, const vlk::AcidParams& q) { v.noteOn(110.0f, false, true, q); }, change);
}

// each(from, to) for every ordered pair of two different sounds out of n.
template <typename Each>
void everyOrderedPair(int n, Each each)
{
    for (int from = 0; from < n; ++from)
        for (int to = 0; to < n; ++to)
            if (from != to)
                each(from, to);
}

std::vector<Change> changes()
{
    std::vector<Change> all;
    for (vlk::LaneWidth width : vlktest::leadLaneWidths())
        everyOrderedPair(vlk::kNumLeadSounds, [&](int from, int to) {
            all.push_back({ "lead sound switch",
                            std::string(kLeadNames[from]) + " to " + kLeadNames[to] + vlktest::laneSuffix(width),
                            [=](bool fast) {
                                vlk::LeadParams p;
                                p.leadMode = from;
                                p.leadVib = 1.0f;
                                return leadAround(fast, width, p, [=](vlk::LeadParams& q) { q.leadMode = to; });
                            },
                            to == vlk::kBrainSquare ? kLeadSwitchToQuantised : kLeadSwitch });
        });
    everyOrderedPair(vlk::kNumBassSounds, [&](int from, int to) {
        all.push_back({ "bass sound switch", std::string(kBassNames[from]) + " to " + kBassNames[to],
                        [=](bool fast) {
                            vlk::BassParams p;
                            p.bassMode = from;
                            p.bassWah = 0.8f;
                            return bassAround(fast, p, [=](vlk::BassParams& q) { q.bassMode = to; });
                        },
                        kBassSwitch });
    });

    auto acidStep = [&](const char* name, std::function<void(vlk::AcidParams&)> change) {
        all.push_back({ "acid step", name,
                        [=](bool fast) {
                            vlk::AcidParams p;
                            p.acidCut = 0.3f;
                            p.acidRes = 0.5f;
                            return acidAround(fast, p, change);
                        },
                        kAcidStep });
    };
    acidStep("cutoff 0.3 to 0.8", [](vlk::AcidParams& p) { p.acidCut = 0.8f; });
    acidStep("resonance 0.5 to 1", [](vlk::AcidParams& p) { p.acidRes = 1.0f; });

    auto bassStep = [&](int mode, const char* name, std::function<void(vlk::BassParams&)> change) {
        all.push_back({ "bass step", std::string(kBassNames[mode]) + " " + name,
                        [=](bool fast) {
                            vlk::BassParams p;
                            p.bassMode = mode;
                            p.bassCut = 0.2f;
                            p.bassWah = 0.2f;
                            return bassAround(fast, p, change);
                        },
                        kBassStep });
    };
    for (int mode : { vlk::kRubberWah, vlk::kFmBass })
        bassStep(mode, "wah 0.2 to 0.9", [](vlk::BassParams& p) { p.bassWah = 0.9f; });
    for (int mode : { vlk::kReese, vlk::kRubberWah, vlk::kSlap })
        bassStep(mode, "cutoff 0.2 to 0.8", [](vlk::BassParams& p) { p.bassCut = 0.8f; });

    for (vlk::LaneWidth width : vlktest::leadLaneWidths())
    {
        auto leadStep = [&](int sound, const char* name, std::function<void(vlk::LeadParams&)> change) {
            all.push_back({ "lead step", std::string(kLeadNames[sound]) + " " + name + vlktest::laneSuffix(width),
                            [=](bool fast) {
                                vlk::LeadParams p;
                                p.leadMode = sound;
                                p.leadBright = 0.2f;
                                p.leadVowel = 0.1f;
                                p.leadVib = 0.5f;
                                return leadAround(fast, width, p, change);
                            },
                            sound == vlk::kBrainSquare ? kLeadStepQuantised : kLeadStep });
        };
        leadStep(vlk::kVoxFormant, "vowel 0.1 to 0.9", [](vlk::LeadParams& p) { p.leadVowel = 0.9f; });
        for (int sound = 0; sound < vlk::kNumLeadSounds; ++sound)
            leadStep(sound, "brightness 0.2 to 0.9", [](vlk::LeadParams& p) { p.leadBright = 0.9f; });
        leadStep(vlk::kBrainSquare, "vibrato 0.5 to 1", [](vlk::LeadParams& p) { p.leadVib = 1.0f; });
    }
    return all;
}

class ChangeNull : public ::testing::TestWithParam<Change>
{
};

} // namespace

TEST_P(ChangeNull, FastFollowsExactThroughTheChange)
{
    const Change& c = GetParam();
    const std::vector<float> exact = c.render(false);
    const std::vector<float> fast = c.render(true);
    ASSERT_GT(vlktest::rms(exact), 1e-3) << c.name << " should sound after the change";
    const vlktest::NullFigure f = vlktest::nullFigure(fast, exact, kWindow);
    RecordProperty("difference_db", std::to_string(f.whole));
    RecordProperty("worst_window_db", std::to_string(f.window));
    EXPECT_LT(f.whole, c.bound.whole) << c.kind << ": " << c.name;
    EXPECT_LT(f.window, c.bound.window) << c.kind << ": " << c.name << ", worst 10 ms";
}

INSTANTIATE_TEST_SUITE_P(Every, ChangeNull, ::testing::ValuesIn(changes()),
                         [](const ::testing::TestParamInfo<Change>& p) {
                             return vlktest::testName(p.param.kind + " " + p.param.name);
                         });
