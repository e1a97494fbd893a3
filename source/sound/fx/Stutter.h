#pragma once
// Stutter: records the last four seconds all the time and, while on, loops the
// most recent stretch of a tempo-synced length, faded in and out at its ends.

#include "sound/fx/RingLine.h"

namespace vlk::fx
{

class Stutter
{
public:
    void prepare(float sampleRate);
    // Clears the recording and stops any loop, as prepare leaves it.
    void reset() noexcept;
    // Clears the recording and the loop's level; a held loop keeps going (over silence).
    void clearAudio() noexcept;
    void start(float lengthBeats, float bpm) noexcept;
    void stop() noexcept { on = false; }
    void process(float* left, float* right, int n) noexcept;
    bool silent() const noexcept;
    void skip(int n) noexcept;

    bool isOn() const noexcept { return on; }
    int loopLength() const noexcept { return loopLen; }
    std::size_t length() const noexcept { return left.size(); }
    bool denormalFree() const noexcept;

private:
    float sr = 48000.0f;
    RingLine left, right; // left.pos is the shared write position
    int loopStart = 0;
    int offset = 0;
    int loopLen = 32;
    bool on = false;
    float mix = 0.0f;
};

} // namespace vlk::fx
