/*
 * Turns a groove into a code and back. Encoding replays the groove's recipe and writes the short
 * recipe form when the replay gives the same pattern, otherwise the whole pattern; codeFromBody
 * then adds the byte count, checksum and text prefix. Decoding peels those layers off in reverse,
 * and reads the body only once the count and checksum agree. In both forms parameters travel as
 * differences from a baseline, so writer and reader must compute the same baseline: the recipe's
 * own result or the defaults. A change to what a summon produces therefore changes what existing
 * recipe codes decode to.
 */
#include "plugin/code/GrooveCode.h"

#include "engine/Gen.h"
#include "engine/Styles.h"
#include "plugin/SummonMirror.h"
#include "plugin/code/BitStream.h"
#include "plugin/code/CodeText.h"
#include "plugin/code/PatternPacking.h"
#include "plugin/code/ValuePacking.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace vlk::code
{

// The bytes of a code: the number of bytes that follow it (a varint), the
// body, and the CRC-32 of everything before the CRC's own four bytes. The
// body is a bit stream, padded with zero bits to a whole byte:
//
//   form (2 bits): 0 recipe, 1 whole pattern
//   recipe:  1 bit "a new engine's generator", else the seed counter (signed
//            varint); style A, style B, key (4 bits each); FUSION and CHAOS
//            (values); the parameters that differ from what that summon
//            leaves (ValuePacking.h)
//   whole:   the parameters that differ from their defaults; the pattern
//            (PatternPacking.h)

namespace
{
enum Form : std::uint32_t
{
    kRecipeForm = 0,
    kWholeForm = 1
};
constexpr int kFormBits = 2;
constexpr int kStyleBits = 4;
constexpr int kKeyBits = 4;
constexpr std::size_t kCrcBytes = 4;
// For the longest payload, 8192 characters, this is 6147 bytes; fromText asks for 8192 / 4 * 3 + 2
// = 6146, so its capacity check passes for every length decode() lets through.
constexpr std::size_t kMaxCodeBytes = kMaxCodeLength / 4 * 3 + 3;

int rowOf(const char* id) noexcept
{
    return paramIndex(id);
}

std::uint32_t crcOf(const std::uint8_t* data, std::size_t size) noexcept
{
    // The inner call with Z_NULL returns zlib's starting value for a CRC, which the outer call
    // then continues over the data.
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

bool isNewEngineState(const SummonRecipe& r) noexcept
{
    return r.genState == Gen::kStartState;
}

bool inUnitRange(float v) noexcept
{
    return v >= 0.0f && v <= 1.0f; // false for NaN
}

// The fields have no tags, so their order and widths must match readRecipe exactly. The styles and
// key are cut to four bits here; canCarry has to approve the recipe first, or an out-of-range
// value would be stored as a different one.
void writeRecipe(BitWriter& out, const SummonRecipe& r)
{
    out.bit(isNewEngineState(r));
    if (! isNewEngineState(r))
        out.signedVarint(r.seedCounter);
    out.bits(static_cast<std::uint32_t>(r.styleA), kStyleBits);
    out.bits(static_cast<std::uint32_t>(r.styleB), kStyleBits);
    out.bits(static_cast<std::uint32_t>(r.key), kKeyBits);
    writeValue(out, kParams[rowOf("fusion")], r.fusion);
    writeValue(out, kParams[rowOf("chaos")], r.chaos);
}

bool readRecipe(BitReader& in, SummonRecipe& r) noexcept
{
    r.known = true;
    if (in.bit())
    {
        r.genState = Gen::kStartState;
        r.seedCounter = 0;
    }
    else
    {
        r.seedCounter = in.signedVarint();
        // The generator state is not in the code. It is recomputed from the counter by the same
        // formula canCarry compares against, so a recipe that was accepted for writing gets its
        // own state back.
        r.genState = Gen::seededState(r.seedCounter, static_cast<std::int32_t>(CommandKind::Summon));
    }
    r.styleA = static_cast<std::int32_t>(in.bits(kStyleBits));
    r.styleB = static_cast<std::int32_t>(in.bits(kStyleBits));
    r.key = static_cast<std::int32_t>(in.bits(kKeyBits));
    // Four bits can hold 0 to 15 whatever the tables' sizes, so each index is checked before
    // fromRecipe uses it.
    if (! in.ok() || r.styleA >= kNumStyles || r.styleB >= kNumStyles || r.key >= kNumKeys)
        return false;
    return readValue(in, kParams[rowOf("fusion")], r.fusion) && readValue(in, kParams[rowOf("chaos")], r.chaos);
}

} // namespace

// The count covers the body and the CRC but not itself; the CRC covers the count and the body. A
// 200-byte body declares 204, written as the bytes 0xCC 0x01: the low seven bits (76) with the
// "more follows" bit, then 1. The CRC goes least significant byte first.
std::string codeFromBody(const std::vector<std::uint8_t>& body)
{
    BitWriter head;
    head.varint(static_cast<std::uint32_t>(body.size() + kCrcBytes));
    std::vector<std::uint8_t> bytes = head.bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    const std::uint32_t crc = crcOf(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < kCrcBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return std::string(kPrefix) + std::to_string(kFormatVersion) + kVersionEnd + toText(bytes.data(), bytes.size());
}

namespace
{
// Reads "VLK<version>-"; the payload follows it.
Problem readPrefix(std::string_view& code) noexcept
{
    if (code.substr(0, kPrefix.size()) != kPrefix)
        return Problem::NotACode;
    code.remove_prefix(kPrefix.size());

    constexpr std::size_t kMaxVersionDigits = 4;
    std::size_t digits = 0;
    int version = 0;
    // The limit test lets a fifth digit in, so that an overlong version is told apart from a
    // four-digit one below; five digits still fit an int.
    while (digits < code.size() && digits <= kMaxVersionDigits && code[digits] >= '0' && code[digits] <= '9')
        version = version * 10 + (code[digits++] - '0');
    // A leading zero is refused so that a version has one spelling: "VLK01-" is not a code.
    if (digits == 0 || digits > kMaxVersionDigits || digits >= code.size() || code[digits] != kVersionEnd
        || (digits > 1 && code[0] == '0'))
        return Problem::NotACode;
    code.remove_prefix(digits + 1);

    // Tested before the payload is looked at, since a later format may use other lengths or
    // contents.
    if (version > kFormatVersion)
        return Problem::NewerVersion;
    return version == kFormatVersion ? Problem::None : Problem::NotACode;
}
} // namespace

Groove Groove::defaults() noexcept
{
    Groove g;
    for (int i = 0; i < kNumParams; ++i)
        g.values[static_cast<size_t>(i)] = kParams[i].def;
    return g;
}

// The state must be the new engine's or the one its seed counter gives, because those are the two
// cases writeRecipe can express. Any other state would come back as a different generator.
bool canCarry(const SummonRecipe& r) noexcept
{
    const bool seeded = r.genState == Gen::seededState(r.seedCounter, static_cast<std::int32_t>(CommandKind::Summon));
    return r.known && (isNewEngineState(r) || seeded) && r.styleA >= 0 && r.styleA < kNumStyles && r.styleB >= 0
           && r.styleB < kNumStyles && r.key >= 0 && r.key < kNumKeys && inUnitRange(r.fusion) && inUnitRange(r.chaos);
}

// The order matters: the recipe's values must be in the table before applyAll copies them into the
// summon's parameters, and the mirror comes last because it depends on the styles the summon chose
// and overwrites the defaults of the sound parameters.
Groove fromRecipe(const SummonRecipe& recipe)
{
    Groove g = Groove::defaults();
    g.recipe = recipe;
    g.values[static_cast<size_t>(rowOf("styleA"))] = static_cast<float>(recipe.styleA);
    g.values[static_cast<size_t>(rowOf("styleB"))] = static_cast<float>(recipe.styleB);
    g.values[static_cast<size_t>(rowOf("fusion"))] = recipe.fusion;
    g.values[static_cast<size_t>(rowOf("chaos"))] = recipe.chaos;
    g.values[static_cast<size_t>(rowOf("key"))] = static_cast<float>(recipe.key);

    Params params;
    applyAll(params, g.values.data());
    Gen gen;
    gen.state = recipe.genState;
    const SummonChoice choice = gen.summon(g.pattern, params);

    const auto mirror = summonMirror(choice.moodStyle, choice.leadStyle);
    for (int i = 0; i < mirror.count; ++i)
        g.values[static_cast<size_t>(rowOf(mirror.params[static_cast<size_t>(i)].id))] =
            mirror.params[static_cast<size_t>(i)].value;
    return g;
}

std::string encode(const Groove& groove)
{
    BitWriter body;
    bool asRecipe = false;
    if (canCarry(groove.recipe))
    {
        const Groove made = fromRecipe(groove.recipe);
        // The recipe is only a claim about where the pattern came from. Comparing every byte means
        // that a pattern edited in a single step is sent whole.
        if (std::memcmp(&made.pattern, &groove.pattern, sizeof(Pattern)) == 0)
        {
            body.bits(kRecipeForm, kFormBits);
            writeRecipe(body, groove.recipe);
            // The baseline is what the summon leaves, not the defaults, so an untouched summon
            // writes a change count of zero.
            writeChanges(body, groove.values.data(), made.values.data());
            asRecipe = true;
        }
    }
    if (! asRecipe)
    {
        const Groove fresh = Groove::defaults();
        body.bits(kWholeForm, kFormBits);
        writeChanges(body, groove.values.data(), fresh.values.data());
        writePattern(body, groove.pattern);
    }
    body.alignToByte();
    return codeFromBody(body.bytes());
}

Problem decode(std::string_view text, Groove& out)
{
    std::string_view code = findCode(text);
    if (code.empty())
        return Problem::Empty;
    if (const Problem p = readPrefix(code); p != Problem::None)
        return p;
    if (code.size() > kMaxCodeLength)
        return Problem::TooLong;

    std::uint8_t bytes[kMaxCodeBytes];
    std::size_t size = 0;
    // Bad padding is not reported yet: a code cut in the middle often has it too, and the byte
    // count below can then give the more useful answer, CutShort.
    const TextProblem textProblem = fromText(code, bytes, sizeof bytes, size);
    if (textProblem == TextProblem::BadCharacter)
        return Problem::BadCharacter;
    if (textProblem == TextProblem::BadLength)
        return Problem::CutShort;

    // The byte count first: a code cut short says so, rather than failing its checksum.
    constexpr std::size_t kMaxCountBytes = 5;
    std::uint32_t declared = 0;
    std::size_t start = 0;
    for (bool more = true; more; ++start)
    {
        if (start >= size)
            return Problem::CutShort;
        // Five groups of seven bits cover 32 bits, and stopping there keeps the shift below at 28
        // or less.
        if (start >= kMaxCountBytes)
            return Problem::Damaged;
        declared |= static_cast<std::uint32_t>(bytes[start] & 0x7Fu) << (7 * start);
        more = (bytes[start] & 0x80u) != 0;
    }
    const std::size_t following = size - start;
    if (declared > following)
        return Problem::CutShort;
    // A count of 4 or less would leave no room for a body, since the CRC alone takes 4. Past this
    // point crcAt - start is at least 1.
    if (declared < following || declared <= kCrcBytes || textProblem == TextProblem::BadPadding)
        return Problem::Altered;

    const std::size_t crcAt = size - kCrcBytes;
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < kCrcBytes; ++i)
        stored |= static_cast<std::uint32_t>(bytes[crcAt + i]) << (8 * i);
    if (stored != crcOf(bytes, crcAt))
        return Problem::Altered;

    // The reader gets the body alone, so a damaged bit stream runs out instead of reading the CRC
    // as content.
    BitReader in(bytes + start, crcAt - start);
    Groove g;
    const std::uint32_t form = in.bits(kFormBits);
    if (form == kRecipeForm)
    {
        SummonRecipe recipe;
        if (! readRecipe(in, recipe))
            return Problem::Damaged;
        g = fromRecipe(recipe);
    }
    else if (form == kWholeForm)
    {
        g = Groove::defaults();
        if (! readChanges(in, g.values.data()) || ! readPattern(in, g.pattern))
            return Problem::Damaged;
    }
    else
    {
        return Problem::Damaged;
    }
    // Applied on top of the values fromRecipe produced, the same baseline encode() took the
    // differences from.
    if (form == kRecipeForm && ! readChanges(in, g.values.data()))
        return Problem::Damaged;
    // Whole bytes left over, or a padding bit that is set, mean the body is not one that encode()
    // writes.
    if (! in.atPaddedEnd())
        return Problem::Damaged;

    // The groove is built in a local and copied out last, so each failing return above leaves the
    // caller's groove as it was.
    out = g;
    return Problem::None;
}

const char* describe(Problem p) noexcept
{
    switch (p)
    {
        case Problem::None:
            return "a valid groove code";
        case Problem::Empty:
            return "there is no code (the text is empty)";
        case Problem::NotACode:
            return "this is not a Velkor groove code (they begin with VLK1-)";
        case Problem::NewerVersion:
            return "this code was made by a newer version of Velkor; update to open it";
        case Problem::TooLong:
            return "the code is longer than any groove code can be";
        case Problem::BadCharacter:
            return "the code holds a character groove codes never use (only A-Z, a-z, 0-9, - and _)";
        case Problem::CutShort:
            return "the code is cut short: its end is missing";
        case Problem::Altered:
            return "the code was altered or mistyped: its checksum does not match";
        case Problem::Damaged:
            return "the code is damaged: it holds values no groove can have";
    }
    return "the code cannot be read";
}

} // namespace vlk::code
