// Live MIDI through the real block path: messages go into processBlock in a
// MidiBuffer and the tests read what the engine did with them.

#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include "engine/Styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlktest;

namespace
{

using juce::MidiMessage;

constexpr int kDrumsTarget = 0, kAcidTarget = 1, kBassTarget = 2, kLeadTarget = 3;

MidiMessage on(int channel, int note, int velocity = 100)
{
    return MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity));
}

MidiMessage off(int channel, int note)
{
    return MidiMessage::noteOff(channel, note);
}

// A prepared processor whose engine is stopped, so only live notes sound.
struct Rig
{
    VlkProcessor p;
    vlk::Engine& e = p.engine;

    explicit Rig(int target, bool scaleLock = false)
    {
        prepare(p);
        setParameter(p, "playTarget", static_cast<float>(target));
        setParameter(p, "scaleLock", scaleLock ? 1.0f : 0.0f);
        setParameter(p, "mood", 1.0f); // ACID feel
        setParameter(p, "key", 9.0f);  // A
        render(p, 64, 64);
    }

    // One block holding the messages; a one-sample block leaves voice pitches
    // as the key put them (a glide has barely started).
    juce::AudioBuffer<float> send(const std::vector<MidiMessage>& messages, int samples = 1)
    {
        std::vector<TimedMidi> events;
        for (const auto& m : messages)
            events.push_back({ 0, m });
        return render(p, samples, samples, events);
    }

    bool leadHolds(float note) const
    {
        for (const auto& v : e.lead.voices)
            if (v.active && v.note == note && v.adsr.stage != 0 && v.adsr.stage != 4)
                return true;
        return false;
    }

    int leadVoicesHeld() const
    {
        int n = 0;
        for (const auto& v : e.lead.voices)
            n += (v.active && v.adsr.stage != 0 && v.adsr.stage != 4) ? 1 : 0;
        return n;
    }
};

float peakOf(const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max(peak, b.getMagnitude(ch, 0, b.getNumSamples()));
    return peak;
}

} // namespace

// Notes 36..43 on channels 10 and 11 are the pads; any other note plays keys.
TEST(LiveMidi, PadNotesOnlyOnChannelsTenAndEleven)
{
    struct Case
    {
        int channel, note;
        bool isPad;
    };
    const Case cases[] = {
        { 10, 40, true }, { 11, 40, true },  { 10, 36, true },  { 11, 43, true },  { 1, 40, false },
        { 9, 40, false }, { 12, 40, false }, { 16, 36, false }, { 10, 35, false }, { 10, 44, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " note " << c.note);
        Rig r(kLeadTarget);
        r.send({ on(c.channel, c.note) });

        if (c.isPad)
        {
            EXPECT_EQ(r.e.heldKeys, 0);
            EXPECT_EQ(r.leadVoicesHeld(), 0);
            EXPECT_EQ(r.e.fill, c.note == 40);
            EXPECT_EQ(r.e.mute[0], c.note == 36);
            EXPECT_EQ(r.e.candidatesReady, c.note == 43);
        }
        else
        {
            EXPECT_EQ(r.e.heldKeys, 1);
            EXPECT_TRUE(r.leadHolds(static_cast<float>(c.note)));
            EXPECT_FALSE(r.e.fill);
            EXPECT_FALSE(r.e.mute[0]);
        }
    }
}

TEST(LiveMidi, PadReleases)
{
    Rig r(kLeadTarget);
    r.send({ on(10, 40), on(10, 36), on(10, 42) });
    EXPECT_TRUE(r.e.fill);
    EXPECT_TRUE(r.e.build);
    EXPECT_TRUE(r.e.padHeld[4]);
    EXPECT_TRUE(r.e.mute[0]);

    r.send({ off(10, 40), off(10, 36), off(10, 42) });
    EXPECT_FALSE(r.e.fill);
    EXPECT_FALSE(r.e.padHeld[4]);
    EXPECT_TRUE(r.e.mute[0]); // a mute is a toggle: its release changes nothing
    EXPECT_FALSE(r.e.build);
    EXPECT_GT(r.e.drop, 0.9f); // BUILD released: the drop starts
    EXPECT_EQ(r.e.heldKeys, 0);

    // A velocity-0 note-on is a note-off.
    r.send({ on(11, 40) });
    EXPECT_TRUE(r.e.fill);
    r.send({ MidiMessage(0x9A, 40, 0) });
    EXPECT_FALSE(r.e.fill);
}

