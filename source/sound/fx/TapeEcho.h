#pragma once
// Tape echo: up to three heads reading two ping-pong lines, wow, a band-limited
// and saturated feedback path.

#include "sound/Maths.h"
#include "sound/fx/RingLine.h"

#include <cstddef>
#include <cstdint>

namespace vlk::fx
{

struct EchoSettings
{
    int heads = 7;       // echoHeads: 0 "DIGITAL", 1-7 head bits ("H1" .. "ALL")
    float time = 0.375f; // echoTime, beats
    float feedback = 0.45f;
    float wow = 0.3f;
    float bpm = 120.0f;
};

class TapeEcho
{
public:
    // Sizes the lines (the smallest power of two of at least six seconds). Allocates.
    void prepare(float sampleRate);
    // Clears the lines, filters, wow and write position, as prepare leaves them.
    void reset() noexcept;
    // Feeds n samples of `in` and writes the heads' return to outL, outR.
    template <typename M>
    void process(const float* in, float* outL, float* outR, int n, const EchoSettings& s) noexcept;
    // Lines and filters hold only zeros: fed silence, the echo returns silence.
    bool silent() const noexcept;
    // n samples of silence while silent(): the tape moves on, the wow turns.
    void skip(int n, const EchoSettings& s) noexcept;

    float delaySamples(const EchoSettings& s) const noexcept;
    std::size_t length() const noexcept { return left.size(); }
    bool denormalFree() const noexcept;

private:
    float sr = 48000.0f;
    RingLine left, right; // left.pos is the shared write position
    std::uint32_t mask = 0;
    float wow1 = 0.0f, wow2 = 0.0f;
    // The fast path's wow, followed in a straight line between control points
    // that fall every few samples of the echo's own count, whatever the runs.
    float wowNow = 0.0f, wowStep = 0.0f;
    int wowUntilControl = 0;
    float lpL = 0.0f, lpR = 0.0f, hpL = 0.0f, hpR = 0.0f;
    OnePoleCoef lpTone, hpTone;

    // Moves the wow on by one sample and returns its delay offset (samples).
    template <typename M>
    float nextWow(const EchoSettings& s) noexcept;
    // nextWow for count samples.
    template <typename M>
    void fillWow(float* wowAt, int count, const EchoSettings& s) noexcept;
};

extern template void TapeEcho::process<ExactMaths>(const float*, float*, float*, int, const EchoSettings&) noexcept;
extern template void TapeEcho::process<FastMaths>(const float*, float*, float*, int, const EchoSettings&) noexcept;

} // namespace vlk::fx
