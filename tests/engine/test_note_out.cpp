// The notes the engine reports for a MIDI output: note for note what its
// voices play, at the samples where they play it, and every started note
// ended through stops, jumps and the stutter.

#include "EngineDriver.h"

#include "core/MidiNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace vlk;
using vlktest::chordStep;
using vlktest::drumStep;
using vlktest::EngineDriver;
using vlktest::noteStep;
using vlktest::TimedNote;

namespace
{
constexpr int kStep = 6000; // samples per step at 120 bpm, 48 kHz
constexpr int kBar = 16 * kStep;

// ---- what the voices play, read from their state sample by sample -----------
//
// A soundless engine leaves its voices alone between notes, so every change
// of their state in a one-sample block is a note starting or ending there.
// Marks are put into fields the voices only write when a note starts; the
// state after the sample shows which ones did.
class VoiceWatch
{
public:
    explicit VoiceWatch(Engine& e) : engine(e) {}

    void arm()
    {
        for (auto& d : engine.drums)
            d.velocity = -1.0f;
        engine.acid.target = -1.0f;
        engine.acid.freq = -2.0f;
        engine.bass.target = -1.0f;
        engine.bass.freq = -2.0f;
        for (auto& v : engine.lead.voices)
            v.age = -1;
        acidGateBefore = engine.acid.gateOpen();
        bassGateBefore = engine.bass.gateOpen();
        stepBefore = engine.lastStep;
    }

    void read(std::int64_t sample)
    {
        const bool stepStarted = engine.lastStep != stepBefore;

        for (int lane = 0; lane < kNumDrumLanes; ++lane)
        {
            const float v = engine.drums[lane].velocity;
            if (v < 0.0f)
                continue;
            int velocity = 0;
            if (v == 1.0f)
                velocity = kAccentVelocity;
            else if (stepStarted)
                velocity = static_cast<int>(std::lround(v / 0.85f * 127.0f));
            else
                velocity = static_cast<int>(std::lround(v * 127.0f)); // a roll's repeat at 0.8 of the step
            drumHits.push_back({ sample, kDrums, kGmDrumNotes[lane], velocity });
        }

        mono(sample, kAcid, engine.acid.target, engine.acid.freq, acidGateBefore, engine.acid.gateOpen(),
             engine.params.acid.acidTune, acidNote);
        mono(sample, kBass, engine.bass.target, engine.bass.freq, bassGateBefore, engine.bass.gateOpen(),
             engine.params.bass.bassTune, bassNote);

        // Lead: a voice with age 0 started; a voice that went into release ended its note.
        std::vector<int> started;
        for (auto& v : engine.lead.voices)
        {
            if (v.age == 0)
                started.push_back(static_cast<int>(std::lround(v.note)));
        }
        std::sort(started.begin(), started.end());
        const Step& step = engine.lastSteps[kLead];
        const int leadVelocity = step.accent != 0 ? kAccentVelocity : step.velocity;
        for (int n : started)
            on(sample, kLead, n, leadVelocity);
        for (auto& v : engine.lead.voices)
            if (v.active && v.adsr.stage == 4)
            {
                // Released: the voice is free again, as it would be once its release died.
                v.active = false;
                const int n = static_cast<int>(std::lround(v.note));
                if (! leadHeldElsewhere(n))
                    off(sample, kLead, n);
            }
    }

    std::vector<TimedNote> melodic; // acid, bass and lead, starts and ends
    std::vector<TimedNote> drumHits;

private:
    static int noteOfHz(float hz, float tune)
    {
        return static_cast<int>(std::lround(12.0 * std::log2(hz / 440.0) + 69.0 - tune * 12.0));
    }

    bool leadHeldElsewhere(int note) const
    {
        for (const auto& v : engine.lead.voices)
            if (v.active && v.adsr.stage != 4 && std::lround(v.note) == note)
                return true;
        return false;
    }

