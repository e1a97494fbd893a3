#pragma once
// Four floats side by side, for the lead voices and the fast maths. On x86-64
// this is SSE2, which every such processor has (no newer instruction set is
// assumed); elsewhere the same operations run on plain arrays.
//
// Eight floats side by side (F8) exist only in a translation unit compiled for
// AVX2 and FMA (the eight-lane lead); the rest of the program never assumes
// them, and the code that calls into such a unit asks the processor first.
// F8 does lane by lane exactly what F4 does, special values included.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// VLK_SIMD_PLAIN builds the plain arrays on x86-64 too, to check that path.
#if ! defined(VLK_SIMD_PLAIN) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))
#define VLK_SIMD_SSE2 1
#include <emmintrin.h>
#else
#define VLK_SIMD_SSE2 0
#endif

#if VLK_SIMD_SSE2 && defined(__AVX2__) && defined(__FMA__)
#define VLK_SIMD_AVX2 1
#include <immintrin.h>
#else
#define VLK_SIMD_AVX2 0
#endif

namespace vlk::simd
{

#if VLK_SIMD_SSE2

// A lane mask: all bits set where a comparison holds.
struct M4
{
    __m128 v;
};

struct I4
{
    __m128i v;
    I4() = default;
    explicit I4(__m128i x) : v(x) {}
    explicit I4(std::int32_t x) : v(_mm_set1_epi32(x)) {}
};

struct F4
{
    __m128 v;
    F4() = default;
    F4(__m128 x) : v(x) {}
    F4(float x) : v(_mm_set1_ps(x)) {}

    static F4 load(const float* p) { return _mm_loadu_ps(p); }
    void store(float* p) const { _mm_storeu_ps(p, v); }
};

inline F4 operator+(F4 a, F4 b)
{
    return _mm_add_ps(a.v, b.v);
}
inline F4 operator-(F4 a, F4 b)
{
    return _mm_sub_ps(a.v, b.v);
}
inline F4 operator*(F4 a, F4 b)
{
    return _mm_mul_ps(a.v, b.v);
}
inline F4 operator/(F4 a, F4 b)
{
    return _mm_div_ps(a.v, b.v);
}
inline F4 operator-(F4 a)
{
    return _mm_xor_ps(a.v, _mm_set1_ps(-0.0f));
}

inline M4 operator<(F4 a, F4 b)
{
    return { _mm_cmplt_ps(a.v, b.v) };
}
inline M4 operator<=(F4 a, F4 b)
{
    return { _mm_cmple_ps(a.v, b.v) };
}
inline M4 operator>(F4 a, F4 b)
{
    return { _mm_cmpgt_ps(a.v, b.v) };
}
inline M4 operator>=(F4 a, F4 b)
{
    return { _mm_cmpge_ps(a.v, b.v) };
}
inline M4 operator==(F4 a, F4 b)
{
    return { _mm_cmpeq_ps(a.v, b.v) };
}
inline M4 operator!=(F4 a, F4 b)
{
    return { _mm_cmpneq_ps(a.v, b.v) };
}
inline M4 operator&(M4 a, M4 b)
{
    return { _mm_and_ps(a.v, b.v) };
}
inline M4 operator|(M4 a, M4 b)
{
    return { _mm_or_ps(a.v, b.v) };
}
inline M4 andNot(M4 a, M4 b)
{
    return { _mm_andnot_ps(b.v, a.v) };
} // a and not b
inline int bits(M4 m)
{
    return _mm_movemask_ps(m.v);
}

// a where the mask holds, else b
inline F4 select(M4 m, F4 a, F4 b)
{
    return _mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v));
}
inline I4 select(M4 m, I4 a, I4 b)
{
    const __m128i mi = _mm_castps_si128(m.v);
    return I4(_mm_or_si128(_mm_and_si128(mi, a.v), _mm_andnot_si128(mi, b.v)));
}
// a < b ? a : b and a > b ? a : b, lane by lane: where either is NaN the
// result is b (as minOf and maxOf in Approx.h). Put the value a NaN must pass
// through last; put a bound last to turn a NaN into that bound.
inline F4 min(F4 a, F4 b)
{
    return _mm_min_ps(a.v, b.v);
}
inline F4 max(F4 a, F4 b)
{
    return _mm_max_ps(a.v, b.v);
}
inline F4 abs(F4 a)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v);
}
// |magnitude| with the sign of `sign`
inline F4 copySign(F4 magnitude, F4 sign)
{
    const __m128 s = _mm_set1_ps(-0.0f);
    return _mm_or_ps(_mm_andnot_ps(s, magnitude.v), _mm_and_ps(s, sign.v));
}

