// Thousands of damaged state blocks, each restored into a playing processor
// that then renders and takes a command: nothing may crash, read or write
// outside its arrays, or produce a sample that is not a finite number. The
// sanitizer build runs this same test.

#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace vlktest;

namespace
{

// Source of all random choices in the test. The mutators that take a valid state work on a copy,
// so the same valid block and XML serve every iteration, and all draws come from one generator, so
// a draw added anywhere shifts everything after it.
class BlockMutator
{
public:
    explicit BlockMutator(std::uint32_t seed) : rng(seed) {}

    // Returns 0 to n - 1. n must be positive, because n = 0 would be a division by zero; callers
    // therefore pass non-empty sizes or add 1.
    int below(int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(rng()); }
    std::uint32_t word() { return static_cast<std::uint32_t>(rng()); }

    juce::MemoryBlock flipBits(const juce::MemoryBlock& in)
    {
        juce::MemoryBlock b(in);
        auto* d = static_cast<std::uint8_t*>(b.getData());
        // One to eight flips at independent positions. The same bit can be hit twice, which
        // restores it, so the result may equal the input.
        for (int i = 1 + below(8); i > 0; --i)
            d[below(static_cast<int>(b.getSize()))] ^= static_cast<std::uint8_t>(1u << below(8));
        return b;
    }

    juce::MemoryBlock truncate(const juce::MemoryBlock& in)
    {
        // The new size is at most one byte less than the input and can be 0, so the full block is
        // not among the results.
        return juce::MemoryBlock(in.getData(), static_cast<size_t>(below(static_cast<int>(in.getSize()))));
    }

    juce::MemoryBlock insertBytes(const juce::MemoryBlock& in)
    {
        juce::MemoryBlock b(in);
        for (int i = 1 + below(16); i > 0; --i)
        {
            // One insertion in four takes a character that matters to XML. The literal has nine
            // usable characters, and index 8 is the written zero byte, not the terminator.
            const std::uint8_t c = below(4) == 0 ? static_cast<std::uint8_t>("<>\"&.=/ \0"[below(9)]) : byte();
            // The size is read again on each pass because the block grows, and the + 1 lets a byte
            // land after the last one.
            b.insert(&c, 1, static_cast<size_t>(below(static_cast<int>(b.getSize()) + 1)));
        }
        return b;
    }

    juce::MemoryBlock editLength(const juce::MemoryBlock& in)
    {
        juce::MemoryBlock b(in);
        // The values sit on both sides of the signed 32-bit limit, and 0xFFFFFFFF is -1 if read as
        // signed. The block's own size also counts the header, so it overshoots the payload.
        const std::uint32_t choices[] = { 0u,
                                          1u,
                                          word(),
                                          0x7FFFFFFFu,
                                          0x80000000u,
                                          0xFFFFFFFFu,
                                          static_cast<std::uint32_t>(in.getSize()),
                                          static_cast<std::uint32_t>(below(200)) };
        const std::uint32_t length = choices[below(8)];
        // The length field follows the four-byte magic, so the input must hold at least 8 bytes.
        std::memcpy(static_cast<char*>(b.getData()) + 4, &length, 4);
        return b;
    }

    juce::MemoryBlock randomBlock()
    {
        // The block has 0 to 299 bytes and starts uninitialised; the loop below fills all of it.
        juce::MemoryBlock b(static_cast<size_t>(below(300)), false);
        auto* d = static_cast<std::uint8_t*>(b.getData());
        for (size_t i = 0; i < b.getSize(); ++i)
            d[i] = byte();
        // About half of the large enough blocks get a matching header, so random bytes also arrive
        // as a plausible payload. The size check protects both writes and keeps getSize() - 8 from
        // wrapping round.
        if (b.getSize() >= 8 && below(2) == 0)
        {
            const std::uint32_t magic = 0x21324356, length = static_cast<std::uint32_t>(b.getSize() - 8);
            std::memcpy(d, &magic, 4);
            std::memcpy(d + 4, &length, 4);
        }
        return b;
    }

