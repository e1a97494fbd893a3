// Host sessions played into a real processor through its play head: loops
// that send the position back hundreds of times, every block size a host
// may choose, a sample rate changed in the middle of a session, and the
// caller's floating-point mode.

#include "EngineDriver.h"
#include "HostSession.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace vlktest;

namespace
{

vlk::Step tie()
{
    vlk::Step s;
    s.gate = vlk::kTie;
    return s;
}

// ---- host loops ----------------------------------------------------------------

// A lead line as long as the loop, every pitch on one step only: a note on the
// loop's last step, a tie in the middle, a chord, and (for the wrap case) a
// tie on the first step that the last step's note runs into.
vlk::Pattern loopFixture(int steps, bool tieAcrossTheWrap)
{
    vlk::Pattern p = emptyPattern(steps, 120.0f);
    auto& lead = p.tracks[vlk::kLead].steps;
    if (tieAcrossTheWrap)
        lead[0] = tie();
    else
        lead[0] = noteStep(58);
    lead[2] = chordStep({ 60, 64, 67 });
    lead[5] = noteStep(72);
    lead[6] = tie();
    lead[10] = noteStep(74);
    lead[steps - 1] = noteStep(76);
    if (steps > 16)
    {
        lead[15] = noteStep(70);
        lead[21] = noteStep(77);
        lead[22] = tie();
    }
    return p;
}

// Where step k of the loop starts, in beats from the loop start.
double stepStart(int k, double swing)
{
    return k * 0.25 + ((k & 1) != 0 ? swing * 0.33 * 0.25 : 0.0);
}

// When the note on step `i` should be released, in beats after its own start:
// 0.225 after its step, or, when a tie follows, 0.2375 after the tie. (The
// fixtures hold no chained ties.)
double gateOf(const vlk::Pattern& p, int i, double swing)
{
    const auto& track = p.tracks[vlk::kLead];
    const int len = track.length;
    if (track.steps[(i + 1) % len].gate != vlk::kTie)
        return 0.225;
    const double tieStart = i + 1 < len ? stepStart(i + 1, swing) : len * 0.25;
    return tieStart + 0.2375 - stepStart(i, swing);
}

// Watches the eight lead voices after every block: when each note starts,
// when it leaves its held stages, and how far that lies from its gate.
struct LeadWatch
{
    struct Held
    {
        bool on = false;
        float note = 0.0f;
        double start = 0.0; // elapsed beats
        double time = 0.0;
    };

    Held voices[vlk::LeadSynth::kVoices];
    std::map<int, double> gateByNote; // expected length of each pitch
    int notesStarted = 0, notesEnded = 0;
    double worstMiss = 0.0;
    std::string worst;

    void afterBlock(const vlk::Engine& e, const HostSession::Block& b, double beatsPerSample)
    {
        const double end = b.elapsedBeats;
        for (int i = 0; i < vlk::LeadSynth::kVoices; ++i)
        {
            const auto& v = e.lead.voices[i];
            Held& h = voices[i];
            const bool held = v.active && v.adsr.stage >= 1 && v.adsr.stage <= 3;
            const bool restarted = held && h.on && v.seconds() < h.time;
            if (h.on && (! held || restarted || v.note != h.note))
                finish(h, end - (restarted ? v.seconds() * e.sampleRate * beatsPerSample : 0.0));
            if (held && ! h.on)
            {
                h.on = true;
                h.note = v.note;
                h.start = end - v.seconds() * e.sampleRate * beatsPerSample;
                ++notesStarted;
            }
            h.time = v.seconds();
            // A voice that never lets go is found here, not only at its end.
            if (h.on && end - h.start > gateOf(h.note) + 0.25 + 1.0)
                miss(h, end - h.start, "still held");
        }
    }

    double gateOf(float note) const
    {
        const auto it = gateByNote.find(static_cast<int>(note));
        return it == gateByNote.end() ? -100.0 : it->second;
    }

    void finish(Held& h, double at)
    {
        ++notesEnded;
        miss(h, at - h.start, "released");
        h.on = false;
    }

