// The processor's MIDI output as a host receives it: each part on its
// channel, every note ended through whatever a session does, nothing of the
// input passed on, the settings saved with the state, FOLLOW HOST, and the
// MIDI edition sending what the instrument sends.

#include "HostSession.h"
#include "ProcessorState.h"

#include "core/MidiNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace vlktest;

namespace
{
constexpr double kRate = 48000.0;
constexpr std::int64_t kBeat = 24000; // samples at 120 bpm

std::string describe(const HostSession::Sent& s)
{
    return std::to_string(s.sample) + ": " + s.message.getDescription().toStdString();
}

// Every start has its end on the same channel, no note starts while it
// sounds on its channel; with `allEnded`, nothing sounds at the end.
void expectEveryNoteEnds(const std::vector<HostSession::Sent>& sent, bool allEnded, const std::string& what)
{
    std::map<std::pair<int, int>, bool> sounding;
    for (const auto& s : sent)
    {
        const auto& m = s.message;
        ASSERT_TRUE(m.isNoteOnOrOff()) << what << ": only notes go out, got " << describe(s);
        bool& on = sounding[{ m.getChannel(), m.getNoteNumber() }];
        if (m.isNoteOn())
            EXPECT_FALSE(on) << what << ": starts while it sounds, " << describe(s);
        else
            EXPECT_TRUE(on) << what << ": ends without a start, " << describe(s);
        on = m.isNoteOn();
    }
    if (allEnded)
    {
        for (const auto& [key, on] : sounding)
            EXPECT_FALSE(on) << what << ": channel " << key.first << " note " << key.second << " never ends";
    }
}

std::set<int> channelsOf(const std::vector<HostSession::Sent>& sent, std::int64_t from = 0)
{
    std::set<int> channels;
    for (const auto& s : sent)
        if (s.sample >= from && s.message.isNoteOn())
            channels.insert(s.message.getChannel());
    return channels;
}

vlk::MidiOutSettings settingsWith(int drums, int acid, int bass, int lead, bool followHost)
{
    vlk::MidiOutSettings s;
    s.channels = { drums, acid, bass, lead };
    s.followHost = followHost;
    return s;
}
} // namespace

TEST(MidiOut, EachPartLeavesOnItsChannelTheDrumsAsGeneralMidiNotes)
{
    VlkProcessor p;
    p.setCurrentProgram(5);
    HostSession host(p, kRate, 512);
    host.play();
    host.startEngine();
    host.keepAudio(false);
    host.run(16 * kBeat);

    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(channelsOf(host.sent), (std::set<int> { 1, 2, 3, 10 }));
    const std::set<int> gm(std::begin(vlk::kGmDrumNotes), std::end(vlk::kGmDrumNotes));
    for (const auto& s : host.sent)
        if (s.message.getChannel() == 10)
        {
            EXPECT_EQ(gm.count(s.message.getNoteNumber()), 1u) << describe(s);
        }
    expectEveryNoteEnds(host.sent, false, "program 5");
}

