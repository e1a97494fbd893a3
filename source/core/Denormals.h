#pragma once
// Flushes denormal numbers to zero for the lifetime of the object, so that
// decaying filters and tails never fall into the slow denormal range, and so
// that the four-lane voices, which leave their states unflushed inside a run,
// can rely on it. x86 sets it in MXCSR (flush-to-zero and denormals-are-zero),
// 64-bit ARM in FPCR (flush-to-zero, which there covers inputs too).

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define VLK_FLUSH_MXCSR 1
#else
#define VLK_FLUSH_MXCSR 0
#endif

#if defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define VLK_FLUSH_FPCR 1
#else
#define VLK_FLUSH_FPCR 0
#endif

namespace vlk
{

class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if VLK_FLUSH_MXCSR
        previous = _mm_getcsr();
        _mm_setcsr(previous | 0x8040u); // flush-to-zero and denormals-are-zero
#elif VLK_FLUSH_FPCR
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(previous));
        __asm__ __volatile__("msr fpcr, %0" : : "r"(previous | kFpcrFlushToZero));
#endif
    }

    ~ScopedFlushDenormals()
    {
#if VLK_FLUSH_MXCSR
        _mm_setcsr(previous);
#elif VLK_FLUSH_FPCR
        __asm__ __volatile__("msr fpcr, %0" : : "r"(previous));
#endif
    }

    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
#if VLK_FLUSH_FPCR
    static constexpr unsigned long long kFpcrFlushToZero = 1ull << 24; // FPCR.FZ
    unsigned long long previous = 0;
#else
    unsigned int previous = 0;
#endif
};

} // namespace vlk
