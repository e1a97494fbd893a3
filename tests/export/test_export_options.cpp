// Exports with other choices than the drag-out's: sample rate, bit depth
// (16-bit with TPDF dither, floating point), muted tracks for stems, and a
// tempo given in place of the host's.

#include "ExportSupport.h"
#include "ProcessorDriver.h"
#include "WavSupport.h"
#include "export/WavExport.h"
#include "plugin/VlkProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace vlktest;

namespace
{

// Renders step patterns to audio and WAV or MIDI files under varied options, then reads the files
// back and compares length, header and samples. The fixture tests go through the processor, which
// must be prepared and given its pattern before it writes. The stem, dither and float tests call
// the renderer or the WAV writer directly, so they need no processor. Expected sizes follow from
// the step length: at 120 bpm a step lasts an eighth of a second, so 16 steps last two seconds.
// Files land in a scratch folder that belongs to the test.
constexpr unsigned kAllTracks = (1u << vlk::kNumTracks) - 1;

// An 8-step pattern at 120 bpm with notes on `track` alone.
vlk::Pattern patternWithNotesOn(int track)
{
    auto p = emptyPattern(8, 120.0f);
    // Steps 0 and 4 sound. A melodic track gets pitches 45 and 49, while drums get lanes 0, 1 and
    // 3 from the mask 0x0B.
    for (int step = 0; step < 8; step += 4)
        p.tracks[track].steps[step] = track == vlk::kDrums ? drumStep(0x0B) : noteStep(45 + step);
    return p;
}

juce::AudioBuffer<float> constantBuffer(float value, int samples)
{
    // A juce::AudioBuffer made with a size holds undefined samples, so both channels must be
    // filled before use.
    juce::AudioBuffer<float> b(2, samples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(b.getWritePointer(ch), value, samples);
    return b;
}

class ExportOptions : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    VlkProcessor processor;

    void SetUp() override
    {
        vlktest::prepare(processor); // the first summon gives a sounding pattern
        auto p = processor.engine.pattern;
        // Equal lengths make the loop exactly 16 steps, which the sample counts below rely on.
        for (auto& t : p.tracks)
            t.length = 16;
        p.bpm = 120.0f;
        vlktest::putPattern(processor, p);
    }
};

} // namespace

TEST(LoopStems, AMutedTrackLeavesTheOthersThroughTheSameBus)
{
    // One set of default parameters serves the mix and the stems, so a difference between them can
    // come from the mask alone.
    const vlk::Params params;
    for (int track = 0; track < vlk::kNumTracks; ++track)
    {
        SCOPED_TRACE(vlk::kTrackNames[track]);
        const auto pattern = patternWithNotesOn(track);
        const auto mix = vlkexport::renderLoop(params, pattern, 120.0);
        // Guards the comparisons below: if the mix were silent, a silent stem would match it and
        // prove nothing.
        ASSERT_GT(mix.getMagnitude(0, mix.getNumSamples()), 0.01f) << "the fixture must sound";

        for (int stem = 0; stem < vlk::kNumTracks; ++stem)
        {
            // A set bit in the mask mutes its track. With four tracks, stem 2 gives 1111 & ~0100 =
            // 1011, which silences tracks 0, 1 and 3 and leaves track 2.
            const auto alone = vlkexport::renderLoop(params, pattern, 120.0, { 48000.0, kAllTracks & ~(1u << stem) });
            // A silent stem keeps the full length too, so stems laid side by side stay aligned.
            ASSERT_EQ(alone.getNumSamples(), mix.getNumSamples());
            // Both outcomes are exact: the sounding track must match sample for sample, and a
            // muted one must leave true zeros, not just a low level.
            if (stem == track)
                EXPECT_TRUE(sameAudio(alone, mix)) << "the stem of the only sounding track is the whole mix";
            else
                EXPECT_EQ(alone.getMagnitude(0, alone.getNumSamples()), 0.0f) << "stem " << vlk::kTrackNames[stem];
        }
    }
}

TEST_F(ExportOptions, DefaultOptionsWriteTheDraggedLoop)
{
    const auto dragged = scratch.file("dragged.wav"), optioned = scratch.file("options.wav");
    ASSERT_TRUE(processor.writeWavLoopTo(dragged));
    ASSERT_TRUE(processor.writeWavLoopTo(optioned, VlkProcessor::WavLoopOptions {}));
    // Each call renders the loop afresh, so equal bytes also need the render and the sample
    // conversion to be repeatable.
    EXPECT_TRUE(sameFileBytes(dragged, optioned));
}

