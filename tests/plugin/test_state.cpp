// The saved state: what a block holds, what a restore brings back, and what a
// damaged or crafted block must leave alone.

#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vlktest;

namespace
{

// A processor with a generated pattern, changed parameters and two stored
// scenes: a state that differs from a fresh one everywhere a block reaches.
std::unique_ptr<VlkProcessor> makeEditedProcessor(float drive, int summons)
{
    auto p = std::make_unique<VlkProcessor>();
    prepare(*p);
    for (int i = 0; i < summons; ++i)
        p->postCommand(vlk::Command::make(vlk::CommandKind::Summon));
    p->postCommand(vlk::Command::make(vlk::CommandKind::StoreScene, 1));
    p->postCommand(vlk::Command::make(vlk::CommandKind::DiceDrums));
    p->postCommand(vlk::Command::make(vlk::CommandKind::StoreScene, 6));
    render(*p, 64, 64);
    setParameter(*p, "drive", drive);
    setParameter(*p, "kit", 3.0f);
    setParameter(*p, "scaleLock", 0.0f);
    setParameter(*p, "swing", 0.45f);
    return p;
}

juce::String attr(const juce::MemoryBlock& block, const char* name)
{
    auto xml = xmlOf(block);
    return xml != nullptr ? xml->getStringAttribute(name) : juce::String();
}

// The block of `source`, with its XML changed by `edit`.
juce::MemoryBlock editedBlock(VlkProcessor& source, const std::function<void(juce::XmlElement&)>& edit)
{
    auto xml = xmlOf(saveState(source));
    EXPECT_NE(xml, nullptr);
    edit(*xml);
    return blockOf(*xml);
}

vlk::Pattern patternWithLengths(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    vlk::Pattern p;
    p.tracks[0].length = a;
    p.tracks[1].length = b;
    p.tracks[2].length = c;
    p.tracks[3].length = d;
    p.bpm = 97.5f;
    p.swing = 0.125f;
    p.reserved0 = -42;
    p.reserved1 = 123456;
    return p;
}

} // namespace

TEST(State, FreshInstanceRoundTrip)
{
    VlkProcessor a;
    const auto block = saveState(a);
    EXPECT_EQ(attr(block, "scenesUsed"), "00000000");
    EXPECT_EQ(attr(block, "preset"), "0");

    VlkProcessor b;
    setParameter(b, "drive", 0.9f); // must come back to the saved default
    restoreState(b, block);
    EXPECT_TRUE(observe(a) == observe(b));
}

// A stand-alone application quit before any audio device opened saves an
// instance that never ran: restored at the next start, it must still make
// its first pattern when its audio starts, not play the empty one.
TEST(State, AnInstanceThatNeverRanSavesNoPatternAndItsRestoreStillGeneratesOne)
{
    VlkProcessor neverRan;
    const auto block = saveState(neverRan);
    EXPECT_FALSE(xmlOf(block)->hasAttribute("pattern"));
    EXPECT_EQ(attr(block, "scenesUsed"), "00000000");

    VlkProcessor restored;
    restoreState(restored, block);
    prepare(restored);
    render(restored, 512, 512);
    VlkProcessor fresh;
    prepare(fresh);
    render(fresh, 512, 512);
    const auto generated = observe(fresh).pattern;
    EXPECT_NE(generated, observe(neverRan).pattern) << "a first preparation generates a pattern";
    EXPECT_EQ(observe(restored).pattern, generated);
    EXPECT_TRUE(xmlOf(saveState(restored))->hasAttribute("pattern"));
}

TEST(State, EditedInstanceRoundTripSurvivesThePreparationThatFollows)
{
    auto a = makeEditedProcessor(0.77f, 2);
    const auto saved = observe(*a);
    ASSERT_TRUE(saved.sceneUsed[1] && saved.sceneUsed[6]);

    // A host restores before the first prepare; that prepare must not
    // replace the restored pattern with a generated one.
    VlkProcessor b;
    restoreState(b, saveState(*a));
    prepare(b);
    render(b, 512, 256);
    EXPECT_TRUE(observe(b) == saved);
    EXPECT_EQ(attr(saveState(b), "scenesUsed"), "01000010");
}

