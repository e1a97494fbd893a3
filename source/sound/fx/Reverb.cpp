#include "sound/fx/Reverb.h"

#include "sound/Primitives.h"
#include "sound/Simd.h"

#include <algorithm>
#include <cmath>

namespace vlk::fx
{

namespace
{
constexpr float kAllpassSeconds[2] = { 0.0051f, 0.0127f };
constexpr float kCombSeconds[4] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };

bool clean(float x) noexcept
{
    return x == 0.0f || ! (std::fabs(x) < FLT_MIN);
}
} // namespace

void Reverb::prepare(float sampleRate)
{
    for (int i = 0; i < 2; ++i)
        allpass[i].allocate(static_cast<std::size_t>(kAllpassSeconds[i] * sampleRate));
    for (int i = 0; i < 4; ++i)
        comb[i].allocate(static_cast<std::size_t>(kCombSeconds[i] * sampleRate * 1.6f));
    reset();
}

void Reverb::reset() noexcept
{
    for (auto& line : allpass)
        line.clear();
    for (auto& line : comb)
        line.clear();
    for (float& d : damp)
        d = 0.0f;
}

namespace
{

// Runs one all-pass over a chunk that is no longer than its line: each cell is
// read once and written once, so the chunk needs no sample-by-sample order.
float allpassChunk(RingLine& ap, float* x, int n) noexcept
{
    float written = 0.0f;
    float* const data = ap.data.data();
    const int len = static_cast<int>(ap.size());
    int pos = static_cast<int>(ap.pos);
    for (int done = 0; done < n;)
    {
        const int seg = std::min(n - done, len - pos);
        float* cell = data + pos;
        float* v = x + done;
        int i = 0;
        simd::F4 written4(0.0f);
        for (; i + 4 <= seg; i += 4)
        {
            const simd::F4 in = simd::F4::load(v + i);
            const simd::F4 out = simd::F4::load(cell + i) - simd::F4(0.6f) * in;
            const simd::F4 kept = settle(in + simd::F4(0.6f) * out);
            kept.store(cell + i);
            written4 = simd::max(written4, simd::abs(kept));
            out.store(v + i);
        }
        written = std::max(written, simd::sum(written4));
        for (; i < seg; ++i)
        {
            const float out = cell[i] - 0.6f * v[i];
            cell[i] = settle(v[i] + 0.6f * out);
            written = std::max(written, std::fabs(cell[i]));
            v[i] = out;
        }
        done += seg;
        pos += seg;
        if (pos == len)
            pos = 0;
    }
    ap.pos = static_cast<std::size_t>(pos);
    return written;
}

// Splits n positions of a ring of length len, starting at `at`, into the runs
// that do not wrap: body(position, index of the run's first sample, count).
// Returns the position after the last one.
template <typename Body>
int forSegments(int at, int len, int n, Body body) noexcept
{
    for (int done = 0; done < n;)
    {
        const int count = std::min(n - done, len - at);
        body(at, done, count);
        done += count;
        at += count;
        if (at == len)
            at = 0;
    }
    return at;
}

} // namespace

