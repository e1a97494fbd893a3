#include "sound/fx/Reverb.h"

#include "sound/Primitives.h"

#include <algorithm>
#include <cmath>

namespace vlk::fx
{

namespace
{
constexpr float kAllpassSeconds[2] = { 0.0051f, 0.0127f };
constexpr float kCombSeconds[4] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };

bool clean(float x) noexcept { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); }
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
    const float tapScale = 0.5f + 0.5f * s.size;
    const float dampCoef = 0.85f - 0.6f * s.damp;
    const float g = 0.7f + 0.27f * s.size;
    int tap[4];
    for (int k = 0; k < 4; ++k)
    {
        const int len = static_cast<int>(comb[k].size());
        tap[k] = std::min(std::max(64, static_cast<int>(static_cast<float>(len) * tapScale)), len);
    }

    float written = 0.0f; // largest magnitude written in this run
    for (int i = 0; i < n; ++i)
    {
        // diffusion
        float x = in[i];
        for (auto& line : allpass)
        {
            float& cell = line.data[line.pos];
            const float out = cell - 0.6f * x;
            cell = settle(x + 0.6f * out);
            written = std::max(written, std::fabs(cell));
            if (++line.pos == line.size())
                line.pos = 0;
            x = out;
        }

        for (int k = 0; k < 4; ++k)
        {
            const int len = static_cast<int>(comb[k].size());
            int readPos = static_cast<int>(comb[k].pos) - tap[k];
            if (readPos < 0)
                readPos += len;
            damp[k] = settle(damp[k] + dampCoef * (comb[k].data[static_cast<std::size_t>(readPos)] - damp[k]));
        }
        const float m = 0.5f * (damp[0] + damp[1] + damp[2] + damp[3]);
        for (int k = 0; k < 4; ++k)
        {
            float& cell = comb[k].data[comb[k].pos];
            cell = settle(g * (damp[k] - m) + x);
            written = std::max(written, std::fabs(cell));
            if (++comb[k].pos == comb[k].size())
                comb[k].pos = 0;
        }
        outL[i] = damp[0] + 0.6f * damp[2];
        outR[i] = damp[1] + 0.6f * damp[3];
    }

    const bool allZero = written == 0.0f;
    for (auto& line : allpass)
        line.wrote(static_cast<std::size_t>(n), allZero);
    for (auto& line : comb)
        line.wrote(static_cast<std::size_t>(n), allZero);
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