TEST(MidiOut, EveryNoteEndsThroughWhatAHostSessionDoes)
{
    struct Scenario
    {
        const char* name;
        bool splitLoops;
        std::vector<int> blockSizes;
    };
    const Scenario scenarios[] = {
        { "loops split at their end, blocks of 512", true, { 512 } },
        { "loops crossed inside blocks, blocks of odd sizes", false, { 1, 37, 480, 1024, 4096, 3 } },
    };
    for (const auto& sc : scenarios)
    {
        SCOPED_TRACE(sc.name);
        VlkProcessor p;
        p.setCurrentProgram(27);
        HostSession host(p, kRate, 4096);
        host.blockSizes(sc.blockSizes);
        host.keepAudio(false);
        host.loop(0.0, 7.5, sc.splitLoops);
        host.play();
        host.startEngine();

        auto at = [&](double beats, std::function<void()> action) {
            host.at(static_cast<std::int64_t>(beats * kBeat), std::move(action));
        };
        juce::MemoryBlock saved;
        at(5.3, [&] { p.setMidiOutSettings(settingsWith(10, 2, 3, 5, false)); });        // lead moved while it sounds
        at(9.1, [&] { p.setMidiOutSettings(settingsWith(10, 0, 3, 5, false)); });        // acid switched off
        at(3.0, [&] { saved = host.save(); });                                           // the default channels
        at(14.7, [&] { host.program(9); });                                              // a program load
        at(17.4, [&] { p.postCommand(vlk::Command::make(vlk::CommandKind::AllDice)); }); // dice
        at(19.9, [&] { host.tempo(171.0); });                                            // a tempo change
        at(22.6, [&] { p.postCommand(vlk::Command::make(vlk::CommandKind::QueueScene, 3)); });
        at(25.2, [&] {
            host.noLoop();
            host.locate(41.3);
        });                                     // a relocation
        at(27.8, [&] { host.restore(saved); }); // channels back to before
        at(30.1, [&] { host.bypass(true); });
        at(31.4, [&] { host.bypass(false); });
        at(33.3, [&] {
            p.releaseResources();
            host.prepare(kRate, 4096);
        });
        at(35.5, [&] { p.postCommand(vlk::Command::make(vlk::CommandKind::Summon)); });
        at(37.9, [&] { host.stop(); });                                                   // the engine plays on alone
        at(40.2, [&] { p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop)); }); // and stops
        host.run(42 * kBeat);

        ASSERT_GT(host.sent.size(), 200u);
        expectEveryNoteEnds(host.sent, true, sc.name);
        // Moved and switched-off parts: nothing starts on a channel after it was left.
        const auto lead5 = static_cast<std::int64_t>(5.3 * kBeat), acidOff = static_cast<std::int64_t>(9.1 * kBeat);
        const auto restored = static_cast<std::int64_t>(27.8 * kBeat);
        for (const auto& s : host.sent)
        {
            if (! s.message.isNoteOn())
                continue;
            const int ch = s.message.getChannel();
            if (s.sample > lead5 + 4096 && s.sample < restored)
            {
                EXPECT_NE(ch, 1) << "the lead left channel 1: " << describe(s);
            }
            if (s.sample > acidOff + 4096 && s.sample < restored)
            {
                EXPECT_NE(ch, 2) << "the acid was switched off: " << describe(s);
            }
        }
        EXPECT_EQ(channelsOf(host.sent, restored + 4096).count(5), 0u) << "the restore brought the lead back";
    }
}

TEST(MidiOut, BypassAndReleaseEndWhatSoundsAtOnce)
{
    VlkProcessor p;
    p.setCurrentProgram(3);
    HostSession host(p, kRate, 512);
    host.keepAudio(false);
    host.startEngine();
    // Hold a lead key so a note surely sounds, then bypass.
    setParameter(p, "playTarget", 3.0f);
    host.midiAt(100, juce::MidiMessage::noteOn(1, 72, static_cast<juce::uint8>(90)));
    host.run(8 * kBeat);

    std::map<std::pair<int, int>, bool> sounding;
    for (const auto& s : host.sent)
        sounding[{ s.message.getChannel(), s.message.getNoteNumber() }] = s.message.isNoteOn();
    int sounds = 0;
    for (const auto& [key, on] : sounding)
        sounds += on ? 1 : 0;
    ASSERT_GE(sounds, 1);

    const size_t before = host.sent.size();
    host.bypass(true);
    host.midiAt(host.samplesPlayed() + 10, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
    host.run(2048);
    ASSERT_EQ(host.sent.size() - before, static_cast<size_t>(sounds)) << "the ends, and nothing of the input";
    for (size_t i = before; i < host.sent.size(); ++i)
    {
        EXPECT_TRUE(host.sent[i].message.isNoteOff());
        EXPECT_EQ(host.sent[i].sample, host.samplesPlayed() - 2048);
    }

    // After a releaseResources the next block starts with the ends of what
    // sounds: here a held key's note among them.
    host.bypass(false);
    host.midiAt(host.samplesPlayed(), juce::MidiMessage::noteOn(1, 74, static_cast<juce::uint8>(90)));
    host.run(4 * kBeat);
    p.releaseResources();
    host.prepare(kRate, 512);
    const std::int64_t resumed = host.samplesPlayed();
    host.run(512);
    const bool endedAtOnce = std::any_of(host.sent.begin(), host.sent.end(), [&](const HostSession::Sent& s) {
        return s.sample == resumed && s.message.isNoteOff() && s.message.getNoteNumber() == 74;
    });
    EXPECT_TRUE(endedAtOnce);
    expectEveryNoteEnds(host.sent, false, "after the release");
}

TEST(MidiOut, TheInputIsPlayedNeverPassedOn)
{
    VlkProcessor p;
    HostSession host(p, kRate, 512);
    host.keepAudio(false);
    setParameter(p, "playTarget", 3.0f); // LEAD: channel 1
    setParameter(p, "scaleLock", 0.0f);
    const std::uint8_t sysex[] = { 0x7E, 0x00, 0x06, 0x01 };
    host.midiAt(0, juce::MidiMessage::noteOn(10, 36, static_cast<juce::uint8>(100))); // a pad
    host.midiAt(0, juce::MidiMessage::createSysExMessage(sysex, 4));
    host.midiAt(0, juce::MidiMessage::controllerEvent(1, 1, 64));
    host.midiAt(0, juce::MidiMessage::pitchWheel(1, 0x3000));
    host.midiAt(0, juce::MidiMessage::noteOn(4, 67, static_cast<juce::uint8>(77))); // a key, on any channel
    host.midiAt(600, juce::MidiMessage::noteOff(4, 67));
    host.midiAt(600, juce::MidiMessage::noteOff(10, 36));
    host.run(2048);

    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_TRUE(host.sent[0].message.isNoteOn());
    EXPECT_EQ(host.sent[0].message.getChannel(), 1) << "the lead's channel, not the key's";
    EXPECT_EQ(host.sent[0].message.getNoteNumber(), 67);
    EXPECT_EQ(host.sent[0].message.getVelocity(), 77);
    EXPECT_TRUE(host.sent[1].message.isNoteOff());
    EXPECT_EQ(host.sent[1].sample, 512) << "live input is handled at the start of its block";

    // Keys that transpose sound nothing and send nothing.
    p.setKeysTranspose(true);
    host.midiAt(4096, juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100)));
    host.run(2048);
    EXPECT_EQ(host.sent.size(), 2u);
}