void Reverb::process(const float* in, float* outL, float* outR, int n, const ReverbSettings& s) noexcept
{
    using simd::F4;
    const float tapScale = 0.5f + 0.5f * s.size;
    const F4 dampCoef(0.85f - 0.6f * s.damp);
    const F4 g(0.7f + 0.27f * s.size);
    int tap[4], len[4], pos[4];
    float* line[4];
    int chunkLimit = kChunk;
    for (int k = 0; k < 4; ++k)
    {
        len[k] = static_cast<int>(comb[k].size());
        tap[k] = std::min(std::max(64, static_cast<int>(static_cast<float>(len[k]) * tapScale)), len[k]);
        pos[k] = static_cast<int>(comb[k].pos);
        line[k] = comb[k].data.data();
        chunkLimit = std::min(chunkLimit, tap[k]);
    }
    for (const auto& ap : allpass)
        chunkLimit = std::min(chunkLimit, static_cast<int>(ap.size()));
    alignas(16) float d[4] = { damp[0], damp[1], damp[2], damp[3] };
    F4 dampLanes = F4::load(d);
    const F4 floor(kSilenceFloor);
    auto settle4 = [&](F4 v) { return simd::select(simd::abs(v) < floor, F4(0.0f), v); };

    // Every comb tap lies at least a chunk behind its write position, so a
    // chunk's taps can all be read before any of its cells is written: the
    // lines are gathered and scattered a chunk at a time, and only the damping
    // and the feedback matrix run sample by sample.
    alignas(16) float x[kChunk];
    alignas(16) float taps[kChunk * 4];
    alignas(16) float cells[kChunk * 4];
    float written = 0.0f; // largest magnitude written in this run
    F4 writtenLanes(0.0f);
    for (int start = 0; start < n;)
    {
        const int c = std::min(chunkLimit, n - start);
        std::copy(in + start, in + start + c, x);

        // diffusion
        for (auto& ap : allpass)
            written = std::max(written, allpassChunk(ap, x, c));

        for (int k = 0; k < 4; ++k)
        {
            int readPos = pos[k] - tap[k];
            if (readPos < 0)
                readPos += len[k];
            forSegments(readPos, len[k], c, [&](int at, int first, int count) {
                for (int i = 0; i < count; ++i)
                    taps[4 * (first + i) + k] = line[k][at + i];
            });
        }

        // four damped combs side by side, one lane each
        for (int i = 0; i < c; ++i)
        {
            dampLanes = settle4(dampLanes + dampCoef * (F4::load(taps + 4 * i) - dampLanes));
            dampLanes.store(d);
            const float m = 0.5f * (d[0] + d[1] + d[2] + d[3]);
            const F4 cell = settle4(g * (dampLanes - F4(m)) + F4(x[i]));
            cell.store(cells + 4 * i);
            writtenLanes = simd::max(writtenLanes, simd::abs(cell));
            outL[start + i] = d[0] + 0.6f * d[2];
            outR[start + i] = d[1] + 0.6f * d[3];
        }

        for (int k = 0; k < 4; ++k)
        {
            pos[k] = forSegments(pos[k], len[k], c, [&](int at, int first, int count) {
                for (int i = 0; i < count; ++i)
                    line[k][at + i] = cells[4 * (first + i) + k];
            });
        }
        start += c;
    }
    written = std::max(written, simd::sum(writtenLanes));

    for (int k = 0; k < 4; ++k)
    {
        damp[k] = d[k];
        comb[k].pos = static_cast<std::size_t>(pos[k]);
    }
    const bool allZero = written == 0.0f;
    for (auto& ap : allpass)
        ap.wrote(static_cast<std::size_t>(n), allZero);
    for (auto& c : comb)
        c.wrote(static_cast<std::size_t>(n), allZero);
}

bool Reverb::silent() const noexcept
{
    for (const auto& line : allpass)
        if (! line.silent())
            return false;
    for (int k = 0; k < 4; ++k)
        if (! comb[k].silent() || damp[k] != 0.0f)
            return false;
    return true;
}

void Reverb::skip(int n) noexcept
{
    for (auto& line : allpass)
        line.skip(static_cast<std::size_t>(n));
    for (auto& line : comb)
        line.skip(static_cast<std::size_t>(n));
}

bool Reverb::denormalFree() const noexcept
{
    auto cleanAll = [](const std::vector<float>& v) { return std::all_of(v.begin(), v.end(), clean); };
    for (const auto& line : allpass)
        if (! cleanAll(line.data))
            return false;
    for (int k = 0; k < 4; ++k)
        if (! cleanAll(comb[k].data) || ! clean(damp[k]))
            return false;
    return true;
}

} // namespace vlk::fx