    void mono(std::int64_t sample, int part, float target, float freq, bool gateBefore, bool gateAfter, float tune,
              int& current)
    {
        const Step& step = engine.lastSteps[part];
        const int velocity = step.accent != 0 ? kAccentVelocity : step.velocity;
        if (target >= 0.0f)
        {
            const int n = noteOfHz(target, tune);
            const bool glided = freq < 0.0f; // a restart sets the pitch at once
            if (glided && gateBefore)
            {
                if (n != current)
                {
                    on(sample, part, n, velocity);
                    off(sample, part, current);
                }
            }
            else
            {
                off(sample, part, current);
                on(sample, part, n, velocity);
            }
            current = n;
        }
        if (! gateAfter && current >= 0 && (gateBefore || target >= 0.0f))
        {
            off(sample, part, current);
            current = -1;
        }
    }

    void on(std::int64_t sample, int part, int note, int velocity)
    {
        if (sounding[part][note])
            off(sample, part, note);
        melodic.push_back({ sample, part, note, velocity });
        sounding[part][note] = true;
    }
    void off(std::int64_t sample, int part, int note)
    {
        if (note < 0 || ! sounding[part][note])
            return;
        melodic.push_back({ sample, part, note, 0 });
        sounding[part][note] = false;
    }

    Engine& engine;
    bool acidGateBefore = false, bassGateBefore = false;
    std::int64_t stepBefore = -1;
    int acidNote = -1, bassNote = -1;
    bool sounding[kNumTracks][128] = {};
};

// ---- fixtures -----------------------------------------------------------------

struct PadPress
{
    std::int64_t sample; // a multiple of the block sizes used below
    int pad;
    bool down;
};

constexpr std::int64_t blocks(int n)
{
    return 512LL * n;
}

struct Case
{
    const char* name;
    std::function<void(Pattern&)> write;
    std::vector<PadPress> pads;
};

// Four parts on every step: a bar of hats and kicks, an acid line, a bass
// line and a lead, each case then changes what it shows.
Pattern basePattern()
{
    Pattern p = vlktest::emptyPattern(16, 120.0f);
    for (int k = 0; k < 16; ++k)
    {
        p.tracks[kDrums].steps[k] =
            drumStep(static_cast<std::uint16_t>((1u << kClosedHat) | (k % 4 == 0 ? 1u : 0u)), 100);
        if (k % 2 == 0)
            p.tracks[kAcid].steps[k] = noteStep(40 + k, 100);
        if (k % 4 == 0)
            p.tracks[kBass].steps[k] = noteStep(33 + k / 4, 110);
        if (k % 4 == 2)
            p.tracks[kLead].steps[k] = noteStep(64 + k, 90);
    }
    return p;
}

const Case kCases[] = {
    { "plain", [](Pattern&) {}, {} },
    { "rolls",
      [](Pattern& p) {
          p.tracks[kDrums].steps[1] = drumStep(1u << kSnare, 100, 2);
          p.tracks[kDrums].steps[5] = drumStep(1u << kSnare, 110, 3);
          p.tracks[kDrums].steps[9] = drumStep((1u << kSnare) | (1u << kLowTom), 90, 4);
          p.tracks[kAcid].steps[6].rolls = 2;
      },
      {} },
    { "accents",
      [](Pattern& p) {
          p.tracks[kDrums].steps[4].accents = 1u << kKick;
          p.tracks[kAcid].steps[4].accent = 1;
          p.tracks[kLead].steps[6].accent = 1;
      },
      {} },
    { "chords",
      [](Pattern& p) {
          p.tracks[kLead].steps[2] = chordStep({ 60, 64, 67 }, 90);
          p.tracks[kLead].steps[10] = chordStep({ 57, 60, 64, 67 }, 100);
          p.tracks[kLead].steps[11] = chordStep({ 57, 60, 64, 67 }, 100); // the same chord again
      },
      {} },
    { "ties",
      [](Pattern& p) {
          p.tracks[kAcid].steps[3].gate = kTie;
          p.tracks[kBass].steps[1].gate = kTie;
          p.tracks[kBass].steps[2].gate = kTie;
          p.tracks[kLead].steps[3].gate = kTie;
          p.tracks[kLead].steps[7].gate = kTie;
      },
      {} },
    { "slides",
      [](Pattern& p) {
          for (int k = 0; k < 6; ++k)
          {
              p.tracks[kAcid].steps[k] = noteStep(45 + (k % 3) * 5, 100);
              p.tracks[kAcid].steps[k].slide = k % 2 == 0 ? 1 : 0;
          }
          p.tracks[kAcid].steps[6] = noteStep(50, 100); // slides into the same pitch
          p.tracks[kAcid].steps[5].slide = 1;
          p.tracks[kAcid].steps[5].notes[0] = 50;
          p.tracks[kBass].steps[4].slide = 1;
          p.tracks[kBass].steps[5] = noteStep(38, 110);
      },
      {} },
    { "swing", [](Pattern& p) { p.swing = 0.5f; }, {} },
    { "probability",
      [](Pattern& p) {
          for (int w = 0; w < kNumTracks; ++w)
              for (int k = 0; k < 16; ++k)
                  p.tracks[w].steps[k].probability = static_cast<std::uint8_t>(k % 3 == 0 ? 100 : 50);
      },
      {} },
    { "mutes",
      [](Pattern&) {},
      { { blocks(47), kAcid, true }, { blocks(105), kLead, true }, { blocks(234), kAcid, true } } },
    { "fill", [](Pattern&) {}, { { blocks(94), 4, true }, { blocks(281), 4, false } } },
    { "build and drop", [](Pattern&) {}, { { blocks(47), 6, true }, { blocks(234), 6, false } } },
    { "audition", [](Pattern&) {}, { { blocks(24), 7, true }, { blocks(28), 7, false }, { blocks(211), 7, true } } },
};

// Sorted by sample, then part, each part's events keeping their order; only
// a run of starts (or of ends) of one part on one sample, such as a chord's,
// is put in the order of its notes.
std::vector<TimedNote> byTimeAndPart(std::vector<TimedNote> v)
{
    std::stable_sort(v.begin(), v.end(), [](const TimedNote& a, const TimedNote& b) {
        return std::tie(a.sample, a.part) < std::tie(b.sample, b.part);
    });
    const auto sameRun = [](const TimedNote& a, const TimedNote& b) {
        return a.sample == b.sample && a.part == b.part && (a.velocity > 0) == (b.velocity > 0);
    };
    for (auto first = v.begin(); first != v.end();)
    {
        auto last = first + 1;
        while (last != v.end() && sameRun(*first, *last))
            ++last;
        std::sort(first, last, [](const TimedNote& a, const TimedNote& b) { return a.note < b.note; });
        first = last;
    }
    return v;
}

std::string describe(const TimedNote& n)
{
    return std::to_string(n.sample) + " part " + std::to_string(n.part) + " note " + std::to_string(n.note)
           + (n.velocity > 0 ? " on " + std::to_string(n.velocity) : " off");
}

void expectSameNotes(const std::vector<TimedNote>& expected, const std::vector<TimedNote>& actual,
                     const std::string& what)
{
    const auto e = byTimeAndPart(expected), a = byTimeAndPart(actual);
    const size_t n = std::min(e.size(), a.size());
    for (size_t i = 0; i < n; ++i)
    {
        if (std::tie(e[i].sample, e[i].part, e[i].note, e[i].velocity)
            != std::tie(a[i].sample, a[i].part, a[i].note, a[i].velocity))
        {
            ADD_FAILURE() << what << ": event " << i << " expected " << describe(e[i]) << ", got " << describe(a[i]);
            return;
        }
    }
    EXPECT_EQ(e.size(), a.size()) << what;
}

// Every start has its end, no note starts while it sounds, none ends unstarted.
void expectWellFormed(const std::vector<TimedNote>& notes, bool allEnded, const std::string& what)
{
    std::map<std::pair<int, int>, bool> sounding;
    for (const auto& n : notes)
    {
        bool& s = sounding[{ n.part, n.note }];
        if (n.velocity > 0)
            EXPECT_FALSE(s) << what << ": started while sounding at " << describe(n);
        else
            EXPECT_TRUE(s) << what << ": ended without a start at " << describe(n);
        s = n.velocity > 0;
    }
    if (allEnded)
    {
        for (const auto& [key, on] : sounding)
            EXPECT_FALSE(on) << what << ": part " << key.first << " note " << key.second << " never ended";
    }
}

// Plays a case for `samples`: one engine in one-sample blocks, watched, and
// one in blocks of `blockSize`, reporting.
struct Played
{
    std::vector<TimedNote> voices, drumHits, reported;
};

Played play(const Case& c, int samples, int blockSize, bool reporterSoundless)
{
    EngineDriver watched, reporting;
    watched->soundless = true;
    watched.keepSound = false;
    reporting->soundless = reporterSoundless;
    reporting.keepSound = false;
    for (EngineDriver* d : { &watched, &reporting })
    {
        Pattern p = basePattern();
        c.write(p);
        (*d)->pattern = p;
        (*d)->params.swing = 0.0f;
        d->play();
    }

    VoiceWatch watch(watched.get());
    auto pads = c.pads;
    for (std::int64_t s = 0; s < samples;)
    {
        for (const auto& press : pads)
            if (press.sample == s)
            {
                watched->pad(press.pad, press.down);
                reporting->pad(press.pad, press.down);
            }
        const std::int64_t next = s + blockSize;
        reporting.render(blockSize, blockSize);
        for (; s < next; ++s)
        {
            watch.arm();
            watched.render(1, 1);
            watch.read(s);
        }
    }

    Played out;
    out.voices = watch.melodic;
    out.drumHits = watch.drumHits;
    out.reported = reporting.notes;
    return out;
}

std::vector<TimedNote> only(const std::vector<TimedNote>& v, const std::function<bool(const TimedNote&)>& keep)
{
    std::vector<TimedNote> out;
    std::copy_if(v.begin(), v.end(), std::back_inserter(out), keep);
    return out;
}
} // namespace