TEST_F(ExportOptions, SampleRateAndBitDepthSetTheLengthAndTheHeader)
{
    const struct
    {
        double rate;
        int bits;
        int samples; // 16 steps at 120 bpm: two seconds
    } cases[] = {
        { 44100.0, 16, 88200 },  { 48000.0, 24, 96000 }, { 88200.0, 32, 176400 },
        { 96000.0, 16, 192000 }, { 48000.0, 32, 96000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.rate) + " Hz, " + juce::String(c.bits) + " bits");
        VlkProcessor::WavLoopOptions options;
        options.sampleRate = c.rate;
        options.bitsPerSample = c.bits;
        // Starts below any possible peak, so a call that never filled it in would fail the check
        // at the end of the loop.
        float peak = -1.0f;
        const auto target = scratch.file("loop.wav");
        ASSERT_TRUE(processor.writeWavLoopTo(target, options, &peak));

        const auto wav = readWavFile(target);
        EXPECT_EQ(wav.sampleRate, c.rate);
        EXPECT_EQ(wav.bits, c.bits);
        // Of the depths used here, 32 bits is the one stored as floating point; 16 and 24 are
        // integers.
        EXPECT_EQ(wav.floatingPoint, c.bits == 32);
        EXPECT_EQ(wav.audio.getNumChannels(), 2);
        EXPECT_EQ(wav.audio.getNumSamples(), c.samples);
        // The peak reported is the peak of what was written, to the 16-bit step.
        EXPECT_NEAR(wav.audio.getMagnitude(0, wav.audio.getNumSamples()), peak, 2.0 / 32768.0);
        // Two silent values would agree on their peak, so the loop must be audible as well.
        EXPECT_GT(peak, 0.01f);
    }
}

TEST_F(ExportOptions, AGivenTempoTakesTheHostTemposPlace)
{
    // Differs from the pattern's 120 bpm, so the lengths show which of the two tempos was used.
    processor.hostBpm = 100.0;
    const struct
    {
        double tempo;
        // Four beats at 48000 Hz. Tempo 0 means none given, so the host's 100 bpm gives 2.4 s or
        // 115200 samples. 140 gives 82285.7, rounded to 82286. 20 is raised to 40 bpm, which gives
        // 6 s or 288000.
        int samples; // 16 steps
    } cases[] = { { 0.0, 115200 }, { 140.0, 82286 }, { 20.0, 288000 } };
    for (const auto& c : cases)
    {
        VlkProcessor::WavLoopOptions options;
        options.tempo = c.tempo;
        const auto target = scratch.file("tempo.wav");
        ASSERT_TRUE(processor.writeWavLoopTo(target, options));
        EXPECT_EQ(readWavFile(target).audio.getNumSamples(), c.samples) << "tempo " << c.tempo;
    }

    // The MIDI file carries a given tempo; without one, the pattern's.
    for (const auto& [tempo, microseconds] : { std::pair<double, double>(140.0, 428571.0), { 0.0, 500000.0 } })
    {
        const auto target = scratch.file("tempo.mid");
        ASSERT_TRUE(processor.writeMidiFileTo(target, tempo));
        const auto midi = readMidi(target);
        ASSERT_EQ(midi.getNumTracks(), 1);
        // The tempo must be the very first event. Zero gives 500000 microseconds, the pattern's
        // 120 bpm; the host's 100 would have given 600000.
        const auto& first = midi.getTrack(0)->getEventPointer(0)->message;
        ASSERT_TRUE(first.isTempoMetaEvent());
        EXPECT_NEAR(first.getTempoSecondsPerQuarterNote() * 1.0e6, microseconds, 0.5) << "tempo " << tempo;
    }
}

TEST_F(ExportOptions, FormatsTheWriterCannotTakeWriteNothing)
{
    // Unsupported depths come first, then rates too low, too high and not a number. NaN compares
    // false with any limit, so a range check must be phrased to reject it.
    const struct
    {
        double rate;
        int bits;
    } cases[] = { { 48000.0, 8 }, { 48000.0, 20 }, { 1000.0, 24 }, { 1.0e9, 24 }, { std::nan(""), 24 } };
    for (const auto& c : cases)
    {
        VlkProcessor::WavLoopOptions options;
        options.sampleRate = c.rate;
        options.bitsPerSample = c.bits;
        EXPECT_FALSE(processor.writeWavLoopTo(scratch.file("bad.wav"), options)) << c.rate << " Hz, " << c.bits;
        // Neither an empty target nor a temporary file may remain after a refusal.
        EXPECT_TRUE(scratch.contents().isEmpty());
    }
}