    void miss(const Held& h, double length, const char* what)
    {
        const double off = std::fabs(length - gateOf(h.note));
        if (off > worstMiss)
        {
            worstMiss = off;
            worst = std::string(what) + " after " + std::to_string(length) + " beats: note "
                    + std::to_string(static_cast<int>(h.note)) + ", gate " + std::to_string(gateOf(h.note));
        }
    }
};

struct LoopCase
{
    const char* name;
    int bars;
    float swing;
    bool tieAcrossTheWrap;
    bool splitAtLoopEnd;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostLoopScenario : public ::testing::TestWithParam<LoopCase>
{
};

// Hundreds of passes through a host loop: every lead note is released within
// a quarter of a beat of its gate (measured in the host's musical time, loops
// counted out), none hangs, and the pending releases never pile up. A note
// whose release lies at or past the loop end (swung onto the last step, or
// tied across the wrap) is released when the host jumps back, up to 0.2375
// beat before its gate.
TEST_P(HostLoopScenario, EveryLeadNoteIsReleasedWithinAQuarterBeatOfItsGate)
{
    const LoopCase c = GetParam();
    // A fast tempo at a low rate keeps hundreds of passes quick; every check
    // is in beats.
    constexpr double kRate = 22050.0, kBpm = 480.0;
    constexpr int kPasses = 200;
    constexpr int kBlock = 32;
    const int steps = 16 * c.bars;
    const double loopBeats = 4.0 * c.bars;

    VlkProcessor p;
    HostSession host(p, kRate, kBlock);
    const auto fixture = loopFixture(steps, c.tieAcrossTheWrap);
    host.installPattern(fixture);
    setParameter(p, "swing", c.swing);
    // A short release keeps voices free, so no note is stolen before its gate.
    setParameter(p, "leadMode", 4.0f); // BRAIN SQUARE
    setParameter(p, "leadRel", 0.0f);
    host.blockSizes({ kBlock });
    host.tempo(kBpm);
    host.loop(0.0, loopBeats, c.splitAtLoopEnd);
    host.play();
    host.startEngine();
    host.keepAudio(false);

    LeadWatch watch;
    for (int i = 0; i < steps; ++i)
    {
        const auto& s = fixture.tracks[vlk::kLead].steps[i];
        for (int k = 0; k < s.usableNotes() && s.gate == vlk::kNote; ++k)
            watch.gateByNote[s.notes[k]] = gateOf(fixture, i, c.swing);
    }
    int wraps = 0;
    std::size_t mostPending = 0;
    host.afterBlock = [&](const HostSession::Block& b) {
        watch.afterBlock(p.engine, b, kBpm / 60.0 / kRate);
        wraps += b.wrapped ? 1 : 0;
        mostPending = std::max(mostPending, p.engine.leadOffs.size());
    };
    host.run(static_cast<std::int64_t>(kPasses * loopBeats * 60.0 / kBpm * kRate));

    const int notesPerPass = static_cast<int>(watch.gateByNote.size());
    EXPECT_GE(wraps, kPasses - 1);
    EXPECT_GE(watch.notesStarted, (kPasses - 1) * notesPerPass);
    EXPECT_GE(watch.notesEnded, watch.notesStarted - notesPerPass);
    EXPECT_LE(watch.worstMiss, 0.25) << watch.worst;
    EXPECT_LE(mostPending, static_cast<std::size_t>(notesPerPass));
}

INSTANTIATE_TEST_SUITE_P(Loops, HostLoopScenario,
                         ::testing::Values(LoopCase { "OneBarTieAcrossTheWrap", 1, 0.0f, true, true },
                                           LoopCase { "OneBarSwungLastStep", 1, 0.35f, false, true },
                                           LoopCase { "TwoBarsLastStep", 2, 0.0f, false, true },
                                           LoopCase { "TwoBarsSwungTieAcrossTheWrap", 2, 0.35f, true, true },
                                           LoopCase { "OneBarSwungTieAcrossTheWrapUnsplitBlocks", 1, 0.35f, true,
                                                      false }),
                         [](const ::testing::TestParamInfo<LoopCase>& row) { return std::string(row.param.name); });

// ---- block sizes -----------------------------------------------------------------

// Two seconds of the first pattern, played from the start in blocks of the
// given sizes.
juce::AudioBuffer<float> twoSecondsIn(const std::vector<int>& sizes, bool withHost, double hostBpm)
{
    VlkProcessor p;
    HostSession host(p, 48000.0, 8192);
    host.blockSizes(sizes);
    host.playHead(withHost);
    host.tempo(hostBpm);
    host.play(withHost);
    host.startEngine();
    return host.run(96000);
}

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, std::string& where)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
    {
        where = "different sizes";
        return false;
    }
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp(a.getReadPointer(ch, i), b.getReadPointer(ch, i), sizeof(float)) != 0)
            {
                where = "channel " + std::to_string(ch) + ", sample " + std::to_string(i);
                return false;
            }
    return true;
}

} // namespace

