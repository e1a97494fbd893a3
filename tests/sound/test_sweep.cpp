// Every voice and the bus, driven hard at every sample rate: each parameter at its
// minimum and maximum, every kit, sound, mode and echo head, notes from far below
// to far above the keyboard, pitch bend, build, drop and stutter. Every sample must
// be finite and bounded, and after a long silence no state may be left subnormal.

#include "core/Random.h"
#include "plugin/ParamTable.h"
#include "sound/AcidVoice.h"
#include "sound/BassVoice.h"
#include "sound/DrumVoice.h"
#include "sound/LeadSynth.h"
#include "sound/MixBus.h"
#include "SoundRecording.h"
#include "SoundSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace vlk;
using vlktest::isSubnormal;

// About three times the loudest a voice (the rim: a resonant band-pass with a gain
// of 4, times 2.5) or the lead's sum of eight gets in this sweep; a blow-up passes
// these at once on its way to infinity.
constexpr float kVoiceBound = 40.0f;
constexpr float kLeadSumBound = 15.0f;
constexpr float kBusCeiling = 0.89f + 1e-6f;

// Notes from two octaves below MIDI 0 to two octaves above MIDI 127 (live transposition).
constexpr int kNotes[] = { -24, 151, 0, 127, 36, 69, 103, -10, 140 };

float hz(int note, float tune)
{
    return 440.0f * std::exp2((12.0f * tune + static_cast<float>(note) - 69.0f) / 12.0f);
}

// Rows the sound code never reads: the generator's and the keyboard's.
bool soundReads(const ParamDef& row)
{
    for (const char* id :
         { "styleA", "styleB", "fusion", "chaos", "mood", "key", "swing", "density", "playTarget", "scaleLock" })
        if (std::strcmp(row.id, id) == 0)
            return false;
    return true;
}

struct Case
{
    std::string name;
    std::function<void(Params&)> apply;
    double seconds;
};

std::vector<Case> parameterCases()
{
    std::vector<Case> cases;
    for (int i = 0; i < kNumParams; ++i)
    {
        const ParamDef& row = kParams[i];
        if (! soundReads(row))
            continue;
        if (row.kind == ParamKind::Float)
        {
            cases.push_back({ std::string(row.id) + " min", [&row](Params& p) { row.setter(p, row.min); }, 0.03 });
            cases.push_back({ std::string(row.id) + " max", [&row](Params& p) { row.setter(p, row.max); }, 0.03 });
        }
        else
        {
            for (int v = static_cast<int>(row.min); v <= static_cast<int>(row.max); ++v)
                cases.push_back({ std::string(row.id) + " " + std::to_string(v),
                                  [&row, v](Params& p) { row.setter(p, static_cast<float>(v)); }, 0.03 });
        }
    }
    cases.push_back({ "bend down", [](Params& p) { p.lead.bend = -1.0f; }, 0.03 });
    cases.push_back({ "bend up", [](Params& p) { p.lead.bend = 1.0f; }, 0.03 });
    auto allFloats = [](bool atMax) {
        return [atMax](Params& p) {
            for (int i = 0; i < kNumParams; ++i)
                if (kParams[i].kind == ParamKind::Float)
                    kParams[i].setter(p, atMax ? kParams[i].max : kParams[i].min);
            p.lead.bend = atMax ? 1.0f : -1.0f;
        };
    };
    for (int heads : { 7, 0 })
        for (int kit : { 2, 4 })
            cases.push_back({ "all max, heads " + std::to_string(heads) + ", kit " + std::to_string(kit),
                              [=](Params& p) {
                                  allFloats(true)(p);
                                  p.echoHeads = heads;
                                  p.drum.kit = kit;
                                  p.lead.leadMode = heads == 7 ? 2 : 4;
                                  p.bass.bassMode = kit;
                              },
                              0.5 });
    cases.push_back({ "all min", allFloats(false), 0.5 });
    return cases;
}

void applyDefaults(Params& p)
{
    for (int i = 0; i < kNumParams; ++i)
        kParams[i].setter(p, kParams[i].def);
}

// Every voice and the bus, rendered with the maths of M the way the engine
// renders them: runs of at most 256 samples, split where the script acts.
template <typename M>
struct Rig
{
    static constexpr int kRun = 256;
    float rate = 48000.0f;
    Params p;
    DrumVoice drums[8];
    AcidVoice acid;
    BassVoice bass;
    LeadSynth lead;
    MixBus bus;
    BusControl ctl;
    std::uint32_t dice = 2463534242u;
    long long clock = 0;     // samples since the start
    long long caseClock = 0; // samples since the current case started
    int step = 0;
    std::string failure;
    // Everything rendered so far: each voice on its own, the bus's two sides.
    std::vector<float> drumOut[8], acidOut, bassOut, leadOut, left, right;