TEST(Dither16, AQuietSignalSurvivesAsItsAverage)
{
    // A third of a 16-bit step: plain rounding would write silence.
    ScratchFolder scratch;
    const float level = 0.3f / 32768.0f;
    const auto target = scratch.file("quiet.wav");
    ASSERT_TRUE(vlkexport::writeWavFile(constantBuffer(level, 48000), 1, target,
                                        { 48000.0, vlkexport::WavSampleFormat::Int16Dithered }));
    const auto wav = readWavFile(target);
    ASSERT_EQ(wav.bits, 16);

    double sum = 0.0;
    float lowest = 0.0f, highest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < wav.audio.getNumSamples(); ++i)
        {
            // A 16-bit sample reads back as its integer divided by 32768, so this product is a
            // whole number of steps.
            const float steps = wav.audio.getSample(ch, i) * 32768.0f;
            sum += steps;
            lowest = std::min(lowest, steps);
            highest = std::max(highest, steps);
        }
    // Dither turns the level into a mix of whole steps whose mean is still 0.3. Over this many
    // samples the mean strays by only about 0.002, so 0.02 leaves ample room.
    EXPECT_NEAR(sum / (2.0 * wav.audio.getNumSamples()), 0.3, 0.02);
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 2.0f);
    EXPECT_LT(lowest, highest) << "no dither noise";
}

TEST(Dither16, ErrorStaysWithinTheDitherAndFullScaleDoesNotWrap)
{
    ScratchFolder scratch;
    const int n = 20000;
    juce::AudioBuffer<float> loop(2, n);
    for (int i = 0; i < n; ++i)
    {
        // A sine that overshoots full scale by a fifth: the top and bottom clip.
        const float x = 1.2f * std::sin(2.0f * juce::MathConstants<float>::pi * static_cast<float>(i) / 997.0f);
        loop.setSample(0, i, x);
        // The inverted copy gives the two channels different content, clipping at opposite ends at
        // the same moment.
        loop.setSample(1, i, -x);
    }
    const auto once = scratch.file("once.wav"), twice = scratch.file("twice.wav"), again = scratch.file("again.wav");
    const vlkexport::WavFileFormat format { 48000.0, vlkexport::WavSampleFormat::Int16Dithered };
    ASSERT_TRUE(vlkexport::writeWavFile(loop, 1, once, format));
    ASSERT_TRUE(vlkexport::writeWavFile(loop, 1, again, format));
    // The second argument is the number of repetitions, so this file holds 2 * n samples.
    ASSERT_TRUE(vlkexport::writeWavFile(loop, 2, twice, format));
    EXPECT_TRUE(sameFileBytes(once, again)) << "the dither must repeat exactly";

    const auto a = readWavFile(once), b = readWavFile(twice);
    ASSERT_EQ(b.audio.getNumSamples(), 2 * n);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(std::memcmp(b.audio.getReadPointer(ch), b.audio.getReadPointer(ch, n),
                              sizeof(float) * static_cast<size_t>(n)),
                  0)
            << "the repetitions differ, so the loop would not be seamless";
        for (int i = 0; i < n; ++i)
        {
            // Sixteen bits reach -32768 but only +32767, so the limits differ: 1.2 becomes
            // 32767/32768 and -1.2 becomes -1.
            const float wanted = juce::jlimit(-1.0f, 32767.0f / 32768.0f, loop.getSample(ch, i));
            const float got = a.audio.getSample(ch, i);
            // Rounding adds up to half a step and triangular dither up to one, which makes 1.5;
            // the extra thousandth covers float arithmetic. A wrapped peak would miss by about
            // 65536 steps.
            ASSERT_LE(std::fabs(got - wanted) * 32768.0f, 1.5f + 1.0e-3f) << "channel " << ch << " sample " << i;
        }
    }
}

TEST(FloatWav, KeepsEverySampleExactly)
{
    ScratchFolder scratch;
    // The fixed seed repeats the same samples, from -1 up to but not including 1, on each run.
    juce::Random random(3);
    juce::AudioBuffer<float> loop(2, 5000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loop.getNumSamples(); ++i)
            loop.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
    const auto target = scratch.file("float.wav");
    ASSERT_TRUE(vlkexport::writeWavFile(loop, 1, target, { 96000.0, vlkexport::WavSampleFormat::Float32 }));
    const auto wav = readWavFile(target);
    EXPECT_TRUE(wav.floatingPoint);
    // The rate is just written in the header: the samples are not resampled, which the comparison
    // below confirms.
    EXPECT_EQ(wav.sampleRate, 96000.0);
    EXPECT_TRUE(sameAudio(wav.audio, loop));
}