// Nothing in the sound depends on where a block boundary falls when no MIDI
// arrives and no parameter moves: commands, parameters, MIDI and the host's
// transport are taken once per block, but none of them changes here, and
// everything else runs sample by sample.
//
// Following a playing host, the position is read from the host at every
// block and advanced by the tempo within it; where the host's own count and
// that advance round differently, a step or a release that falls exactly on
// a sample (at 120 bpm a lead release lands on sample 5400, 0.225 beat in)
// can come a sample earlier or later depending on where a block begins. At
// 175.78125 bpm and 48 kHz a sample is exactly 2^-14 beat, so both counts are
// exact and the audio must not differ at all.
TEST(HostBlockSizes, AnyBlockSizesGiveBitIdenticalAudio)
{
    const std::vector<std::vector<int>> sizes = {
        { 1 }, { 17 }, { 512 }, { 4096 }, { 1, 17, 512, 4096, 8192, 3, 1000, 64 }
    };
    struct Case
    {
        const char* name;
        bool withHost;
        double hostBpm;
    };
    for (const auto& c : { Case { "the engine's own transport, no play head", false, 0.0 },
                           Case { "following a playing host", true, 175.78125 } })
    {
        SCOPED_TRACE(c.name);
        const auto reference = twoSecondsIn({ 512 }, c.withHost, c.hostBpm);
        ASSERT_GT(reference.getRMSLevel(0, 0, reference.getNumSamples()), 1.0e-3f)
            << "nothing plays; nothing would differ";
        for (const auto& s : sizes)
        {
            std::string where;
            EXPECT_TRUE(identical(reference, twoSecondsIn(s, c.withHost, c.hostBpm), where))
                << "blocks of " << s.front() << (s.size() > 1 ? " and others" : "") << ": first difference at "
                << where;
        }
    }
}

// ---- a new sample rate in the middle of a session ----------------------------------

namespace
{

// The fundamental of a steady tone: the shortest lag whose autocorrelation
// comes close to the strongest one (so a tone an octave up is not taken for
// its own sub-octave), refined between the neighbouring lags.
double fundamentalHz(const float* x, int n, double rate)
{
    const int shortest = static_cast<int>(rate / 2000.0), longest = static_cast<int>(rate / 30.0);
    const int window = n - longest;
    std::vector<double> r(static_cast<size_t>(longest + 2), 0.0);
    double best = 0.0;
    for (int lag = shortest; lag <= longest + 1; ++lag)
    {
        double sum = 0.0, a = 0.0, b = 0.0;
        for (int i = 0; i < window; ++i)
        {
            sum += static_cast<double>(x[i]) * x[i + lag];
            a += static_cast<double>(x[i]) * x[i];
            b += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[static_cast<size_t>(lag)] = sum / std::sqrt(a * b + 1.0e-30);
        if (lag <= longest)
            best = std::max(best, r[static_cast<size_t>(lag)]);
    }
    for (int lag = shortest + 1; lag <= longest; ++lag)
    {
        const double l = r[static_cast<size_t>(lag - 1)], m = r[static_cast<size_t>(lag)],
                     h = r[static_cast<size_t>(lag + 1)];
        if (m >= 0.85 * best && m >= l && m >= h)
        {
            const double shift = 0.5 * (l - h) / (l - 2.0 * m + h);
            return rate / (lag + (std::isfinite(shift) ? shift : 0.0));
        }
    }
    return 0.0;
}

} // namespace

// A host that changes its sample rate stops, prepares again and goes on. The
// step clock and the voices must take the new rate: at 120 bpm a step is an
// eighth of a second, and note 45 is 110 Hz, whatever the rate.
TEST(HostRateChange, StepsAndPitchFollowTheNewRate)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        VlkProcessor p;
        HostSession host(p, 48000.0, 512);
        host.installPattern(emptyPattern(16, 120.0f));
        host.tempo(120.0);
        host.play();
        host.startEngine();
        host.run(48000);

        host.prepare(rate, 512);
        // The host stops but still reports its tempo: the engine runs on its
        // own clock, which counts the new rate's samples. (Following a playing
        // host it would take the position from the host at every block.)
        // Blocks of one sample show the exact sample at which each step starts.
        host.stop();
        host.blockSizes({ 1 });
        std::vector<std::int64_t> starts;
        int lastStep = p.display().playStep();
        host.afterBlock = [&](const HostSession::Block& b) {
            if (p.display().playStep() != lastStep)
                starts.push_back(b.start);
            lastStep = p.display().playStep();
        };
        host.run(static_cast<std::int64_t>(rate * 0.125 * 6.5));
        host.afterBlock = nullptr;

