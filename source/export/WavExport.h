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
#include <optional>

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

// Sample rates a loop can be rendered at; the engine is not built for others.
constexpr double kMinLoopSampleRate = 8000.0;
constexpr double kMaxLoopSampleRate = 384000.0;

// Loop length in samples for `steps` sixteenth notes at `tempo` and `sampleRate`.
int loopSamples(int steps, double tempo, double sampleRate = kLoopSampleRate) noexcept;

// What a render may change from the drag-out's loop.
struct LoopRenderOptions
{
    double sampleRate = kLoopSampleRate;
    // Bit t mutes track t on the private engine: its steps are not played,
    // and the other tracks go through the same bus as in the full mix.
    unsigned mutedTracks = 0;
};

// Renders one loop of `pattern` with `params` at `tempo` on a fresh engine:
// a stereo buffer of loopSamples(loopSteps(pattern), tempo, rate) samples.
// An empty buffer when the sample rate lies outside the range above.
juce::AudioBuffer<float> renderLoop(const vlk::Params& params, const vlk::Pattern& pattern, double tempo,
                                    const LoopRenderOptions& options = {});

enum class WavSampleFormat
{
    Int16Dithered, // 16-bit integers with TPDF dither
    Int24,
    Float32
};

// What samplers and DAWs read to loop a file and fit it to a session's
// tempo: loop points over the whole file (the "smpl" chunk) and the tempo,
// beats, metre and root key (the "acid" chunk).
struct LoopMarkers
{
    double bpm = 120.0;
    int beats = 8;
    int rootNote = 60; // a MIDI note: the loop's key
};

// The root note of a loop in key index k (0 = C ... 11 = B) is this plus k:
// middle C to the B above it.
constexpr int kLoopRootOctaveNote = 60;

struct WavFileFormat
{
    double sampleRate = kLoopSampleRate;
    WavSampleFormat sampleFormat = WavSampleFormat::Int24;
    std::optional<LoopMarkers> markers; // none: a plain file without metadata
};

// Bits per sample written for a sample format (16, 24 or 32).
int bitsPerSample(WavSampleFormat format) noexcept;

// Opens the stream a WAV file is written into; null when it cannot.
using WavStreamOpener = std::function<std::unique_ptr<juce::OutputStream>(const juce::File& temporary)>;

// Writes the loop `loops` times in a row as a stereo WAV (48 kHz, 24-bit
// unless `format` says otherwise) through a temporary file; fails, with the
// reason, when nothing was written. The target is replaced only when every byte, the
// final header included, reached the stream. The 16-bit dither starts from
// the same seed in every repetition, so the repetitions are identical and the
// file loops seamlessly. `open` replaces the file stream (tests hand in
// failing ones).
juce::Result writeWavFile(const juce::AudioBuffer<float>& loop, int loops, const juce::File& target,
                          const WavFileFormat& format = {}, const WavStreamOpener& open = {});
inline juce::Result writeWavFile(const juce::AudioBuffer<float>& loop, int loops, const juce::File& target,
                                 const WavStreamOpener& open)
{
    return writeWavFile(loop, loops, target, WavFileFormat {}, open);
}

} // namespace vlkexport
