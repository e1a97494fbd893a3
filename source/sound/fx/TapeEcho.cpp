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

// Linear interpolation at `delay` samples behind the write position.
float readBehind(const std::vector<float>& buf, std::uint32_t mask, std::uint32_t write, float delay) noexcept
{
    // Split the delay into whole samples and a fraction so the fraction keeps full
    // precision however far the write position has run.
    const float whole = std::floor(delay);
    const float frac = delay - whole;
    const std::uint32_t back = static_cast<std::uint32_t>(whole);
    const float newer = buf[(write - back) & mask];
    const float older = buf[(write - back - 1u) & mask];
    return newer + (older - newer) * frac;
}

bool clean(float x) noexcept { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); }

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
    lpL = lpR = hpL = hpR = 0.0f;
}

float TapeEcho::delaySamples(const EchoSettings& s) const noexcept
{
    const float d = 60.0f / std::max(30.0f, s.bpm) * sr * s.time;
    const float longest = static_cast<float>(left.size()) / 3.2f;
    return std::min(std::max(d, 64.0f), longest);
}

void TapeEcho::advanceWow() noexcept
{
    wow1 += 0.55f / sr;
    if (wow1 > 1.0f)
        wow1 -= 1.0f;
    wow2 += 5.8f / sr;
    if (wow2 > 1.0f)
        wow2 -= 1.0f;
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
    int count = 0;
    for (int k = 0; k < 3; ++k)
        count += (headBits >> k) & 1;
    const float fn = static_cast<float>(count);
    const float headGain = count == 1 ? 1.0f : (count == 2 ? 0.7071f : 0.577f);

    std::uint32_t write = static_cast<std::uint32_t>(left.pos);
    float written = 0.0f; // largest magnitude written in this run
    for (int i = 0; i < n; ++i)
    {
        advanceWow();
        float w = 0.0f;
        if (! digital)
            w = (18.0f * M::sin2pi(wow1) + 2.5f * M::sin2pi(wow2)) * s.wow;

        float sumL = 0.0f, sumR = 0.0f;
        for (int k = 1; k <= 3; ++k)
        {
            if ((headBits & (1 << (k - 1))) == 0)
                continue;
            const float delay = static_cast<float>(k) * (d + w);
            sumL += readBehind(left.data, mask, write, delay);
            sumR += readBehind(right.data, mask, write, delay);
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

void TapeEcho::skip(int n) noexcept
{
    for (int i = 0; i < n; ++i)
        advanceWow();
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
