#pragma once

namespace vlkrender
{

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;       // a file could not be written, or the processor did not settle
constexpr int kExitBadArguments = 2; // nothing was written

} // namespace vlkrender
