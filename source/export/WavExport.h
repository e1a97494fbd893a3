#pragma once
// The pattern as a seamless audio loop: rendered offline on a private engine
// at 48 kHz, twice in a row, keeping the second pass so that echoes, reverb
// tails and releases from the end of the loop are already heard at its start.

#include "core/Params.h"
#include "core/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vlkexport
{

constexpr double kLoopSampleRate = 48000.0;
constexpr int kLoopBitsPerSample = 24;
constexpr int kRenderBlock = 512;
// The loop's first samples fade from the continuation of its end into its own start.
constexpr int kSeamFadeSamples = 256;

// The render tempo: the host's tempo when it reports one (above 1), else the
// pattern's; never below 40.
double loopTempo(double hostBpm, double patternBpm) noexcept;

// Loop length in steps: the longest track (lengths limited to 1..64).
int loopSteps(const vlk::Pattern& pattern) noexcept;

// Loop length in samples at 48 kHz for `steps` sixteenth notes at `tempo`.
int loopSamples(int steps, double tempo) noexcept;

// Renders one loop of `pattern` with `params` at `tempo` on a fresh engine:
// a stereo buffer of loopSamples(loopSteps(pattern), tempo) samples.
juce::AudioBuffer<float> renderLoop(const vlk::Params& params, const vlk::Pattern& pattern, double tempo);

// Opens the stream a WAV file is written into; null when it cannot.
using WavStreamOpener = std::function<std::unique_ptr<juce::OutputStream>(const juce::File& temporary)>;

// Writes the loop `loops` times in a row as a 48 kHz, 24-bit stereo WAV
// through a temporary file; false when nothing was written. The target is
// replaced only when every byte, the final header included, reached the
// stream. `open` replaces the file stream (tests hand in failing ones).
bool writeWavFile(const juce::AudioBuffer<float>& loop, int loops, const juce::File& target,
                  const WavStreamOpener& open = {});

} // namespace vlkexport
