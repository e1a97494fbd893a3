#pragma once
// The master effects chain: levels and sends, tape echo, reverb, build
// riser, drop, stutter, DJ filter, crush, drive, DC blocker and limiter.

#include "sound/Primitives.h"
#include "core/Params.h"

#include <cstdint>
#include <vector>

namespace vlk
{

// Raw source outputs of one sample, before section gains and levels.
struct MixSources
{
    float drumSum = 0.0f; // sum of the eight drum voices
    float acid = 0.0f;    // acid voice output (acidGain already applied)
    float bass = 0.0f;    // bass voice output
    float leadSum = 0.0f; // sum of the eight lead voices
};

// Performance state the bus reads (and, for drop, writes).
struct BusControl
{
    bool build = false;
    float buildTime = 0.0f;
    float drop = 0.0f;
};

class MixBus
{
public:
    // Sizes and clears every buffer for the rate. Allocates: call outside the audio callback.
    void prepare(float sampleRate);
    void render(const MixSources& in, const Params& p, float bpm, BusControl& ctl, float& left, float& right) noexcept;

    void startStutter(float stutLenBeats, float bpm) noexcept;
    void stopStutter() noexcept;

    // Inspection, for tests and the editor.
    float sampleRate() const noexcept { return sr; }
    std::size_t echoLength() const noexcept { return echoL.size(); }
    std::size_t stutterLength() const noexcept { return stutL.size(); }
    float echoDelaySamples(const Params& p, float bpm) const noexcept;
    int stutterLoopLength() const noexcept { return stutLoopLen; }
    bool stutterOn() const noexcept { return stutOn; }
    float limiterGain() const noexcept { return limGain; }
    // True when no state of the bus (delay lines, filters, held samples) holds a subnormal value.
    bool denormalFree() const noexcept;

private:
    float sr = 48000.0f;

    // echo
    std::vector<float> echoL, echoR;
    std::uint32_t echoMask = 0;
    std::uint32_t echoWrite = 0;
    float wow1 = 0.0f, wow2 = 0.0f;
    float echoLpL = 0.0f, echoLpR = 0.0f, echoHpL = 0.0f, echoHpR = 0.0f;
    OnePoleCoef echoLpTone, echoHpTone;

    // reverb
    std::vector<float> ap[2];
    int apPos[2] = { 0, 0 };
    std::vector<float> comb[4];
    int combPos[4] = { 0, 0, 0, 0 };
    float damp[4] = { 0, 0, 0, 0 };

    // build riser
    Svf riser;
    std::uint32_t buildNoise = 99u;

    // stutter
    std::vector<float> stutL, stutR;
    int stutWrite = 0;
    int stutStart = 0;
    int stutOffset = 0;
    int stutLoopLen = 32;
    bool stutOn = false;
    float stutMix = 0.0f;

    // DJ filter
    Svf djL, djR;

    // rate crush
    float crushHeldL = 0.0f, crushHeldR = 0.0f;
    int crushCount = 0;

    // DC blocker
    float dcL = 0.0f, dcR = 0.0f, dcCoef = 0.0f;

    float limGain = 1.0f;
};

} // namespace vlk