TEST(State, RestoreAdvancesTheSeedCounterOnlyWithAPattern)
{
    auto a = makeEditedProcessor(0.5f, 1);
    const auto block = saveState(*a);

    VlkProcessor b;
    const auto before = b.engine.seedCounter;
    restoreState(b, block);
    EXPECT_EQ(b.engine.seedCounter, before + 7);
    EXPECT_TRUE(b.engine.summonedOnce);

    VlkProcessor c;
    restoreState(c, editedBlock(*a, [](juce::XmlElement& x) { x.removeAttribute("pattern"); }));
    EXPECT_EQ(c.engine.seedCounter, before);
    EXPECT_FALSE(c.engine.summonedOnce);
}

// A host reopening a session restores into an instance it has already
// prepared: the sound choices of that instance's own first pattern, not yet
// mirrored, must not overwrite the restored parameters at the next tick.
TEST(State, RestoredParametersOutliveEarlierUnmirroredDecisions)
{
    auto source = makeEditedProcessor(0.8f, 1);
    source->timerCallback();
    const auto saved = saveState(*source);
    const auto expected = parameterValues(*source);

    VlkProcessor target;
    prepare(target); // its first summon waits for the timer
    target.postCommand(vlk::Command::make(vlk::CommandKind::NewSound));
    render(target, 64, 64);
    ASSERT_TRUE(target.engine.summonPending.load());
    ASSERT_NE(target.engine.soundRequest.load(), 0);
    std::thread([&] { target.setCurrentProgram(30); }).join(); // waits for the timer

    restoreState(target, saved);
    // The mirror, the NEW SOUND and the program would land by the tick that
    // sets the witness kit; only the witness may show.
    ASSERT_TRUE(waitForATimerTick(target, 1));
    auto withWitness = expected;
    withWitness[static_cast<size_t>(vlk::paramIndex("kit"))] = 1.0f;
    EXPECT_EQ(parameterValues(target), withWitness);
    EXPECT_EQ(target.getCurrentProgram(), source->getCurrentProgram());

    // A summon after the restore is mirrored as usual.
    target.postCommand(vlk::Command::make(vlk::CommandKind::Summon));
    render(target, 64, 64);
    EXPECT_TRUE(target.engine.summonPending.load());
}

TEST(State, BlockLayout)
{
    auto p = makeEditedProcessor(0.3f, 1);
    const auto block = saveState(*p);
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData());
    const size_t size = block.getSize();
    ASSERT_GT(size, 9u);

    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x43);
    EXPECT_EQ(bytes[2], 0x32);
    EXPECT_EQ(bytes[3], 0x21);
    std::uint32_t length = 0;
    std::memcpy(&length, bytes + 4, 4);
    EXPECT_EQ(length, size - 9);
    EXPECT_EQ(bytes[size - 1], 0);

    const std::string text(reinterpret_cast<const char*>(bytes + 8), size - 9);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);

    auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "VLK");
    // One child per parameter, then the MIDI output's settings.
    EXPECT_EQ(xml->getNumChildElements(), vlk::kNumParams + 1);
    ASSERT_NE(xml->getChildElement(vlk::kNumParams), nullptr);
    EXPECT_EQ(xml->getChildElement(vlk::kNumParams)->getTagName(), "MIDIOUT");
    for (const auto& row : vlk::kParams)
        EXPECT_NE(xml->getChildByAttribute("id", row.id), nullptr) << row.id;

    const int n = xml->getNumAttributes();
    ASSERT_GE(n, 5);
    const char* expectedOrder[] = { "pattern", "scenes", "scenesUsed", "preset", "version" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(xml->getAttributeName(n - 5 + i), expectedOrder[i]);
    EXPECT_EQ(xml->getStringAttribute("version"), "2");

    const auto pattern = xml->getStringAttribute("pattern");
    EXPECT_TRUE(pattern.startsWith("4128."));
    EXPECT_EQ(pattern.length(), 5 + 5504);
    const auto scenes = xml->getStringAttribute("scenes");
    EXPECT_TRUE(scenes.startsWith("33024."));
    EXPECT_EQ(scenes.length(), 6 + 44032);

    juce::MemoryBlock decoded;
    ASSERT_TRUE(decoded.fromBase64Encoding(pattern));
    ASSERT_EQ(decoded.getSize(), sizeof(vlk::Pattern));
    EXPECT_EQ(std::memcmp(decoded.getData(), &p->engine.pattern, sizeof(vlk::Pattern)), 0);
    ASSERT_TRUE(decoded.fromBase64Encoding(scenes));
    ASSERT_EQ(decoded.getSize(), sizeof(p->engine.scenes));
    EXPECT_EQ(std::memcmp(decoded.getData(), p->engine.scenes, sizeof(p->engine.scenes)), 0);
}