TEST(LiveMidi, KeysTransposeMovesThePatternAndMakesNoSound)
{
    Rig r(kLeadTarget);
    r.e.params.keysTranspose = true;

    const auto out = r.send({ on(1, 62) }, 512);
    EXPECT_EQ(r.e.transpose, 2);
    EXPECT_EQ(r.e.heldKeys, 0);
    EXPECT_EQ(r.leadVoicesHeld(), 0);
    EXPECT_EQ(peakOf(out), 0.0f);

    r.send({ off(1, 62), on(1, 48) });
    EXPECT_EQ(r.e.transpose, -12);
    EXPECT_EQ(r.e.heldKeys, 0);

    // Pads still work, and controllers 120/123 leave the offset alone.
    r.send({ on(10, 40), MidiMessage::controllerEvent(1, 123, 0) });
    EXPECT_TRUE(r.e.fill);
    EXPECT_EQ(r.e.transpose, -12);

    // Switching the mode off keeps the offset; the pattern's acid plays it.
    r.e.params.keysTranspose = false;
    r.send({ off(10, 40), on(1, 62) });
    EXPECT_EQ(r.e.transpose, -12);
    r.send({ off(1, 62) });

    auto& step = r.e.pattern.tracks[vlk::kAcid].steps[0];
    step.gate = vlk::kNote;
    step.noteCount = 1;
    step.notes[0] = 57;
    step.probability = 100;
    step.slide = 0;
    step.rolls = 1;
    r.e.mute[vlk::kAcid] = false;
    r.p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    r.send({}, 16);
    EXPECT_NEAR(r.e.acid.target, 110.0f, 0.01f); // 57 an octave down: A2
}

// A key sounds at its equal-tempered pitch (A4 = 440 Hz), moved by the
// part's tuning: ±1 is an octave.
TEST(LiveMidi, KeysPlayAtTheirPitch)
{
    struct Case
    {
        int target;
        const char* tune;
        float tuning;
        int note;
        float hz;
    };
    const Case cases[] = {
        { kAcidTarget, "acidTune", 0.0f, 45, 110.0f },   { kAcidTarget, "acidTune", 1.0f, 45, 220.0f },
        { kAcidTarget, "acidTune", -1.0f, 69, 220.0f },  { kAcidTarget, "acidTune", 0.0f, 60, 261.626f },
        { kBassTarget, "bassTune", 0.0f, 45, 110.0f },   { kBassTarget, "bassTune", -0.5f, 45, 77.782f },
        { kBassTarget, "bassTune", 0.25f, 33, 65.406f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tune << " " << c.tuning << ", note " << c.note);
        Rig r(c.target);
        setParameter(r.p, c.tune, c.tuning);
        r.send({ on(1, c.note) });
        const float hz = c.target == kAcidTarget ? r.e.acid.target : r.e.bass.target;
        EXPECT_NEAR(hz, c.hz, 0.005f);
    }
}

TEST(LiveMidi, ScaleLockPlaysAndReleasesTheSnappedNote)
{
    for (int target : { kLeadTarget, kAcidTarget })
    {
        SCOPED_TRACE(target);
        Rig r(target, true);
        // C# is not in A's ACID scale (A C D E G): it snaps down to C.
        const int note = 61, snapped = 60;

        r.send({ on(1, note) });
        EXPECT_EQ(r.e.keyNoteMap[note], snapped);
        if (target == kLeadTarget)
        {
            EXPECT_TRUE(r.leadHolds(static_cast<float>(snapped)));
            EXPECT_FALSE(r.leadHolds(static_cast<float>(note)));
        }
        else
        {
            EXPECT_NEAR(r.e.acid.target, 261.626f, 0.005f);
        }

        r.send({ off(1, note) });
        EXPECT_EQ(r.e.heldKeys, 0);
        EXPECT_EQ(r.leadVoicesHeld(), 0);
        EXPECT_FALSE(r.e.acid.gateOpen());
    }

    Rig unlocked(kLeadTarget, false);
    unlocked.send({ on(1, 61) });
    EXPECT_TRUE(unlocked.leadHolds(61.0f));
}

