#include "export/WavExport.h"

#include "export/ExportNaming.h"
#include "export/SafeWrite.h"
#include "engine/Engine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace vlkexport
{

namespace
{

// The private engine is built in zeroed memory, so that any byte its
// constructor leaves alone starts the same in every export and two renders
// of the same pattern are identical.
struct EngineDeleter
{
    void operator()(vlk::Engine* e) const noexcept
    {
        e->~Engine();
        ::operator delete(static_cast<void*>(e), std::align_val_t(alignof(vlk::Engine)));
    }
};

std::unique_ptr<vlk::Engine, EngineDeleter> makeZeroedEngine()
{
    void* memory = ::operator new(sizeof(vlk::Engine), std::align_val_t(alignof(vlk::Engine)));
    std::memset(memory, 0, sizeof(vlk::Engine));
    return std::unique_ptr<vlk::Engine, EngineDeleter>(new (memory) vlk::Engine());
}

// The stream the WAV writer owns and deletes: it passes everything on to the
// real stream, which outlives the writer so that its last flush can be
// checked, and remembers any write or seek that failed -- the writer ignores
// the result of its final header write.
class CheckedStream final : public juce::OutputStream
{
public:
    CheckedStream(juce::OutputStream& target, bool& failedFlag) : out(target), failure(failedFlag) {}

    void flush() override { out.flush(); }
    bool setPosition(juce::int64 position) override { return note(out.setPosition(position)); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write(const void* data, size_t numBytes) override { return note(out.write(data, numBytes)); }
    bool writeRepeatedByte(juce::uint8 byte, size_t numTimes) override
    {
        return note(out.writeRepeatedByte(byte, numTimes));
    }

private:
    bool note(bool ok) noexcept
    {
        failure = failure || ! ok;
        return ok;
    }

    juce::OutputStream& out;
    bool& failure;
};

std::unique_ptr<juce::OutputStream> openFileStream(const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream>(file, 32768);
    if (! stream->openedOk())
        return nullptr;
    return stream;
}

// A file stream reports a failed write of its buffer only in its status.
bool streamStatusOk(juce::OutputStream& stream)
{
    auto* file = dynamic_cast<juce::FileOutputStream*>(&stream);
    return file == nullptr || file->getStatus().wasOk();
}

} // namespace

double loopTempo(double hostBpm, double patternBpm) noexcept
{
    return exportTempo(hostBpm > 1.0 ? hostBpm : patternBpm);
}

int loopSteps(const vlk::Pattern& pattern) noexcept
{
    int steps = 1;
    for (const auto& track : pattern.tracks)
        steps = std::max(steps, std::clamp(static_cast<int>(track.length), 1, vlk::kMaxSteps));
    return steps;
}

int loopSamples(int steps, double tempo) noexcept
{
    const double samplesPerStep = kLoopSampleRate * 60.0 / exportTempo(tempo) * 0.25;
    return static_cast<int>(std::round(std::clamp(steps, 1, vlk::kMaxSteps) * samplesPerStep));
}

juce::AudioBuffer<float> renderLoop(const vlk::Params& params, const vlk::Pattern& pattern, double tempo)
{
    tempo = exportTempo(tempo);

    auto engine = makeZeroedEngine();
    engine->prepare(static_cast<float>(kLoopSampleRate)); // its first pattern is replaced below
    engine->params = params;
    engine->pattern = pattern;
    vlk::limitTrackLengths(engine->pattern);
    engine->playing = true; // as PLAY would: the clock runs from beat 0

    const int loop = loopSamples(loopSteps(engine->pattern), tempo);
    juce::AudioBuffer<float> out(2, loop);
    out.clear();

    // Two passes; the first only brings the effects into their looping state.
    // The kept second pass starts from the end of the first, which is not
    // quite the end of the second: random start phases and detunes differ
    // from pass to pass and long tails are still settling, so played in a
    // loop its last sample would jump to its first. A few more samples
    // continue past the end of the second pass, and the loop's first samples
    // fade from that continuation into the second pass's own start: the
    // loop's first sample follows its last exactly as it does in one
    // continuous performance.
    const int fade = std::min(kSeamFadeSamples, loop);
    float left[kRenderBlock], right[kRenderBlock];
    const long long total = 2LL * loop + fade;
    for (long long done = 0; done < total;)
    {
        const int n = static_cast<int>(std::min<long long>(kRenderBlock, total - done));
        engine->process(left, right, n, false, 0.0, tempo);

        for (int i = 0; i < n; ++i)
        {
            const long long j = done + i - loop;
            if (j >= loop)
            {
                const int k = static_cast<int>(j - loop);
                const float own = static_cast<float>(k) / static_cast<float>(fade);
                out.setSample(0, k, out.getSample(0, k) * own + left[i] * (1.0f - own));
                out.setSample(1, k, out.getSample(1, k) * own + right[i] * (1.0f - own));
            }
            else if (j >= 0)
            {
                out.setSample(0, static_cast<int>(j), left[i]);
                out.setSample(1, static_cast<int>(j), right[i]);
            }
        }
        done += n;
    }
    return out;
}

bool writeWavFile(const juce::AudioBuffer<float>& loop, int loops, const juce::File& target,
                  const WavStreamOpener& open)
{
    if (loop.getNumChannels() < 2 || loop.getNumSamples() < 1)
        return false;
    loops = std::max(loops, 1);

    return writeThroughTemporary(target, [&](const juce::File& temporary) {
        const auto stream = open ? open(temporary) : openFileStream(temporary);
        if (stream == nullptr)
            return false;

        bool failed = false;
        auto checked = std::make_unique<CheckedStream>(*stream, failed);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(checked.get(), kLoopSampleRate, 2, kLoopBitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        checked.release(); // the writer owns it now

        bool ok = true;
        for (int i = 0; i < loops && ok; ++i)
            ok = writer->writeFromAudioSampleBuffer(loop, 0, loop.getNumSamples());
        writer.reset(); // writes the header with the final sizes

        // Only a stream that took every byte, and a file whose buffer reached
        // the disk, may replace the target.
        stream->flush();
        return ok && ! failed && streamStatusOk(*stream);
    });
}

} // namespace vlkexport
