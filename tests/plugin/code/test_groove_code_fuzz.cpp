// Tens of thousands of damaged and crafted codes. Structure-aware: valid
// bodies with bits flipped, inserted, dropped or cut, rewrapped with a right
// byte count and checksum so that they reach the reader of every field; and
// bodies built from random fields. Byte-level: codes with characters changed,
// inserted, dropped, repeated or cut, and random text. Nothing may read or
// write outside its arrays (the sanitizer build runs this same test), and
// every groove a decode accepts must be one a code can hold: legal parameter
// values, track lengths 1 to 64, and a code of its own that gives it back.

#include "CodeSupport.h"

#include "plugin/code/BitStream.h"
#include "plugin/code/CodeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace vlktest;

namespace
{

class Mutator
{
public:
    explicit Mutator(std::uint32_t seed) : rng(seed) {}
    std::mt19937 rng;

    int below(int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }

    // Every factory program's groove, made once.
    static const Groove& program(int index)
    {
        static const std::vector<Groove> programs = [] {
            std::vector<Groove> all;
            for (int i = 0; i < vlk::kNumPresets; ++i)
                all.push_back(programGroove(i));
            return all;
        }();
        return programs[static_cast<size_t>(index)];
    }

    // A valid groove of one of several kinds.
    Groove groove()
    {
        switch (below(4))
        {
            case 0:
                return program(below(vlk::kNumPresets));
            case 1:
            {
                Groove g = program(below(vlk::kNumPresets));
                g.pattern.tracks[below(4)].steps[below(64)].gate ^= 1;
                return g;
            }
            case 2:
            {
                Groove g = program(below(vlk::kNumPresets));
                for (int i = below(6); i > 0; --i)
                {
                    const int row = below(vlk::kNumParams);
                    const auto& def = vlk::kParams[row];
                    g.values[static_cast<size_t>(row)] =
                        def.kind == vlk::ParamKind::Float
                            ? def.min + (def.max - def.min) * static_cast<float>(below(100001)) / 100000.0f
                            : static_cast<float>(below(static_cast<int>(def.max) + 1));
                }
                return g;
            }
            default:
                return noiseGroove(rng);
        }
    }

    // The body of a code: the bytes between its byte count and its checksum.
    static std::vector<std::uint8_t> bodyOf(const std::string& code)
    {
        std::vector<std::uint8_t> bytes(code.size());
        size_t size = 0;
        vlk::code::fromText(std::string_view(code).substr(5), bytes.data(), bytes.size(), size);
        size_t start = 0;
        while ((bytes[start] & 0x80u) != 0)
            ++start;
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(start) + 1,
                                         bytes.begin() + static_cast<long>(size) - 4);
    }

    std::vector<std::uint8_t> mutateBody(std::vector<std::uint8_t> b)
    {
        switch (below(5))
        {
            case 0: // flip a few bits
                for (int i = 1 + below(4); i > 0 && ! b.empty(); --i)
                    b[static_cast<size_t>(below(static_cast<int>(b.size())))] ^=
                        static_cast<std::uint8_t>(1u << below(8));
                break;
            case 1: // cut
                b.resize(static_cast<size_t>(below(static_cast<int>(b.size()) + 1)));
                break;
            case 2: // insert bytes
                for (int i = 1 + below(8); i > 0; --i)
                    b.insert(b.begin() + below(static_cast<int>(b.size()) + 1), static_cast<std::uint8_t>(rng()));
                break;
            case 3: // drop bytes
                for (int i = 1 + below(8); i > 0 && ! b.empty(); --i)
                    b.erase(b.begin() + below(static_cast<int>(b.size())));
                break;
            default: // overwrite a stretch with extreme bytes
                for (int i = 1 + below(16); i > 0 && ! b.empty(); --i)
                {
                    const std::uint8_t extremes[] = { 0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE };
                    b[static_cast<size_t>(below(static_cast<int>(b.size())))] = extremes[below(6)];
                }
                break;
        }
        return b;
    }

