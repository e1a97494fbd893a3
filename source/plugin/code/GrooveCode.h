#pragma once
// Groove codes: a whole groove (the pattern and every parameter) as one line
// of text to paste anywhere, such as "VLK1-AbC..." Any Velkor of the same or
// a later version plays a code's groove note for note and sample for sample.
//
// A pattern that one summon made and nothing changed since travels as that
// summon's recipe (the generator's seed, the styles, FUSION, CHAOS and key)
// with the parameters that differ from what the summon set: a few dozen
// characters. Any other pattern travels whole, packed, with a checksum.
//
// Decoding treats the text as hostile: it reads nothing outside the text,
// allocates nothing whose size the text decides, and either yields a groove
// that a code can hold or says what is wrong and yields nothing.

#include "engine/SummonRecipe.h"
#include "core/Pattern.h"
#include "plugin/ParamTable.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vlk::code
{

constexpr int kFormatVersion = 1;
// No code of this version is longer: a pattern whose every field holds noise
// and 64 changed parameters come to about 6100 characters.
constexpr std::size_t kMaxCodeLength = 8192;

struct Groove
{
    // Every host parameter in its own units, in table order.
    std::array<float, kNumParams> values {};
    Pattern pattern;
    // The summon that made `pattern`, when it is known; encode() uses it only
    // after checking that it makes this very pattern.
    SummonRecipe recipe;

    // The parameters at their defaults, a new engine's pattern, no recipe.
    static Groove defaults() noexcept;
};

enum class Problem
{
    None,
    Empty,        // no text at all
    NotACode,     // no "VLK<version>-" at its start
    NewerVersion, // made by a later Velkor
    TooLong,
    BadCharacter,
    CutShort, // the end is missing
    Altered,  // the checksum does not match: changed or mistyped
    Damaged   // the checksum matches but the content is impossible
};

std::string encode(const Groove& groove);

// The groove of a code (findCode is applied first, so a pasted sentence that
// holds a code will do). `out` changes only when the answer is None.
Problem decode(std::string_view text, Groove& out);

// One line saying what is wrong, in English, for the command line.
const char* describe(Problem p) noexcept;

// The pattern a summon recipe makes, and the parameters as that summon
// leaves them: the defaults with the recipe's styles, FUSION, CHAOS and key,
// and the sound the summon chose.
Groove fromRecipe(const SummonRecipe& recipe);

// The code whose body (the bit stream between the byte count and the
// checksum) is `body`, with a correct byte count and checksum: how encode()
// finishes, and how tests craft codes the checksum does not stop.
std::string codeFromBody(const std::vector<std::uint8_t>& body);

// True when a code can carry this recipe: a seed counter or a new engine's
// generator, styles, key, FUSION and CHAOS within their ranges.
bool canCarry(const SummonRecipe& recipe) noexcept;

} // namespace vlk::code
