#pragma once
// The 32-bit xorshift source shared by the generator, the step clock and the
// voices' noise. A seed always reproduces the same sequence.

#include <cstdint>

namespace vlk
{

inline std::uint32_t xorshift32(std::uint32_t& x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Top 24 bits as a value in [0, 1).
inline float unitFromState(std::uint32_t x) noexcept
{
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

// One draw as a uniform value in [0, 1).
inline float uniform01(std::uint32_t& x) noexcept
{
    return unitFromState(xorshift32(x));
}

// One draw as a uniform value in [-1, 1).
inline float uniformBipolar(std::uint32_t& x) noexcept
{
    return uniform01(x) * 2.0f - 1.0f;
}

} // namespace vlk