    explicit Rig(float r) : rate(r)
    {
        acid.prepare(r);
        bass.prepare(r);
        lead.prepare(r);
        bus.prepare(r);
        applyDefaults(p);
    }

    float uniform() { return uniform01(dice); }
    long long period() const { return static_cast<long long>(rate / 32.0f); }

    // A busy script of 31 ms steps, restarting with every case so that each setting
    // also meets fresh note starts: every lane, slid and accented acid, bass, lead
    // chords at extreme notes, build, drop and stutter switching on and off.
    void events()
    {
        const long long pos = caseClock % period();
        if (pos == 0)
        {
            const int s = step++;
            for (int lane = 0; lane < 8; ++lane)
            {
                if (lane == 3)
                    drums[4].active = false; // the closed hat chokes the open hat
                if ((s + lane) % 3 != 2)
                    drums[lane].trigger(lane, (s + lane) % 4 == 0 ? 1.0f : 0.7f, p.drum, rate,
                                        (uniform() - 0.5f) * 0.02f);
            }
            const int note = kNotes[s % 9];
            acid.noteOn(hz(note, p.acid.acidTune), s % 4 == 1, s % 3 == 0, p.acid);
            bass.noteOn(hz(kNotes[(s + 4) % 9], p.bass.bassTune), s % 5 == 2, 0.3f + 0.7f * uniform(), p.bass);
            if (s % 2 == 0)
                for (int k = 0; k < 4; ++k)
                    lead.noteOn(static_cast<float>(kNotes[(s + 2 * k) % 9]), 0.5f + 0.5f * uniform(), p.lead);
            if (s % 7 == 3)
                bus.startStutter(p.stutLen, 120.0f);
            if (s % 7 == 5)
                bus.stopStutter();
            ctl.build = s % 11 >= 6;
            if (s % 11 == 10)
            {
                ctl.build = false;
                ctl.drop = 1.0f;
            }
        }
        else if (pos == period() / 2)
        {
            acid.closeGate();
            bass.closeGate();
            const int s = step - 1;
            for (int k = 0; k < 4; ++k)
                lead.noteOff(static_cast<float>(kNotes[(s + 2 * k) % 9]));
        }
    }

    void check(bool ok, const std::string& what, float value, int at)
    {
        if (! ok && failure.empty())
        {
            std::ostringstream m;
            m << what << " = " << value << " at sample " << clock + at;
            failure = m.str();
        }
    }

    // n samples (within one run of the script) through every voice and the bus;
    // records the first bad value.
    void run(const std::string& caseName, int n)
    {
        float drumRun[8][kRun], drumSum[kRun], acidRun[kRun], bassRun[kRun], leadRun[kRun], l[kRun], r[kRun];
        std::fill(drumSum, drumSum + n, 0.0f);
        for (int lane = 0; lane < 8; ++lane)
        {
            std::fill(drumRun[lane], drumRun[lane] + n, 0.0f);
            drums[lane].template render<M>(drumRun[lane], n, p.drum);
            for (int i = 0; i < n; ++i)
            {
                const float y = drumRun[lane][i];
                check(std::isfinite(y) && std::fabs(y) < kVoiceBound, caseName + ": drum " + std::to_string(lane), y,
                      i);
                drumSum[i] += y;
            }
            drumOut[lane].insert(drumOut[lane].end(), drumRun[lane], drumRun[lane] + n);
        }
        acid.template render<M>(acidRun, n, p.acid);
        bass.template render<M>(bassRun, n, p.bass);
        lead.template render<M>(leadRun, n, p.lead);
        for (int i = 0; i < n; ++i)
        {
            check(std::isfinite(acidRun[i]) && std::fabs(acidRun[i]) < kVoiceBound, caseName + ": acid", acidRun[i], i);
            check(std::isfinite(bassRun[i]) && std::fabs(bassRun[i]) < kVoiceBound, caseName + ": bass", bassRun[i], i);
            check(std::isfinite(leadRun[i]) && std::fabs(leadRun[i]) < kLeadSumBound, caseName + ": lead", leadRun[i],
                  i);
        }
        // the build time moves on before each sample while the build is held
        ctl.buildStep = 1.0f / rate;
        if (! ctl.build)
            ctl.buildTime = 0.0f;
        const MixBlock block { drumSum, acidRun, bassRun, leadRun, false };
        bus.template renderBlock<M>(block, n, p, 120.0f, ctl, l, r);
        for (int i = 0; i < n; ++i)
        {
            check(std::isfinite(l[i]) && std::fabs(l[i]) <= kBusCeiling, caseName + ": left", l[i], i);
            check(std::isfinite(r[i]) && std::fabs(r[i]) <= kBusCeiling, caseName + ": right", r[i], i);
        }
        acidOut.insert(acidOut.end(), acidRun, acidRun + n);
        bassOut.insert(bassOut.end(), bassRun, bassRun + n);
        leadOut.insert(leadOut.end(), leadRun, leadRun + n);
        left.insert(left.end(), l, l + n);
        right.insert(right.end(), r, r + n);
        clock += n;
        caseClock += n;
    }

