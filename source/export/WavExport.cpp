#include "export/WavExport.h"

#include "export/ExportNaming.h"
#include "export/SafeWrite.h"
#include "engine/Engine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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
// checked, and remembers any write or seek that failed, and why -- the writer
// ignores the result of its final header write, and a file stream's status
// only tells of its latest failure, not of the first.
class CheckedStream final : public juce::OutputStream
{
public:
    CheckedStream(juce::OutputStream& target, bool& failedFlag, juce::String& firstReason)
        : out(target), failure(failedFlag), reason(firstReason)
    {
    }

    void flush() override { out.flush(); }
    bool setPosition(juce::int64 position) override { return note(out.setPosition(position)); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write(const void* data, size_t numBytes) override { return note(out.write(data, numBytes)); }
    bool writeRepeatedByte(juce::uint8 byte, size_t numTimes) override
    {
        return note(out.writeRepeatedByte(byte, numTimes));
    }

private:
    bool note(bool ok)
    {
        if (! ok && ! failure)
            if (auto* file = dynamic_cast<juce::FileOutputStream*>(&out))
                reason = file->getStatus().getErrorMessage();
        failure = failure || ! ok;
        return ok;
    }

    juce::OutputStream& out;
    bool& failure;
    juce::String& reason;
};

// The stream is handed back even when it did not open, so that its status
// can say why.
std::unique_ptr<juce::OutputStream> openFileStream(const juce::File& file)
{
    return std::make_unique<juce::FileOutputStream>(file, 32768);
}

// The "smpl" loop over all `totalSamples` and the "acid" tempo, beats and
// root key, as JUCE's WAV writer takes them.
juce::StringPairArray loopMetadata(const LoopMarkers& markers, double sampleRate, int totalSamples)
{
    juce::StringPairArray m;
    const auto text = [](auto v) { return juce::String(v); };
    m.set("MidiUnityNote", text(markers.rootNote));
    m.set("SamplePeriod", text(static_cast<juce::int64>(std::llround(1.0e9 / sampleRate))));
    m.set("NumSampleLoops", "1");
    m.set("Loop0Identifier", "0");
    m.set("Loop0Type", "0"); // forward
    m.set("Loop0Start", "0");
    m.set("Loop0End", text(totalSamples - 1)); // the last sample played
    m.set(juce::WavAudioFormat::acidOneShot, "0");
    m.set(juce::WavAudioFormat::acidRootSet, "1");
    m.set(juce::WavAudioFormat::acidRootNote, text(markers.rootNote));
    m.set(juce::WavAudioFormat::acidStretch, "1");
    m.set(juce::WavAudioFormat::acidDiskBased, "0");
    m.set(juce::WavAudioFormat::acidizerFlag, "0");
    m.set(juce::WavAudioFormat::acidBeats, text(markers.beats));
    m.set(juce::WavAudioFormat::acidNumerator, "4");
    m.set(juce::WavAudioFormat::acidDenominator, "4");
    m.set(juce::WavAudioFormat::acidTempo, juce::String(markers.bpm, 6));
    return m;
}

// A file stream reports a failed write of its buffer only in its status.
bool streamStatusOk(juce::OutputStream& stream)
{
    auto* file = dynamic_cast<juce::FileOutputStream*>(&stream);
    return file == nullptr || file->getStatus().wasOk();
}

// Triangular (TPDF) dither for 16-bit output: the difference of two uniform
// values of one step each, added before rounding. Its own small generator
// with a fixed seed keeps every export of the same loop byte-identical.
class TpdfDither
{
public:
    // One full-scale sample as a 16-bit integer in the top bits of an int,
    // the way the WAV writer takes integer samples.
    int quantise(float sample) noexcept
    {
        const double noise = uniform() - uniform();
        const double scaled = std::round(static_cast<double>(sample) * 32768.0 + noise);
        return static_cast<int>(std::clamp(scaled, -32768.0, 32767.0)) * 65536;
    }

private:
    double uniform() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state >> 8) * (1.0 / 16777216.0);
    }

    std::uint32_t state = 0x6D2B79F5u;
};

