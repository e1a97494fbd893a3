#include "sound/fx/TapeEcho.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The fast path works the wow out every kWowControl samples and follows it in
// a straight line between.
constexpr int kWowControl = 8;

// Where n turns of `x += step; if (x > 1) x -= 1;` leave a wow phase, to the
// bit. Between two powers of two below one every such sum rounds to the same
// whole number of units in the last place (unless the step falls exactly half
// way between two), so the turns that stay below the next power of two are
// added at once to the bit pattern; those at an edge or a wrap go one by one.
float advancePhase(float x, float step, int n) noexcept
{
    while (n > 0)
    {
        if (x >= FLT_MIN && x < 1.0f)
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            const std::uint32_t exponent = bits >> 23;
            const std::uint32_t nextPower = (exponent + 1u) << 23;
            const double units = std::ldexp(static_cast<double>(step), 150 - static_cast<int>(exponent));
            const double below = std::floor(units);
            if (units - below != 0.5 && units < 8388608.0)
            {
                const std::uint32_t k = static_cast<std::uint32_t>(units - below < 0.5 ? below : below + 1.0);
                if (k == 0u)
                    return x; // every sum rounds back to x
                const std::uint32_t inside = (nextPower - 1u - bits) / k;
                const std::uint32_t m = std::min(inside, static_cast<std::uint32_t>(n));
                if (m > 0u)
                {
                    bits += m * k;
                    std::memcpy(&x, &bits, sizeof x);
                    n -= static_cast<int>(m);
                    continue;
                }
            }
        }
        x += step;
        if (x > 1.0f)
            x -= 1.0f;
        --n;
    }
    return x;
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
inline float TapeEcho::nextWow(const EchoSettings& s) noexcept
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
void TapeEcho::fillWow(float* wowAt, int count, const EchoSettings& s) noexcept
{
    if constexpr (! M::kFast)
    {
        for (int i = 0; i < count; ++i)
            wowAt[i] = nextWow<M>(s);
    }
    else
    {
        // nextWow's steps with its control test once per straight piece
        const float step1 = 0.55f / sr, step2 = 5.8f / sr;
        for (int i = 0; i < count;)
        {
            wowAt[i++] = nextWow<M>(s);
            const int along = std::min(wowUntilControl, count - i);
            for (int k = 0; k < along; ++k)
            {
                wow1 += step1;
                if (wow1 > 1.0f)
                    wow1 -= 1.0f;
                wow2 += step2;
                if (wow2 > 1.0f)
                    wow2 -= 1.0f;
                wowAt[i++] = wowNow;
                wowNow += wowStep;
            }
            wowUntilControl -= along;
        }
    }
}

namespace
{

// Samples handled together: the heads' reads of a chunk come before its writes,
// which is what sample-by-sample order gives while every head reads further
// back than the chunk is long.
constexpr int kChunk = 32;

} // namespace

