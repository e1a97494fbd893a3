// The lead voices four at a time: SSE2 on x86-64, plain arrays elsewhere.

#include "sound/LeadLanesKernel.h"

namespace vlk
{

void renderLeadLanes(LeadVoice* const voices[4], float* acc, int n, std::int64_t clock, const LeadParams& p) noexcept
{
    renderLeadLanesOf<simd::F4>(voices, acc, n, clock, p);
}

} // namespace vlk
