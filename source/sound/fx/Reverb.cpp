/*
 * Turns a mono input into two reverb outputs. Each chunk is copied to a scratch buffer, diffused
 * in place by the two all-passes, then fed into four comb lines whose damped taps make the outputs
 * and, mixed with one another, the feedback. process works on local copies of the positions and
 * damping states, stores them back at the end and reports its writes to the lines. silent and skip
 * rely on that report, and reset on it to clear no more than was written. prepare must come first,
 * since an empty line would leave process with chunks of no samples.
 */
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
// Lengths at a size of 0.25; prepare allocates 1.6 times as much, because the tap scale runs from
// 0.5 at size 0 to 1 at size 1.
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
    // At 48 kHz the first line gets 0.0297 x 48000 x 1.6, cut to 2280 cells.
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
        // A segment stops at the end of the line, so the loops below need no wrap test.
        const int seg = std::min(n - done, len - pos);
        float* cell = data + pos;
        float* v = x + done;
        int i = 0;
        simd::F4 written4(0.0f);
        for (; i + 4 <= seg; i += 4)
        {
            const simd::F4 in = simd::F4::load(v + i);
            // A lone 1 meeting an empty cell gives -0.6 out and keeps 1 - 0.36 = 0.64, which comes
            // out one line length later.
            const simd::F4 out = simd::F4::load(cell + i) - simd::F4(0.6f) * in;
            const simd::F4 kept = settle(in + simd::F4(0.6f) * out);
            kept.store(cell + i);
            written4 = simd::max(written4, simd::abs(kept));
            out.store(v + i);
        }
        // The sum of four magnitudes is not the peak, but it is zero exactly when all four are,
        // and the caller only compares the result with zero.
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

} // namespace