inline I4 operator+(I4 a, I4 b)
{
    return I4(_mm_add_epi32(a.v, b.v));
}
inline I4 operator^(I4 a, I4 b)
{
    return I4(_mm_xor_si128(a.v, b.v));
}
template <int n>
inline I4 shiftLeft(I4 a)
{
    return I4(_mm_slli_epi32(a.v, n));
}
template <int n>
inline I4 shiftRight(I4 a)
{
    return I4(_mm_srli_epi32(a.v, n));
} // logical
inline F4 toFloat(I4 a)
{
    return _mm_cvtepi32_ps(a.v);
}
// Toward zero; -2^31 for NaN and for anything outside the 32-bit range.
inline I4 truncToInt(F4 a)
{
    return I4(_mm_cvttps_epi32(a.v));
}
inline F4 asFloat(I4 a)
{
    return _mm_castsi128_ps(a.v);
}

inline I4 loadI4(const std::uint32_t* p)
{
    return I4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline void storeI4(std::uint32_t* p, I4 a)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v);
}

// Horizontal sum, lanes added in the order (0 + 1) + (2 + 3).
inline float sum(F4 a)
{
    alignas(16) float x[4];
    _mm_store_ps(x, a.v);
    return (x[0] + x[1]) + (x[2] + x[3]);
}

// Two values in lanes 0 and 1 (2 and 3 zero), and back: in registers, since a
// vector load of values just stored one by one stalls.
inline F4 pair(float a, float b)
{
    return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
}
inline float lane0(F4 a)
{
    return _mm_cvtss_f32(a.v);
}
inline float lane1(F4 a)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(1, 1, 1, 1)));
}

#else // plain arrays

struct M4
{
    std::uint32_t b[4];
};

struct I4
{
    std::int32_t v[4];
    I4() = default;
    explicit I4(std::int32_t x) : v { x, x, x, x } {}
};

struct F4
{
    float v[4];
    F4() = default;
    F4(float x) : v { x, x, x, x } {}

    static F4 load(const float* p)
    {
        F4 r;
        std::memcpy(r.v, p, sizeof r.v);
        return r;
    }
    void store(float* p) const { std::memcpy(p, v, sizeof v); }
};

#define VLK_F4_BINARY(op)                                                                                              \
    inline F4 operator op(F4 a, F4 b)                                                                                  \
    {                                                                                                                  \
        for (int i = 0; i < 4; ++i)                                                                                    \
            a.v[i] = a.v[i] op b.v[i];                                                                                 \
        return a;                                                                                                      \
    }
VLK_F4_BINARY(+)
VLK_F4_BINARY(-)
VLK_F4_BINARY(*)
VLK_F4_BINARY(/)
#undef VLK_F4_BINARY

#define VLK_F4_COMPARE(op)                                                                                             \
    inline M4 operator op(F4 a, F4 b)                                                                                  \
    {                                                                                                                  \
        M4 m;                                                                                                          \
        for (int i = 0; i < 4; ++i)                                                                                    \
            m.b[i] = a.v[i] op b.v[i] ? 0xffffffffu : 0u;                                                              \
        return m;                                                                                                      \
    }
VLK_F4_COMPARE(<)
VLK_F4_COMPARE(<=)
VLK_F4_COMPARE(>)
VLK_F4_COMPARE(>=)
VLK_F4_COMPARE(==)
VLK_F4_COMPARE(!=)
#undef VLK_F4_COMPARE

inline F4 operator-(F4 a)
{
    for (float& x : a.v)
        x = -x;
    return a;
}

inline M4 operator&(M4 a, M4 b)
{
    for (int i = 0; i < 4; ++i)
        a.b[i] &= b.b[i];
    return a;
}
inline M4 operator|(M4 a, M4 b)
{
    for (int i = 0; i < 4; ++i)
        a.b[i] |= b.b[i];
    return a;
}
inline M4 andNot(M4 a, M4 b)
{
    for (int i = 0; i < 4; ++i)
        a.b[i] &= ~b.b[i];
    return a;
}
inline int bits(M4 m)
{
    int r = 0;
    for (int i = 0; i < 4; ++i)
        r |= (m.b[i] != 0u ? 1 : 0) << i;
    return r;
}

inline F4 select(M4 m, F4 a, F4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] = m.b[i] != 0u ? a.v[i] : b.v[i];
    return a;
}
inline I4 select(M4 m, I4 a, I4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] = m.b[i] != 0u ? a.v[i] : b.v[i];
    return a;
}
// As the SSE2 instructions: a < b ? a : b and a > b ? a : b, so b where
// either is NaN, and b for two zeros of either sign.
inline F4 min(F4 a, F4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i];
    return a;
}
inline F4 max(F4 a, F4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
    return a;
}
inline F4 abs(F4 a)
{
    for (float& x : a.v)
        x = std::fabs(x);
    return a;
}
inline F4 copySign(F4 magnitude, F4 sign)
{
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t m, s;
        std::memcpy(&m, &magnitude.v[i], 4);
        std::memcpy(&s, &sign.v[i], 4);
        m = (m & 0x7fffffffu) | (s & 0x80000000u);
        std::memcpy(&magnitude.v[i], &m, 4);
    }
    return magnitude;
}

