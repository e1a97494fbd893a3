#pragma once
// Polynomial stand-ins for the library's sine, tangent and power of two, for
// one float or four side by side. Largest errors, checked by the tests over
// their whole ranges:
//   sin2pi(x)     sin(2 pi x), |x| < 2^22 cycles      absolute error < 2e-7
//   exp2(x)       2^x, -126 <= x <= 126 (clamped)     relative error < 2.5e-7
//   tanPi(x)      tan(pi x) as num / den, 0..0.5      relative error < 4e-7
// That is within a few float roundings of the library, far below anything
// audible, and keeps pitches exact to a millionth of a semitone.

#include "sound/Simd.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vlk::approx
{

using simd::F4;

// ---- the few operations the polynomials need, for float, F4 and F8 ------------

// Nearest whole number, ties to even (|x| < 2^22): adding and taking away
// 1.5 x 2^23 leaves no fraction bits.
inline float roundNearest(float x) noexcept
{
    constexpr float magic = 12582912.0f;
    return (x + magic) - magic;
}
inline F4 roundNearest(F4 x) noexcept
{
    const F4 magic(12582912.0f);
    return (x + magic) - magic;
}

// a < b ? a : b and a > b ? a : b, as simd::min and simd::max do it lane by
// lane: b where either is NaN.
inline float minOf(float a, float b) noexcept
{
    return a < b ? a : b;
}
inline F4 minOf(F4 a, F4 b) noexcept
{
    return simd::min(a, b);
}
inline float maxOf(float a, float b) noexcept
{
    return a > b ? a : b;
}
inline F4 maxOf(F4 a, F4 b) noexcept
{
    return simd::max(a, b);
}
inline float absOf(float a) noexcept
{
    return std::fabs(a);
}
inline F4 absOf(F4 a) noexcept
{
    return simd::abs(a);
}
inline float signOf(float magnitude, float sign) noexcept
{
    return std::copysign(magnitude, sign);
}
inline F4 signOf(F4 magnitude, F4 sign) noexcept
{
    return simd::copySign(magnitude, sign);
}
inline float pick(bool m, float a, float b) noexcept
{
    return m ? a : b;
}
inline F4 pick(simd::M4 m, F4 a, F4 b) noexcept
{
    return simd::select(m, a, b);
}

// 2^k for a whole k in -126 .. 127, built from the exponent bits.
inline float pow2Whole(float k) noexcept
{
    const std::int32_t bits = (static_cast<std::int32_t>(k) + 127) << 23;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}
inline F4 pow2Whole(F4 k) noexcept
{
    return simd::asFloat(simd::shiftLeft<23>(simd::truncToInt(k) + simd::I4(127)));
}

#if VLK_SIMD_AVX2
using simd::F8;
inline F8 roundNearest(F8 x) noexcept
{
    const F8 magic(12582912.0f);
    return (x + magic) - magic;
}
inline F8 minOf(F8 a, F8 b) noexcept
{
    return simd::min(a, b);
}
inline F8 maxOf(F8 a, F8 b) noexcept
{
    return simd::max(a, b);
}
inline F8 absOf(F8 a) noexcept
{
    return simd::abs(a);
}
inline F8 signOf(F8 magnitude, F8 sign) noexcept
{
    return simd::copySign(magnitude, sign);
}
inline F8 pick(simd::M8 m, F8 a, F8 b) noexcept
{
    return simd::select(m, a, b);
}
inline F8 pow2Whole(F8 k) noexcept
{
    return simd::asFloat(simd::shiftLeft<23>(simd::truncToInt(k) + simd::I8(127)));
}
#endif

// ---- the functions -------------------------------------------------------------

// sin(2 pi x): reduced to [-1/4, 1/4] cycle, then an odd polynomial in x
// (Chebyshev fit, degree 9).
template <typename T>
inline T sin2pi(T x) noexcept
{
    const T r = x - roundNearest(x); // [-0.5, 0.5], exact
    const T a = absOf(r);
    const T q = signOf(minOf(a, T(0.5f) - a), r); // sin(2 pi (1/2 - a)) = sin(2 pi a)
    const T u = q * q;
    T p = T(39.759827085319101f);
    p = p * u + T(-76.581172644278724f);
    p = p * u + T(81.60247636892518f);
    p = p * u + T(-41.341680613346515f);
    p = p * u + T(6.2831852801544065f);
    return q * p;
}

// 2^x: a whole power from the exponent bits times a polynomial for the rest in
// [-1/2, 1/2] (Chebyshev fit, degree 6).
template <typename T>
inline T exp2(T x) noexcept
{
    x = minOf(maxOf(x, T(-126.0f)), T(126.0f)); // a NaN becomes -126: 2^-126, not an undefined conversion
    const T k = roundNearest(x);
    const T f = x - k;
    T p = T(0.00015461444698569129f);
    p = p * f + T(0.0013400428177615838f);
    p = p * f + T(0.0096180566785246381f);
    p = p * f + T(0.055503272266703021f);
    p = p * f + T(0.24022650922288758f);
    p = p * f + T(0.6931472067028326f);
    p = p * f + T(1.0f);
    return p * pow2Whole(k);
}

// tan(pi x) for x in 0 .. 0.5, as num / den, so that callers needing 1/(1 + g)
// or g / (1 + g) divide only once. Sine and cosine of pi y for y in 0 .. 1/4
// (Chebyshev fits, degree 7 and 6); above 1/4 the tangent is cos / sin of the
// mirrored angle.
template <typename T, typename Mask>
inline void tanPiParts(T x, T& num, T& den, Mask upper) noexcept
{
    const T y = minOf(x, T(0.5f) - x);
    const T u = y * y;
    T s = T(-0.58907509924021452f);
    s = s * u + T(2.5497669647281732f);
    s = s * u + T(-5.1677078213184944f);
    s = s * u + T(3.1415926439064734f);
    s = s * y;
    T c = T(-1.3061221371518935f);
    c = c * u + T(4.0575771408407319f);
    c = c * u + T(-4.9347880296859649f);
    c = c * u + T(0.99999997232849431f);
    num = pick(upper, c, s);
    den = pick(upper, s, c);
}

inline void tanPi(float x, float& num, float& den) noexcept
{
    tanPiParts(x, num, den, x > 0.25f);
}
inline void tanPi(F4 x, F4& num, F4& den) noexcept
{
    tanPiParts(x, num, den, x > F4(0.25f));
}
#if VLK_SIMD_AVX2
inline void tanPi(F8 x, F8& num, F8& den) noexcept
{
    tanPiParts(x, num, den, x > F8(0.25f));
}
#endif

} // namespace vlk::approx
