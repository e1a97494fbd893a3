// Damaged and crafted MIDI files dropped on a playing processor: each import
// either replaces one track with a well-formed one or changes nothing, the
// processor is never left suspended, and the audio that follows is finite and
// below the limiter's ceiling. The sanitizer build runs this same test, so a
// read outside a buffer or a track fails it too.

#include "ExportSupport.h"
#include "ProcessorDriver.h"
#include "plugin/VlkProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vlktest;

namespace
{

using Bytes = std::vector<juce::uint8>;

Bytes bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    const auto* d = static_cast<const juce::uint8*>(block.getData());
    return Bytes(d, d + block.getSize());
}

class FileMutator
{
public:
    explicit FileMutator(std::uint32_t seed) : rng(seed) {}

    int below(int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }

    // Bytes that mean something to a MIDI reader: statuses, meta and sysex
    // markers, end of track, tempo, the largest variable-length digits.
    juce::uint8 telling()
    {
        static const juce::uint8 values[] = { 0x00, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x99, 0x9F, 0xB0,
                                              0xE0, 0xF0, 0xF7, 0xFF, 0x2F, 0x51, 0x58, 0xFE };
        return below(3) == 0 ? static_cast<juce::uint8>(rng()) : values[below(static_cast<int>(sizeof values))];
    }

    Bytes mutate(Bytes b)
    {
        switch (below(5))
        {
            case 0: // flip a few bits
                for (int i = 1 + below(8); i > 0 && ! b.empty(); --i)
                    b[static_cast<size_t>(below(static_cast<int>(b.size())))] ^=
                        static_cast<juce::uint8>(1u << below(8));
                break;
            case 1: // cut the file short
                b.resize(static_cast<size_t>(below(static_cast<int>(b.size()) + 1)));
                break;
            case 2: // insert bytes that change how the rest is read
                for (int i = 1 + below(12); i > 0; --i)
                    b.insert(b.begin() + below(static_cast<int>(b.size()) + 1), telling());
                break;
            case 3: // overwrite bytes in place
                for (int i = 1 + below(12); i > 0 && ! b.empty(); --i)
                    b[static_cast<size_t>(below(static_cast<int>(b.size())))] = telling();
                break;
            default: // a header or chunk field set to an extreme value
                if (b.size() >= 22)
                {
                    static const int fields[] = { 8, 10, 12, 18 }; // format, track count, division, MTrk length
                    const int at = fields[below(4)];
                    const juce::uint8 v = below(2) == 0 ? 0xFF : static_cast<juce::uint8>(below(3));
                    for (int k = 0; k < (at == 18 ? 4 : 2); ++k)
                        b[static_cast<size_t>(at + k)] = v;
                }
                break;
        }
        // Readers refuse a file whose track chunk does not end where the file
        // does; most damaged files get their chunk length mended so the damage
        // reaches the event parser and the importer.
        if (below(4) != 0)
            mendChunkLength(b);
        return b;
    }

    // The seeds hold one track chunk, right after the 14-byte header.
    static void mendChunkLength(Bytes& b)
    {
        if (b.size() < 22 || b[14] != 'M' || b[15] != 'T' || b[16] != 'r' || b[17] != 'k')
            return;
        const auto length = static_cast<std::uint32_t>(b.size() - 22);
        for (int k = 0; k < 4; ++k)
            b[static_cast<size_t>(18 + k)] = static_cast<juce::uint8>(length >> (24 - 8 * k));
    }

private:
    std::mt19937 rng;
};