TEST(State, AttributeOrderIsRestoredAfterAForeignOrder)
{
    auto source = makeEditedProcessor(0.3f, 1);
    auto shuffled = editedBlock(*source, [](juce::XmlElement& x) {
        const auto pattern = x.getStringAttribute("pattern");
        x.removeAttribute("pattern");
        x.setAttribute("pattern", pattern); // now after "version"
        x.setAttribute("extra", "kept");
    });
    VlkProcessor target;
    restoreState(target, shuffled);
    auto xml = xmlOf(saveState(target));
    ASSERT_NE(xml, nullptr);
    const int n = xml->getNumAttributes();
    ASSERT_GE(n, 5);
    EXPECT_EQ(xml->getAttributeName(n - 5), "pattern");
    EXPECT_EQ(xml->getAttributeName(n - 1), "version");
    EXPECT_EQ(xml->getStringAttribute("extra"), "kept");
}

// Each case damages one attribute of an otherwise valid block; the rest of the
// block must still be restored, and only the damaged part left as it was.
TEST(State, DamagedImagesAreSkippedAlone)
{
    struct Case
    {
        const char* name;
        const char* attribute;
        juce::String value; // empty: attribute removed
    };
    vlk::Pattern small;
    const Case cases[] = {
        { "pattern of 4000 bytes", "pattern", encodeImage(&small, 4000) },
        { "pattern of 4129 bytes", "pattern", juce::MemoryBlock(4129, true).toBase64Encoding() },
        { "pattern missing", "pattern", {} },
        { "pattern claiming 4 GB", "pattern", "4000000000.AAAA" },
        { "pattern claiming 2^64 + 4128", "pattern", "18446744073709555744.AAAA" },
        { "pattern with a negative count", "pattern", "-1.AAAA" },
        { "pattern without a full stop", "pattern", "4128" },
        { "pattern count not a number", "pattern", "x4128.AAAA" },
        { "pattern count with a sign", "pattern", "+4128.AAAA" },
        { "scenes of one pattern", "scenes", encodeImage(&small, sizeof(vlk::Pattern)) },
        { "scenes missing", "scenes", {} },
        { "scenes claiming 4 GB", "scenes", "4000000000.AAAA" },
    };

    auto source = makeEditedProcessor(0.61f, 2);
    const auto sourceState = observe(*source);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto target = makeEditedProcessor(0.12f, 3);
        const auto targetState = observe(*target);
        ASSERT_NE(sourceState.pattern, targetState.pattern);
        ASSERT_NE(sourceState.scenes, targetState.scenes);

        restoreState(*target, editedBlock(*source, [&](juce::XmlElement& x) {
            if (c.value.isEmpty())
                x.removeAttribute(c.attribute);
            else
                x.setAttribute(c.attribute, c.value);
        }));

        const auto after = observe(*target);
        const bool patternDamaged = std::strcmp(c.attribute, "pattern") == 0;
        EXPECT_EQ(after.params, sourceState.params);
        EXPECT_EQ(after.sceneUsed, sourceState.sceneUsed);
        EXPECT_EQ(after.program, sourceState.program);
        EXPECT_TRUE(after.pattern == (patternDamaged ? targetState.pattern : sourceState.pattern));
        EXPECT_TRUE(after.scenes == (patternDamaged ? sourceState.scenes : targetState.scenes));
    }
}

