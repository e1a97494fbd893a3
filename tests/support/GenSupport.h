#pragma once
// Helpers shared by the generator tests: stepping the xorshift source
// forwards and backwards, counting draws, and scale membership.

#include "engine/Gen.h"

#include <cstdint>

namespace vlktest
{

inline std::uint32_t advanced(std::uint32_t state, int draws)
{
    for (int i = 0; i < draws; ++i)
        vlk::xorshift32(state);
    return state;
}

// The state whose next draw yields `x` (xorshift32 is a bijection).
inline std::uint32_t previousState(std::uint32_t x)
{
    x ^= (x << 5) ^ (x << 10) ^ (x << 15) ^ (x << 20) ^ (x << 25) ^ (x << 30); // undo x ^= x << 5
    x ^= x >> 17;                                                             // undo x ^= x >> 17
    x ^= (x << 13) ^ (x << 26);                                               // undo x ^= x << 13
    return x;
}

inline std::uint32_t stateBefore(std::uint32_t target, int draws)
{
    for (int i = 0; i < draws; ++i)
        target = previousState(target);
    return target;
}

// Number of draws that lead from `from` to `to`, or -1 when more than `limit`.
inline int drawsBetween(std::uint32_t from, std::uint32_t to, int limit = 100000)
{
    for (int n = 0; n <= limit; ++n)
    {
        if (from == to)
            return n;
        vlk::xorshift32(from);
    }
    return -1;
}

// A state from which the next uniform draw is exactly `u24` / 2^24.
inline std::uint32_t stateDrawing(std::uint32_t u24)
{
    return previousState((u24 << 8) | 0x5Au);
}

inline bool noteInScale(int note, int mood, int key)
{
    const int pc = ((note - key) % 12 + 12) % 12;
    for (int i = 0; i < 8 && vlk::kScales[mood][i] >= 0; ++i)
        if (vlk::kScales[mood][i] == pc)
            return true;
    return false;
}

} // namespace vlktest
