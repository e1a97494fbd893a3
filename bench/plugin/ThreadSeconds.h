#pragma once

// CPU time of the calling thread: time other processes take from it while a
// block runs does not count against the block.

#include <ctime>

namespace vlkbench
{

inline double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace vlkbench
