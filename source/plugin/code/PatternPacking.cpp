/*
 * Packs a pattern as a bit stream: a flag and two reserved fields, the tempo and swing, then each
 * track in turn. A track is a length, a count of stored steps, a mask of the columns that hold
 * anything, and those columns. For each column writeColumn prices three forms with planFor and
 * writes the cheapest, and readColumn follows the form it finds in the column's header. Nothing in
 * the stream is tagged, so each write function and its read counterpart must keep the same order
 * and field widths, and both sides rely on the same kEmptyStep for values that are left out.
 */
#include "plugin/code/PatternPacking.h"

#include "plugin/code/ValuePacking.h"

#include <algorithm>
#include <cstdint>

namespace vlk::code
{

namespace
{
// The order is part of the format: it sets the bit each column has in a track's mask and the order
// the columns follow in. kNumColumns is also the mask's width in bits, so adding or moving an
// entry makes existing codes unreadable.
enum Column : int
{
    kNoteCount,
    kNote0,
    kNote1,
    kNote2,
    kNote3,
    kGateColumn,
    kAccent,
    kSlide,
    kVelocity,
    kProbability,
    kRolls,
    kUnused,
    kLanes,
    kAccents,
    kNumColumns
};

enum Form : std::uint32_t
{
    kEveryValue = 0,  // each step's value, minus the column's base
    kOffEmpty = 1,    // per step: differs from an empty step's value? then the value
    kOffPrevious = 2, // per step: differs from the step before? then the value
};

constexpr int kFormBits = 2;
constexpr int kLengthBits = 6;      // length - 1
constexpr int kStoredStepsBits = 7; // 0 .. 64

bool isWide(int column) noexcept
{
    return column == kLanes || column == kAccents;
}

int valueBits(int column) noexcept
{
    return isWide(column) ? 16 : 8;
}

// The width itself ranges from 0 to the column's full size: 0 to 8 needs four bits, 0 to 16 needs
// five.
int widthBits(int column) noexcept
{
    return isWide(column) ? 5 : 4;
}

std::uint32_t get(const Step& s, int column) noexcept
{
    switch (column)
    {
        case kNoteCount:
            return s.noteCount;
        case kNote0:
            return s.notes[0];
        case kNote1:
            return s.notes[1];
        case kNote2:
            return s.notes[2];
        case kNote3:
            return s.notes[3];
        case kGateColumn:
            return s.gate;
        case kAccent:
            return s.accent;
        case kSlide:
            return s.slide;
        case kVelocity:
            return s.velocity;
        case kProbability:
            return s.probability;
        case kRolls:
            return s.rolls;
        case kUnused:
            return s.unused;
        case kLanes:
            return s.lanes;
        default:
            return s.accents;
    }
}

void set(Step& s, int column, std::uint32_t v) noexcept
{
    const auto b = static_cast<std::uint8_t>(v);
    switch (column)
    {
        case kNoteCount:
            s.noteCount = b;
            break;
        case kNote0:
            s.notes[0] = b;
            break;
        case kNote1:
            s.notes[1] = b;
            break;
        case kNote2:
            s.notes[2] = b;
            break;
        case kNote3:
            s.notes[3] = b;
            break;
        case kGateColumn:
            s.gate = b;
            break;
        case kAccent:
            s.accent = b;
            break;
        case kSlide:
            s.slide = b;
            break;
        case kVelocity:
            s.velocity = b;
            break;
        case kProbability:
            s.probability = b;
            break;
        case kRolls:
            s.rolls = b;
            break;
        case kUnused:
            s.unused = b;
            break;
        case kLanes:
            s.lanes = static_cast<std::uint16_t>(v);
            break;
        default:
            s.accents = static_cast<std::uint16_t>(v);
            break;
    }
}

const Step kEmptyStep {};

std::uint32_t emptyValue(int column) noexcept
{
    return get(kEmptyStep, column);
}

// The bits needed for the numbers 0 to span: 0 gives 0, 5 gives 3, 255 gives 8. Column values have
// at most 16 bits, so the shift stays far below 32.
int bitsFor(std::uint32_t span) noexcept
{
    int bits = 0;
    while (span >> bits != 0)
        ++bits;
    return bits;
}

bool isEmpty(const Step& s) noexcept
{
    for (int c = 0; c < kNumColumns; ++c)
        if (get(s, c) != emptyValue(c))
            return false;
    return true;
}

// The values a form writes, their base (smallest) and width, and its cost in bits.
struct Plan
{
    Form form = kEveryValue;
    std::uint32_t base = 0;
    int width = 0;
    long long cost = 0;
};

// Sixteen steps, eight of 100 and then eight of 104, in a column whose empty value is 0: writing
// every value takes 16 * 3 = 48 bits, since the span of 4 needs 3 bits. Off the empty value it is
// 48 + 16 flags = 64. Off the previous step only 100 and the first 104 are written, 2 * 3 + 16 =
// 22, which wins.
Plan planFor(Form form, const std::uint32_t* values, int n, int column)
{
    Plan p;
    p.form = form;
    std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
    long long written = 0;
    // The step before the first counts as empty; writeColumn and readColumn start from the same
    // value, or the first flag would mean different things to them.
    std::uint32_t previous = emptyValue(column);
    for (int i = 0; i < n; ++i)
    {
        const bool writes = form == kEveryValue || (form == kOffEmpty && values[i] != emptyValue(column))
                            || (form == kOffPrevious && values[i] != previous);
        previous = values[i];
        if (! writes)
            continue;
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
        ++written;
    }
    // When no value is written, lo and hi still hold their starting values, so base and width are
    // set to 0 instead.
    p.base = written > 0 ? lo : 0;
    p.width = written > 0 ? bitsFor(hi - lo) : 0;
    // The column's header is the same size in all three forms and is left out of the comparison.
    p.cost = written * p.width + (form == kEveryValue ? 0 : n);
    return p;
}

void writeColumn(BitWriter& out, const std::uint32_t* values, int n, int column)
{
    Plan best = planFor(kEveryValue, values, n, column);
    // Only a strictly lower cost replaces the plan, so on a tie the earlier form stays and equal
    // patterns give equal bits.
    for (const Form f : { kOffEmpty, kOffPrevious })
        if (const Plan p = planFor(f, values, n, column); p.cost < best.cost)
            best = p;

    out.bits(best.form, kFormBits);
    out.bits(best.base, valueBits(column));
    out.bits(static_cast<std::uint32_t>(best.width), widthBits(column));

    std::uint32_t previous = emptyValue(column);
    for (int i = 0; i < n; ++i)
    {
        bool writes = true;
        if (best.form != kEveryValue)
        {
            // This must choose the same steps as planFor did. A value it missed could lie below
            // the base or need more bits than the width.
            writes = values[i] != (best.form == kOffEmpty ? emptyValue(column) : previous);
            out.bit(writes);
        }
        previous = values[i];
        // With a width of 0 this writes nothing: all written values equal the base, which the
        // header already holds.
        if (writes)
            out.bits(values[i] - best.base, best.width);
    }
}

bool readColumn(BitReader& in, Step* steps, int n, int column) noexcept
{
    const std::uint32_t form = in.bits(kFormBits);
    const std::uint32_t base = in.bits(valueBits(column));
    const int width = static_cast<int>(in.bits(widthBits(column)));
    const std::uint32_t limit = (1u << valueBits(column)) - 1u;
    // The width field can say more than the column holds, up to 15 for a byte column, and the form
    // field has a fourth, unused value; both are refused.
    if (! in.ok() || form > kOffPrevious || width > valueBits(column))
        return false;

    std::uint32_t previous = emptyValue(column);
    for (int i = 0; i < n; ++i)
    {
        // What a step gets when its flag is off: the step before it, or an empty step's value.
        std::uint32_t v = form == kOffPrevious ? previous : emptyValue(column);
        if (form == kEveryValue || in.bit())
        {
            v = base + in.bits(width);
            // Base and offset can each fit while their sum does not: 250 plus a 4-bit 15 is 265,
            // which set() would cut to 9.
            if (v > limit)
                return false;
        }
        set(steps[i], column, v);
        previous = v;
    }
    return in.ok();
}

void writeTrack(BitWriter& out, const Track& t)
{
    const int length = std::clamp(static_cast<int>(t.length), 1, kMaxSteps);
    out.bits(static_cast<std::uint32_t>(length - 1), kLengthBits);

    int n = kMaxSteps;
    // Only the empty steps at the end are dropped; with the last non-empty step at index 20, n is
    // 21 and the empty ones before it are stored.
    while (n > 0 && isEmpty(t.steps[n - 1]))
        --n;
    out.bits(static_cast<std::uint32_t>(n), kStoredStepsBits);
    if (n == 0)
        return;

    std::uint32_t values[kNumColumns][kMaxSteps];
    std::uint32_t present = 0;
    for (int c = 0; c < kNumColumns; ++c)
        for (int i = 0; i < n; ++i)
        {
            values[c][i] = get(t.steps[i], c);
            // One differing step is enough to store the column. A column left out of the mask is
            // empty throughout, which the reader restores without any bits.
            if (values[c][i] != emptyValue(c))
                present |= 1u << c;
        }

    out.bits(present, kNumColumns);
    for (int c = 0; c < kNumColumns; ++c)
        if ((present >> c) & 1u)
            writeColumn(out, values[c], n, c);
}

bool readTrack(BitReader& in, Track& t) noexcept
{
    t.length = static_cast<std::int32_t>(in.bits(kLengthBits)) + 1;
    const int n = static_cast<int>(in.bits(kStoredStepsBits));
    // Seven bits reach 127, so the count is checked before it is used to index the steps.
    if (! in.ok() || n > kMaxSteps)
        return false;
    // The columns and steps that are not stored are not touched later, so they must be emptied
    // here, or the target's old contents would show through.
    for (Step& s : t.steps)
        s = kEmptyStep;
    if (n == 0)
        return true;

    const std::uint32_t present = in.bits(kNumColumns);
    for (int c = 0; c < kNumColumns && in.ok(); ++c)
        if (((present >> c) & 1u) != 0 && ! readColumn(in, t.steps, n, c))
            return false;
    return in.ok();
}

constexpr std::int32_t kUsualReserved0 = Pattern {}.reserved0;
constexpr std::int32_t kUsualReserved1 = Pattern {}.reserved1;
} // namespace

// Reserved fields with their usual values cost one bit; others follow in full, 64 bits more, so
// that they survive the round trip.
void writePattern(BitWriter& out, const Pattern& pattern)
{
    const bool usual = pattern.reserved0 == kUsualReserved0 && pattern.reserved1 == kUsualReserved1;
    out.bit(usual);
    if (! usual)
    {
        out.bits(static_cast<std::uint32_t>(pattern.reserved0), 32);
        out.bits(static_cast<std::uint32_t>(pattern.reserved1), 32);
    }
    writeNumber(out, pattern.bpm);
    writeNumber(out, pattern.swing);
    for (const Track& t : pattern.tracks)
        writeTrack(out, t);
}

bool readPattern(BitReader& in, Pattern& pattern) noexcept
{
    if (in.bit())
    {
        pattern.reserved0 = kUsualReserved0;
        pattern.reserved1 = kUsualReserved1;
    }
    else
    {
        pattern.reserved0 = static_cast<std::int32_t>(in.bits(32));
        pattern.reserved1 = static_cast<std::int32_t>(in.bits(32));
    }
    // These values are taken as they come, including raw floats that are not finite; no range is
    // checked here.
    pattern.bpm = readNumber(in);
    pattern.swing = readNumber(in);
    // The number of tracks is not stored, since Pattern fixes it.
    for (Track& t : pattern.tracks)
        if (! readTrack(in, t))
            return false;
    return in.ok();
}

} // namespace vlk::code