    // Swaps and scrambles attribute values at the XML level, so the block
    // still parses and the damage reaches the decoders and the engine.
    juce::MemoryBlock editAttributes(const juce::XmlElement& valid)
    {
        juce::XmlElement xml(valid);
        static const char* const names[] = { "pattern", "scenes", "scenesUsed", "preset", "version" };
        const char* a = names[below(5)];
        const char* b = names[below(5)];
        switch (below(4))
        {
            case 0:
            {
                // The first value is saved before it is overwritten. If both draws gave the same
                // name, the swap changes nothing.
                const auto va = xml.getStringAttribute(a);
                xml.setAttribute(a, xml.getStringAttribute(b));
                xml.setAttribute(b, va);
                break;
            }
            case 1:
                xml.setAttribute(a, scramble(xml.getStringAttribute(a)));
                break;
            case 2:
                xml.removeAttribute(a);
                break;
            default:
                // The state needs at least one child element, since below() cannot take 0.
                if (auto* child = xml.getChildElement(below(xml.getNumChildElements())))
                {
                    // Several values sit just past a numeric limit: 1e39 is too big for a float
                    // but fits a double, 1e9999999999 is too big for both, and -2147483649 is one
                    // below the smallest 32-bit integer.
                    const char* values[] = {
                        "nan", "-inf", "1e39", "", "x", "-2147483649", "3.5", "0.5", "1e9999999999"
                    };
                    child->setAttribute(below(4) == 0 ? "id" : "value", values[below(9)]);
                }
                break;
        }
        return blockOf(xml);
    }

    // A pattern image with random field values (note counts above 4, notes and
    // velocities up to 255, any lanes, rolls and lengths, odd tempos and
    // swings) encoded into an otherwise valid block.
    juce::MemoryBlock wildPattern(const juce::XmlElement& valid)
    {
        juce::XmlElement xml(valid);
        vlk::Pattern p;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&p);
        for (size_t i = 0; i < sizeof p; ++i)
            bytes[i] = byte();
        const float oddFloats[] = { std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -1.0f,
                                    0.0f,
                                    1.0e30f,
                                    1.0f,
                                    100000.0f,
                                    60.0f };
        // Tempo and swing replace their random bytes: two times in three with ordinary values, 40
        // to 239 and 0 to 0.99, otherwise from the odd list. bytes points at p, so the images
        // encoded below include them.
        p.bpm = below(3) == 0 ? oddFloats[below(8)] : 40.0f + static_cast<float>(below(200));
        p.swing = below(3) == 0 ? oddFloats[below(8)] : static_cast<float>(below(100)) / 100.0f;
        // Attribute name and image size are drawn separately, so either attribute may get a single
        // pattern or a whole scene array.
        xml.setAttribute(
            below(2) == 0 ? "pattern" : "scenes", below(4) == 0 ? encodeImage(bytes, sizeof p) : [&] {
                vlk::Pattern scenes[vlk::kNumScenes];
                for (auto& s : scenes)
                    s = p;
                return encodeImage(scenes, sizeof scenes);
            }());
        // Half the time this replaces whatever pattern holds by now with a single-pattern image.
        if (below(2) == 0)
            xml.setAttribute("pattern", encodeImage(bytes, sizeof p));
        xml.setAttribute("scenesUsed", "11111111");
        return blockOf(xml);
    }

private:
    juce::String scramble(const juce::String& s)
    {
        std::string t = s.toStdString();
        // An empty value gets some text first, because the loop below needs at least one character
        // to overwrite.
        if (t.empty())
            t = "4128.";
        for (int i = 1 + below(4); i > 0; --i)
            t[static_cast<size_t>(below(static_cast<int>(t.size())))] = "0123456789.-+ABz\xff"[below(17)];
        // One time in three the text is cut to a random length, from nothing to its full size.
        if (below(3) == 0)
            t.resize(static_cast<size_t>(below(static_cast<int>(t.size()) + 1)));
        return juce::String::fromUTF8(t.data(), static_cast<int>(t.size()));
    }

    std::mt19937 rng;
};

