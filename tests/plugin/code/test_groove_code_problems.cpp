// A code that is cut short, altered, foreign or crafted gives no groove and
// says why; the groove it was to fill stays as it was.

#include "CodeSupport.h"

#include "plugin/code/BitStream.h"
#include "plugin/code/CodeText.h"

#include <gtest/gtest.h>

#include <string>

using namespace vlktest;

namespace
{

// Decodes into a groove that holds a known program; true when the groove is
// still exactly that program afterwards.
Problem decodeLeavingAlone(const std::string& text, bool& untouched)
{
    const Groove before = programGroove(5);
    Groove g = before;
    const Problem p = decode(text, g);
    untouched = sameGroove(g, before);
    return p;
}

// A body as the encoder writes it, for codes whose checksum is right but
// whose content a code cannot hold.
struct Body
{
    vlk::code::BitWriter w;
    std::string code() { return vlk::code::codeFromBody(w.bytes()); }
};

} // namespace

TEST(GrooveCodeProblems, EachKindOfBadCodeIsNamed)
{
    const std::string recipe = encode(programGroove(9));
    Groove whole = programGroove(9);
    whole.recipe = {};
    const std::string wholeCode = encode(whole);

    Body style15; // style A 15 does not exist
    style15.w.bits(0, 2);
    style15.w.bit(true);
    style15.w.bits(15, 4);
    style15.w.bits(0, 4);
    style15.w.bits(0, 4);
    style15.w.varint(0);
    style15.w.varint(0);
    style15.w.varint(0);

    Body extra; // a valid recipe followed by a stray byte
    extra.w.bits(0, 2);
    extra.w.bit(true);
    extra.w.bits(0, 12);
    extra.w.varint(0);
    extra.w.varint(0);
    extra.w.varint(0);
    extra.w.byte(0xA5);

    Body form3;
    form3.w.bits(3, 2);

    Body tooManyChanges; // 65 changed parameters
    tooManyChanges.w.bits(1, 2);
    tooManyChanges.w.varint(65);

    Body choiceOutOfRange; // kit 5 of 0..4
    choiceOutOfRange.w.bits(1, 2);
    choiceOutOfRange.w.varint(1);
    choiceOutOfRange.w.varint(static_cast<std::uint32_t>(vlk::paramIndex("kit")));
    choiceOutOfRange.w.varint(5);

    Body floatOutOfRange; // master 1.5
    floatOutOfRange.w.bits(1, 2);
    floatOutOfRange.w.varint(1);
    floatOutOfRange.w.varint(static_cast<std::uint32_t>(vlk::paramIndex("master")));
    floatOutOfRange.w.varint((vlk::code::BitWriter::zigzag(15) << 3) | 1u);

    Body nanValue; // chaos NaN, written bit for bit
    nanValue.w.bits(1, 2);
    nanValue.w.varint(1);
    nanValue.w.varint(static_cast<std::uint32_t>(vlk::paramIndex("chaos")));
    nanValue.w.varint(7);
    nanValue.w.bits(0x7FC00000u, 32);

    Body endsEarly; // a whole pattern form with its tracks missing
    endsEarly.w.bits(1, 2);
    endsEarly.w.varint(0);
    endsEarly.w.bit(true);

    const struct
    {
        std::string text;
        Problem expected;
    } cases[] = {
        { "", Problem::Empty },
        { " \n\t ", Problem::Empty },
        { "hello there", Problem::NotACode },
        { "https://example.com/groove", Problem::NotACode },
        { "VLK", Problem::NotACode },
        { "VLK1", Problem::NotACode },
        { "VLKA-" + recipe.substr(5), Problem::NotACode },
        { "VLK01-" + recipe.substr(5), Problem::NotACode },
        { "VLK0-" + recipe.substr(5), Problem::NotACode },
        { "vlk1-" + recipe.substr(5), Problem::NotACode },
        { "VLK2-" + recipe.substr(5), Problem::NewerVersion },
        { "VLK17-" + recipe.substr(5), Problem::NewerVersion },
        { "VLK1-", Problem::CutShort },
        { recipe.substr(0, recipe.size() - 1), Problem::CutShort },
        { recipe.substr(0, 9), Problem::CutShort },
        { wholeCode.substr(0, wholeCode.size() / 2), Problem::CutShort },
        { recipe + "AAAA", Problem::Altered },
        { wholeCode + "AAAA", Problem::Altered },
        { recipe.substr(0, 12) + "$" + recipe.substr(13), Problem::BadCharacter },
        { recipe.substr(0, 12) + "+" + recipe.substr(13), Problem::BadCharacter },
        { recipe.substr(0, 12) + "\xc3\xa9" + recipe.substr(13), Problem::BadCharacter },
        { "VLK1-" + std::string(vlk::code::kMaxCodeLength + 1, 'A'), Problem::TooLong },
        { style15.code(), Problem::Damaged },
        { extra.code(), Problem::Damaged },
        { form3.code(), Problem::Damaged },
        { tooManyChanges.code(), Problem::Damaged },
        { choiceOutOfRange.code(), Problem::Damaged },
        { floatOutOfRange.code(), Problem::Damaged },
        { nanValue.code(), Problem::Damaged },
        { endsEarly.code(), Problem::Damaged },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 80));
        bool untouched = false;
        EXPECT_EQ(decodeLeavingAlone(c.text, untouched), c.expected);
        EXPECT_TRUE(untouched);
        EXPECT_STRNE(vlk::code::describe(c.expected), "");
    }
}

TEST(GrooveCodeProblems, EveryCutAndEverySingleChangedCharacterIsCaught)
{
    Groove whole = programGroove(12);
    whole.pattern.tracks[vlk::kDrums].steps[3].lanes ^= 0x40;
    for (const std::string& code : { encode(programGroove(12)), encode(whole) })
    {
        SCOPED_TRACE(code);
        for (size_t keep = 5; keep < code.size(); ++keep)
        {
            bool untouched = false;
            ASSERT_EQ(decodeLeavingAlone(code.substr(0, keep), untouched), Problem::CutShort) << keep;
            ASSERT_TRUE(untouched);
        }

        static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (size_t at = 5; at < code.size(); ++at)
            for (size_t k = 1; k < alphabet.size(); k += 9)
            {
                std::string changed = code;
                changed[at] = alphabet[(alphabet.find(code[at]) + k) % alphabet.size()];
                bool untouched = false;
                const Problem p = decodeLeavingAlone(changed, untouched);
                // The first characters carry the byte count: a larger count reads as a missing end.
                ASSERT_TRUE(p == Problem::Altered || (p == Problem::CutShort && at < 8)) << at << ": " << changed;
                ASSERT_TRUE(untouched);
            }
    }
}

TEST(GrooveCodeProblems, TheCodeIsFoundInWhateverWasPasted)
{
    const std::string code = encode(programGroove(20));
    const Groove expected = programGroove(20);
    for (const std::string& pasted :
         { code, "  " + code + "\r\n", "Try this groove: " + code + " !", "(" + code + ").", "\"" + code + "\"",
           "two codes: " + code + " and VLK1-AAAA", "first line\n" + code + "\nthird line" })
    {
        Groove g;
        EXPECT_EQ(decode(pasted, g), Problem::None) << pasted;
        EXPECT_TRUE(sameGroove(g, expected)) << pasted;
    }
    // Inside another word it is not a code, and the whole text is judged.
    Groove g;
    EXPECT_EQ(decode("xx" + code, g), Problem::NotACode);
}
