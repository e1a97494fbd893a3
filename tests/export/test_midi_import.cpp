// MIDI files dropped on the editor: which track they replace and how their
// notes land on the step grid. Every file here is written by the test.

#include "ExportSupport.h"
#include "export/ExportNaming.h"
#include "export/MidiExport.h"
#include "export/MidiImport.h"
#include "plugin/VlkProcessor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vlktest;

namespace
{

// Builds MIDI files, imports them and checks which of the pattern's tracks is replaced and what
// its steps then hold. Most tests go through the fixture: a file is written to the scratch folder,
// the processor imports it, and the result is compared with a snapshot of the pattern taken
// beforehand. Table-driven tests call SetUp again before each case to renew that snapshot. The
// others call the vlkexport functions directly to check note pairing, extreme times, drum lanes
// and names. A step is a quarter of a beat, so at 96 ticks per quarter it is 24 ticks long.
constexpr int kDrumCh = 10;

// Holds the processor and the snapshot that its pattern is compared with. The processor lives for
// the whole test, so cases in one test share its pattern.
class MidiImport : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    VlkProcessor processor;
    vlk::Pattern before;

    // A pattern whose every track holds something, to see what an import keeps.
    void SetUp() override
    {
        // A repeated SetUp rewrites the values below but does not clear other steps. Steps
        // imported by an earlier case may remain, and the snapshot then holds them too, so the
        // comparison still works.
        auto& p = processor.engine.pattern;
        for (int t = 0; t < vlk::kNumTracks; ++t)
        {
            // A length of 32 differs from the 16 that a short file gives, so a replaced track
            // shows even where its steps look alike.
            p.tracks[t].length = 32;
            // Step 7 is a marker: it must survive in tracks that are kept and be gone from the
            // replaced one.
            p.tracks[t].steps[7] = t == vlk::kDrums ? drumStep(1u << vlk::kRim) : noteStep(50 + t);
        }
        p.bpm = 133.0f;
        p.swing = 0.2f;
        // Taken last, so that it includes the values set above.
        before = p;
    }

    // Goes through a real file, so reading and parsing are tested along with the placing of notes.
    // Each call overwrites the same file name.
    void import(const juce::MidiFile& midi) { processor.importMidiFile(writeMidiFile(midi, scratch.file("drop.mid"))); }

    // Refers to the engine's live pattern and not to a copy, so it shows what the latest import
    // left there.
    const vlk::Track& track(int t) const { return processor.engine.pattern.tracks[t]; }

    // The tracks other than `replaced`, the tempo and the swing are untouched.
    void expectOnlyReplaced(int replaced) const
    {
        const auto& p = processor.engine.pattern;
        for (int t = 0; t < vlk::kNumTracks; ++t)
        {
            if (t == replaced)
                continue;
            EXPECT_TRUE(sameBytes(p.tracks[t], before.tracks[t])) << "track " << t << " changed";
        }
        EXPECT_EQ(p.bpm, before.bpm);
        EXPECT_EQ(p.swing, before.swing);
        // JUCE gives no audio processing to a suspended processor, so an import that left it
        // suspended would silence the plugin.
        EXPECT_FALSE(processor.isSuspended());
    }
};

// Every drum step index that has `lane` set.
std::vector<int> stepsWithLane(const vlk::Track& t, int lane)
{
    std::vector<int> out;
    // Searches the full array and not just the track's length, so a stray hit beyond the end is
    // found too.
    for (int s = 0; s < vlk::kMaxSteps; ++s)
        if (t.steps[s].gate == vlk::kNote && (t.steps[s].lanes & (1u << lane)) != 0)
            out.push_back(s);
    return out;
}

} // namespace