TEST(MidiOut, FollowHostStartsAtTheHostsPositionAndStopsWithIt)
{
    for (const bool follow : { false, true })
    {
        SCOPED_TRACE(follow ? "FOLLOW HOST on" : "FOLLOW HOST off");
        VlkProcessor p;
        p.setMidiOutSettings(settingsWith(10, 2, 3, 1, follow));
        HostSession host(p, kRate, 512);
        host.keepAudio(false);
        vlk::Pattern kicks = p.engine.pattern;
        for (auto& track : kicks.tracks)
            for (auto& step : track.steps)
                step.gate = vlk::kRest;
        for (int k = 0; k < vlk::kMaxSteps; k += 4)
        {
            auto& step = kicks.tracks[vlk::kDrums].steps[k];
            step.gate = vlk::kNote;
            step.lanes = 1u << vlk::kKick;
            step.probability = 100;
        }
        kicks.swing = 0.0f;
        host.installPattern(kicks);
        host.run(2048);
        host.locate(8.0);
        host.play();
        host.run(2 * kBeat);
        EXPECT_EQ(p.engine.playing, follow) << "the host's play starts the pattern only when following";
        if (! follow)
        {
            EXPECT_TRUE(host.sent.empty());
            continue;
        }
        // It plays from the host's position: the step at beat 8 is step 32,
        // and its notes fall on the first sample the host played.
        EXPECT_EQ(p.engine.lastStep, 32 + 7);
        ASSERT_FALSE(host.sent.empty());
        EXPECT_EQ(host.sent.front().sample, 2048);

        host.stop();
        host.run(1024);
        EXPECT_FALSE(p.engine.playing);
        expectEveryNoteEnds(host.sent, true, "stopped with the host");
    }

    // The MIDI edition follows unless told otherwise; the instrument does not.
    EXPECT_TRUE(VlkProcessor(vlk::kMidiEdition).midiOutSettings().followHost);
    EXPECT_FALSE(VlkProcessor().midiOutSettings().followHost);
}

TEST(MidiOut, TheMidiEditionSendsWhatTheInstrumentSends)
{
    // The same program and transport, through the same session script: a
    // loop, a pad and a live key, a jump and a stop.
    auto session = [](VlkProcessor& p) {
        p.setCurrentProgram(14);
        HostSession host(p, kRate, 512);
        host.blockSizes({ 256, 512, 100 });
        host.keepAudio(false);
        host.loop(0.0, 6.0);
        host.play();
        host.startEngine();
        setParameter(p, "playTarget", 1.0f);
        host.midiAt(3 * kBeat, juce::MidiMessage::noteOn(10, 40, static_cast<juce::uint8>(100))); // FILL
        host.midiAt(5 * kBeat, juce::MidiMessage::noteOff(10, 40));
        host.midiAt(7 * kBeat, juce::MidiMessage::noteOn(1, 50, static_cast<juce::uint8>(110)));
        host.midiAt(8 * kBeat, juce::MidiMessage::noteOff(1, 50));
        host.at(10 * kBeat, [&] {
            host.noLoop();
            host.locate(21.0);
        });
        host.at(14 * kBeat, [&] {
            host.stop();
            p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
        });
        host.run(16 * kBeat);
        return host.sent;
    };

    VlkProcessor instrument, midiOnly(vlk::kMidiEdition);
    midiOnly.setMidiOutSettings(instrument.midiOutSettings()); // the same FOLLOW HOST too
    const auto a = session(instrument);
    const auto b = session(midiOnly);
    ASSERT_GT(a.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ(a[i].sample, b[i].sample) << i;
        ASSERT_TRUE(a[i].message.getRawDataSize() == b[i].message.getRawDataSize()
                    && std::memcmp(a[i].message.getRawData(), b[i].message.getRawData(),
                                   static_cast<size_t>(a[i].message.getRawDataSize()))
                           == 0)
            << describe(a[i]) << " vs " << describe(b[i]);
    }
    expectEveryNoteEnds(b, true, "the MIDI edition");

    // The MIDI edition has no audio, says so, and names itself.
    EXPECT_EQ(midiOnly.getTotalNumOutputChannels(), 0);
    EXPECT_TRUE(midiOnly.isMidiEffect());
    EXPECT_TRUE(midiOnly.producesMidi());
    EXPECT_EQ(midiOnly.getName(), "Velkor MIDI");
    EXPECT_EQ(instrument.getName(), "Velkor");
    EXPECT_TRUE(instrument.producesMidi());
}