// Mono legato: a second key while one is held glides; the gate closes only
// when the last key is released.
TEST(LiveMidi, OverlappingKeysGlideOnAcidAndBass)
{
    for (int target : { kAcidTarget, kBassTarget })
    {
        SCOPED_TRACE(target);
        Rig r(target);
        auto gateOpen = [&] { return target == kAcidTarget ? r.e.acid.gateOpen() : r.e.bass.gateOpen(); };
        // C3, D3, E3 and G3.
        auto hz = [](int n) { return n == 48 ? 130.813f : n == 50 ? 146.832f : n == 52 ? 164.814f : 195.998f; };
        auto voiceTarget = [&] { return target == kAcidTarget ? r.e.acid.target : r.e.bass.target; };
        auto voiceFreq = [&] { return target == kAcidTarget ? r.e.acid.freq : r.e.bass.freq; };

        r.send({ on(1, 48) });
        EXPECT_TRUE(gateOpen());
        EXPECT_NEAR(voiceTarget(), hz(48), 0.005f);
        EXPECT_NEAR(voiceFreq(), hz(48), 0.005f); // a fresh note starts at its pitch

        r.send({ on(1, 55) });
        EXPECT_EQ(r.e.heldKeys, 2);
        EXPECT_NEAR(voiceTarget(), hz(55), 0.005f);
        EXPECT_LT(voiceFreq(), hz(52)); // still gliding up from 48

        r.send({ off(1, 55) });
        EXPECT_TRUE(gateOpen());
        EXPECT_NEAR(voiceTarget(), hz(55), 0.005f);

        r.send({ off(1, 48) });
        EXPECT_FALSE(gateOpen());
        EXPECT_EQ(r.e.heldKeys, 0);

        r.send({ on(1, 50) });
        EXPECT_NEAR(voiceFreq(), hz(50), 0.005f); // nothing held: a restart, no glide
    }
}

TEST(LiveMidi, DrumKeysPlayTheLaneOfTheIncomingNote)
{
    Rig r(kDrumsTarget, true);
    r.send({ on(1, 60) }, 64); // 60 mod 8 = 4, the open hat
    EXPECT_TRUE(r.e.drums[vlk::kOpenHat].active);

    r.send({ on(1, 59) }, 1); // lane 3: the closed hat chokes the open hat
    EXPECT_TRUE(r.e.drums[vlk::kClosedHat].active);
    EXPECT_FALSE(r.e.drums[vlk::kOpenHat].active);

    // Scale lock moves notes, never the lane: 61 is not in A's ACID scale,
    // yet plays lane 5.
    ASSERT_NE(vlk::snapToScale(61, 1, 9), 61);
    r.send({ on(1, 61) });
    EXPECT_TRUE(r.e.drums[vlk::kLowTom].active);
    EXPECT_EQ(r.e.heldKeys, 3);
}

TEST(LiveMidi, AcidAccentAboveVelocity108)
{
    struct Case
    {
        int velocity;
        bool accented;
    };
    for (const auto& c : { Case { 107, false }, Case { 108, true }, Case { 127, true }, Case { 1, false } })
    {
        SCOPED_TRACE(c.velocity);
        Rig r(kAcidTarget);
        r.send({ on(1, 45, c.velocity) });
        EXPECT_TRUE(r.e.acid.gateOpen());
        if (c.accented)
            EXPECT_FLOAT_EQ(r.e.acid.accentAmt, r.e.params.acid.acidAcc);
        else
            EXPECT_EQ(r.e.acid.accentAmt, 0.0f);
    }
}

TEST(LiveMidi, LeadVelocityAndVoicePool)
{
    Rig r(kLeadTarget);
    r.send({ on(1, 60, 127) });
    ASSERT_TRUE(r.leadHolds(60.0f));
    for (const auto& v : r.e.lead.voices)
    {
        if (v.active && v.note == 60.0f)
        {
            EXPECT_FLOAT_EQ(v.velocity, 1.0f);
        }
    }

    // Nine held keys on eight voices: the ninth takes a voice, none is lost.
    std::vector<MidiMessage> chord;
    for (int n = 61; n < 69; ++n)
        chord.push_back(on(1, n));
    r.send(chord);
    EXPECT_EQ(r.e.heldKeys, 9);
    EXPECT_EQ(r.leadVoicesHeld(), 8);
    EXPECT_TRUE(r.leadHolds(68.0f));
}

