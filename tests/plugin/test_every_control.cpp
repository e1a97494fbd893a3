// Every host parameter changes what is heard: in a context where it should
// matter (the right part playing, the right sound or kit chosen, a summon or
// a live key where it acts), its minimum and its maximum give clearly
// different audio. The rows are the parameter table itself, so a new
// parameter without a context fails here until it has one. A short list of
// parameters that legitimately do nothing in some context is checked too:
// there the two renders must be identical.

#include "EngineDriver.h"
#include "HostSession.h"

#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace vlktest;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSeconds1 = 48000;

// Every part plays: all eight drum lanes (a closed hat on an odd step, for
// swing), an acid line with accents, slides and changing pitch, a bass line
// with a slide, and lead chords and single notes. One bar at 120 bpm.
vlk::Pattern everyPartPlays()
{
    vlk::Pattern p = emptyPattern(16, 120.0f);
    auto& drums = p.tracks[vlk::kDrums].steps;
    const auto lane = [](int l) { return static_cast<std::uint16_t>(1u << l); };
    drums[0] = drumStep(lane(vlk::kKick) | lane(vlk::kClosedHat));
    drums[2] = drumStep(lane(vlk::kClosedHat));
    drums[3] = drumStep(lane(vlk::kClosedHat) | lane(vlk::kRim), 80);
    drums[4] = drumStep(lane(vlk::kSnare) | lane(vlk::kClap));
    drums[6] = drumStep(lane(vlk::kOpenHat));
    drums[8] = drumStep(lane(vlk::kKick) | lane(vlk::kLowTom));
    drums[11] = drumStep(lane(vlk::kKick) | lane(vlk::kClosedHat));
    drums[12] = drumStep(lane(vlk::kSnare) | lane(vlk::kCowbell));
    drums[14] = drumStep(lane(vlk::kOpenHat));
    drums[4].accents = lane(vlk::kSnare);

    auto& acid = p.tracks[vlk::kAcid].steps;
    const int acidNotes[16] = { 45, 0, 57, 45, 0, 48, 60, 0, 45, 52, 0, 57, 45, 0, 64, 50 };
    for (int s = 0; s < 16; ++s)
        if (acidNotes[s] != 0)
            acid[s] = noteStep(acidNotes[s]);
    acid[2].accent = 1;
    acid[5].slide = 1; // slides into step 6
    acid[8].accent = 1;
    acid[11].slide = 1;
    acid[14].accent = 1;

    auto& bass = p.tracks[vlk::kBass].steps;
    bass[0] = noteStep(33);
    bass[3] = noteStep(36, 70);
    bass[6] = noteStep(40);
    bass[6].slide = 1; // a slid note holds its gate into the next step,
    bass[7] = noteStep(45);
    bass[7].slide = 1; // which glides into its own pitch
    bass[10] = noteStep(38, 127);
    bass[13] = noteStep(31);

    auto& lead = p.tracks[vlk::kLead].steps;
    lead[0] = chordStep({ 69, 72, 76 });
    lead[5] = noteStep(81);
    lead[8] = chordStep({ 67, 71, 74, 77 });
    lead[13] = noteStep(79);
    return p;
}

// Where a parameter is set before the first block, and what the host does
// during the render.
struct Context
{
    const char* what;
    std::vector<std::pair<const char*, float>> settings; // other parameters
    bool playing = true;                                 // the engine's own transport
    std::function<void(HostSession&)> script;            // commands, MIDI
};

const Context kPatternPlays { "the pattern playing", {}, true, {} };

Context patternWith(const char* what, std::vector<std::pair<const char*, float>> settings)
{
    return { what, std::move(settings), true, {} };
}

const Context kSummon { "a seeded summon, then its pattern playing", {}, true, [](HostSession& host) {
                           host.processor.postCommand(vlk::Command::make(vlk::CommandKind::Summon, 4242));
                       } };

// Melody shape 0 ("WAVE") reads the density; its notes follow feel and key.
const Context kMelody { "a WAVE melody command, then the pattern playing", {}, true, [](HostSession& host) {
                           host.processor.postCommand(vlk::Command::make(vlk::CommandKind::Melody, 0));
                       } };

// A key that the ACID feel in A leaves out (61, C#), played on the acid voice.
const Context kLiveKey { "a live key, the transport stopped",
                         { { "playTarget", 1.0f }, { "mood", 1.0f }, { "key", 9.0f } },
                         false,
                         [](HostSession& host) {
                             host.midiAt(100, juce::MidiMessage::noteOn(1, 61, static_cast<juce::uint8>(100)));
                             host.midiAt(30000, juce::MidiMessage::noteOff(1, 61));
                         } };

const Context kStutter { "the STUTTER pad held while the pattern plays", {}, true, [](HostSession& host) {
                            host.midiAt(20000, juce::MidiMessage::noteOn(10, 41, static_cast<juce::uint8>(100)));
                        } };