TEST_F(MidiImport, StartsRoundToTheNearestStepHalvesUp)
{
    // A step is a quarter of ticksPerQuarter. At 96, tick 36 is 1.5 steps and goes up to 2, while
    // 35 is 1.46 and goes down to 1. At 480, tick 180 is 1.5 steps again. Tick 348 is 14.5 and
    // lands on 15, the last step of the bar.
    const struct
    {
        int tick;
        int ticksPerQuarter;
        int step;
    } cases[] = {
        { 36, 96, 2 }, { 12, 96, 1 }, { 11, 96, 0 }, { 35, 96, 1 }, { 180, 480, 2 }, { 0, 96, 0 }, { 348, 96, 15 },
    };
    for (const auto& c : cases)
    {
        SetUp();
        import(makeMidiFile({ { c.tick, c.tick + 6, 36, 100, kDrumCh } }, c.ticksPerQuarter));
        // Comparing the whole list shows that the hit lands on one step and on no other.
        EXPECT_EQ(stepsWithLane(track(vlk::kDrums), vlk::kKick), std::vector<int>({ c.step }))
            << "tick " << c.tick << " at " << c.ticksPerQuarter;
        expectOnlyReplaced(vlk::kDrums);
    }
}

TEST(DrumLanes, NearestGeneralMidiNoteFirstLaneWinsTies)
{
    // Note 51 is the real tie: it is five away from both the open hat at 46 and the cowbell at 56,
    // and the open hat comes first in lane order. Notes beyond either end go to the outermost
    // lane, so 0 is a kick and 127 a cowbell.
    const struct
    {
        int note;
        int lane;
    } cases[] = {
        { 36, vlk::kKick },      { 35, vlk::kKick },      { 34, vlk::kKick },    { 0, vlk::kKick },
        { 38, vlk::kSnare },     { 39, vlk::kClap },      { 40, vlk::kClap },    { 42, vlk::kClosedHat },
        { 41, vlk::kClosedHat }, { 43, vlk::kClosedHat }, { 46, vlk::kOpenHat }, { 47, vlk::kOpenHat },
        { 51, vlk::kOpenHat },   { 45, vlk::kLowTom },    { 44, vlk::kLowTom },  { 37, vlk::kRim },
        { 56, vlk::kCowbell },   { 60, vlk::kCowbell },   { 81, vlk::kCowbell }, { 127, vlk::kCowbell },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vlkexport::drumLaneForNote(c.note), c.lane) << "note " << c.note;
}

TEST_F(MidiImport, DrumFileSetsLanesAccentsAndVelocities)
{
    import(makeMidiFile({
        { 0, 12, 51, 90, kDrumCh },  // open hat (a tie between open hat and cowbell)
        { 0, 12, 40, 90, kDrumCh },  // clap
        { 48, 60, 38, 60, kDrumCh }, // snare twice on one step: the louder one counts
        { 48, 60, 38, 110, kDrumCh },
        { 96, 108, 38, 60, kDrumCh }, // a single soft hit
    }));

    const auto& d = track(vlk::kDrums);
    // The last note ends at tick 108, or 4.5 steps, which still fills one whole bar.
    EXPECT_EQ(d.length, 16);
    // Two notes on one step add their lanes together; the second doesn't replace the first.
    EXPECT_EQ(d.steps[0].lanes, (1u << vlk::kOpenHat) | (1u << vlk::kClap));
    // Velocity 90 is not loud enough for an accent, while the 110 on step 2 is.
    EXPECT_EQ(d.steps[0].accents, 0);
    EXPECT_EQ(d.steps[2].lanes, 1u << vlk::kSnare);
    EXPECT_EQ(d.steps[2].velocity, 110);
    EXPECT_EQ(d.steps[2].accents, 1u << vlk::kSnare);
    EXPECT_EQ(d.steps[4].velocity, 100); // a cleared step holds 100; a soft hit never lowers it
    EXPECT_EQ(d.steps[4].accents, 0);
    EXPECT_EQ(d.steps[4].gate, vlk::kNote);
    EXPECT_EQ(d.steps[7].gate, vlk::kRest); // the old rim hit is gone with the cleared track
    expectOnlyReplaced(vlk::kDrums);
}