TEST(LiveMidi, PitchBend)
{
    struct Case
    {
        int value;
        float bend;
    };
    for (const auto& c :
         { Case { 0x2000, 0.0f }, Case { 0x0000, -1.0f }, Case { 0x1000, -0.5f }, Case { 0x3FFF, 8191.0f / 8192.0f } })
    {
        SCOPED_TRACE(c.value);
        Rig r(kLeadTarget);
        r.send({ MidiMessage::pitchWheel(5, c.value) });
        EXPECT_FLOAT_EQ(r.e.bend, c.bend);
        EXPECT_FLOAT_EQ(r.e.params.lead.bend, c.bend);
        r.send({}); // the next block keeps it
        EXPECT_FLOAT_EQ(r.e.params.lead.bend, c.bend);
    }
}

TEST(LiveMidi, AllNotesOffReleasesEveryHeldKey)
{
    for (int cc : { 120, 123 })
    {
        SCOPED_TRACE(cc);
        Rig lead(kLeadTarget);
        lead.send({ on(1, 60), on(1, 64), on(1, 67) });
        ASSERT_EQ(lead.leadVoicesHeld(), 3);
        lead.send({ MidiMessage::controllerEvent(7, cc, 0) });
        EXPECT_EQ(lead.e.heldKeys, 0);
        EXPECT_EQ(lead.leadVoicesHeld(), 0);

        Rig acid(kAcidTarget);
        acid.send({ on(1, 40), on(1, 43) });
        ASSERT_TRUE(acid.e.acid.gateOpen());
        acid.send({ MidiMessage::controllerEvent(1, cc, 0) });
        EXPECT_EQ(acid.e.heldKeys, 0);
        EXPECT_FALSE(acid.e.acid.gateOpen());
    }

    Rig other(kAcidTarget);
    other.send({ on(1, 40), MidiMessage::controllerEvent(1, 121, 0), MidiMessage::controllerEvent(1, 64, 127) });
    EXPECT_EQ(other.e.heldKeys, 1);
    EXPECT_TRUE(other.e.acid.gateOpen());
}

// Held keys follow the target in force at their note-off: releasing the last
// one on DRUMS also closes a bass note started on BASS.
TEST(LiveMidi, LastReleaseClosesBothMonoGates)
{
    Rig r(kBassTarget);
    r.send({ on(1, 40) });
    ASSERT_TRUE(r.e.bass.gateOpen());

    setParameter(r.p, "playTarget", static_cast<float>(kDrumsTarget));
    r.send({ on(1, 60) });
    r.send({ off(1, 60) });
    EXPECT_EQ(r.e.heldKeys, 1);
    EXPECT_TRUE(r.e.bass.gateOpen());

    r.send({ off(1, 40) });
    EXPECT_EQ(r.e.heldKeys, 0);
    EXPECT_FALSE(r.e.bass.gateOpen());

    // An unmatched note-off never takes the count below zero.
    r.send({ off(1, 70) });
    EXPECT_EQ(r.e.heldKeys, 0);
}

TEST(LiveMidi, ModWheelOpensTheAcidFilterFromTheNextBlock)
{
    Rig r(kAcidTarget);
    setParameter(r.p, "acidCut", 0.7f);
    r.send({});

    r.send({ MidiMessage::controllerEvent(3, 1, 127) });
    EXPECT_FLOAT_EQ(r.e.params.acid.acidCut, 0.7f); // this block was set up before the wheel moved
    r.send({});
    EXPECT_FLOAT_EQ(r.e.params.acid.acidCut, 1.0f); // 0.7 + 0.6, clamped
    EXPECT_FLOAT_EQ(parameterValue(r.p, "acidCut"), 0.7f);

    r.send({ MidiMessage::controllerEvent(3, 1, 0) });
    r.send({});
    EXPECT_FLOAT_EQ(r.e.params.acid.acidCut, 0.7f);
}
