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

void Reverb::process(const float* in, float* outL, float* outR, int n, const ReverbSettings& s) noexcept
{
    using simd::F4;
    const float tapScale = 0.5f + 0.5f * s.size;
    const F4 dampCoef(0.85f - 0.6f * s.damp);
    const F4 g(0.7f + 0.27f * s.size);
    int tap[4], len[4], pos[4];
    float* line[4];
    for (int k = 0; k < 4; ++k)
    {
        len[k] = static_cast<int>(comb[k].size());
        tap[k] = std::min(std::max(64, static_cast<int>(static_cast<float>(len[k]) * tapScale)), len[k]);
        pos[k] = static_cast<int>(comb[k].pos);
        line[k] = comb[k].data.data();
    }
    alignas(16) float d[4] = { damp[0], damp[1], damp[2], damp[3] };
    F4 dampLanes = F4::load(d);
    const F4 floor(kSilenceFloor);
    auto settle4 = [&](F4 v) { return simd::select(simd::abs(v) < floor, F4(0.0f), v); };

    float written = 0.0f; // largest magnitude written in this run
    for (int i = 0; i < n; ++i)
    {
        // diffusion
        float x = in[i];
        for (auto& ap : allpass)
        {
            float& cell = ap.data[ap.pos];
            const float out = cell - 0.6f * x;
            cell = settle(x + 0.6f * out);
            written = std::max(written, std::fabs(cell));
            if (++ap.pos == ap.size())
                ap.pos = 0;
            x = out;
        }

        // four damped combs side by side, one lane each
        alignas(16) float taps[4];
        for (int k = 0; k < 4; ++k)
        {
            int readPos = pos[k] - tap[k];
            if (readPos < 0)
                readPos += len[k];
            taps[k] = line[k][readPos];
        }
        dampLanes = settle4(dampLanes + dampCoef * (F4::load(taps) - dampLanes));
        dampLanes.store(d);
        const float m = 0.5f * (d[0] + d[1] + d[2] + d[3]);
        alignas(16) float cells[4];
        settle4(g * (dampLanes - F4(m)) + F4(x)).store(cells);
        for (int k = 0; k < 4; ++k)
        {
            line[k][pos[k]] = cells[k];
            if (++pos[k] == len[k])
                pos[k] = 0;
        }
        written = std::max(written, simd::sum(simd::abs(F4::load(cells))));
        outL[i] = d[0] + 0.6f * d[2];
        outR[i] = d[1] + 0.6f * d[3];
    }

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
