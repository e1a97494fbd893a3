/*
 * Decodes a WAV through JUCE into a float buffer kept beside its header fields, and compares two
 * buffers or two files exactly. An unreadable file is recorded as a test failure and comes back as
 * an empty WavContents, so the caller carries on with zero samples.
 */
#pragma once
// Reads a written WAV file back: its header and its samples as floats.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vlktest
{

struct WavContents
{
    double sampleRate = 0;
    int bits = 0;
    bool floatingPoint = false;
    juce::AudioBuffer<float> audio;

    int samples() const { return audio.getNumSamples(); }
};

inline WavContents readWavFile(const juce::File& file)
{
    WavContents out;
    juce::WavAudioFormat wav;
    // The reader takes over the stream; the true has JUCE delete it when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "unreadable WAV " << file.getFullPathName();
        return out;
    }
    out.sampleRate = reader->sampleRate;
    out.bits = static_cast<int>(reader->bitsPerSample);
    out.floatingPoint = reader->usesFloatingPointData;
    out.audio.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&out.audio, 0, out.audio.getNumSamples(), 0, true, true);
    return out;
}

inline bool sameAudio(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The shapes must match first, because memcmp below reads a's sample count from both buffers.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples()))
            != 0)
            return false;
    return true;
}

inline bool sameFileBytes(const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    // Two empty files count as different, so blank output cannot pass.
    return a.loadFileAsData(x) && b.loadFileAsData(y) && x.getSize() > 0 && x == y;
}

} // namespace vlktest
