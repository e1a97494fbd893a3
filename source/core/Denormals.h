#pragma once
// Flushes denormal numbers to zero for the lifetime of the object, so that
// decaying filters and tails never fall into the slow denormal range.

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define VLK_HAS_MXCSR 1
#else
#define VLK_HAS_MXCSR 0
#endif

namespace vlk
{

class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if VLK_HAS_MXCSR
        previous = _mm_getcsr();
        _mm_setcsr(previous | 0x8040u); // flush-to-zero and denormals-are-zero
#endif
    }

    ~ScopedFlushDenormals()
    {
#if VLK_HAS_MXCSR
        _mm_setcsr(previous);
#endif
    }

    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned int previous = 0;
};

} // namespace vlk