TEST_F(MidiImport, LengthIsTheLastEndRoundedToWholeBars)
{
    // The end is rounded to the nearest bar, halves up, then limited to one to four bars. 5760 /
    // 240 = 24 steps is 1.5 bars and becomes 2, so the length is 32. Two steps would round to no
    // bar and become 1, and nine bars become 4.
    const struct
    {
        int lastOffTick; // at 960 per quarter: 240 ticks a step
        int length;
    } cases[] = {
        { 5736, 16 },                       // 23.9 steps: 1.49 bars
        { 5760, 32 },                       // 24.0 steps: 1.5 bars
        { 480, 16 },                        // under a bar
        { 3840 * 3, 48 }, { 3840 * 9, 64 }, // never more than four bars
    };
    for (const auto& c : cases)
    {
        SetUp();
        import(makeMidiFile({ { 0, 240, 90, 100, 1 }, { 240, c.lastOffTick, 92, 100, 1 } }, 960));
        // Notes 90 and 92 lie above the drum range that ends at 81, so the file counts as melodic
        // and its high median sends it to the lead.
        EXPECT_EQ(track(vlk::kLead).length, c.length) << "last off " << c.lastOffTick;
        expectOnlyReplaced(vlk::kLead);
    }
}

TEST_F(MidiImport, MelodicFilesGoToTheTrackOfTheirMedian)
{
    // Each melodic list has a note outside 35..81, as it would otherwise count as drums. The
    // median then chooses: up to 44 is bass, 45 to 59 acid, and 60 or more lead. For 20, 44, 60,
    // 90 the upper middle is 60, so lead; the lower middle would have chosen bass.
    const struct
    {
        const char* name;
        std::vector<int> notes;
        int target;
    } cases[] = {
        { "all notes 35..81 on channel 1 count as drums", { 35, 50, 64, 81 }, vlk::kDrums },
        { "median 40 with one note below 35", { 28, 34, 40, 45, 50 }, vlk::kBass },
        { "median 44 is bass", { 30, 44, 70 }, vlk::kBass },
        { "median 45 is acid", { 30, 45, 70 }, vlk::kAcid },
        { "median 59 is acid", { 30, 59, 90 }, vlk::kAcid },
        { "median 60 is lead", { 30, 60, 90 }, vlk::kLead },
        { "median of an even count is the upper middle", { 20, 44, 60, 90 }, vlk::kLead },
    };
    for (const auto& c : cases)
    {
        SetUp();
        std::vector<FileNote> notes;
        int tick = 0;
        for (int n : c.notes)
        {
            // Each note fills one step and starts where the last one ends, so none overlap or form
            // a chord.
            notes.push_back({ tick, tick + 24, n, 100, 1 });
            tick += 24;
        }
        import(makeMidiFile(notes));
        // Shows that the expected track really changed; the next check alone would also pass if
        // nothing had been imported.
        EXPECT_FALSE(sameBytes(track(c.target), before.tracks[c.target])) << c.name;
        expectOnlyReplaced(c.target);
    }
}

TEST_F(MidiImport, BassLineLandsWithNotesTiesAndVelocities)
{
    import(makeMidiFile({
        { 0, 72, 28, 110, 1 },  // steps 0..2: a note held twice, accented
        { 96, 120, 40, 70, 1 }, // step 4
        { 120, 130, 50, 90, 1 },
    }));
    // The 28 keeps the file from counting as drums, and the median of 28, 40 and 50 is 40, so it
    // goes to the bass.
    const auto& b = track(vlk::kBass);
    EXPECT_EQ(b.length, 16);
    EXPECT_EQ(b.steps[0].gate, vlk::kNote);
    EXPECT_EQ(b.steps[0].notes[0], 28);
    EXPECT_EQ(b.steps[0].noteCount, 1);
    EXPECT_EQ(b.steps[0].velocity, 110);
    EXPECT_EQ(b.steps[0].accent, 1);
    // The first note ends at tick 72, before the next starts at 96, so there is nothing to slide
    // into.
    EXPECT_EQ(b.steps[0].slide, 0);
    for (int s : { 1, 2 })
    {
        EXPECT_EQ(b.steps[s].gate, vlk::kTie) << s;
        // A tie carries the pitch of the note it holds.
        EXPECT_EQ(b.steps[s].notes[0], 28) << s;
    }
    // Tick 72 is where the note ends, so step 3 itself is no longer held.
    EXPECT_EQ(b.steps[3].gate, vlk::kRest);
    EXPECT_EQ(b.steps[4].notes[0], 40);
    EXPECT_EQ(b.steps[4].velocity, 70);
    EXPECT_EQ(b.steps[4].accent, 0);
    // This note lasts 10 ticks, less than half a step, but still gets a step of its own.
    EXPECT_EQ(b.steps[5].notes[0], 50);
    EXPECT_EQ(b.steps[7].gate, vlk::kRest);
    expectOnlyReplaced(vlk::kBass);
}

