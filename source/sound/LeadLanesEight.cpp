// The lead voices eight at a time. Only this file is compiled for AVX2 and FMA
// (and with products and sums kept apart, so that its lanes round as the
// four-lane build's do); the synth calls it only where the processor has both.

#include "sound/LeadSynth.h"
#include "sound/Simd.h"

#if VLK_SIMD_AVX2
#include "sound/LeadLanesKernel.h"
#endif

namespace vlk
{

#if VLK_SIMD_AVX2

bool leadEightLanesBuilt() noexcept
{
    return true;
}

void renderLeadLanesEight(LeadVoice* const voices[8], float* acc, int n, std::int64_t clock,
                          const LeadParams& p) noexcept
{
    renderLeadLanesOf<simd::F8>(voices, acc, n, clock, p);
}

#else

// A build for another processor, or the plain build: there are no eight
// lanes, and the synth never asks for them.
bool leadEightLanesBuilt() noexcept
{
    return false;
}

void renderLeadLanesEight(LeadVoice* const[8], float*, int, std::int64_t, const LeadParams&) noexcept {}

#endif

} // namespace vlk
