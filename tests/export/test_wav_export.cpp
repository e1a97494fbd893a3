// The seamless audio loop: its length, format, repeatability and seam.

#include "ExportSupport.h"
#include "ProcessorDriver.h"
#include "WavSupport.h"
#include "export/WavExport.h"
#include "plugin/VlkProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace vlktest;

namespace
{

vlk::Pattern patternWithLengths(std::initializer_list<int> lengths, float bpm)
{
    auto p = restPattern();
    int t = 0;
    for (int len : lengths)
        p.tracks[t++].length = len;
    p.bpm = bpm;
    return p;
}

class WavExport : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    VlkProcessor processor;

    void SetUp() override { vlktest::prepare(processor); } // the first summon gives a sounding pattern
};

} // namespace

TEST(WavLoopLength, FollowsLongestTrackAndTempo)
{
    const struct
    {
        const char* name;
        vlk::Pattern pattern;
        double hostBpm;
        int samples;
    } cases[] = {
        { "16 steps at 120", patternWithLengths({ 16, 16, 16, 16 }, 120.0f), 0.0, 96000 },
        { "host tempo wins", patternWithLengths({ 16, 16, 16, 16 }, 128.0f), 140.0, 82286 },
        { "host tempo of 1 is none", patternWithLengths({ 16, 16, 16, 16 }, 120.0f), 1.0, 96000 },
        { "20 bpm renders at 40", patternWithLengths({ 16, 16, 16, 16 }, 20.0f), 0.0, 288000 },
        { "longest track", patternWithLengths({ 16, 32, 16, 16 }, 120.0f), 0.0, 192000 },
        { "64 steps at 40", patternWithLengths({ 64, 16, 16, 16 }, 40.0f), 0.0, 1152000 },
        { "foreign lengths", patternWithLengths({ 0, -3, 1, 0 }, 120.0f), 0.0, 6000 },
        { "foreign lengths above 64", patternWithLengths({ 500, 16, 16, 16 }, 120.0f), 0.0, 384000 },
    };
    for (const auto& c : cases)
    {
        const double tempo = vlkexport::loopTempo(c.hostBpm, c.pattern.bpm);
        EXPECT_EQ(vlkexport::loopSamples(vlkexport::loopSteps(c.pattern), tempo), c.samples) << c.name;
    }
}

TEST_F(WavExport, WritesOneLoopOf24BitStereoAt48k)
{
    const struct
    {
        double hostBpm;
        int samples;
    } cases[] = { { 0.0, 96000 }, { 140.0, 82286 } };

    for (const auto& c : cases)
    {
        auto p = processor.engine.pattern;
        for (auto& t : p.tracks)
            t.length = 16;
        p.bpm = 120.0f;
        vlktest::putPattern(processor, p);
        processor.hostBpm = c.hostBpm;

        const auto target = scratch.file("loop.wav");
        ASSERT_TRUE(processor.writeWavLoopTo(target));
        const auto wav = readWavFile(target);
        EXPECT_EQ(wav.sampleRate, 48000.0);
        EXPECT_EQ(wav.audio.getNumChannels(), 2);
        EXPECT_EQ(wav.bits, 24);
        EXPECT_EQ(wav.audio.getNumSamples(), c.samples) << "host " << c.hostBpm;
    }
}

TEST_F(WavExport, RepeatedExportsAreIdentical)
{
    const auto first = scratch.file("a.wav"), second = scratch.file("b.wav");
    ASSERT_TRUE(processor.writeWavLoopTo(first));
    ASSERT_TRUE(processor.writeWavLoopTo(second));
    EXPECT_TRUE(sameFileBytes(first, second));
    const auto wav = readWavFile(first);
    EXPECT_GT(wav.audio.getRMSLevel(0, 0, wav.audio.getNumSamples()), 1.0e-3f) << "a silent loop would prove nothing";
}