inline I4 operator+(I4 a, I4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.v[i]) + static_cast<std::uint32_t>(b.v[i]));
    return a;
}
inline I4 operator^(I4 a, I4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] ^= b.v[i];
    return a;
}
template <int n>
inline I4 shiftLeft(I4 a)
{
    for (auto& x : a.v)
        x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << n);
    return a;
}
template <int n>
inline I4 shiftRight(I4 a)
{
    for (auto& x : a.v)
        x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) >> n);
    return a;
}
inline F4 toFloat(I4 a)
{
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = static_cast<float>(a.v[i]);
    return r;
}
// As the SSE2 conversion: toward zero, and -2^31 for NaN and for anything
// outside the 32-bit range (where a plain cast is undefined).
inline I4 truncToInt(F4 a)
{
    I4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = a.v[i] >= -2147483648.0f && a.v[i] < 2147483648.0f ? static_cast<std::int32_t>(a.v[i])
                                                                    : std::numeric_limits<std::int32_t>::min();
    return r;
}
inline F4 asFloat(I4 a)
{
    F4 r;
    std::memcpy(r.v, a.v, sizeof r.v);
    return r;
}
inline I4 loadI4(const std::uint32_t* p)
{
    I4 r;
    std::memcpy(r.v, p, sizeof r.v);
    return r;
}
inline void storeI4(std::uint32_t* p, I4 a)
{
    std::memcpy(p, a.v, sizeof a.v);
}

inline float sum(F4 a)
{
    return (a.v[0] + a.v[1]) + (a.v[2] + a.v[3]);
}

inline F4 pair(float a, float b)
{
    F4 r;
    r.v[0] = a;
    r.v[1] = b;
    r.v[2] = r.v[3] = 0.0f;
    return r;
}
inline float lane0(F4 a)
{
    return a.v[0];
}
inline float lane1(F4 a)
{
    return a.v[1];
}

#endif

// The compound forms, the same on both paths.
inline F4& operator+=(F4& a, F4 b)
{
    return a = a + b;
}
inline F4& operator-=(F4& a, F4 b)
{
    return a = a - b;
}
inline F4& operator*=(F4& a, F4 b)
{
    return a = a * b;
}

// Four rows of four floats in, their columns out: column k holds element k of every row.
inline void transpose(const float* r0, const float* r1, const float* r2, const float* r3, F4& c0, F4& c1, F4& c2,
                      F4& c3)
{
#if VLK_SIMD_SSE2
    __m128 a = _mm_loadu_ps(r0), b = _mm_loadu_ps(r1), c = _mm_loadu_ps(r2), d = _mm_loadu_ps(r3);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    c0 = a;
    c1 = b;
    c2 = c;
    c3 = d;
#else
    const float* rows[4] = { r0, r1, r2, r3 };
    for (int i = 0; i < 4; ++i)
    {
        c0.v[i] = rows[i][0];
        c1.v[i] = rows[i][1];
        c2.v[i] = rows[i][2];
        c3.v[i] = rows[i][3];
    }
#endif
}

// The mask whose lane j holds where bit j of `laneBits` is set.
inline M4 maskFromBits(int laneBits)
{
    alignas(16) std::uint32_t m[4];
    for (int j = 0; j < 4; ++j)
        m[j] = ((laneBits >> j) & 1) != 0 ? 0xffffffffu : 0u;
#if VLK_SIMD_SSE2
    return { _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(m))) };
#else
    M4 r;
    std::memcpy(r.b, m, sizeof m);
    return r;
#endif
}

inline bool any(M4 m)
{
    return bits(m) != 0;
}
inline bool none(M4 m)
{
    return bits(m) == 0;
}

// What code written for any lane width needs to know about one.
template <typename F>
struct PackTraits;

template <>
struct PackTraits<F4>
{
    using M = M4;
    using I = I4;
    static constexpr int kWidth = 4;
    static M maskFromBits(int laneBits) { return simd::maskFromBits(laneBits); }
    static I load(const std::uint32_t* p) { return loadI4(p); }
    static void store(std::uint32_t* p, I a) { storeI4(p, a); }
};

#if VLK_SIMD_AVX2

struct M8
{
    __m256 v;
};