    // Runs up to the script's next action (or `end`), at most kRun samples.
    int runLength(long long end) const
    {
        const long long pos = caseClock % period();
        const long long toAction = pos < period() / 2 ? period() / 2 - pos : period() - pos;
        return static_cast<int>(std::min<long long>({ kRun, toAction, end - caseClock }));
    }

    void play(const Case& c)
    {
        p = Params {};
        applyDefaults(p);
        c.apply(p);
        caseClock = 0;
        const long long n = static_cast<long long>(c.seconds * rate);
        while (caseClock < n)
        {
            events();
            run(c.name, runLength(n));
        }
    }

    // Everything stops; the tails die away.
    void silence(double seconds)
    {
        p = Params {};
        applyDefaults(p);
        // Short reverb and echo tails, so that every state would reach the subnormal
        // range well within the silence if nothing flushed it.
        p.revSize = 0.0f;
        p.echoFb = 0.0f;
        p.filter = -0.4f; // keeps the DJ filter's state in play
        ctl = BusControl {};
        bus.stopStutter();
        acid.closeGate();
        bass.closeGate();
        lead.releaseAll();
        const long long n = static_cast<long long>(seconds * rate);
        for (long long done = 0; done < n;)
        {
            const int len = static_cast<int>(std::min<long long>(kRun, n - done));
            run("silence", len);
            done += len;
        }
    }

    // No voice had to be reset for a fault, and the bus never had to contain one.
    int faults() const
    {
        int f = acid.faults + bass.faults + lead.faults + static_cast<int>(bus.framesContained());
        for (const DrumVoice& d : drums)
            f += d.faults;
        return f;
    }

    std::vector<std::string> subnormalStates() const
    {
        std::vector<std::string> found;
        auto look = [&](float x, const std::string& what) {
            if (isSubnormal(x))
                found.push_back(what);
        };
        auto lookEnv = [&](const Env& e, const std::string& what) { look(e.level, what + " level"); };
        auto lookSvf = [&](const Svf& f, const std::string& what) {
            look(f.ic1, what + " ic1");
            look(f.ic2, what + " ic2");
        };
        for (int i = 0; i < 8; ++i)
        {
            const std::string d = "drum " + std::to_string(i);
            lookEnv(drums[i].amp, d + " amp");
            lookEnv(drums[i].sweep, d + " sweep");
            lookEnv(drums[i].click, d + " click");
            lookSvf(drums[i].svf1, d + " svf1");
            lookSvf(drums[i].svf2, d + " svf2");
            look(drums[i].crushHeld, d + " crushHeld");
        }
        for (const float* s : { &acid.s1, &acid.s2, &acid.s3, &acid.s4, &acid.hpState, &acid.hold, &acid.accentCharge })
            look(*s, "acid state");
        lookEnv(acid.filterEnv, "acid filterEnv");
        lookEnv(acid.ampEnv, "acid ampEnv");
        look(bass.amp, "bass amp");
        lookSvf(bass.svf, "bass svf");
        lookEnv(bass.toneEnv, "bass toneEnv");
        lookEnv(bass.pitchEnv, "bass pitchEnv");
        for (int i = 0; i < LeadSynth::kVoices; ++i)
        {
            const LeadVoice& v = lead.voices[i];
            const std::string n = "lead " + std::to_string(i);
            look(v.adsr.level, n + " adsr");
            lookEnv(v.modEnv, n + " modEnv");
            lookSvf(v.svf, n + " svf");
            lookSvf(v.formant1, n + " formant1");
            lookSvf(v.formant2, n + " formant2");
            lookSvf(v.formant3, n + " formant3");
            look(v.held, n + " held");
        }
        if (! bus.denormalFree())
            found.push_back("mix bus");
        return found;
    }
};

template <typename M>
void sweep(float rate)
{
    auto rig = std::make_unique<Rig<M>>(rate);
    for (const Case& c : parameterCases())
    {
        rig->play(c);
        ASSERT_TRUE(rig->failure.empty()) << rig->failure;
    }
    rig->silence(12.0);
    ASSERT_TRUE(rig->failure.empty()) << rig->failure;
    EXPECT_EQ(rig->faults(), 0) << "a voice or the bus had to silence a value that was not finite";
    for (const std::string& s : rig->subnormalStates())
        ADD_FAILURE() << "subnormal state left after the silence: " << s;
    for (int i = 0; i < LeadSynth::kVoices; ++i)
        EXPECT_FALSE(rig->lead.voices[i].active) << i;
}

