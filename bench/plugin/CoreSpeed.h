#pragma once

// How fast the core runs just now: dependent one-cycle adds per nanosecond,
// which is the clock in GHz on a core of our own. On a shared or virtual
// machine the host moves the clock and shares the core (this one has run the
// chain at 2.0, 2.4 and 3.3 per nanosecond within the hour), and every
// real-time figure moves with it: each case reports the rate beside its
// figures. Zero where the chain cannot be written.

#include "ThreadSeconds.h"

namespace vlkbench
{

inline double addsPerNanosecond()
{
#if defined(__x86_64__)
    constexpr long kAdds = 200'000'000;
    long x = 0;
    const double from = threadSeconds();
    for (long i = 0; i < kAdds; ++i)
        __asm__ volatile("add $1, %0" : "+r"(x)); // each add waits on the last
    const double seconds = threadSeconds() - from;
    return seconds > 0.0 ? static_cast<double>(kAdds) / seconds * 1e-9 : 0.0;
#else
    return 0.0;
#endif
}

} // namespace vlkbench