// The context for each parameter id. Most act on the pattern as it plays;
// some only in one sound, or only when something else happens.
const std::map<std::string, Context>& contexts()
{
    static const std::map<std::string, Context> table = [] {
        std::map<std::string, Context> t;
        for (const char* id :
             { "filter",    "drive",     "echoMix",   "revMix",    "acidCut",  "acidRes",   "acidEnv",    "acidDec",
               "acidAcc",   "acidSlide", "acidWave",  "acidDrive", "acidTune", "acidVol",   "acidEcho",   "acidRev",
               "kit",       "drumPitch", "drumDecay", "drumCrush", "kickTune", "kickDecay", "snareTone",  "hatDecay",
               "bassMode",  "bassGlide", "bassDrive", "bassTune",  "bassVol",  "leadMode",  "leadBright", "leadVib",
               "leadRel",   "leadVol",   "echoHeads", "echoTime",  "echoFb",   "echoWow",   "revSize",    "revDamp",
               "crushBits", "crushRate", "swing",     "drumVol",   "drumEcho", "leadEcho",  "leadRev",    "master" })
            t.emplace(id, kPatternPlays);
        t.emplace("bassCut", patternWith("REESE bass playing", { { "bassMode", 1.0f } }));
        t.emplace("bassDetune", patternWith("REESE bass playing", { { "bassMode", 1.0f } }));
        t.emplace("bassWah", patternWith("RUBBER WAH bass playing", { { "bassMode", 2.0f } }));
        t.emplace("leadVowel", patternWith("VOX FORMANT lead playing", { { "leadMode", 2.0f } }));
        t.emplace("leadAtk", patternWith("ANALOG HAZE lead playing", { { "leadMode", 1.0f } }));
        t.emplace("leadDetune", patternWith("ANALOG HAZE lead playing", { { "leadMode", 1.0f } }));
        for (const char* id : { "styleA", "styleB", "fusion", "chaos" })
            t.emplace(id, kSummon);
        for (const char* id : { "density", "mood", "key" })
            t.emplace(id, kMelody);
        for (const char* id : { "playTarget", "scaleLock" })
            t.emplace(id, kLiveKey);
        t.emplace("stutRate", kStutter);
        return t;
    }();
    return table;
}

juce::AudioBuffer<float> renderWith(const Context& c, const char* id, float value)
{
    VlkProcessor p;
    HostSession host(p, kRate, 512);
    host.playHead(false); // the pattern's own tempo
    host.installPattern(everyPartPlays());
    for (const auto& [other, v] : c.settings)
        setParameter(p, other, v);
    setParameter(p, id, value);
    if (c.playing)
        host.startEngine();
    if (c.script)
        c.script(host);
    return host.run(kSeconds1);
}

double rmsOf(const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += static_cast<double>(b.getSample(ch, i)) * b.getSample(ch, i);
    return std::sqrt(sum / std::max(1, b.getNumChannels() * b.getNumSamples()));
}

double rmsOfDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double d = static_cast<double>(a.getSample(ch, i)) - b.getSample(ch, i);
            sum += d * d;
        }
    return std::sqrt(sum / std::max(1, a.getNumChannels() * a.getNumSamples()));
}

} // namespace

TEST(EveryControl, MinimumAndMaximumSoundDifferent)
{
    for (const auto& row : vlk::kParams)
    {
        SCOPED_TRACE(row.id);
        const auto found = contexts().find(row.id);
        if (found == contexts().end())
        {
            ADD_FAILURE() << "no context says where " << row.id << " should be heard";
            continue;
        }
        const Context& c = found->second;
        const auto low = renderWith(c, row.id, row.min);
        const auto high = renderWith(c, row.id, row.max);
        const double level = std::max(rmsOf(low), rmsOf(high));
        const double difference = rmsOfDifference(low, high);
        ASSERT_GT(level, 1.0e-3) << c.what << " is silent; the comparison would prove nothing";
        // Rounding alone differs by about 1e-7 of the level.
        EXPECT_GT(difference, 0.01 * level)
            << row.id << " in " << c.what << ": " << difference << " against a level of " << level;
    }
}

// Parameters that do nothing in a context, and why. There, the minimum and
// the maximum must give exactly the same audio.
TEST(EveryControl, ThoseThatDoNothingInAContextChangeNothingThere)
{
    struct Case
    {
        const char* id;
        Context context;
        const char* why;
    };
    const Case cases[] = {
        { "bassCut", patternWith("SUB bass", { { "bassMode", 0.0f } }),
          "SUB is a sine with its octave, with no filter" },
        { "bassWah", patternWith("REESE bass", { { "bassMode", 1.0f } }), "only RUBBER WAH and FM BASS read the wah" },
        { "leadVowel", patternWith("VELVET EP lead", { { "leadMode", 0.0f } }), "only VOX FORMANT has vowels" },
        { "leadAtk", patternWith("VELVET EP lead", { { "leadMode", 0.0f } }), "VELVET EP's attack is fixed at 2 ms" },
        { "leadDetune", patternWith("VELVET EP lead", { { "leadMode", 0.0f } }),
          "VELVET EP has one carrier, nothing to detune" },
        { "density", kSummon, "a summon takes its melody density from the lead style" },
        { "mood", kSummon, "a summon picks its own feel" },
        { "fusion",
          Context {
              "a summon between ACID and ACID", { { "styleA", 0.0f }, { "styleB", 0.0f } }, true, kSummon.script },
          "both styles are the same" },
        { "scaleLock",
          Context { "a live key in the scale", kLiveKey.settings, false,
                    [](HostSession& host) {
                        host.midiAt(100, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
                    } },
          "60 (C) is in A's ACID scale, so nothing snaps" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " in " << c.context.what << ": " << c.why);
        const auto& row = vlk::kParams[vlk::paramIndex(c.id)];
        const auto low = renderWith(c.context, c.id, row.min);
        const auto high = renderWith(c.context, c.id, row.max);
        ASSERT_GT(rmsOf(low), 1.0e-3);
        EXPECT_EQ(rmsOfDifference(low, high), 0.0);
    }
}