TEST_F(MidiImport, OverlappingNotesBecomeSlides)
{
    import(makeMidiFile({
        { 0, 144, 30, 100, 1 },  // steps 0..5, but the next note starts at step 3
        { 72, 120, 33, 100, 1 }, // steps 3..4
    }));
    // The second note covers ticks 72 to 120, which is steps 3 and 4. It takes those two steps
    // over and leaves the rest of the longer note as it was.
    const auto& b = track(vlk::kBass);
    EXPECT_EQ(b.steps[0].slide, 1); // glides into the note that cuts it
    EXPECT_EQ(b.steps[1].gate, vlk::kTie);
    EXPECT_EQ(b.steps[2].gate, vlk::kTie);
    EXPECT_EQ(b.steps[3].gate, vlk::kNote);
    EXPECT_EQ(b.steps[3].notes[0], 33);
    // No later note starts before the second one ends, so it does not slide.
    EXPECT_EQ(b.steps[3].slide, 0);
    EXPECT_EQ(b.steps[4].gate, vlk::kTie);
    EXPECT_EQ(b.steps[4].notes[0], 33);
    EXPECT_EQ(b.steps[5].gate, vlk::kTie); // still held from the first note
    EXPECT_EQ(b.steps[6].gate, vlk::kRest);
}

TEST_F(MidiImport, NotesOnOneStepFormChordsOnLeadOnly)
{
    // Acid and bass play one note at a time, so a stack keeps the first note in the file, whatever
    // its pitch. The median still uses the whole stack: 30, 50, 53 has median 50 and goes to acid,
    // though just the 30 is kept.
    const struct
    {
        std::vector<int> notes;
        int target;
        std::vector<int> kept;
    } cases[] = {
        { { 84, 88 }, vlk::kLead, { 84, 88 } },
        { { 84, 88, 91, 95, 98 }, vlk::kLead, { 84, 88, 91, 95 } }, // at most four
        { { 30, 50, 53 }, vlk::kAcid, { 30 } },                     // the first in the file stays
        { { 30, 33 }, vlk::kBass, { 30 } },
    };
    for (const auto& c : cases)
    {
        SetUp();
        std::vector<FileNote> notes;
        // All notes start at tick 24, so the whole stack falls on step 1.
        for (int n : c.notes)
            notes.push_back({ 24, 48, n, 100, 1 });
        import(makeMidiFile(notes));
        const auto& s = track(c.target).steps[1];
        // Stops on a wrong count before the loop compares the notes one by one.
        ASSERT_EQ(s.noteCount, c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(s.notes[i], c.kept[i]);
        expectOnlyReplaced(c.target);
    }
}

TEST_F(MidiImport, FilesWithNothingToImportChangeNothing)
{
    juce::MidiMessageSequence controllersOnly;
    controllersOnly.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100));
    // A note-on with velocity 0 is a note-off in MIDI, so this file has events but no note.
    controllersOnly.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0)).withTimeStamp(10));
    juce::MidiFile noNotes;
    noNotes.setTicksPerQuarterNote(96);
    noNotes.addTrack(controllersOnly);

    juce::MidiFile noTracks;
    noTracks.setTicksPerQuarterNote(96);

    // The track chunk declares 100 bytes and only four follow, so the header is sound but the
    // track can't be read in full.
    const auto validHeaderBadTrack = writeBytes(
        { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 100, 0, 0x90, 60, 100 },
        scratch.file("truncated.mid"));

    // Covers what can go wrong at each stage: no file, no bytes, not MIDI, a truncated track,
    // times not in beats, no notes and no tracks. The same processor takes them in turn, so a
    // change made by one would also show in those after it.
    const juce::File files[] = {
        scratch.file("missing.mid"),
        writeBytes({}, scratch.file("empty.mid")),
        writeBytes({ 'h', 'e', 'l', 'l', 'o' }, scratch.file("text.mid")),
        validHeaderBadTrack,
        // 25 frames a second, 40 ticks a frame: times that are not in beats.
        writeBytes({ 'M', 'T', 'h', 'd', 0,  0, 0,    6,  0,   0,  0,    1,  0xE7, 0x28, 'M',  'T',  'r',
                     'k', 0,   0,   0,   12, 0, 0x90, 60, 100, 10, 0x80, 60, 0,    0,    0xFF, 0x2F, 0 },
                   scratch.file("smpte.mid")),
        writeMidiFile(noNotes, scratch.file("nonotes.mid")),
        writeMidiFile(noTracks, scratch.file("notracks.mid")),
    };
    for (const auto& f : files)
    {
        processor.importMidiFile(f);
        // Compares the entire pattern, including tempo and swing, since no track may be replaced
        // here.
        EXPECT_TRUE(sameBytes(processor.engine.pattern, before)) << f.getFileName();
        EXPECT_FALSE(processor.isSuspended());
    }
}