// A well-formed result: length within 1..64, gates and chords the player can
// read as they are, drum lanes on the eight lanes.
void expectWellFormed(const vlk::Track& t, int trackIndex, int fileIndex)
{
    ASSERT_GE(t.length, 1) << "file " << fileIndex;
    ASSERT_LE(t.length, vlk::kMaxSteps) << "file " << fileIndex;
    for (int s = 0; s < vlk::kMaxSteps; ++s)
    {
        const vlk::Step& step = t.steps[s];
        ASSERT_LE(static_cast<int>(step.gate), static_cast<int>(vlk::kTie)) << "file " << fileIndex << " step " << s;
        ASSERT_LE(static_cast<int>(step.noteCount), vlk::kMaxStepNotes) << "file " << fileIndex << " step " << s;
        ASSERT_LE(static_cast<int>(step.velocity), 127) << "file " << fileIndex << " step " << s;
        for (int n = 0; n < step.usableNotes(); ++n)
            ASSERT_LE(static_cast<int>(step.notes[n]), 127) << "file " << fileIndex << " step " << s;
        if (trackIndex == vlk::kDrums)
        {
            ASSERT_LT(step.lanes, 1u << vlk::kNumDrumLanes) << "file " << fileIndex << " step " << s;
        }
    }
}

TEST(MidiImportFuzz, DamagedFilesReplaceOneWellFormedTrackOrNothing)
{
    ScratchFolder scratch;
    VlkProcessor processor;
    prepare(processor);
    processor.engine.playing = true;
    render(processor, 4096, 512); // the first summon has filled every track

    // Seeds: the processor's own export of its pattern, a drum file and a
    // melodic file with chords, overlaps and a note left without its note-off.
    ASSERT_TRUE(processor.writeMidiFileTo(scratch.file("export.mid")));
    const Bytes seeds[] = {
        bytesOf(scratch.file("export.mid")),
        bytesOf(writeMidiFile(makeMidiFile({ { 0, 12, 36, 110, 10 },
                                             { 24, 30, 42, 60, 10 },
                                             { 48, 60, 51, 100, 10 },
                                             { 48, 60, 38, 127, 10 },
                                             { 300, 320, 49, 90, 10 } }),
                              scratch.file("drums.mid"))),
        bytesOf(writeMidiFile(makeMidiFile({ { 0, 30, 60 },
                                             { 0, 30, 64 },
                                             { 0, 30, 67 },
                                             { 24, 60, 72, 120 },
                                             { 96, -1, 74 },
                                             { 380, 400, 55, 40 } }),
                              scratch.file("melodic.mid"))),
    };

    FileMutator mutator(20261216u);
    const juce::File drop = scratch.file("drop.mid");
    const int files = 2000;
    int replaced = 0;
    for (int i = 0; i < files; ++i)
    {
        // An import always writes whole bars, so a length of 33 marks a track it has not replaced.
        for (auto& t : processor.engine.pattern.tracks)
            t.length = 33;
        const vlk::Pattern before = processor.engine.pattern;
        Bytes bytes = seeds[mutator.below(3)];
        for (int rounds = 1 + mutator.below(3); rounds > 0; --rounds)
            bytes = mutator.mutate(std::move(bytes));
        processor.importMidiFile(writeBytes(bytes, drop));

        ASSERT_FALSE(processor.isSuspended()) << "file " << i;
        const vlk::Pattern& after = processor.engine.pattern;
        ASSERT_EQ(std::memcmp(&after.bpm, &before.bpm, sizeof before.bpm), 0) << "file " << i;
        ASSERT_EQ(std::memcmp(&after.swing, &before.swing, sizeof before.swing), 0) << "file " << i;
        int changed = 0;
        for (int t = 0; t < vlk::kNumTracks; ++t)
        {
            if (sameBytes(after.tracks[t], before.tracks[t]))
                continue;
            ++changed;
            expectWellFormed(after.tracks[t], t, i);
        }
        ASSERT_LE(changed, 1) << "file " << i;
        replaced += changed;

        if (i % 50 == 0)
        {
            const auto out = render(processor, 2048, 512);
            for (int c = 0; c < out.getNumChannels(); ++c)
                for (int s = 0; s < out.getNumSamples(); ++s)
                {
                    const float x = out.getSample(c, s);
                    ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 0.891f) << "file " << i << " sample " << s;
                }
        }
    }
    // A good share of the damaged files still parse, so the importer really saw them.
    EXPECT_GT(replaced, files / 10);
}

} // namespace
