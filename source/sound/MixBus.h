#pragma once
// The master bus: part levels and effect sends, then the effect units in
// order: tape echo, reverb, build and drop, stutter, DJ filter, rate and bit
// crush, drive, DC blocker and limiter. MixBus only wires the units; each
// reads only its own settings.

#include "core/Params.h"
#include "sound/Maths.h"
#include "sound/SoundTap.h"
#include "sound/fx/BitCrush.h"
#include "sound/fx/BuildDrop.h"
#include "sound/fx/DcBlocker.h"
#include "sound/fx/DjFilter.h"
#include "sound/fx/Drive.h"
#include "sound/fx/Limiter.h"
#include "sound/fx/RateCrush.h"
#include "sound/fx/Reverb.h"
#include "sound/fx/Stutter.h"
#include "sound/fx/TapeEcho.h"

#include <cstddef>
#include <cstdint>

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

// The same for a run of samples. `silent` promises that every source is zero
// throughout (no voice sounding), which lets a bus with nothing left ringing
// skip its work.
struct MixBlock
{
    const float* drumSum;
    const float* acid;
    const float* bass;
    const float* leadSum;
    bool silent = false;
};

// Performance state the bus reads (and, for the build time and drop, moves on).
using BusControl = fx::BuildState;

class MixBus
{
public:
    static constexpr int kMaxBlock = 256;

    // Sizes and clears every buffer for the rate. Allocates: call outside the audio callback.
    void prepare(float sampleRate);
    // One frame with the library's maths: the reference.
    void render(const MixSources& in, const Params& p, float bpm, BusControl& ctl, float& left, float& right) noexcept;
    // n frames (any n); writes left and right.
    template <typename M>
    void renderBlock(const MixBlock& in, int n, const Params& p, float bpm, BusControl& ctl, float* left,
                     float* right) noexcept;

    // n frames of the build time and the drop moving on, with no sound computed.
    void advanceControl(int n, const Params& p, float bpm, BusControl& ctl) noexcept
    {
        if (prepared)
            buildDrop.advance(n, ctl, { p.filter, bpm });
    }

    void startStutter(float stutLenBeats, float bpm) noexcept
    {
        stutter.start(stutLenBeats, bpm);
        if (tap != nullptr)
            tap->stutterStarted(stutLenBeats, bpm);
    }
    void stopStutter() noexcept
    {
        stutter.stop();
        if (tap != nullptr)
            tap->stutterStopped();
    }

    // Inspection, for tests and the editor.
    float sampleRate() const noexcept { return sr; }
    std::size_t echoLength() const noexcept { return echo.length(); }
    std::size_t stutterLength() const noexcept { return stutter.length(); }
    float echoDelaySamples(const Params& p, float bpm) const noexcept;
    int stutterLoopLength() const noexcept { return stutter.loopLength(); }
    bool stutterOn() const noexcept { return stutter.isOn(); }
    float limiterGain() const noexcept { return limiter.currentGain(); }
    // True when no state of the bus (delay lines, filters, held samples) holds a subnormal value.
    bool denormalFree() const noexcept;
    // Frames the bus skipped because nothing was left to sound, and frames it
    // silenced because they were not finite.
    std::int64_t framesSkipped() const noexcept { return skipped; }
    std::int64_t framesContained() const noexcept { return contained; }
    // Frames the echo and the reverb skipped while the rest of the bus ran:
    // fed silence, with nothing left ringing in them.
    std::int64_t echoFramesSkipped() const noexcept { return echoSkipped; }
    std::int64_t reverbFramesSkipped() const noexcept { return reverbSkipped; }

    // Skipping silence is exact, so only tests turn it off, to show just that.
    bool skipsSilence = true;
    SoundTap* tap = nullptr;

private:
    float sr = 48000.0f;
    bool prepared = false;
    bool clean = true; // nothing has run through the units since they were cleared
    std::int64_t skipped = 0, contained = 0, echoSkipped = 0, reverbSkipped = 0;

    fx::TapeEcho echo;
    fx::Reverb reverb;
    fx::BuildDrop buildDrop;
    fx::Stutter stutter;
    fx::DjFilter dj;
    fx::RateCrush rateCrush;
    fx::BitCrush bitCrush;
    fx::Drive drive;
    fx::DcBlocker dc;
    fx::Limiter limiter;

    // Scratch for one run of at most kMaxBlock frames.
    float dry[kMaxBlock], echoIn[kMaxBlock], revIn[kMaxBlock];
    float echoL[kMaxBlock], echoR[kMaxBlock], revL[kMaxBlock], revR[kMaxBlock], djAmount[kMaxBlock];

    template <typename M>
    void renderRun(const MixBlock& in, int n, const Params& p, float bpm, BusControl& ctl, float* left,
                   float* right) noexcept;
    // Whether the echo send and the reverb send of a run carry anything but zeros.
    struct SendsHeard
    {
        bool echo, reverb;
    };
    template <typename M>
    void chain(int from, int n, SendsHeard heard, const Params& p, float bpm, BusControl& ctl, float* left,
               float* right) noexcept;
    bool quiet(const BusControl& ctl) const noexcept;
    void skip(int n, const Params& p, float bpm, BusControl& ctl) noexcept;
    // Clears every line and filter of the units, as after prepare.
    void clearSound() noexcept;
};

extern template void MixBus::renderBlock<ExactMaths>(const MixBlock&, int, const Params&, float, BusControl&, float*,
                                                     float*) noexcept;
extern template void MixBus::renderBlock<FastMaths>(const MixBlock&, int, const Params&, float, BusControl&, float*,
                                                    float*) noexcept;

} // namespace vlk