void Reverb::process(const float* in, float* outL, float* outR, int n, const ReverbSettings& s) noexcept
{
    using simd::F4;
    const float tapScale = 0.5f + 0.5f * s.size;
    // Share of the distance to the new tap that the damping state moves per sample: 0.85 at damp
    // 0, 0.25 at damp 1. Smaller means a darker tail.
    const F4 dampCoef(0.85f - 0.6f * s.damp);
    // Feedback gain, 0.862 at size 0.6 and 0.97 at size 1. The matrix itself keeps the energy of
    // the four lines, so this factor, below one for sizes up to 1, is what makes the tail die
    // away.
    const F4 g(0.7f + 0.27f * s.size);
    int tap[4], len[4], pos[4];
    float* line[4];
    int chunkLimit = kChunk;
    for (int k = 0; k < 4; ++k)
    {
        len[k] = static_cast<int>(comb[k].size());
        // With 2280 cells and size 0.6 the tap is 1824 samples back. It is at least 64 unless the
        // line is shorter, and never more than the line, where it reads the oldest cell just
        // before that is overwritten.
        tap[k] = std::min(std::max(64, static_cast<int>(static_cast<float>(len[k]) * tapScale)), len[k]);
        pos[k] = static_cast<int>(comb[k].pos);
        line[k] = comb[k].data.data();
        chunkLimit = std::min(chunkLimit, tap[k]);
    }
    // allpassChunk needs chunks no longer than its line, so a short all-pass shortens them as
    // well.
    for (const auto& ap : allpass)
        chunkLimit = std::min(chunkLimit, static_cast<int>(ap.size()));
    alignas(16) float d[4] = { damp[0], damp[1], damp[2], damp[3] };
    F4 dampLanes = F4::load(d);
    const F4 floor(kSilenceFloor);
    auto settle4 = [&](F4 v) { return simd::select(simd::abs(v) < floor, F4(0.0f), v); };

    // Every comb tap lies at least a chunk behind its write position, so a
    // chunk's taps can all be read before any of its cells is written. Only
    // the damping runs sample by sample; the feedback matrix, the outputs and
    // the writes run four samples at a time, turned from samples-by-lines to
    // lines-by-samples.
    alignas(16) float x[kChunk];
    float written = 0.0f; // largest magnitude written in this run
    F4 writtenLanes(0.0f);
    const F4 half(0.5f), side(0.6f);
    int readPos[4];
    for (int k = 0; k < 4; ++k)
    {
        // As tap is at most len, adding len once is enough: pos 10 with tap 1824 and len 2280
        // gives -1814, then 466.
        readPos[k] = pos[k] - tap[k];
        if (readPos[k] < 0)
            readPos[k] += len[k];
    }
    auto stepOn = [](int& at, int count, int length) {
        at += count;
        if (at >= length)
            at -= length;
    };
    for (int start = 0; start < n;)
    {
        const int c = std::min(chunkLimit, n - start);
        // The all-passes overwrite their buffer, so they get a copy and the caller's input stays
        // intact.
        std::copy(in + start, in + start + c, x);

        // diffusion
        for (auto& ap : allpass)
            written = std::max(written, allpassChunk(ap, x, c));

        // Four samples: the taps from `rows`, the cells to `cellsTo` (line k's four each).
        auto four = [&](int i, const float* const* rows, float* const* cellsTo) {
            alignas(16) float damped[16];
            F4 tapAt[4];
            simd::transpose(rows[0], rows[1], rows[2], rows[3], tapAt[0], tapAt[1], tapAt[2], tapAt[3]);
            // Each damping state depends on the one before, so these four steps must run in sample
            // order; each handles all four lines at once.
            for (int j = 0; j < 4; ++j)
            {
                dampLanes = settle4(dampLanes + dampCoef * (tapAt[j] - dampLanes));
                dampLanes.store(damped + 4 * j);
            }

            // lane k of the four samples: the matrix, the outputs and the cells
            F4 lanes[4];
            simd::transpose(damped, damped + 4, damped + 8, damped + 12, lanes[0], lanes[1], lanes[2], lanes[3]);
            // Half the sum taken from each lane is the feedback matrix. The additions run left to
            // right as in the single-sample loop below, so both round alike.
            const F4 m = half * (((lanes[0] + lanes[1]) + lanes[2]) + lanes[3]);
            const F4 dry = F4::load(x + i);
            (lanes[0] + side * lanes[2]).store(outL + start + i);
            (lanes[1] + side * lanes[3]).store(outR + start + i);
            for (int k = 0; k < 4; ++k)
            {
                const F4 cell = settle4(g * (lanes[k] - m) + dry);
                writtenLanes = simd::max(writtenLanes, simd::abs(cell));
                cell.store(cellsTo[k]);
            }
        };

        int i = 0;
        while (i + 4 <= c)
        {
            // whole fours before the first line's read or write position wraps
            int room = c - i;
            // Distance to the nearest wrap of any read or write position. With a read position of
            // 2277 in 2280 cells room is 3, so no whole four fits and the next samples go through
            // the copies.
            for (int k = 0; k < 4; ++k)
                room = std::min({ room, len[k] - readPos[k], len[k] - pos[k] });
            const int fours = room / 4;
            if (fours > 0)
            {
                for (int f = 0; f < fours; ++f, i += 4)
                {
                    const int at = 4 * f;
                    const float* rows[4] = { line[0] + readPos[0] + at, line[1] + readPos[1] + at,
                                             line[2] + readPos[2] + at, line[3] + readPos[3] + at };
                    float* const cellsTo[4] = { line[0] + pos[0] + at, line[1] + pos[1] + at, line[2] + pos[2] + at,
                                                line[3] + pos[3] + at };
                    four(i, rows, cellsTo);
                }
                for (int k = 0; k < 4; ++k)
                {
                    stepOn(readPos[k], 4 * fours, len[k]);
                    stepOn(pos[k], 4 * fours, len[k]);
                }
                continue;
            }
            // a wrap inside these four: through copies
            alignas(16) float taps[4][4], cells[4][4];
            const float* rows[4] = { taps[0], taps[1], taps[2], taps[3] };
            float* const cellsTo[4] = { cells[0], cells[1], cells[2], cells[3] };
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 4; ++j, stepOn(readPos[k], 1, len[k]))
                    taps[k][j] = line[k][readPos[k]];
            // All sixteen taps have been gathered by now, and the new cells go to the lines only
            // afterwards. With the tap at full length both are the same cells, so the order
            // matters.
            four(i, rows, cellsTo);
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 4; ++j, stepOn(pos[k], 1, len[k]))
                    line[k][pos[k]] = cells[k][j];
            i += 4;
        }

        // the chunk's last few samples one by one
        for (; i < c; ++i)
        {
            alignas(16) float t[4];
            for (int k = 0; k < 4; ++k)
            {
                t[k] = line[k][readPos[k]];
                stepOn(readPos[k], 1, len[k]);
            }
            dampLanes = settle4(dampLanes + dampCoef * (F4::load(t) - dampLanes));
            // d now holds this sample's damped taps, which both the matrix sum and the outputs
            // below read.
            dampLanes.store(d);
            const float m = 0.5f * (d[0] + d[1] + d[2] + d[3]);
            const F4 cell = settle4(g * (dampLanes - F4(m)) + F4(x[i]));
            writtenLanes = simd::max(writtenLanes, simd::abs(cell));
            alignas(16) float v[4];
            cell.store(v);
            for (int k = 0; k < 4; ++k)
            {
                line[k][pos[k]] = v[k];
                stepOn(pos[k], 1, len[k]);
            }
            outL[start + i] = d[0] + 0.6f * d[2];
            outR[start + i] = d[1] + 0.6f * d[3];
        }
        start += c;
    }
    dampLanes.store(d);
    written = std::max(written, simd::sum(writtenLanes));

    // Without this the next run would start from old damping states and overwrite the cells just
    // written.
    for (int k = 0; k < 4; ++k)
    {
        damp[k] = d[k];
        comb[k].pos = static_cast<std::size_t>(pos[k]);
    }
    // One flag serves all six lines: a non-zero write in any of them restarts the zero count of
    // all. silent can therefore turn true later than it might, but not too early.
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
    // The damping states are checked as well, since they can still hold sound that skip would
    // freeze instead of letting it decay.
    for (int k = 0; k < 4; ++k)
        if (! comb[k].silent() || damp[k] != 0.0f)
            return false;
    return true;
}

void Reverb::skip(int n) noexcept
{
    // Moves positions and counts without touching the cells, which matches process only while they
    // are all zero.
    for (auto& line : allpass)
        line.skip(static_cast<std::size_t>(n));
    for (auto& line : comb)
        line.skip(static_cast<std::size_t>(n));
}

bool Reverb::denormalFree() const noexcept
{
    // Looks at every cell of the line, so the cost grows with the line lengths. NaN and infinity
    // pass, as clean rejects subnormals alone.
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