    // A body built field by field from random values, so that every form,
    // count and width is reached, in and out of its range.
    std::vector<std::uint8_t> randomBody()
    {
        vlk::code::BitWriter w;
        w.bits(static_cast<std::uint32_t>(below(4)), 2);
        for (int i = below(40); i > 0; --i)
        {
            switch (below(4))
            {
                case 0:
                    w.varint(static_cast<std::uint32_t>(below(80)));
                    break;
                case 1:
                    w.varint(static_cast<std::uint32_t>(rng()));
                    break;
                case 2:
                    w.bits(static_cast<std::uint32_t>(rng()), 1 + below(32));
                    break;
                default:
                    w.bits(0xFFFFFFFFu, 1 + below(32));
                    break;
            }
        }
        return w.bytes();
    }

    std::string mutateText(std::string s)
    {
        static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_ .\n$\xff";
        switch (below(6))
        {
            case 0:
                for (int i = 1 + below(3); i > 0; --i)
                    s[static_cast<size_t>(below(static_cast<int>(s.size())))] =
                        chars[static_cast<size_t>(below(static_cast<int>(chars.size())))];
                break;
            case 1:
                s.insert(static_cast<size_t>(below(static_cast<int>(s.size()) + 1)), 1,
                         chars[static_cast<size_t>(below(static_cast<int>(chars.size())))]);
                break;
            case 2:
                s.erase(static_cast<size_t>(below(static_cast<int>(s.size()))), 1 + static_cast<size_t>(below(4)));
                break;
            case 3: // a stretch repeated, as a careless copy does
            {
                const size_t at = static_cast<size_t>(below(static_cast<int>(s.size())));
                s.insert(at, s.substr(at, 1 + static_cast<size_t>(below(12))));
                break;
            }
            case 4:
                s.resize(static_cast<size_t>(below(static_cast<int>(s.size()) + 1)));
                break;
            default:
            {
                s = below(2) == 0 ? "VLK1-" : "";
                for (int i = below(300); i > 0; --i)
                    s += static_cast<char>(rng());
                break;
            }
        }
        return s;
    }
};

// What an accepted groove must be.
void expectHoldable(const Groove& g, const char* where)
{
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& row = vlk::kParams[i];
        const float v = g.values[static_cast<size_t>(i)];
        ASSERT_TRUE(std::isfinite(v) && v >= row.min && v <= row.max) << where << ": " << row.id << " = " << v;
        if (row.kind != vlk::ParamKind::Float)
            ASSERT_EQ(v, std::floor(v)) << where << ": " << row.id;
    }
    for (const auto& t : g.pattern.tracks)
        ASSERT_TRUE(t.length >= 1 && t.length <= vlk::kMaxSteps) << where;

    // Its own code gives it back.
    Groove again;
    ASSERT_EQ(decode(encode(g), again), Problem::None) << where;
    ASSERT_TRUE(sameGroove(again, g)) << where;
}

} // namespace

TEST(GrooveCodeFuzz, CraftedBodiesWithARightChecksumReachEveryReader)
{
    constexpr int kIterations = 6000;
    Mutator m(0xC0DE1u);
    int accepted = 0, damaged = 0;
    for (int i = 0; i < kIterations; ++i)
    {
        const auto body = m.below(4) == 0 ? m.randomBody() : m.mutateBody(Mutator::bodyOf(encode(m.groove())));
        Groove g;
        const Problem p = decode(vlk::code::codeFromBody(body), g);
        ASSERT_TRUE(p == Problem::None || p == Problem::Damaged || p == Problem::Altered) << i;
        if (p == Problem::None)
        {
            ++accepted;
            expectHoldable(g, "crafted body");
        }
        damaged += p == Problem::Damaged ? 1 : 0;
    }
    // Both sides of the reader are reached: bodies that still make a groove
    // and bodies it turns down.
    EXPECT_GT(accepted, kIterations / 20);
    EXPECT_GT(damaged, kIterations / 4);
}

TEST(GrooveCodeFuzz, DamagedTextNeverPassesForAGroove)
{
    constexpr int kIterations = 6000;
    Mutator m(0xBADC0DEu);
    for (int i = 0; i < kIterations; ++i)
    {
        const Groove original = m.groove();
        const std::string code = encode(original);
        const std::string damaged = m.mutateText(code);
        Groove g;
        const Problem p = decode(damaged, g);
        if (p == Problem::None)
        {
            // Only a change the code does not carry (white space around it,
            // punctuation after it) may still read, and then as the original.
            ASSERT_TRUE(sameGroove(g, original)) << i << ": " << damaged;
        }
    }
}