class SoundSweep : public ::testing::TestWithParam<float>
{
};

TEST_P(SoundSweep, ExtremesStayFiniteBoundedAndLeaveNoSubnormalTail)
{
    sweep<ExactMaths>(GetParam());
}

TEST_P(SoundSweep, ExtremesStayFiniteBoundedAndLeaveNoSubnormalTailTheFastWayToo)
{
    sweep<FastMaths>(GetParam());
}

// The same extremes the fast way and the exact way side by side: each case's
// stretch of every voice and of the bus compared, against bounds a few dB
// above the worst measured (one setting at an extreme, or every setting at
// once: there "BRAIN SQUARE" and "VOX FORMANT" play notes above the Nyquist
// frequency with full bend and vibrato, and the wah filter rings at its
// sharpest). The exact acid, bass and bus over the whole sweep also follow
// their reference implementations.
struct SweepBounds
{
    vlktest::NullFigure drum, acid, bass, lead, bus;
};

constexpr SweepBounds kOneExtreme {
    { -127.0, -121.0 }, { -109.5, -105.5 }, { -90.0, -88.0 }, { -79.0, -77.0 }, { -90.0, -84.0 }
};
constexpr SweepBounds kAllExtremes {
    { -131.0, -118.0 }, { -117.0, -101.0 }, { -62.0, -46.0 }, { -51.0, -35.0 }, { -137.0, -120.0 }
};

void expectBelow(const vlktest::NullFigure& f, const vlktest::NullFigure& bound, const std::string& what)
{
    EXPECT_LT(f.whole, bound.whole) << what;
    EXPECT_LT(f.window, bound.window) << what << ", worst 10 ms";
}

TEST(SoundSweepNull, FastFollowsExactAtTheExtremes)
{
    constexpr float kRate = 48000.0f;
    auto exact = std::make_unique<Rig<ExactMaths>>(kRate);
    auto fast = std::make_unique<Rig<FastMaths>>(kRate);
    vlktest::SoundRecording rec;
    exact->acid.tap = exact->bass.tap = exact->bus.tap = &rec;
    const std::size_t window = static_cast<std::size_t>(kRate * 0.01f);
    for (const Case& c : parameterCases())
    {
        const std::size_t from = exact->left.size();
        exact->play(c);
        fast->play(c);
        ASSERT_TRUE(exact->failure.empty() && fast->failure.empty()) << exact->failure << fast->failure;
        // this case's stretch; one that is all but silent has nothing to compare
        auto figure = [&](const std::vector<float>& f, const std::vector<float>& e) {
            const std::vector<float> x(f.begin() + static_cast<std::ptrdiff_t>(from), f.end());
            const std::vector<float> y(e.begin() + static_cast<std::ptrdiff_t>(from), e.end());
            return vlktest::rms(y) > 1e-4 ? vlktest::nullFigure(x, y, window) : vlktest::NullFigure {};
        };
        const SweepBounds& b = c.name.rfind("all ", 0) == 0 ? kAllExtremes : kOneExtreme;
        for (int lane = 0; lane < 8; ++lane)
            expectBelow(figure(fast->drumOut[lane], exact->drumOut[lane]), b.drum,
                        c.name + ": drum " + std::to_string(lane));
        expectBelow(figure(fast->acidOut, exact->acidOut), b.acid, c.name + ": acid");
        expectBelow(figure(fast->bassOut, exact->bassOut), b.bass, c.name + ": bass");
        expectBelow(figure(fast->leadOut, exact->leadOut), b.lead, c.name + ": lead");
        expectBelow(figure(fast->left, exact->left), b.bus, c.name + ": left");
        expectBelow(figure(fast->right, exact->right), b.bus, c.name + ": right");
    }
    // worst measured: acid -135.7 and -115.4, bass -150.3 and -144.5, bus -148.0 and -135.9
    expectBelow(vlktest::nullFigure(exact->acidOut, rec.referenceAcid(kRate), window), { -132.0, -111.0 },
                "exact acid against the reference");
    expectBelow(vlktest::nullFigure(exact->bassOut, rec.referenceBass(kRate), window), { -146.0, -140.0 },
                "exact bass against the reference");
    expectBelow(vlktest::nullFigure(rec.busOut(), rec.referenceBus(kRate), window), { -144.0, -131.0 },
                "exact bus against the reference");
}

INSTANTIATE_TEST_SUITE_P(Rates, SoundSweep, ::testing::Values(22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f));

} // namespace
