#pragma once
// The text of a groove code: "VLK", the format version, "-", then the bytes
// in the URL-safe Base64 alphabet (A-Z a-z 0-9 - _) without padding, so a
// code survives chat messages, forum posts and web addresses unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlk::code
{

inline constexpr std::string_view kPrefix = "VLK";
inline constexpr char kVersionEnd = '-';

// The code in a pasted text: the first "VLK" that no code character comes
// right before, up to white space, less punctuation a sentence may put
// after it; or the whole text without its surrounding white space when there
// is no such "VLK".
std::string_view findCode(std::string_view text) noexcept;

std::string toText(const std::uint8_t* bytes, std::size_t size);

enum class TextProblem
{
    None,
    BadCharacter, // a character outside the alphabet
    BadLength,    // a length no whole number of bytes gives
    BadPadding    // unused bits of the last character set
};

// Decodes into `out` (room for `capacity` bytes; the caller sizes it for the
// longest text it accepts); `size` receives the byte count. Bad padding is
// reported after the bytes are decoded.
TextProblem fromText(std::string_view text, std::uint8_t* out, std::size_t capacity, std::size_t& size) noexcept;

} // namespace vlk::code