TEST(MidiOutState, SettingsRoundTripAndOldStatesLoadDefaults)
{
    for (const auto* edition : { &vlk::kInstrumentEdition, &vlk::kMidiEdition })
    {
        SCOPED_TRACE(edition->name);
        VlkProcessor a(*edition);
        const auto defaults = a.midiOutSettings();
        EXPECT_EQ(defaults.channels, (std::array<int, 4> { 10, 2, 3, 1 }));

        const auto custom = settingsWith(0, 16, 7, 1, ! defaults.followHost);
        a.setMidiOutSettings(custom);
        const auto block = saveState(a);

        VlkProcessor b(*edition);
        restoreState(b, block);
        EXPECT_EQ(b.midiOutSettings(), custom);
        EXPECT_EQ(observe(b), observe(a));

        // The same state without the addition, as a build from before it wrote it.
        auto xml = xmlOf(block);
        ASSERT_NE(xml, nullptr);
        auto* child = xml->getChildByName("MIDIOUT");
        ASSERT_NE(child, nullptr);
        xml->removeChildElement(child, true);
        restoreState(b, blockOf(*xml));
        EXPECT_EQ(b.midiOutSettings(), defaults);
        EXPECT_EQ(observe(b), observe(a)) << "everything else restores as before";
    }
}

TEST(MidiOutState, DamagedSettingsFallBackOneByOne)
{
    VlkProcessor a;
    auto xml = xmlOf(saveState(a));
    auto* child = xml->getChildByName("MIDIOUT");
    ASSERT_NE(child, nullptr);
    child->setAttribute("drums", "17");
    child->setAttribute("acid", "-1");
    child->setAttribute("bass", "4");
    child->setAttribute("lead", "1e9");
    child->setAttribute("followHost", "yes");

    VlkProcessor b;
    b.setMidiOutSettings(settingsWith(5, 5, 5, 5, true));
    restoreState(b, blockOf(*xml));
    EXPECT_EQ(b.midiOutSettings(), settingsWith(10, 2, 4, 1, false));
}

TEST(MidiOutState, ARestoreFromBeforeIgnoresTheAddition)
{
    // A build without a MIDI output read a state through the parameter tree,
    // which keeps an unknown child as it is and reads only its parameters.
    VlkProcessor writer;
    setParameter(writer, "swing", 0.4f);
    setParameter(writer, "kit", 3.0f);
    writer.setMidiOutSettings(settingsWith(9, 0, 12, 4, true));
    auto withAddition = xmlOf(saveState(writer));
    auto without = std::make_unique<juce::XmlElement>(*withAddition);
    without->removeChildElement(without->getChildByName("MIDIOUT"), true);

    VlkProcessor oldA, oldB;
    oldA.parameters.replaceState(juce::ValueTree::fromXml(*withAddition));
    oldB.parameters.replaceState(juce::ValueTree::fromXml(*without));
    EXPECT_EQ(parameterValues(oldA), parameterValues(oldB));
    EXPECT_EQ(parameterValues(oldA), parameterValues(writer));
    // None of its attributes is one the restore checks as a parameter value.
    EXPECT_FALSE(withAddition->getChildByName("MIDIOUT")->hasAttribute("value"));

    // This build reads it, and saves it once again, not twice.
    VlkProcessor reader;
    restoreState(reader, blockOf(*withAddition));
    EXPECT_EQ(reader.midiOutSettings(), writer.midiOutSettings());
    const auto resaved = xmlOf(saveState(reader));
    int children = 0;
    for (auto* c : resaved->getChildWithTagNameIterator("MIDIOUT"))
        children += c != nullptr ? 1 : 0;
    EXPECT_EQ(children, 1);
}