template <typename M>
void TapeEcho::process(const float* in, float* outL, float* outR, int n, const EchoSettings& s) noexcept
{
    using simd::F4;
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
    float* const lineL = left.data.data();
    float* const lineR = right.data.data();
    const std::uint32_t length = mask + 1u;

    // The wow moves a head by at most 20.5 x wow samples; the shortest head
    // delay bounds the chunk (a single sample reads before it writes, as ever).
    const float shortest = d - 21.0f * std::fabs(s.wow);
    const int chunk = shortest >= static_cast<float>(kChunk + 1) ? kChunk : 1;

    std::uint32_t write = static_cast<std::uint32_t>(left.pos);
    F4 written4(0.0f); // largest magnitude written in this run
    alignas(16) float wowAt[kChunk], sumL[kChunk], sumR[kChunk], yL[kChunk], yR[kChunk], wl[kChunk], wr[kChunk];
    alignas(16) std::int32_t wholes[4];

    for (int start = 0; start < n; start += chunk)
    {
        const int c = std::min(chunk, n - start);
        fillWow<M>(wowAt, c, s);
        std::fill(sumL, sumL + c, 0.0f);
        std::fill(sumR, sumR + c, 0.0f);

        // The heads, linearly interpolated at delay samples behind the write
        // position: whole samples by truncation, the rest a fraction.
        for (int h = 0; h < count; ++h)
        {
            const float mult = multiples[h];
            int i = 0;
            for (; i + 4 <= c; i += 4)
            {
                const F4 delay = F4(mult) * (F4(d) + F4::load(wowAt + i));
                const simd::I4 whole = simd::truncToInt(delay);
                const F4 frac = delay - simd::toFloat(whole);
                simd::storeI4(reinterpret_cast<std::uint32_t*>(wholes), whole);
                const std::uint32_t at =
                    (write + static_cast<std::uint32_t>(i) - static_cast<std::uint32_t>(wholes[0])) & mask;
                F4 newerL, olderL, newerR, olderR;
                if (wholes[1] == wholes[0] && wholes[2] == wholes[0] && wholes[3] == wholes[0] && at >= 1u
                    && at + 4u <= length)
                {
                    // one delay for the four: neighbouring samples of the line
                    newerL = F4::load(lineL + at);
                    olderL = F4::load(lineL + at - 1);
                    newerR = F4::load(lineR + at);
                    olderR = F4::load(lineR + at - 1);
                }
                else
                {
                    alignas(16) float nl[4], ol[4], nr[4], orr[4];
                    for (int j = 0; j < 4; ++j)
                    {
                        const std::uint32_t back = static_cast<std::uint32_t>(wholes[j]);
                        const std::uint32_t pos = write + static_cast<std::uint32_t>(i + j);
                        const std::uint32_t a = (pos - back) & mask, b = (pos - back - 1u) & mask;
                        nl[j] = lineL[a];
                        ol[j] = lineL[b];
                        nr[j] = lineR[a];
                        orr[j] = lineR[b];
                    }
                    newerL = F4::load(nl);
                    olderL = F4::load(ol);
                    newerR = F4::load(nr);
                    olderR = F4::load(orr);
                }
                (F4::load(sumL + i) + (newerL + (olderL - newerL) * frac)).store(sumL + i);
                (F4::load(sumR + i) + (newerR + (olderR - newerR) * frac)).store(sumR + i);
            }
            for (; i < c; ++i)
            {
                const float delay = mult * (d + wowAt[i]);
                const std::int32_t whole = static_cast<std::int32_t>(delay);
                const float frac = delay - static_cast<float>(whole);
                const std::uint32_t back = static_cast<std::uint32_t>(whole);
                const std::uint32_t pos = write + static_cast<std::uint32_t>(i);
                const std::uint32_t at = (pos - back) & mask, before = (pos - back - 1u) & mask;
                const float newerL = lineL[at], olderL = lineL[before];
                const float newerR = lineR[at], olderR = lineR[before];
                sumL[i] += newerL + (olderL - newerL) * frac;
                sumR[i] += newerR + (olderR - newerR) * frac;
            }
        }

        // feedback tone: a low-pass and a high-pass per side, sample by sample,
        // the two sides side by side in two lanes (the head average comes first)
        {
            int i = 0;
            for (; i + 4 <= c; i += 4)
            {
                (F4::load(sumL + i) / F4(fn)).store(yL + i);
                (F4::load(sumR + i) / F4(fn)).store(yR + i);
            }
            for (; i < c; ++i)
            {
                yL[i] = sumL[i] / fn;
                yR[i] = sumR[i] / fn;
            }
            F4 lp = simd::pair(lpL, lpR), hp = simd::pair(hpL, hpR);
            const F4 c1(lpCoef), c2(hpCoef);
            for (i = 0; i < c; ++i)
            {
                lp = settle(lp + c1 * (simd::pair(yL[i], yR[i]) - lp));
                hp = settle(hp + c2 * (lp - hp));
                const F4 y = lp - hp;
                yL[i] = simd::lane0(y);
                yR[i] = simd::lane1(y);
            }
            lpL = simd::lane0(lp);
            lpR = simd::lane1(lp);
            hpL = simd::lane0(hp);
            hpR = simd::lane1(hp);
        }

        // ping-pong: each side is fed from the other side's repeat
        int i = 0;
        for (; i + 4 <= c; i += 4)
        {
            const F4 x = F4::load(in + start + i);
            const F4 l = settle(softClip(F4(tape) * (F4(fb) * F4::load(yR + i) + x)) / F4(tape));
            const F4 r = settle(softClip(F4(tape) * (F4(fb) * F4::load(yL + i) + x)) / F4(tape));
            l.store(wl + i);
            r.store(wr + i);
            written4 = simd::max(written4, simd::max(simd::abs(l), simd::abs(r)));
            (F4::load(sumL + i) * F4(headGain)).store(outL + start + i);
            (F4::load(sumR + i) * F4(headGain)).store(outR + start + i);
        }
        float written = 0.0f;
        for (; i < c; ++i)
        {
            wl[i] = settle(softClip(tape * (fb * yR[i] + in[start + i])) / tape);
            wr[i] = settle(softClip(tape * (fb * yL[i] + in[start + i])) / tape);
            written = std::max(written, std::max(std::fabs(wl[i]), std::fabs(wr[i])));
            outL[start + i] = sumL[i] * headGain;
            outR[start + i] = sumR[i] * headGain;
        }
        written4 = simd::max(written4, F4(written));

        // the chunk's writes, in at most two pieces around the end of the line
        const std::uint32_t first = std::min(static_cast<std::uint32_t>(c), length - write);
        std::copy(wl, wl + first, lineL + write);
        std::copy(wr, wr + first, lineR + write);
        std::copy(wl + first, wl + c, lineL);
        std::copy(wr + first, wr + c, lineR);
        write = (write + static_cast<std::uint32_t>(c)) & mask;
    }
    left.pos = right.pos = write;
    alignas(16) float w4[4];
    written4.store(w4);
    const bool allZero = std::max(std::max(w4[0], w4[1]), std::max(w4[2], w4[3])) == 0.0f;
    left.wrote(static_cast<std::size_t>(n), allZero);
    right.wrote(static_cast<std::size_t>(n), allZero);
}

bool TapeEcho::silent() const noexcept
{
    return left.silent() && right.silent() && lpL == 0.0f && lpR == 0.0f && hpL == 0.0f && hpR == 0.0f;
}

void TapeEcho::skip(int n, const EchoSettings& s) noexcept
{
    // The wow keeps turning, and the fast path's straight lines keep their
    // pace: the line under way is followed to its end; of the whole lines
    // after it only the phases count, except the last, which is followed as
    // running would so that its control point and slope are left behind.
    int i = 0;
    for (; i < n && wowUntilControl != 0; ++i)
        nextWow<FastMaths>(s);
    const int rest = n - i;
    const int last = rest == 0 ? 0 : (rest - 1) % kWowControl + 1;
    wow1 = advancePhase(wow1, 0.55f / sr, rest - last);
    wow2 = advancePhase(wow2, 5.8f / sr, rest - last);
    for (int k = 0; k < last; ++k)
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