TEST(NoteOut, ReportsNoteForNoteWhatTheVoicesPlay)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Played p = play(c, 2 * kBar + 5 * kStep, 512, false);
        ASSERT_FALSE(p.voices.empty());

        const auto isDrum = [](const TimedNote& n) { return n.part == kDrums; };
        expectSameNotes(p.voices, only(p.reported, [&](const TimedNote& n) { return ! isDrum(n); }),
                        std::string(c.name) + ", acid, bass and lead");
        expectSameNotes(p.drumHits, only(p.reported, [&](const TimedNote& n) { return isDrum(n) && n.velocity > 0; }),
                        std::string(c.name) + ", drum hits");
        expectWellFormed(p.reported, false, c.name);
    }
}

TEST(NoteOut, ASoundlessEngineReportsWhatTheInstrumentDoes)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Played withSound = play(c, kBar + 3 * kStep, 256, false);
        const Played without = play(c, kBar + 3 * kStep, 256, true);
        expectSameNotes(withSound.reported, without.reported, c.name);
    }
}

TEST(NoteOut, DrumNotesLastHalfTheirHitSpacing)
{
    // One hit lasts half a step; a roll's hits each last half the time to the next.
    Pattern p = vlktest::emptyPattern(16, 120.0f);
    p.tracks[kDrums].steps[0] = drumStep(1u << kKick, 100);
    p.tracks[kDrums].steps[4] = drumStep(1u << kSnare, 100, 4);
    EngineDriver d;
    d->pattern = p;
    d->params.swing = 0.0f;
    d.play();
    d.render(kBar / 2);

    const auto kick = only(d.notes, [](const TimedNote& n) { return n.note == kGmDrumNotes[kKick]; });
    ASSERT_EQ(kick.size(), 2u);
    EXPECT_EQ(kick[0].sample, 0);
    EXPECT_NEAR(static_cast<double>(kick[1].sample), kStep / 2.0, 1.0);

    const auto snare = only(d.notes, [](const TimedNote& n) { return n.note == kGmDrumNotes[kSnare]; });
    ASSERT_EQ(snare.size(), 8u);
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_NEAR(static_cast<double>(snare[2 * r].sample), 4.0 * kStep + r * kStep / 4.0, 1.0);
        EXPECT_EQ(snare[2 * r].velocity, r == 0 ? 100 : 80) << "repeats at 0.8 of the step's velocity";
        EXPECT_NEAR(static_cast<double>(snare[2 * r + 1].sample - snare[2 * r].sample), kStep / 8.0, 1.0);
    }
}

