// Built for 64-bit ARM by cmake/check-aarch64-flush.sh, never for this machine:
// the flush-to-zero guard must take its FPCR path there and compile.

#include "core/Denormals.h"

static_assert(VLK_FLUSH_FPCR == 1, "64-bit ARM flushes denormals through FPCR");
static_assert(VLK_FLUSH_MXCSR == 0, "64-bit ARM has no MXCSR");

float decayUnderFlush(float x, int n)
{
    vlk::ScopedFlushDenormals flush;
    for (int i = 0; i < n; ++i)
        x *= 0.5f;
    return x;
}