// A random command with arguments in and out of range, as the engine meets
// them after a damaged pattern is restored.
vlk::Command randomCommand(BlockMutator& m)
{
    // PlayStop is not in the list, so no random command works against the one the test posts at
    // the start.
    const vlk::CommandKind kinds[] = { vlk::CommandKind::DiceDrums,  vlk::CommandKind::DiceAcid,
                                       vlk::CommandKind::DiceLead,   vlk::CommandKind::AllDice,
                                       vlk::CommandKind::Melody,     vlk::CommandKind::NextPhrases,
                                       vlk::CommandKind::Try,        vlk::CommandKind::Keep,
                                       vlk::CommandKind::Undo,       vlk::CommandKind::Redo,
                                       vlk::CommandKind::QueueScene, vlk::CommandKind::StoreScene,
                                       vlk::CommandKind::EditStep,   vlk::CommandKind::Pad };
    // The arguments run from -1 to 8, -2 to 67 and -2 to 9.
    return vlk::Command::make(kinds[m.below(14)], m.below(10) - 1, m.below(70) - 2, m.below(12) - 2);
}

} // namespace

TEST(StateFuzz, DamagedBlocksNeverBreakTheProcessor)
{
    constexpr int kIterations = 2000;
    constexpr int kBlockSamples = 256;

    VlkProcessor source;
    prepare(source);
    source.postCommand(vlk::Command::make(vlk::CommandKind::StoreScene, 2));
    // Rendering between the post and the save gives the command a chance to run before the state
    // is captured.
    render(source, 64, 64);
    const auto valid = saveState(source);
    const auto validXml = xmlOf(valid);
    ASSERT_NE(validXml, nullptr);

    // One target lives through all iterations without being prepared again, so each restore meets
    // whatever the earlier ones left behind.
    VlkProcessor target;
    prepare(target);
    target.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));

    // The fixed seed lets a failing iteration be reproduced by running the same build again.
    BlockMutator m(20240611u);
    FakePlayHead head;
    int restored = 0;

    for (int i = 0; i < kIterations; ++i)
    {
        juce::MemoryBlock block;
        // Nine draws cover seven mutations: attribute edits and wild patterns get two each, the
        // others one.
        const int kind = m.below(9);
        switch (kind)
        {
            case 0:
                block = m.flipBits(valid);
                break;
            case 1:
                block = m.truncate(valid);
                break;
            case 2:
                block = m.insertBytes(valid);
                break;
            case 3:
                block = m.editLength(valid);
                break;
            case 4:
                block = m.randomBlock();
                break;
            case 5:
            case 6:
                block = m.editAttributes(*validXml);
                break;
            default:
                block = m.wildPattern(*validXml);
                break;
        }

        // Only the restore runs between the two observations, so a difference is its doing. A
        // restore that changes nothing observable is not counted; the final check needs more than
        // 500 of 2000.
        const auto before = observe(target);
        restoreState(target, block);
        restored += observe(target) != before ? 1 : 0;

        // Posted after the restore and before the render, so the command meets the newly restored
        // state.
        if (m.below(3) == 0)
            target.postCommand(randomCommand(m));

        // Host transport: sometimes none, sometimes playing from anywhere.
        const bool withHost = m.below(2) == 0;
        head.playing = m.below(4) != 0;
        // Positions run from -20 to just under 230 in steps of 1/16 and jump freely between
        // blocks, including to before the start.
        head.ppq = static_cast<double>(m.below(4000)) / 16.0 - 20.0;
        head.bpm = m.below(5) == 0 ? 0.0 : 30.0 + m.below(250);

        const auto out = render(target, kBlockSamples, kBlockSamples, {}, withHost ? &head : nullptr);
        // The first bad sample ends the test, and the message gives the iteration and mutation to
        // look at.
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int s = 0; s < out.getNumSamples(); ++s)
                ASSERT_TRUE(std::isfinite(out.getSample(ch, s))) << "iteration " << i << ", mutation " << kind;
    }

    // The mutations must reach the restore path, not only be rejected at the door.
    EXPECT_GT(restored, kIterations / 4);
}
