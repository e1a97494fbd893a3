/*
 * Writes single numbers, parameter values and lists of changed parameters as bits, and reads them
 * back. Numbers take a short decimal form when it restores the float exactly and the raw 32 bits
 * otherwise. writeValue and readValue choose an encoding from the parameter's kind, and the change
 * lists use them for each row that differs from a baseline. Readers check ranges against the
 * parameter table, so its order and limits are part of the format.
 */
#include "plugin/code/ValuePacking.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vlk::code
{

namespace
{
// A number's first field: the count of decimals (0 to 4) in its low three
// bits and the zigzagged whole number of those units above them, or
// kRawNumber for a float whose 32 bits follow.
constexpr std::uint32_t kDecimalsMask = 7u;
constexpr std::uint32_t kRawNumber = 7u;
constexpr int kMaxDecimals = 4;
// The limit keeps the first field within 32 bits: 2^24 units zigzag to 2^25, and the three bits
// below make it 2^28.
constexpr long long kMaxUnits = 1LL << 24;
constexpr double kPowersOfTen[kMaxDecimals + 1] = { 1.0, 10.0, 100.0, 1000.0, 10000.0 };

float decimalValue(long long units, int decimals) noexcept
{
    return static_cast<float>(static_cast<double>(units) / kPowersOfTen[decimals]);
}

std::uint32_t bitsOf(float v) noexcept
{
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float floatOf(std::uint32_t b) noexcept
{
    float v = 0.0f;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
} // namespace

// Compares representations, not values: 0.0 and -0.0 differ, and a NaN equals itself, so no change
// is lost and none is reported falsely.
bool sameBits(float a, float b) noexcept
{
    return bitsOf(a) == bitsOf(b);
}

// Tries the fewest decimals first. For 0.25, none gives 0 and one gives 0.3; two give 25 units,
// which divide back to the same float. The field is (50 << 3) | 2 = 402, two groups or 16 bits,
// against 40 for the raw form. A -0.0 matches no decimal form and goes raw.
void writeNumber(BitWriter& out, float value)
{
    if (std::isfinite(value))
    {
        for (int decimals = 0; decimals <= kMaxDecimals; ++decimals)
        {
            const double scaled = static_cast<double>(value) * kPowersOfTen[decimals];
            if (std::fabs(scaled) > static_cast<double>(kMaxUnits))
                break;
            const long long units = std::llround(scaled);
            if (sameBits(decimalValue(units, decimals), value))
            {
                out.varint((BitWriter::zigzag(static_cast<std::int32_t>(units)) << 3)
                           | static_cast<std::uint32_t>(decimals));
                return;
            }
        }
    }
    out.varint(kRawNumber);
    out.bits(bitsOf(value), 32);
}

float readNumber(BitReader& in) noexcept
{
    const std::uint32_t head = in.varint();
    const std::uint32_t decimals = head & kDecimalsMask;
    if (decimals == kRawNumber)
        return floatOf(in.bits(32));
    // Counts of 5 and 6 are not written, and would index past the powers of ten.
    if (decimals > static_cast<std::uint32_t>(kMaxDecimals))
    {
        in.fail();
        return 0.0f;
    }
    return decimalValue(BitReader::unzigzag(head >> 3), static_cast<int>(decimals));
}

void writeValue(BitWriter& out, const ParamDef& row, float value)
{
    switch (row.kind)
    {
        case ParamKind::Choice:
        {
            // The host keeps a choice as its index; anything else is taken to the nearest one.
            const float index = std::isfinite(value) ? std::round(value) : 0.0f;
            // Clamped before the cast, because converting a negative or too large float to an
            // unsigned integer is undefined.
            out.varint(static_cast<std::uint32_t>(index < 0.0f ? 0.0f : (index > row.max ? row.max : index)));
            break;
        }
        case ParamKind::Bool:
            out.bit(value > 0.5f);
            break;
        case ParamKind::Float:
            writeNumber(out, value);
            break;
    }
}

bool readValue(BitReader& in, const ParamDef& row, float& value) noexcept
{
    switch (row.kind)
    {
        case ParamKind::Choice:
        {
            const std::uint32_t index = in.varint();
            if (! in.ok() || index >= static_cast<std::uint32_t>(row.numChoices))
                return false;
            value = static_cast<float>(index);
            return true;
        }
        case ParamKind::Bool:
            value = in.bit() ? 1.0f : 0.0f;
            return in.ok();
        case ParamKind::Float:
        {
            const float v = readNumber(in);
            // The finite test is needed for NaN, which would pass both range comparisons.
            if (! in.ok() || ! std::isfinite(v) || v < row.min || v > row.max)
                return false;
            value = v;
            return true;
        }
    }
    return false;
}

void writeChanges(BitWriter& out, const float* values, const float* baseline)
{
    std::uint32_t count = 0;
    for (int i = 0; i < kNumParams; ++i)
        count += sameBits(values[i], baseline[i]) ? 0u : 1u;
    out.varint(count);

    int previous = -1;
    for (int i = 0; i < kNumParams; ++i)
    {
        if (sameBits(values[i], baseline[i]))
            continue;
        // Stores the gap since the last changed row: rows 3, 4 and 9 become 3, 0 and 4.
        out.varint(static_cast<std::uint32_t>(i - previous - 1));
        writeValue(out, kParams[i], values[i]);
        previous = i;
    }
}

// Rows that are not listed keep what the caller put there, so the array must hold the writer's
// baseline on entry. After a failure some rows may already be changed.
bool readChanges(BitReader& in, float* values) noexcept
{
    const std::uint32_t count = in.varint();
    if (! in.ok() || count > static_cast<std::uint32_t>(kNumParams))
        return false;

    long long previous = -1;
    for (std::uint32_t n = 0; n < count; ++n)
    {
        // Added in 64 bits so that a huge gap cannot wrap round to a valid row. Rows only go up,
        // so none is set twice.
        const long long row = previous + 1 + static_cast<long long>(in.varint());
        if (! in.ok() || row >= kNumParams)
            return false;
        if (! readValue(in, kParams[row], values[row]))
            return false;
        previous = row;
    }
    return true;
}

} // namespace vlk::code
