#pragma once
// A delay line written one sample at a time at a moving position. It keeps
// count of how many of its latest writes may hold sound, so clearing it costs
// only what was written since it was last clean, and it can tell when it holds
// nothing but zeros. The owner writes and advances pos itself and reports each
// run of writes through wrote().

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlk::fx
{

struct RingLine
{
    std::vector<float> data;
    std::size_t pos = 0;
    // Writes since the line was last all zeros (capped at its length), and how
    // many of the latest writes were zeros.
    std::size_t dirty = 0, zeroRun = 0;

    // Sizes and clears the line. Allocates.
    void allocate(std::size_t length)
    {
        data.assign(std::max<std::size_t>(length, 1), 0.0f);
        pos = 0;
        dirty = 0;
        zeroRun = 0;
    }

    std::size_t size() const noexcept { return data.size(); }

    // Zeros every value written since the line was last clean, and rewinds.
    // Those are the `dirty` cells just behind pos, around the end of the line
    // if need be: at most two straight fills.
    void clear() noexcept
    {
        const std::size_t count = std::min(dirty, data.size());
        const std::size_t before = std::min(count, pos); // the cells [pos - before, pos)
        std::fill(data.begin() + static_cast<std::ptrdiff_t>(pos - before),
                  data.begin() + static_cast<std::ptrdiff_t>(pos), 0.0f);
        std::fill(data.end() - static_cast<std::ptrdiff_t>(count - before), data.end(), 0.0f); // the rest, at the end
        pos = 0;
        dirty = 0;
        zeroRun = 0;
    }

    // Bookkeeping after the caller wrote n values and advanced pos; allZero
    // tells whether every one of them was zero.
    void wrote(std::size_t n, bool allZero) noexcept
    {
        zeroRun = allZero ? std::min(zeroRun + n, data.size()) : 0;
        dirty = std::min(dirty + n, data.size());
    }

    // Every value is zero: every write since the line was last all zeros
    // (none, or a full length of them) wrote a zero.
    bool silent() const noexcept { return zeroRun >= dirty; }

    // n writes of zero, as a silent line would receive them.
    void skip(std::size_t n) noexcept
    {
        pos = (pos + n) % data.size();
        zeroRun = std::min(zeroRun + n, data.size());
        dirty = std::min(dirty + n, data.size());
    }
};

} // namespace vlk::fx