TEST_F(MidiImport, FilesLargerThanTheLimitAreNotRead)
{
    // A valid file padded with a long text event, once exactly at the limit
    // and once a byte over it.
    auto paddedFile = [this](size_t textBytes, const juce::String& name) {
        // Note 90 lies above the drum range, so a successful import shows up on the lead.
        auto midi = makeMidiFile({ { 0, 24, 90, 100, 1 } });
        juce::MidiMessageSequence seq(*midi.getTrack(0));
        seq.addEvent(
            juce::MidiMessage::textMetaEvent(1, juce::String::repeatedString("x", static_cast<int>(textBytes))));
        juce::MidiFile padded;
        padded.setTicksPerQuarterNote(96);
        padded.addTrack(seq);
        return writeMidiFile(padded, scratch.file(name));
    };
    // A MIDI length field grows with its value. From 2,097,152 up it takes four bytes, so the
    // probe has to be above that for its overhead to hold for the larger files as well.
    const size_t probe = 3000000;
    const auto overhead = static_cast<size_t>(paddedFile(probe, "probe.mid").getSize()) - probe;

    const auto atLimit = paddedFile(vlkexport::kMaxImportFileBytes - overhead, "at.mid");
    const auto overLimit = paddedFile(vlkexport::kMaxImportFileBytes - overhead + 1, "over.mid");
    // Confirms that the overhead measured with the probe still fits at this size; otherwise the
    // two files would not lie on either side of the limit.
    ASSERT_EQ(static_cast<size_t>(atLimit.getSize()), vlkexport::kMaxImportFileBytes);

    // The oversized file goes first, while the pattern still equals the snapshot.
    processor.importMidiFile(overLimit);
    EXPECT_TRUE(sameBytes(processor.engine.pattern, before));
    processor.importMidiFile(atLimit);
    EXPECT_EQ(track(vlk::kLead).steps[0].notes[0], 90);
    expectOnlyReplaced(vlk::kLead);
}

TEST_F(MidiImport, CraftedTimesAndBytesStayInsideTheTrack)
{
    // Deltas of the largest size a file can hold push notes far past the
    // pattern; a data byte with its top bit set is not a note number.
    const auto crafted =
        writeBytes({ 'M',  'T',  'h',  'd',  0,    0,    0,    6, 0,  0,    0,    1,    0,
                     96,   'M',  'T',  'r',  'k',  0,    0,    0, 26, 0x00, 0x90, 0xC8, 0x64, // note "200" at tick 0
                     0x30, 0x80, 0xC8, 0x00,                                                  // its note-off at tick 48
                     0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x50, 0x64,                                // a note at tick 2^28 - 1
                     0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x51, 0x64,                                // and one at twice that
                     0x00, 0xFF, 0x2F, 0x00 },
                   scratch.file("crafted.mid"));
    processor.importMidiFile(crafted);

    const auto& lead = track(vlk::kLead);
    // The distant notes still count towards the end of the file, so the length reaches its maximum
    // of four bars.
    EXPECT_EQ(lead.length, 64);
    EXPECT_EQ(lead.steps[0].gate, vlk::kNote);
    // The byte 0xC8 is 200 and is limited to 127. Masking off the top bit would have given 72.
    EXPECT_EQ(lead.steps[0].notes[0], 127);
    EXPECT_EQ(lead.steps[1].gate, vlk::kTie);
    // The distant notes are dropped, not moved to the last step, so nothing follows the two steps
    // of the first note.
    for (int s = 2; s < vlk::kMaxSteps; ++s)
        EXPECT_EQ(lead.steps[s].gate, vlk::kRest) << s;
    expectOnlyReplaced(vlk::kLead);
}