// One lead note in the middle of the loop, with long echo and reverb: nothing
// starts on the first step, only the tails cross the seam. The end of the
// loop still rings, so its start must ring on from it, as when it repeats:
// the same level on both sides, and the step from the last sample to the
// first no larger than the steps between neighbouring samples around it.
TEST_F(WavExport, EchoAndReverbTailsCarryOverTheSeam)
{
    auto p = restPattern();
    p.bpm = 120.0f;
    p.tracks[vlk::kLead].steps[8] = noteStep(60, 120);
    vlktest::putPattern(processor, p);
    processor.setParameterNotifying("echoMix", 0.8f);
    processor.setParameterNotifying("echoFb", 0.7f);
    processor.setParameterNotifying("revMix", 0.8f);
    processor.setParameterNotifying("revSize", 0.9f);

    const auto target = scratch.file("tail.wav");
    ASSERT_TRUE(processor.writeWavLoopTo(target));
    const auto wav = readWavFile(target);
    const int n = wav.audio.getNumSamples(), window = 480; // 10 ms each side of the seam
    ASSERT_EQ(n, 96000);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE(testing::Message() << "channel " << ch);
        const float end = wav.audio.getRMSLevel(ch, n - window, window);
        const float start = wav.audio.getRMSLevel(ch, 0, window);
        EXPECT_GT(end, 1.0e-4f) << "no tail at the end of the loop; the check would prove nothing";
        EXPECT_GT(start, end * 0.5f);
        EXPECT_LT(start, end * 2.0f);

        const float* x = wav.audio.getReadPointer(ch);
        constexpr int kNear = 32;
        float largestNear = 0.0f;
        for (int i = 1; i <= kNear; ++i)
            largestNear = std::max({ largestNear, std::fabs(x[i] - x[i - 1]), std::fabs(x[n - i] - x[n - i - 1]) });
        EXPECT_LE(std::fabs(x[0] - x[n - 1]), 2.0f * largestNear);
    }
}

TEST_F(WavExport, LoopsAreWrittenBackToBack)
{
    const auto once = scratch.file("once.wav"), thrice = scratch.file("thrice.wav");
    ASSERT_TRUE(processor.writeWavLoopTo(once, 1));
    ASSERT_TRUE(processor.writeWavLoopTo(thrice, 3));
    const auto a = readWavFile(once), b = readWavFile(thrice);
    const int k = a.audio.getNumSamples();
    ASSERT_EQ(b.audio.getNumSamples(), 3 * k);
    for (int ch = 0; ch < 2; ++ch)
        for (int rep = 0; rep < 3; ++rep)
            EXPECT_EQ(std::memcmp(a.audio.getReadPointer(ch), b.audio.getReadPointer(ch, rep * k),
                                  sizeof(float) * static_cast<size_t>(k)),
                      0)
                << "channel " << ch << " repetition " << rep;
}

TEST_F(WavExport, RendersTheLiveParametersButNotThePadsOrTransposition)
{
    const auto plain = scratch.file("plain.wav"), performed = scratch.file("performed.wav"),
               silent = scratch.file("silent.wav");
    ASSERT_TRUE(processor.writeWavLoopTo(plain));

    for (auto& m : processor.engine.mute)
        m = true;
    processor.engine.transpose = 5;
    processor.engine.drop = 1.0f;
    ASSERT_TRUE(processor.writeWavLoopTo(performed));
    EXPECT_TRUE(sameFileBytes(plain, performed));

    processor.setParameterNotifying("master", 0.0f);
    ASSERT_TRUE(processor.writeWavLoopTo(silent));
    const auto wav = readWavFile(silent);
    EXPECT_LT(wav.audio.getMagnitude(0, wav.audio.getNumSamples()), 1.0e-6f);
}

