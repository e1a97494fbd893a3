/*
 * Filters a stereo run in place, with the sign of the amount choosing the low-pass or the
 * high-pass output of the same two filters. process gets its coefficients from setFor, once for a
 * run that filterRun then handles, or anew for each sample that goes through filter. Both routes
 * carry the same ic1 and ic2 states, so runs of either kind can follow one another without a
 * break. The cutoffs depend on the rate given to prepare.
 */
#include "sound/fx/DjFilter.h"

#include "sound/Primitives.h"

#include <algorithm>
#include <cmath>

namespace vlk::fx
{

void DjFilter::prepare(float sampleRate) noexcept
{
    sr = sampleRate;
    reset();
}

void DjFilter::reset() noexcept
{
    left = Svf {};
    right = Svf {};
}

template <typename M>
bool DjFilter::setFor(float amount) noexcept
{
    // Written as a negated test so that a NaN amount is bypassed too. A bypass leaves the states
    // as they are, and filtering later resumes from them.
    if (! (std::fabs(amount) > 0.02f))
        return false;
    const bool lowPass = amount < 0.0f;
    // An amount of -0.5 gives 20000 x 2^-4.5, about 884 Hz; +0.5 gives 20 x 2^4.5, about 453 Hz.
    const float cutoff =
        lowPass ? std::min(0.45f * sr, 20000.0f * M::exp2(9.0f * amount)) : 20.0f * M::exp2(9.0f * amount);
    M::setSvf(left, cutoff, 1.0f / std::max(0.05f, std::fabs(amount) + 0.9f), sr);
    // Only the coefficients are shared; ic1 and ic2 stay each side's own signal history.
    right.g = left.g;
    right.k = left.k;
    right.a1 = left.a1;
    right.a2 = left.a2;
    right.a3 = left.a3;
    return true;
}

void DjFilter::filter(float& l, float& r, bool lowPass) noexcept
{
    const Svf::Out a = left.process(l);
    const Svf::Out b = right.process(r);
    l = lowPass ? a.low : a.high;
    r = lowPass ? b.low : b.high;
    // a ringing-out filter ends in zeros rather than a last flicker at the float floor
    left.ic1 = settle(left.ic1);
    left.ic2 = settle(left.ic2);
    right.ic1 = settle(right.ic1);
    right.ic2 = settle(right.ic2);
}

namespace
{

// filter() over a run with fixed coefficients, the two sides side by side in
// two lanes. settle alone gives what filter() gives: it already turns every
// subnormal state into zero.
template <bool kLowPass>
void filterRun(Svf& left, Svf& right, float* l, float* r, int n) noexcept
{
    using simd::F4;
    const F4 a1(left.a1), a2(left.a2), a3(left.a3), k(left.k), two(2.0f);
    alignas(16) float ic1[4] = { left.ic1, right.ic1, 0.0f, 0.0f };
    alignas(16) float ic2[4] = { left.ic2, right.ic2, 0.0f, 0.0f };
    F4 s1 = F4::load(ic1), s2 = F4::load(ic2);
    for (int i = 0; i < n; ++i)
    {
        const F4 x = simd::pair(l[i], r[i]);
        const F4 t = x - s2;
        const F4 band = a1 * s1 + a2 * t;
        const F4 low = s2 + a2 * s1 + a3 * t;
        s1 = settle(two * band - s1);
        s2 = settle(two * low - s2);
        const F4 y = kLowPass ? low : x - k * band - low;
        l[i] = simd::lane0(y);
        r[i] = simd::lane1(y);
    }
    s1.store(ic1);
    s2.store(ic2);
    left.ic1 = ic1[0];
    right.ic1 = ic1[1];
    left.ic2 = ic2[0];
    right.ic2 = ic2[1];
}

} // namespace

template <typename M>
void DjFilter::process(float* l, float* r, int n, float amount, const float* amounts) noexcept
{
    if (amounts != nullptr)
    {
        for (int i = 0; i < n; ++i)
            if (setFor<M>(amounts[i]))
                filter(l[i], r[i], amounts[i] < 0.0f);
    }
    else if (setFor<M>(amount)) // one amount: the coefficients are worked out once for the run
    {
        if (amount < 0.0f)
            filterRun<true>(left, right, l, r, n);
        else
            filterRun<false>(left, right, l, r, n);
    }
}

bool DjFilter::silent() const noexcept
{
    return left.ic1 == 0.0f && left.ic2 == 0.0f && right.ic1 == 0.0f && right.ic2 == 0.0f;
}

bool DjFilter::denormalFree() const noexcept
{
    auto clean = [](float x) { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); };
    return clean(left.ic1) && clean(left.ic2) && clean(right.ic1) && clean(right.ic2);
}

// The header declares these two extern, so callers link against the instantiations made here.
template void DjFilter::process<ExactMaths>(float*, float*, int, float, const float*) noexcept;
template void DjFilter::process<FastMaths>(float*, float*, int, float, const float*) noexcept;

} // namespace vlk::fx