TEST(MidiImportTrack, TimesOutsideAnyPatternAreDroppedBeforeConversion)
{
    juce::MidiMessageSequence seq;
    // Adds the on and the off as given, without checking their order or range, so that impossible
    // times reach the importer.
    auto note = [&seq](double on, double off, int n) {
        seq.addEvent(juce::MidiMessage::noteOn(1, n, static_cast<juce::uint8>(100)).withTimeStamp(on));
        seq.addEvent(juce::MidiMessage::noteOff(1, n, static_cast<juce::uint8>(0)).withTimeStamp(off));
    };
    // Converting a double that does not fit an int is undefined behaviour in C++, so times like
    // these must be ruled out while they are still doubles.
    note(-1.0e300, -1.0e299, 90);
    note(-13.0, -12.0, 91);  // -0.54 steps: rounds to -1
    note(48.0, 1.0e300, 92); // step 2, held to the end
    note(1.0e300, 1.0e301, 93);
    note(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 94);
    note(std::numeric_limits<double>::quiet_NaN(), 10.0, 95);
    juce::MidiFile file;
    file.setTicksPerQuarterNote(96);
    file.addTrack(seq);

    const auto imported = vlkexport::importTrack(file);
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->trackIndex, vlk::kLead);
    EXPECT_EQ(imported->track.length, 64);
    // Only note 92 remains: tick 48 is step 2, and its huge end is cut at the pattern's 64 steps,
    // so ties fill steps 3 to 63. The note at -13 must not be pulled up to step 0.
    for (int s = 0; s < vlk::kMaxSteps; ++s)
        EXPECT_EQ(imported->track.steps[s].gate, s < 2 ? vlk::kRest : (s == 2 ? vlk::kNote : vlk::kTie)) << s;
    EXPECT_EQ(imported->track.steps[2].notes[0], 92);
}

TEST(MidiImportPairing, EndsMatchJuceNotePairingOnOverlappingNotes)
{
    // Random note-ons, note-offs and zero-velocity note-ons on a few keys,
    // with repeats and missing offs: the linear pairing must end every note
    // where JUCE's own pairing ends it.
    juce::Random random(1234);
    juce::MidiMessageSequence seq;
    for (int i = 0; i < 3000; ++i)
    {
        // Two channels with four keys each share 3000 events within 5000 ticks, so repeated notes
        // and events on the same tick are frequent.
        const int ch = 1 + random.nextInt(2), note = 60 + random.nextInt(4), tick = random.nextInt(5000);
        const int kind = random.nextInt(3);
        auto m = kind == 0   ? juce::MidiMessage::noteOn(ch, note, static_cast<juce::uint8>(1 + random.nextInt(127)))
                 : kind == 1 ? juce::MidiMessage::noteOff(ch, note, static_cast<juce::uint8>(0))
                             : juce::MidiMessage::noteOn(ch, note, static_cast<juce::uint8>(0));
        seq.addEvent(m.withTimeStamp(tick));
    }
    juce::MidiFile source;
    source.setTicksPerQuarterNote(96);
    source.addTrack(seq);
    juce::MemoryOutputStream bytes;
    source.writeTo(bytes, 1);

    // Both readings parse the same bytes and differ in one flag: whether JUCE matches note-offs
    // itself while reading. The stream does not copy the data, so the bytes must outlive it.
    auto read = [&bytes](bool juceMatching) {
        juce::MidiFile f;
        juce::MemoryInputStream in(bytes.getData(), bytes.getDataSize(), false);
        EXPECT_TRUE(f.readFrom(in, juceMatching));
        return f;
    };
    // Uses the unmatched reading, so the result owes nothing to JUCE's own pairing.
    const auto ours = vlkexport::collectNotes(read(false));
    const auto juceFile = read(true);

    const auto& paired = *juceFile.getTrack(0);
    std::vector<std::pair<double, double>> reference;
    for (int i = 0; i < paired.getNumEvents(); ++i)
    {
        const auto& m = paired.getEventPointer(i)->message;
        if (! m.isNoteOn())
            continue;
        const double start = m.getTimeStamp() / 24.0;
        // Gives -1 for a note that has no note-off, and such a note is then expected to last half
        // a step.
        const int off = paired.getIndexOfMatchingKeyUp(i);
        reference.push_back(
            { start, off >= 0 ? paired.getEventPointer(off)->message.getTimeStamp() / 24.0 : start + 0.5 });
    }

    ASSERT_EQ(ours.size(), reference.size());
    // About a third of the 3000 events are note-ons. This makes sure that the comparison covers
    // plenty of them and cannot pass on an empty list.
    ASSERT_GT(ours.size(), 500u);
    for (size_t i = 0; i < ours.size(); ++i)
    {
        EXPECT_EQ(ours[i].start, reference[i].first) << i;
        EXPECT_EQ(ours[i].end, reference[i].second) << i;
    }
}