        // The first start comes where the clock stood at the change (its
        // position counted at the old rate); the steps after it count the new one.
        ASSERT_GE(starts.size(), 6u);
        const double exact = rate * 0.125; // 5512.5 or 12000 samples
        for (size_t i = 2; i < starts.size(); ++i)
        {
            const auto length = starts[i] - starts[i - 1];
            EXPECT_TRUE(length == static_cast<std::int64_t>(std::floor(exact))
                        || length == static_cast<std::int64_t>(std::ceil(exact)))
                << "step " << i << " lasts " << length << " samples";
        }
        EXPECT_EQ(starts[5] - starts[1], static_cast<std::int64_t>(4 * exact)) << "four steps, half a beat";

        // A live key on the acid voice, with the transport stopped and the
        // effects out of the way.
        p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
        for (const auto& [id, value] : { std::pair { "playTarget", 1.0f },
                                         { "scaleLock", 0.0f },
                                         { "echoMix", 0.0f },
                                         { "revMix", 0.0f },
                                         { "acidRes", 0.0f },
                                         { "acidEnv", 0.0f },
                                         { "acidCut", 0.3f },
                                         { "acidDrive", 0.0f } })
            setParameter(p, id, value);
        host.blockSizes({ 512 });
        host.midiAt(host.samplesPlayed() + 600, juce::MidiMessage::noteOn(1, 45, static_cast<juce::uint8>(100)));
        const auto out = host.run(static_cast<std::int64_t>(rate * 0.4));
        const int settled = static_cast<int>(rate * 0.15);
        EXPECT_NEAR(fundamentalHz(out.getReadPointer(0, settled), out.getNumSamples() - settled, rate), 110.0, 0.2);
    }
}

// ---- the caller's floating-point mode -----------------------------------------------

#if defined(__SSE__) || defined(__x86_64__)
// A block flushes denormals while it runs, and hands the host's own setting
// back: a host that relies on denormals (or on flushing them) keeps it.
TEST(HostFloatingPoint, ProcessBlockLeavesTheCallersModeAsItFoundIt)
{
    constexpr unsigned kFlushToZero = 0x8000u, kDenormalsAreZero = 0x0040u;
    constexpr unsigned kControlBits = 0xFFC0u; // everything but the sticky exception flags

    VlkProcessor p;
    HostSession host(p, 48000.0, 256);
    host.blockSizes({ 256 });
    host.tempo(120.0);
    host.play();
    host.startEngine();
    host.midiAt(10, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));

    const unsigned original = _mm_getcsr();
    for (const unsigned mode : { 0u, kFlushToZero, kDenormalsAreZero, kFlushToZero | kDenormalsAreZero })
    {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << mode);
        const unsigned before = (original & ~(kFlushToZero | kDenormalsAreZero)) | mode;
        const int rounding = std::fegetround();
        std::vector<unsigned> afterEachBlock;
        host.afterBlock = [&](const HostSession::Block&) { afterEachBlock.push_back(_mm_getcsr() & kControlBits); };
        _mm_setcsr(before);
        host.run(1024);
        _mm_setcsr(original);
        ASSERT_EQ(afterEachBlock.size(), 4u);
        for (const unsigned seen : afterEachBlock)
            EXPECT_EQ(seen, before & kControlBits);
        EXPECT_EQ(std::fegetround(), rounding);
    }
}
#endif

// ---- requests between blocks --------------------------------------------------------

// A host reloading a project in the middle of a looping session: the state
// saved at bar 2 and restored at bar 6, after a program was loaded at bar 4,
// brings back exactly what was saved, and blocks after it keep it so.
TEST(HostRequests, AProjectReloadedMidSessionBringsBackWhatWasSaved)
{
    VlkProcessor p;
    HostSession host(p, 48000.0, 512);
    host.blockSizes({ 480, 512, 97 });
    host.tempo(120.0);
    host.loop(0.0, 8.0);
    host.play();
    host.startEngine();
    setParameter(p, "drive", 0.7f);

    const std::int64_t bar = 96000; // four beats at 120 bpm
    juce::MemoryBlock saved;
    ObservableState atSave;
    host.at(2 * bar, [&] {
        saved = host.save();
        atSave = host.observeState();
    });
    host.at(4 * bar, [&] { host.program(12); });
    ObservableState afterProgram;
    host.at(5 * bar, [&] { afterProgram = host.observeState(); });
    ObservableState atRestore;
    host.at(6 * bar, [&] {
        host.restore(saved);
        atRestore = host.observeState();
    });
    host.run(7 * bar);

    ASSERT_GT(saved.getSize(), 8u);
    EXPECT_TRUE(afterProgram != atSave) << "the program changed nothing; the restore would prove nothing";
    EXPECT_TRUE(atRestore == atSave);
    EXPECT_TRUE(observe(p) == atSave) << "a block after the restore changed what a host sees";
    EXPECT_EQ(p.getCurrentProgram(), atSave.program);
}
