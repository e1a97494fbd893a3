/*
 * Turns bytes into URL-safe Base64 text and back, and picks a code out of pasted prose. Both
 * directions shift bits through a small accumulator, most significant first, six bits to a
 * character. sextetOf inverts kAlphabet and also decides whether the character before a prefix
 * makes it part of another word.
 */
#include "plugin/code/CodeText.h"

namespace vlk::code
{

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextetOf(char c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// What a sentence may put right after a code; none of it is in the alphabet.
bool isTrailingPunctuation(char c) noexcept
{
    for (const char p : std::string_view(".,;:!?)]}>\"'"))
        if (c == p)
            return true;
    return false;
}

std::string_view trimmed(std::string_view s) noexcept
{
    while (! s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (! s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}
} // namespace

std::string_view findCode(std::string_view text) noexcept
{
    for (std::size_t at = text.find(kPrefix); at != std::string_view::npos; at = text.find(kPrefix, at + 1))
    {
        if (at > 0 && sextetOf(text[at - 1]) >= 0)
            continue; // inside another word
        std::size_t end = at;
        while (end < text.size() && ! isSpace(text[end]))
            ++end;
        std::string_view word = text.substr(at, end - at);
        while (! word.empty() && isTrailingPunctuation(word.back()))
            word.remove_suffix(1);
        return word;
    }
    return trimmed(text);
}

std::string toText(const std::uint8_t* bytes, std::size_t size)
{
    std::string s;
    // Rounds up to whole characters: 4 bytes are 32 bits, and (16 + 2) / 3 gives 6.
    s.reserve((size * 4 + 2) / 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        acc = (acc << 8) | bytes[i];
        bits += 8;
        while (bits >= 6)
        {
            bits -= 6;
            s += kAlphabet[(acc >> bits) & 63u];
        }
    }
    // One byte leaves 2 bits over, two bytes leave 4; they fill the top of a last character whose
    // low bits are zero, which fromText checks.
    if (bits > 0)
        s += kAlphabet[(acc << (6 - bits)) & 63u];
    return s;
}

TextProblem fromText(std::string_view text, std::uint8_t* out, std::size_t capacity, std::size_t& size) noexcept
{
    size = 0;
    for (const char c : text)
        if (sextetOf(c) < 0)
            return TextProblem::BadCharacter;
    // A single character past a group of four carries 6 bits, too few for a byte. The remainder is
    // counted as 2 bytes even when there is none, so 8 characters ask for room for 8 bytes but
    // decode to 6.
    if (text.size() % 4 == 1 || text.size() / 4 * 3 + 2 > capacity)
        return TextProblem::BadLength;

    std::uint32_t acc = 0;
    int bits = 0;
    for (const char c : text)
    {
        acc = (acc << 6) | static_cast<std::uint32_t>(sextetOf(c));
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out[size++] = static_cast<std::uint8_t>(acc >> bits);
        }
        // Drops the bits already written out, so after the last character only the padding is left
        // to test.
        acc &= (1u << bits) - 1u;
    }
    if (acc != 0)
        return TextProblem::BadPadding;
    return TextProblem::None;
}

} // namespace vlk::code