struct I8
{
    __m256i v;
    I8() = default;
    explicit I8(__m256i x) : v(x) {}
    explicit I8(std::int32_t x) : v(_mm256_set1_epi32(x)) {}
};

struct F8
{
    __m256 v;
    F8() = default;
    F8(__m256 x) : v(x) {}
    F8(float x) : v(_mm256_set1_ps(x)) {}

    static F8 load(const float* p) { return _mm256_loadu_ps(p); }
    void store(float* p) const { _mm256_storeu_ps(p, v); }
};

inline F8 operator+(F8 a, F8 b)
{
    return _mm256_add_ps(a.v, b.v);
}
inline F8 operator-(F8 a, F8 b)
{
    return _mm256_sub_ps(a.v, b.v);
}
inline F8 operator*(F8 a, F8 b)
{
    return _mm256_mul_ps(a.v, b.v);
}
inline F8 operator/(F8 a, F8 b)
{
    return _mm256_div_ps(a.v, b.v);
}
inline F8 operator-(F8 a)
{
    return _mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f));
}
inline F8& operator+=(F8& a, F8 b)
{
    return a = a + b;
}
inline F8& operator-=(F8& a, F8 b)
{
    return a = a - b;
}
inline F8& operator*=(F8& a, F8 b)
{
    return a = a * b;
}

// The predicates the SSE2 comparisons have: ordered and false for NaN, but for
// != (unordered, true for NaN).
inline M8 operator<(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_LT_OS) };
}
inline M8 operator<=(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_LE_OS) };
}
inline M8 operator>(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_GT_OS) };
}
inline M8 operator>=(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_GE_OS) };
}
inline M8 operator==(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ) };
}
inline M8 operator!=(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ) };
}
inline M8 operator&(M8 a, M8 b)
{
    return { _mm256_and_ps(a.v, b.v) };
}
inline M8 operator|(M8 a, M8 b)
{
    return { _mm256_or_ps(a.v, b.v) };
}
inline M8 andNot(M8 a, M8 b)
{
    return { _mm256_andnot_ps(b.v, a.v) };
} // a and not b
inline int bits(M8 m)
{
    return _mm256_movemask_ps(m.v);
}
inline bool any(M8 m)
{
    return bits(m) != 0;
}
inline bool none(M8 m)
{
    return bits(m) == 0;
}

// Every mask here has each lane all set or all clear, so picking by the top
// bit of each lane is picking by the mask.
inline F8 select(M8 m, F8 a, F8 b)
{
    return _mm256_blendv_ps(b.v, a.v, m.v);
}
inline I8 select(M8 m, I8 a, I8 b)
{
    return I8(_mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(b.v), _mm256_castsi256_ps(a.v), m.v)));
}
// As the four-lane min and max: b where either is NaN, b for two zeros.
inline F8 min(F8 a, F8 b)
{
    return _mm256_min_ps(a.v, b.v);
}
inline F8 max(F8 a, F8 b)
{
    return _mm256_max_ps(a.v, b.v);
}
inline F8 abs(F8 a)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v);
}
inline F8 copySign(F8 magnitude, F8 sign)
{
    const __m256 s = _mm256_set1_ps(-0.0f);
    return _mm256_or_ps(_mm256_andnot_ps(s, magnitude.v), _mm256_and_ps(s, sign.v));
}

inline I8 operator+(I8 a, I8 b)
{
    return I8(_mm256_add_epi32(a.v, b.v));
}
inline I8 operator^(I8 a, I8 b)
{
    return I8(_mm256_xor_si256(a.v, b.v));
}
template <int n>
inline I8 shiftLeft(I8 a)
{
    return I8(_mm256_slli_epi32(a.v, n));
}
template <int n>
inline I8 shiftRight(I8 a)
{
    return I8(_mm256_srli_epi32(a.v, n));
} // logical
inline F8 toFloat(I8 a)
{
    return _mm256_cvtepi32_ps(a.v);
}
// Toward zero; -2^31 for NaN and for anything outside the 32-bit range.
inline I8 truncToInt(F8 a)
{
    return I8(_mm256_cvttps_epi32(a.v));
}
inline F8 asFloat(I8 a)
{
    return _mm256_castsi256_ps(a.v);
}

template <>
struct PackTraits<F8>
{
    using M = M8;
    using I = I8;
    static constexpr int kWidth = 8;
    static M maskFromBits(int laneBits)
    {
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(laneBits), lane);
        return { _mm256_castsi256_ps(_mm256_cmpeq_epi32(set, lane)) };
    }
    static I load(const std::uint32_t* p) { return I8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))); }
    static void store(std::uint32_t* p, I a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a.v); }
};

#endif

} // namespace vlk::simd
