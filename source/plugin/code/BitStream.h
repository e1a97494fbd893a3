#pragma once
// Bit-level writing and reading for groove codes. Bits go least significant
// first into each byte. The reader never reads outside the bytes it was
// given: past the end it fails and stays failed, returning zeros.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlk::code
{

class BitWriter
{
public:
    void bits(std::uint32_t value, int count)
    {
        const std::uint64_t mask = count >= 32 ? 0xFFFFFFFFu : (std::uint64_t { 1 } << count) - 1u;
        pending |= (value & mask) << pendingBits;
        pendingBits += count;
        while (pendingBits >= 8)
        {
            out.push_back(static_cast<std::uint8_t>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }

    void bit(bool on) { bits(on ? 1u : 0u, 1); }

    // An unsigned number in groups of seven bits, lowest first, each with a
    // bit that says whether another group follows.
    void varint(std::uint32_t value)
    {
        do
        {
            const std::uint32_t group = value & 0x7Fu;
            value >>= 7;
            bits(group, 7);
            bit(value != 0);
        } while (value != 0);
    }

    void signedVarint(std::int32_t value) { varint(zigzag(value)); }

    // Completes the last byte with zero bits.
    void alignToByte()
    {
        if (pendingBits > 0)
            bits(0, 8 - pendingBits);
    }

    void byte(std::uint8_t b)
    {
        alignToByte();
        out.push_back(b);
    }

    // The bytes written, the last one completed with zero bits.
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> b = out;
        if (pendingBits > 0)
            b.push_back(static_cast<std::uint8_t>(pending));
        return b;
    }

    static std::uint32_t zigzag(std::int32_t v) noexcept
    {
        return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
    }

private:
    std::vector<std::uint8_t> out;
    std::uint64_t pending = 0; // bits not yet in a whole byte, lowest first
    int pendingBits = 0;
};

class BitReader
{
public:
    BitReader(const std::uint8_t* bytes, std::size_t byteCount) noexcept : data(bytes), size(byteCount) {}

    std::uint32_t bits(int count) noexcept
    {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= (bit() ? 1u : 0u) << i;
        return v;
    }

    bool bit() noexcept
    {
        if (failed || position >= size * 8)
        {
            failed = true;
            return false;
        }
        const bool on = ((data[position >> 3] >> (position & 7)) & 1u) != 0;
        ++position;
        return on;
    }

    // At most five groups (32 bits); a longer or larger number fails.
    std::uint32_t varint() noexcept
    {
        std::uint32_t value = 0;
        for (int group = 0; group < 5; ++group)
        {
            const std::uint32_t g = bits(7);
            if (group == 4 && g > 0x0Fu)
                break;
            value |= g << (7 * group);
            if (! bit())
                return failed ? 0 : value;
        }
        failed = true;
        return 0;
    }

    std::int32_t signedVarint() noexcept { return unzigzag(varint()); }

    static std::int32_t unzigzag(std::uint32_t v) noexcept
    {
        return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1u) + 1u));
    }

    // True when only zero padding of the last byte is left.
    bool atPaddedEnd() noexcept
    {
        if (failed || size * 8 - position >= 8)
            return false;
        while (position < size * 8)
            if (bit())
                return false;
        return true;
    }

    bool ok() const noexcept { return ! failed; }
    void fail() noexcept { failed = true; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
    bool failed = false;
};

} // namespace vlk::code
