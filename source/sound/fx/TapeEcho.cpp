#include "sound/fx/TapeEcho.h"

#include <algorithm>
#include <cmath>

namespace vlk::fx
{

namespace
{

std::size_t lineLength(float rate)
{
    const double wanted = 6.0 * static_cast<double>(rate);
    std::size_t n = 1;
    while (static_cast<double>(n) < wanted)
        n <<= 1;
    return n;
}

bool clean(float x) noexcept
{
    return x == 0.0f || ! (std::fabs(x) < FLT_MIN);
}

} // namespace

void TapeEcho::prepare(float sampleRate)
{
    sr = sampleRate;
    const std::size_t n = lineLength(sr);
    left.allocate(n);
    right.allocate(n);
    mask = static_cast<std::uint32_t>(n - 1);
    reset();
}

void TapeEcho::reset() noexcept
{
    left.clear();
    right.clear();
    wow1 = wow2 = 0.0f;
    wowNow = wowStep = 0.0f;
    wowUntilControl = 0;
    lpL = lpR = hpL = hpR = 0.0f;
}

float TapeEcho::delaySamples(const EchoSettings& s) const noexcept
{
    const float d = 60.0f / std::max(30.0f, s.bpm) * sr * s.time;
    const float longest = static_cast<float>(left.size()) / 3.2f;
    return std::min(std::max(d, 64.0f), longest);
}

template <typename M>
float TapeEcho::nextWow(const EchoSettings& s) noexcept
{
    wow1 += 0.55f / sr;
    if (wow1 > 1.0f)
        wow1 -= 1.0f;
    wow2 += 5.8f / sr;
    if (wow2 > 1.0f)
        wow2 -= 1.0f;

    const bool digital = std::clamp(s.heads, 0, 7) == 0;
    auto wowAt = [&](float p1, float p2) {
        return digital ? 0.0f : (18.0f * M::sin2pi(p1) + 2.5f * M::sin2pi(p2)) * s.wow;
    };
    if constexpr (! M::kFast)
    {
        return wowAt(wow1, wow2);
    }
    else
    {
        // The wow is the sum of two slow sines: worked out every kWowControl
        // samples and followed in a straight line between.
        constexpr int kWowControl = 8;
        if (wowUntilControl == 0)
        {
            const float ahead1 = wow1 + static_cast<float>(kWowControl) * (0.55f / sr);
            const float ahead2 = wow2 + static_cast<float>(kWowControl) * (5.8f / sr);
            wowNow = wowAt(wow1, wow2);
            wowStep = (wowAt(ahead1, ahead2) - wowNow) * (1.0f / static_cast<float>(kWowControl));
            wowUntilControl = kWowControl;
        }
        const float w = wowNow;
        wowNow += wowStep;
        --wowUntilControl;
        return w;
    }
}

template <typename M>
void TapeEcho::process(const float* in, float* outL, float* outR, int n, const EchoSettings& s) noexcept
{
    const int heads = std::clamp(s.heads, 0, 7);
    const bool digital = heads == 0;
    const float d = delaySamples(s);
    const int headBits = heads <= 1 ? 1 : heads;
    const float lpCoef = lpTone.get(3500.0f - 1800.0f * s.wow, sr);
    const float hpCoef = hpTone.get(digital ? 40.0f : 140.0f, sr);
    const float fb = std::clamp(s.feedback, 0.0f, 0.95f);
    const float tape = digital ? 1.0f : 1.0f + 2.0f * s.wow;
    float multiples[3];
    int count = 0;
    for (int k = 1; k <= 3; ++k)
        if ((headBits & (1 << (k - 1))) != 0)
            multiples[count++] = static_cast<float>(k);
    const float fn = static_cast<float>(count);
    const float headGain = count == 1 ? 1.0f : (count == 2 ? 0.7071f : 0.577f);
    const float* const lineL = left.data.data();
    const float* const lineR = right.data.data();

    std::uint32_t write = static_cast<std::uint32_t>(left.pos);
    float written = 0.0f; // largest magnitude written in this run
    for (int i = 0; i < n; ++i)
    {
        const float w = nextWow<M>(s);

        float sumL = 0.0f, sumR = 0.0f;
        const float dw = d + w;
        for (int h = 0; h < count; ++h)
        {
            // linear interpolation at delay samples behind the write position
            // the delay is at least 43 samples: whole samples by truncation, the rest a fraction
            const float delay = multiples[h] * dw;
            const std::int32_t whole = static_cast<std::int32_t>(delay);
            const float frac = delay - static_cast<float>(whole);
            const std::uint32_t back = static_cast<std::uint32_t>(whole);
            const std::uint32_t at = (write - back) & mask, before = (write - back - 1u) & mask;
            const float newerL = lineL[at], olderL = lineL[before];
            const float newerR = lineR[at], olderR = lineR[before];
            sumL += newerL + (olderL - newerL) * frac;
            sumR += newerR + (olderR - newerR) * frac;
        }

        lpL = settle(lpL + lpCoef * (sumL / fn - lpL));
        lpR = settle(lpR + lpCoef * (sumR / fn - lpR));
        hpL = settle(hpL + hpCoef * (lpL - hpL));
        hpR = settle(hpR + hpCoef * (lpR - hpR));
        const float yL = lpL - hpL;
        const float yR = lpR - hpR;

        // ping-pong: each side is fed from the other side's repeat
        const float wl = settle(softClip(tape * (fb * yR + in[i])) / tape);
        const float wr = settle(softClip(tape * (fb * yL + in[i])) / tape);
        left.data[write] = wl;
        right.data[write] = wr;
        written = std::max(written, std::max(std::fabs(wl), std::fabs(wr)));
        write = (write + 1u) & mask;

        outL[i] = sumL * headGain;
        outR[i] = sumR * headGain;
    }
    left.pos = right.pos = write;
    const bool allZero = written == 0.0f;
    left.wrote(static_cast<std::size_t>(n), allZero);
    right.wrote(static_cast<std::size_t>(n), allZero);
}

bool TapeEcho::silent() const noexcept
{
    return left.silent() && right.silent() && lpL == 0.0f && lpR == 0.0f && hpL == 0.0f && hpR == 0.0f;
}

void TapeEcho::skip(int n, const EchoSettings& s) noexcept
{
    // The wow keeps turning, and the fast path's straight lines keep their pace.
    for (int i = 0; i < n; ++i)
        nextWow<FastMaths>(s);
    left.skip(static_cast<std::size_t>(n));
    right.skip(static_cast<std::size_t>(n));
}

bool TapeEcho::denormalFree() const noexcept
{
    auto cleanAll = [](const std::vector<float>& v) { return std::all_of(v.begin(), v.end(), clean); };
    return cleanAll(left.data) && cleanAll(right.data) && clean(lpL) && clean(lpR) && clean(hpL) && clean(hpR);
}

template void TapeEcho::process<ExactMaths>(const float*, float*, float*, int, const EchoSettings&) noexcept;
template void TapeEcho::process<FastMaths>(const float*, float*, float*, int, const EchoSettings&) noexcept;

} // namespace vlk::fx
