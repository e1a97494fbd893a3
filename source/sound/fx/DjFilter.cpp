#include "sound/fx/DjFilter.h"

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
    if (! (std::fabs(amount) > 0.02f))
        return false;
    const bool lowPass = amount < 0.0f;
    const float cutoff =
        lowPass ? std::min(0.45f * sr, 20000.0f * M::exp2(9.0f * amount)) : 20.0f * M::exp2(9.0f * amount);
    M::setSvf(left, cutoff, 1.0f / std::max(0.05f, std::fabs(amount) + 0.9f), sr);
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

// filter() over a run with fixed coefficients, the states held in locals.
template <bool kLowPass>
void filterRun(Svf& left, Svf& right, float* l, float* r, int n) noexcept
{
    const float a1 = left.a1, a2 = left.a2, a3 = left.a3, k = left.k;
    float l1 = left.ic1, l2 = left.ic2, r1 = right.ic1, r2 = right.ic2;
    for (int i = 0; i < n; ++i)
    {
        const float tl = l[i] - l2;
        const float bandL = a1 * l1 + a2 * tl;
        const float lowL = l2 + a2 * l1 + a3 * tl;
        l1 = settle(flushDenormal(2.0f * bandL - l1));
        l2 = settle(flushDenormal(2.0f * lowL - l2));
        const float tr = r[i] - r2;
        const float bandR = a1 * r1 + a2 * tr;
        const float lowR = r2 + a2 * r1 + a3 * tr;
        r1 = settle(flushDenormal(2.0f * bandR - r1));
        r2 = settle(flushDenormal(2.0f * lowR - r2));
        if constexpr (kLowPass)
        {
            l[i] = lowL;
            r[i] = lowR;
        }
        else
        {
            l[i] = l[i] - k * bandL - lowL;
            r[i] = r[i] - k * bandR - lowR;
        }
    }
    left.ic1 = l1;
    left.ic2 = l2;
    right.ic1 = r1;
    right.ic2 = r2;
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

template void DjFilter::process<ExactMaths>(float*, float*, int, float, const float*) noexcept;
template void DjFilter::process<FastMaths>(float*, float*, int, float, const float*) noexcept;

} // namespace vlk::fx