TEST_F(WavExport, DraggedLoopGoesToTheExportFolder)
{
    const auto file = processor.writeWavLoop();
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getParentDirectory(), VlkProcessor::tempDir());
    EXPECT_TRUE(file.getFileName().startsWith("VLK_") && file.getFileName().endsWith(".wav")) << file.getFileName();
    file.deleteFile();
}

namespace
{

// Writes through to a file until `limit` bytes have been asked for in all
// (header rewrites included), then fails every write, as a disk that fills
// up does. `asked` keeps the running total for the test.
class StreamFailingAfter final : public juce::OutputStream
{
public:
    StreamFailingAfter(const juce::File& file, juce::int64 failAfter, juce::int64& askedSoFar)
        : out(file), limit(failAfter), asked(askedSoFar)
    {
    }

    void flush() override { out.flush(); }
    bool setPosition(juce::int64 position) override { return out.setPosition(position); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write(const void* data, size_t numBytes) override
    {
        asked += static_cast<juce::int64>(numBytes);
        return asked <= limit && out.write(data, numBytes);
    }

private:
    juce::FileOutputStream out;
    juce::int64 limit;
    juce::int64& asked;
};

juce::AudioBuffer<float> shortLoop()
{
    juce::AudioBuffer<float> loop(2, 1000);
    for (int i = 0; i < loop.getNumSamples(); ++i)
    {
        loop.setSample(0, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
        loop.setSample(1, i, -0.25f);
    }
    return loop;
}

} // namespace

// The writer completes the file (its last header write, the stream's last
// flush) only after the samples: a failure there must not let the temporary
// file replace the target.
TEST(WavFinish, AFailedFinishNeverReplacesTheTarget)
{
    ScratchFolder scratch;
    const auto loop = shortLoop();

    // A complete write, to learn the file's size and how much is written in all.
    juce::int64 total = 0;
    const auto measured = scratch.file("measured.wav");
    ASSERT_TRUE(vlkexport::writeWavFile(loop, 1, measured, [&](const juce::File& temporary) {
        return std::make_unique<StreamFailingAfter>(temporary, std::numeric_limits<juce::int64>::max(), total);
    }));
    const juce::int64 fileSize = measured.getSize();
    ASSERT_EQ(readWavFile(measured).audio.getNumSamples(), 1000);
    ASSERT_GT(total, fileSize); // the header is written again at the end

    const struct
    {
        const char* name;
        juce::int64 limit;
    } cases[] = {
        { "the last byte of the final header", total - 1 },
        { "the whole final header", fileSize },
        { "half-way through the samples", fileSize / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto target = scratch.file("loop.wav");
        ASSERT_TRUE(target.replaceWithText("the previous export"));
        juce::int64 asked = 0;
        EXPECT_FALSE(vlkexport::writeWavFile(loop, 1, target, [&](const juce::File& temporary) {
            return std::make_unique<StreamFailingAfter>(temporary, c.limit, asked);
        }));
        EXPECT_EQ(target.loadFileAsString(), "the previous export");
        EXPECT_EQ(scratch.contents().size(), 2); // the target and the measured file, no temporary left
    }
}

// A file stream takes the bytes into its buffer and reports a disk that
// refuses them only in its status, after the last flush.
TEST(WavFinish, AFileStreamThatCannotFlushNeverReplacesTheTarget)
{
    const juce::File full("/dev/full");
    if (! full.exists())
        GTEST_SKIP() << "no /dev/full on this system";

    ScratchFolder scratch;
    const auto target = scratch.file("loop.wav");
    ASSERT_TRUE(target.replaceWithText("the previous export"));
    EXPECT_FALSE(vlkexport::writeWavFile(shortLoop(), 1, target, [&](const juce::File& temporary) {
        temporary.replaceWithText("partial"); // what a stream that failed late leaves behind
        return std::make_unique<juce::FileOutputStream>(full, 32768);
    }));
    EXPECT_EQ(target.loadFileAsString(), "the previous export");
    EXPECT_EQ(scratch.contents().size(), 1);
}