bool writeDithered16(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& loop)
{
    constexpr int kChunk = 4096;
    std::vector<int> left(kChunk), right(kChunk);
    TpdfDither dither;
    for (int start = 0; start < loop.getNumSamples(); start += kChunk)
    {
        const int n = std::min(kChunk, loop.getNumSamples() - start);
        const float* l = loop.getReadPointer(0, start);
        const float* r = loop.getReadPointer(1, start);
        for (int i = 0; i < n; ++i)
        {
            left[static_cast<size_t>(i)] = dither.quantise(l[i]);
            right[static_cast<size_t>(i)] = dither.quantise(r[i]);
        }
        const int* channels[] = { left.data(), right.data(), nullptr };
        if (! writer.write(channels, n))
            return false;
    }
    return true;
}

bool writeSamples(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& loop, WavSampleFormat format)
{
    if (format == WavSampleFormat::Int16Dithered)
        return writeDithered16(writer, loop);
    // 24-bit integers (limited to full scale) or 32-bit floats, as they are.
    return writer.writeFromAudioSampleBuffer(loop, 0, loop.getNumSamples());
}

} // namespace

int bitsPerSample(WavSampleFormat format) noexcept
{
    switch (format)
    {
        case WavSampleFormat::Int16Dithered:
            return 16;
        case WavSampleFormat::Float32:
            return 32;
        case WavSampleFormat::Int24:
            break;
    }
    return kLoopBitsPerSample;
}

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

int loopSamples(int steps, double tempo, double sampleRate) noexcept
{
    const double samplesPerStep = sampleRate * 60.0 / exportTempo(tempo) * 0.25;
    return static_cast<int>(std::round(std::clamp(steps, 1, vlk::kMaxSteps) * samplesPerStep));
}

juce::AudioBuffer<float> renderLoop(const vlk::Params& params, const vlk::Pattern& pattern, double tempo,
                                    const LoopRenderOptions& options)
{
    tempo = exportTempo(tempo);
    const double rate = options.sampleRate;
    if (! (rate >= kMinLoopSampleRate && rate <= kMaxLoopSampleRate))
        return {};

    auto engine = makeZeroedEngine();
    engine->prepare(static_cast<float>(rate)); // its first pattern is replaced below
    engine->params = params;
    engine->pattern = pattern;
    vlk::limitTrackLengths(engine->pattern);
    for (int t = 0; t < vlk::kNumTracks; ++t)
        engine->mute[t] = (options.mutedTracks & (1u << t)) != 0;
    engine->playing = true; // as PLAY would: the clock runs from beat 0

    const int loop = loopSamples(loopSteps(engine->pattern), tempo, rate);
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

juce::Result writeWavFile(const juce::AudioBuffer<float>& loop, int loops, const juce::File& target,
                          const WavFileFormat& format, const WavStreamOpener& open)
{
    if (loop.getNumChannels() < 2 || loop.getNumSamples() < 1)
        return juce::Result::fail("there is no audio to write");
    if (! (format.sampleRate >= kMinLoopSampleRate && format.sampleRate <= kMaxLoopSampleRate))
        return juce::Result::fail("the sample rate is out of range");
    loops = std::max(loops, 1);

    return writeThroughTemporary(target, [&](const juce::File& temporary) {
        const auto stream = open ? open(temporary) : openFileStream(temporary);
        if (stream == nullptr)
            return juce::Result::fail("the file could not be opened");
        auto* fileStream = dynamic_cast<juce::FileOutputStream*>(stream.get());
        if (fileStream != nullptr && fileStream->failedToOpen())
            return juce::Result::fail(plainReason(fileStream->getStatus().getErrorMessage()));

        bool failed = false;
        juce::String firstReason;
        auto checked = std::make_unique<CheckedStream>(*stream, failed, firstReason);
        const auto metadata = format.markers
                                  ? loopMetadata(*format.markers, format.sampleRate, loops * loop.getNumSamples())
                                  : juce::StringPairArray();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(checked.get(), format.sampleRate, 2, bitsPerSample(format.sampleFormat), metadata, 0));
        if (writer == nullptr)
            return juce::Result::fail("no WAV writer for this format");
        checked.release(); // the writer owns it now

        bool ok = true;
        for (int i = 0; i < loops && ok; ++i)
            ok = writeSamples(*writer, loop, format.sampleFormat);
        writer.reset(); // writes the header with the final sizes

        // Only a stream that took every byte, and a file whose buffer reached
        // the disk, may replace the target.
        stream->flush();
        if (ok && ! failed && streamStatusOk(*stream))
            return juce::Result::ok();
        if (firstReason.isEmpty() && fileStream != nullptr)
            firstReason = fileStream->getStatus().getErrorMessage();
        return juce::Result::fail(plainReason(firstReason));
    });
}

} // namespace vlkexport