TEST(NoteOut, StopAndJumpsEndWhatSounds)
{
    Pattern p = basePattern();
    p.tracks[kLead].steps[2] = chordStep({ 60, 64, 67 }, 90);
    p.tracks[kLead].steps[3].gate = kTie;
    p.tracks[kAcid].steps[2].slide = 1;

    struct Scenario
    {
        const char* name;
        std::function<void(EngineDriver&)> run;
    };
    const Scenario scenarios[] = {
        { "stop while a chord and a slide sound",
          [](EngineDriver& d) {
              d.play();
              d.render(2 * kStep + kStep / 2);
              d.stop();
              d.render(kStep);
          } },
        { "a host loop back and a relocation forward",
          [](EngineDriver& d) {
              d.host = { true, 0.0, 120.0 };
              d.play();
              for (int pass = 0; pass < 5; ++pass)
              {
                  d.host.beats = 0.25 * pass;
                  d.render(2 * kStep + kStep / 2 + 100 * pass);
              }
              d.host.beats = 37.6;
              d.render(kStep);
              d.host.playing = false;
              d.stop();
              d.render(kStep);
          } },
    };
    for (const auto& s : scenarios)
    {
        SCOPED_TRACE(s.name);
        EngineDriver d;
        d->pattern = p;
        d->params.swing = 0.0f;
        s.run(d);
        expectWellFormed(d.notes, true, s.name);
        EXPECT_EQ(d->noteOut.numSounding(), 0);
    }

    // The stop's ends fall on the stopped block's first sample.
    EngineDriver d;
    d->pattern = p;
    d.play();
    d.render(2 * kStep + kStep / 2);
    const auto sounding = d->noteOut.numSounding();
    ASSERT_GE(sounding, 4) << "the chord and the acid note sound";
    const size_t before = d.notes.size();
    d.stop();
    d.render(64);
    ASSERT_EQ(d.notes.size() - before, static_cast<size_t>(sounding));
    for (size_t i = before; i < d.notes.size(); ++i)
        EXPECT_EQ(d.notes[i].sample, 2 * kStep + kStep / 2);
}