// The saved pattern image is a file format: a block whose "pattern" bytes are
// written here one by one, as the format lays them out (little-endian, IEEE
// floats), restores into exactly those fields.
TEST(State, APatternImageWrittenByteByByteRestoresFieldByField)
{
    std::vector<std::uint8_t> image(4128, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    for (std::size_t t = 0; t < 4; ++t)
        put32(t * 1028, 16); // every track 16 steps long
    put32(1 * 1028, 12);     // ACID: 12 steps
    const std::size_t acidStep3 = 1 * 1028 + 4 + 16 * 3;
    const std::uint8_t step[16] = { 2, 57, 64, 0, 0, 1, 1, 1, 90, 75, 2, 0, 0x01, 0x02, 0x00, 0x02 };
    std::copy(step, step + 16, image.begin() + static_cast<std::ptrdiff_t>(acidStep3));
    const std::size_t leadStep63 = 3 * 1028 + 4 + 16 * 63;
    image[leadStep63 + 5] = 2; // a tie on the lead's last step
    put32(4112, 9);
    put32(4116, 1);
    put32(4120, 0x43058000u); // 133.5 bpm
    put32(4124, 0x3E800000u); // swing 0.25

    VlkProcessor target;
    auto xml = xmlOf(saveState(target));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("pattern", juce::MemoryBlock(image.data(), image.size()).toBase64Encoding());
    restoreState(target, blockOf(*xml));

    const auto& p = target.engine.pattern;
    EXPECT_EQ(p.tracks[0].length, 16);
    EXPECT_EQ(p.tracks[1].length, 12);
    const vlk::Step& s = p.tracks[1].steps[3];
    EXPECT_EQ(s.noteCount, 2);
    EXPECT_EQ(s.notes[0], 57);
    EXPECT_EQ(s.notes[1], 64);
    EXPECT_EQ(s.gate, vlk::kNote);
    EXPECT_EQ(s.accent, 1);
    EXPECT_EQ(s.slide, 1);
    EXPECT_EQ(s.velocity, 90);
    EXPECT_EQ(s.probability, 75);
    EXPECT_EQ(s.rolls, 2);
    EXPECT_EQ(s.lanes, 0x0201);
    EXPECT_EQ(s.accents, 0x0200);
    EXPECT_EQ(p.tracks[3].steps[63].gate, vlk::kTie);
    EXPECT_EQ(p.tracks[2].steps[5].gate, vlk::kRest);
    EXPECT_EQ(p.tracks[2].steps[5].velocity, 0); // the image's bytes, not a fresh step's defaults
    EXPECT_EQ(p.bpm, 133.5f);
    EXPECT_EQ(p.swing, 0.25f);
}

TEST(State, TrackLengthsAreLimitedAndOtherFieldsKept)
{
    VlkProcessor target;
    const auto stored = patternWithLengths(0, 200, -5, 64);
    vlk::Pattern scenes[vlk::kNumScenes];
    scenes[3] = patternWithLengths(65, 1, std::numeric_limits<std::int32_t>::min(), 2);

    auto xml = xmlOf(saveState(target));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("pattern", encodeImage(&stored, sizeof stored));
    xml->setAttribute("scenes", encodeImage(scenes, sizeof scenes));
    restoreState(target, blockOf(*xml));

    const auto& p = target.engine.pattern;
    EXPECT_EQ(p.tracks[0].length, 1);
    EXPECT_EQ(p.tracks[1].length, 64);
    EXPECT_EQ(p.tracks[2].length, 1);
    EXPECT_EQ(p.tracks[3].length, 64);
    EXPECT_EQ(p.bpm, 97.5f);
    EXPECT_EQ(p.swing, 0.125f);
    EXPECT_EQ(p.reserved0, -42);
    EXPECT_EQ(p.reserved1, 123456);

    const auto& s = target.engine.scenes[3];
    EXPECT_EQ(s.tracks[0].length, 64);
    EXPECT_EQ(s.tracks[1].length, 1);
    EXPECT_EQ(s.tracks[2].length, 1);
    EXPECT_EQ(s.tracks[3].length, 2);
}

TEST(State, SceneFlags)
{
    struct Case
    {
        const char* stored; // nullptr: attribute missing
        const char* expected;
    };
    const Case cases[] = {
        { "101", "10111111" },                                    // shorter text: the rest keep their flags
        { "00000000", "00000000" }, { "0000000011", "00000000" }, // characters past the eighth are ignored
        { "1x0y", "10001111" },                                   // anything but "1" clears
        { "", "11111111" },         { nullptr, "11111111" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(missing)");
        VlkProcessor target;
        for (int i = 0; i < vlk::kNumScenes; ++i)
            target.engine.sceneUsed[i] = true;
        auto xml = xmlOf(saveState(target));
        ASSERT_NE(xml, nullptr);
        if (c.stored != nullptr)
            xml->setAttribute("scenesUsed", c.stored);
        else
            xml->removeAttribute("scenesUsed");
        restoreState(target, blockOf(*xml));

        std::string flags;
        for (bool used : target.engine.sceneUsed)
            flags += used ? '1' : '0';
        EXPECT_EQ(flags, c.expected);
    }
}

TEST(State, ProgramIndex)
{
    struct Case
    {
        const char* stored; // nullptr: attribute missing
        int expected;
    };
    const Case cases[] = {
        { "7", 7 },           { "57", 42 },         { "-3", 0 },  { nullptr, 0 }, { "abc", 0 },
        { "12abc", 12 },      { " 9", 9 },          { "42", 42 }, { "43", 42 },   { "99999999999999999999999", 42 },
        { "-2147483648", 0 }, { "4294967301", 42 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(missing)");
        VlkProcessor source, target;
        auto xml = xmlOf(saveState(source));
        ASSERT_NE(xml, nullptr);
        if (c.stored != nullptr)
            xml->setAttribute("preset", c.stored);
        else
            xml->removeAttribute("preset");
        target.currentProgram = 20;
        const auto paramsBefore = parameterValues(source);
        restoreState(target, blockOf(*xml));
        EXPECT_EQ(target.getCurrentProgram(), c.expected);
        EXPECT_EQ(parameterValues(target), paramsBefore); // no program is loaded
    }
}

TEST(State, VersionAttributeIsNotRead)
{
    auto source = makeEditedProcessor(0.4f, 1);
    const auto expected = observe(*source);
    for (const char* version : { "1", "banana", "" })
    {
        VlkProcessor target;
        restoreState(target, editedBlock(*source, [&](juce::XmlElement& x) {
                         if (*version != '\0')
                             x.setAttribute("version", version);
                         else
                             x.removeAttribute("version");
                     }));
        EXPECT_TRUE(observe(target) == expected) << version;
    }
}

TEST(State, RootTagMatchesInAnyLetterCase)
{
    auto source = makeEditedProcessor(0.4f, 1);
    const auto expected = observe(*source);
    for (const char* tag : { "vlk", "Vlk", "vLK" })
    {
        VlkProcessor target;
        restoreState(target, editedBlock(*source, [&](juce::XmlElement& x) { x.setTagName(tag); }));
        EXPECT_TRUE(observe(target) == expected) << tag;
        // The tree keeps its own type: the next block is written as "VLK".
        auto resaved = xmlOf(saveState(target));
        ASSERT_NE(resaved, nullptr);
        EXPECT_EQ(resaved->getTagName(), "VLK");
    }
}

// Blocks that are not a state of ours, or are too damaged to read, change nothing.
TEST(State, RejectedBlocksChangeNothing)
{
    auto source = makeEditedProcessor(0.55f, 1);
    const auto good = saveState(*source);
    const auto* goodBytes = static_cast<const std::uint8_t*>(good.getData());

    auto withLength = [&](std::uint32_t length) {
        juce::MemoryBlock b(good);
        std::memcpy(static_cast<char*>(b.getData()) + 4, &length, 4);
        return b;
    };
    auto withTag = [&](const char* tag) {
        return editedBlock(*source, [&](juce::XmlElement& x) { x.setTagName(tag); });
    };

    const std::string validText(static_cast<const char*>(good.getData()) + 8, good.getSize() - 9);
    const size_t presetAt = validText.find("preset=\"") + 8;
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<VLK>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "4 bytes", juce::MemoryBlock(goodBytes, 4) },
        { "8 bytes", juce::MemoryBlock(goodBytes, 8) },
        { "wrong magic",
          [&] {
              juce::MemoryBlock b(good);
              static_cast<char*>(b.getData())[2] ^= 1;
              return b;
          }() },
        { "length 0", withLength(0) },
        { "length 200 cuts the text", withLength(200) },
        { "root tag PARAMS", withTag("PARAMS") },
        { "root tag VLKX", withTag("VLKX") },
        { "not XML", blockOfText("VLK pattern=4128") },
        { "empty text", blockOfText(" ") },
        { "self-referencing entity",
          blockOfText("<?xml version=\"1.0\"?><!DOCTYPE VLK [ <!ENTITY a \"xx&a;\" > ]><VLK preset=\"&a;\"/>") },
        { "nested 100000 deep", blockOfText(juce::String(deep)) },
        { "malformed UTF-8 in a value",
          blockOfBytes(validText.substr(0, presetAt) + "\xC3\x28" + validText.substr(presetAt)) },
        { "text ending inside a character", blockOfBytes(validText + "\xF0\x9F") },
        { "lone continuation byte", blockOfBytes("<?xml version=\"1.0\"?><VLK preset=\"\x80\"/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto target = makeEditedProcessor(0.12f, 3);
        target->engine.sceneUsed[0] = true;
        const auto before = observe(*target);
        ASSERT_NE(before.params, observe(*source).params);
        restoreState(*target, c.block);
        EXPECT_TRUE(observe(*target) == before);
    }
    VlkProcessor nullTarget;
    const auto before = observe(nullTarget);
    nullTarget.setStateInformation(nullptr, 100);
    EXPECT_TRUE(observe(nullTarget) == before);
}

// The stored length counts the text bytes; a reader takes at most what the
// block holds, whatever the field claims.
TEST(State, StoredLengthBeyondTheBlockReadsWhatIsThere)
{
    auto source = makeEditedProcessor(0.66f, 1);
    const auto expected = observe(*source);
    const auto good = saveState(*source);

    for (std::uint32_t length : { static_cast<std::uint32_t>(good.getSize() - 8),
                                  static_cast<std::uint32_t>(good.getSize() + 1000), 0x80000000u, 0xFFFFFFFFu })
    {
        juce::MemoryBlock block(good);
        std::memcpy(static_cast<char*>(block.getData()) + 4, &length, 4);
        VlkProcessor target;
        restoreState(target, block);
        EXPECT_TRUE(observe(target) == expected) << length;
    }
}

// Stored parameter values are read by a strict parser before JUCE converts
// them: anything that is not a plain finite number of bounded length
// restores as the parameter's default, the rest as written. JUCE's own
// reader overflows a signed integer on an exponent like 1e9999999999 (the
// sanitizer build runs this test).
TEST(State, ParameterValuesThatAreNotNumbersRestoreAsDefaults)
{
    struct Case
    {
        const char* stored;
        bool number;
        float value; // when it is one, as the "filter" parameter keeps it
    };
    const Case cases[] = {
        { "nan", false, 0 },
        { "-NaN", false, 0 },
        { "inf", false, 0 },
        { "-inf", false, 0 },
        { "1e9999999999", false, 0 },
        { "-1e9999999999", false, 0 },
        { "0.5e99999999999999999999", false, 0 },
        { "1e400", false, 0 },
        { "1e1000", false, 0 },
        { "0.123456789012345678901234567890123", false, 0 }, // longer than any stored value
        { "", false, 0 },
        { "x", false, 0 },
        { "0x1p-2", false, 0 },
        { "0.5.5", false, 0 },
        { " 0.5", false, 0 },
        { "1,5", false, 0 },
        { "e5", false, 0 },
        { "-0.4000000059604645", true, -0.4f },
        { "0.25", true, 0.25f },
        { "+0.75", true, 0.75f },
        { ".5", true, 0.5f },
        { "-5e-1", true, -0.5f },
        { "1E0", true, 1.0f },
        { "7", true, 1.0f }, // a number beyond the range is the range's end
    };

    auto source = makeEditedProcessor(0.66f, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.stored << '"');
        auto block = editedBlock(*source, [&](juce::XmlElement& x) {
            x.getChildByAttribute("id", "filter")->setAttribute("value", c.stored);
            x.getChildByAttribute("id", "kit")->setAttribute("value", c.stored);
        });
        VlkProcessor target;
        prepare(target);
        setParameter(target, "filter", 0.9f);
        restoreState(target, block);
        EXPECT_NEAR(parameterValue(target, "filter"), c.number ? c.value : 0.0f, 1e-6f);
        EXPECT_EQ(parameterValue(target, "drive"), 0.66f); // the others restore as stored
        EXPECT_EQ(parameterValue(target, "scaleLock"), 0.0f);
        EXPECT_EQ(target.engine.pattern.tracks[0].length, source->engine.pattern.tracks[0].length);
    }
}

// The value tree would decode any attribute named "base64:..." into binary
// data of the size its text claims, read with JUCE's unchecked integer
// reader. No state of ours holds one: they are dropped, and the rest restores.
TEST(State, ForeignBinaryAttributesAreDropped)
{
    auto source = makeEditedProcessor(0.66f, 1);
    const auto expected = observe(*source);
    for (const char* claim : { "99999999999999999999.AAAA", "4000000000.AAAA", "-1.AAAA", "2147483647." })
    {
        SCOPED_TRACE(claim);
        auto block = editedBlock(*source, [&](juce::XmlElement& x) {
            x.setAttribute("base64:junk", claim);
            x.getChildByAttribute("id", "drive")->setAttribute("base64:value", claim);
        });
        VlkProcessor target;
        restoreState(target, block);
        EXPECT_TRUE(observe(target) == expected);
        EXPECT_FALSE(target.parameters.state.hasProperty("junk"));
    }
}