TEST(MidiImportPairing, NotesPairWithinTheirOwnTrackOnly)
{
    // Both tracks use the same channel and key, so the track is all that tells the two notes
    // apart.
    juce::MidiMessageSequence first, second;
    first.addEvent(juce::MidiMessage::noteOn(1, 70, static_cast<juce::uint8>(90)).withTimeStamp(0));
    second.addEvent(juce::MidiMessage::noteOn(1, 70, static_cast<juce::uint8>(90)).withTimeStamp(24));
    second.addEvent(juce::MidiMessage::noteOff(1, 70, static_cast<juce::uint8>(0)).withTimeStamp(96));
    juce::MidiFile file;
    file.setTicksPerQuarterNote(96);
    file.addTrack(first);
    file.addTrack(second);

    const auto notes = vlkexport::collectNotes(file);
    ASSERT_EQ(notes.size(), 2u);
    // Half a step is the length given to a note without an end. Pairing across tracks would have
    // ended it at 96 / 24 = 4.
    EXPECT_EQ(notes[0].end, 0.5); // no note-off in its own track
    EXPECT_EQ(notes[1].start, 1.0);
    EXPECT_EQ(notes[1].end, 4.0);
}

TEST(MidiFileNames, MidAndMidiInAnyCase)
{
    // The extension of the last path component decides. A bare "mid" has no extension, "x.mid.txt"
    // ends in another one, and a folder called "folder.mid" does not count.
    const struct
    {
        const char* path;
        bool accepted;
    } cases[] = {
        { "/a/loop.mid", true },
        { "LOOP.MID", true },
        { "x.midi", true },
        { "x.MiDi", true },
        { "x.txt", false },
        { "x.mid.txt", false },
        { "mid", false },
        { "x.smf", false },
        { "", false },
        { "x.kar", false },
        { "/folder.mid/x.wav", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vlkexport::isMidiFileName(c.path), c.accepted) << c.path;
}

TEST(ExportNames, StyleTagTempoAndTimeOfDay)
{
    // JUCE counts months from 0, so this is in January. The last argument makes it local time, so
    // the name reads 142305 in any time zone.
    const juce::Time at(2024, 0, 1, 14, 23, 5, 0, true);
    // Style 14 still has its own tag, while 15 falls back to that of style 0. The tempo loses its
    // fraction, so 174.9 reads 174, and NaN reads 120. 30 stays 30 here, although the tempo
    // written in a MIDI file is raised to 40.
    const struct
    {
        int style;
        double bpm;
        const char* name;
    } cases[] = {
        { 0, 128.0, "VLK_ACID_128bpm_142305" },
        { 14, 140.0, "VLK_SPECTR_140bpm_142305" },
        { 15, 128.0, "VLK_ACID_128bpm_142305" },
        { 3, 174.9, "VLK_DNB_174bpm_142305" },
        { 1, 30.0, "VLK_DRILL_30bpm_142305" },
        { 0, std::numeric_limits<double>::quiet_NaN(), "VLK_ACID_120bpm_142305" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vlkexport::exportBaseName(c.style, c.bpm, at), c.name);
}