TEST(NoteOut, JumpBackEndsTheNotesOfTheTimelineLeft)
{
    // A bass note tied across the loop end: the host jumps back while it holds.
    Pattern p = vlktest::emptyPattern(16, 120.0f);
    p.tracks[kBass].steps[3] = noteStep(40, 100);
    p.tracks[kBass].steps[4].gate = kTie;
    EngineDriver d;
    d->pattern = p;
    d.host = { true, 0.0, 120.0 };
    d.play();
    d.render(3 * kStep + kStep / 2);
    ASSERT_TRUE(d->noteOut.sounding(kBass, 40));
    d.host.beats = 0.0;
    d.render(256);
    EXPECT_FALSE(d->noteOut.sounding(kBass, 40));
    EXPECT_EQ(d.notes.back().velocity, 0);
    EXPECT_EQ(d.notes.back().sample, 3 * kStep + kStep / 2);
}

TEST(NoteOut, StutterLoopsTheNotesOfTheLastStretch)
{
    // Acid notes on every step; the stutter loops a sixteenth (6000 samples at
    // 120 bpm) taken just after step 4 started.
    Pattern p = vlktest::emptyPattern(16, 120.0f);
    for (int k = 0; k < 16; ++k)
        p.tracks[kAcid].steps[k] = noteStep(40 + k, 100);
    EngineDriver d;
    d->pattern = p;
    d->params.stutLen = 0.25f;
    d.play();
    d.render(4 * kStep + 1000);
    const std::int64_t press = d.samples;
    d->pad(5, true);
    ASSERT_TRUE(d->noteOut.looping());
    const int length = d->bus.stutterLoopLength();
    ASSERT_EQ(length, kStep);
    d.render(3 * length, 500);
    const std::int64_t release = d.samples;
    d->pad(5, false);
    d.flush();
    d.render(2 * kStep);

    // At the press what sounds ends; from then on each pass of the loop repeats
    // the notes of the stretch before the press, shifted by the loop's length.
    const auto during = only(d.notes, [&](const TimedNote& n) { return n.sample >= press && n.sample < release; });
    const auto stretch =
        only(d.notes, [&](const TimedNote& n) { return n.sample >= press - length && n.sample < press; });
    ASSERT_FALSE(stretch.empty());
    for (int pass = 1; pass < 3; ++pass)
        for (const auto& n : stretch)
        {
            const bool found = std::any_of(during.begin(), during.end(), [&](const TimedNote& m) {
                return m.sample == n.sample + pass * length && m.note == n.note && m.velocity == n.velocity;
            });
            EXPECT_TRUE(found) << "pass " << pass << " misses " << describe(n);
        }
    // The voices' own notes in that time are not sent: only the stretch's notes and what sounded into it.
    for (const auto& n : during)
        EXPECT_TRUE(n.note == 43 || n.note == 44) << describe(n);
    expectWellFormed(d.notes, false, "stutter");
    // After the release the voices' notes go out again.
    EXPECT_TRUE(std::any_of(d.notes.begin(), d.notes.end(),
                            [&](const TimedNote& n) { return n.sample > release && n.velocity > 0 && n.note > 44; }));
}

TEST(NoteOut, KeysPlayTheirPartsNotes)
{
    struct KeyCase
    {
        int target;
        bool scaleLock;
        int key, expectedNote;
    };
    // Scale lock in A minor (mood 0 DARK, key 9) snaps C#4 (61) to a scale note.
    const KeyCase cases[] = {
        { kDrums, false, 60, kGmDrumNotes[60 % 8] },
        { kDrums, false, 59, kGmDrumNotes[kClosedHat] },
        { kAcid, false, 50, 50 },
        { kBass, false, 40, 40 },
        { kLead, false, 72, 72 },
        { kLead, true, 61, snapToScale(61, 0, 9) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        EngineDriver d;
        d->params.playTarget = c.target;
        d->params.scaleLock = c.scaleLock;
        d->params.mood = 0;
        d->params.key = 9;
        d.keyOn(1, c.key, 99);
        ASSERT_EQ(d.notes.size(), 1u);
        EXPECT_EQ(d.notes[0].part, c.target);
        EXPECT_EQ(d.notes[0].note, c.expectedNote);
        EXPECT_EQ(d.notes[0].velocity, 99);
        d.render(1000);
        d.keyOff(1, c.key);
        ASSERT_EQ(d.notes.size(), 2u);
        EXPECT_EQ(d.notes[1].note, c.expectedNote);
        EXPECT_EQ(d.notes[1].velocity, 0);
    }

    // Pads and KEYS TRANSPOSE sound nothing and send nothing.
    EngineDriver d;
    d.keyOn(10, 36, 100);
    d->params.keysTranspose = true;
    d.keyOn(1, 62, 100);
    EXPECT_TRUE(d.notes.empty());

    // A drum key ends its note at its release even when the keys play another part by then.
    EngineDriver e;
    e->params.playTarget = kDrums;
    e.keyOn(1, 36, 100);
    e->params.playTarget = kLead;
    e.keyOff(1, 36);
    expectWellFormed(e.notes, true, "drum key");
}

TEST(NoteOut, AFullBlockRefusesStartsButSendsEveryEnd)
{
    NoteOut out;
    out.clear();
    int starts = 0;
    for (int round = 0; round < 20; ++round)
        for (int part = 0; part < kNumTracks; ++part)
            for (int note = 0; note < 128; ++note, ++starts)
                out.start(part, note, 100);
    EXPECT_GT(out.refused(), 0);
    EXPECT_LE(out.size(), NoteOut::kCapacity);
    out.endAll();
    EXPECT_LE(out.size(), NoteOut::kCapacity);
    EXPECT_EQ(out.numSounding(), 0);

    std::vector<TimedNote> sent;
    for (const auto& e : out)
        sent.push_back({ e.sample, e.part, e.note, e.velocity });
    expectWellFormed(sent, true, "full block");

    // Notes a MIDI output cannot carry are not sent; velocities are held to 1..127.
    NoteOut edge;
    edge.clear();
    edge.start(kLead, 128, 100);
    edge.start(kLead, -1, 100);
    edge.start(kLead, 60, 0);
    edge.start(kLead, 61, 300);
    ASSERT_EQ(edge.size(), 2);
    EXPECT_EQ(edge.begin()[0].velocity, 1);
    EXPECT_EQ(edge.begin()[1].velocity, 127);
}
