// The pattern written as a MIDI file and read back with JUCE.

#include "ExportSupport.h"
#include "export/MidiExport.h"
#include "plugin/VlkProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

using namespace vlktest;

namespace
{

// Puts step patterns into the processor, writes them as MIDI files and compares what JUCE reads
// back with hand-worked events. The fixture's noteEvents exports a pattern, reads the single track
// and flattens its note messages into this struct, so a whole file can be compared as one list in
// file order. Ticks follow from 96 per quarter and four steps per quarter: step n starts at tick
// 24 * n. The file names, failed writes and the one-track-per-part file are tested by calling the
// processor directly. Exporting replaces the processor's current pattern, so a test that exports
// twice must set it again.
struct NoteEvent
{
    int tick;
    bool on;
    int note;
    int velocity;
    int channel;
    bool operator==(const NoteEvent& o) const
    {
        return tick == o.tick && on == o.on && note == o.note && velocity == o.velocity && channel == o.channel;
    }
};

// GoogleTest prints failing lists through this operator, which it finds because it sits in the
// same namespace as the struct.
std::ostream& operator<<(std::ostream& os, const NoteEvent& e)
{
    return os << (e.on ? "on " : "off ") << e.note << " v" << e.velocity << " @" << e.tick << " ch" << e.channel;
}

class MidiExport : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    VlkProcessor processor;

    // Exports `pattern` through the processor and reads the file back.
    juce::MidiFile exportPattern(const vlk::Pattern& pattern)
    {
        // The pattern goes straight into the engine. The exporter therefore also sees values that
        // are out of range, which the foreign-state tests depend on.
        processor.engine.pattern = pattern;
        const auto target = scratch.file("out.mid");
        // EXPECT rather than ASSERT, since an ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(processor.writeMidiFileTo(target));
        bool ok = false;
        auto midi = readMidi(target, &ok);
        EXPECT_TRUE(ok);
        return midi;
    }

    std::vector<NoteEvent> noteEvents(const vlk::Pattern& pattern)
    {
        const auto midi = exportPattern(pattern);
        std::vector<NoteEvent> out;
        // Returning here keeps getTrack(0) from giving a null pointer that the code below would
        // dereference.
        if (midi.getNumTracks() != 1)
        {
            ADD_FAILURE() << "expected one track";
            return out;
        }
        const auto& seq = *midi.getTrack(0);
        for (int i = 0; i < seq.getNumEvents(); ++i)
        {
            const auto& m = seq.getEventPointer(i)->message;
            // A note-on with velocity 0 counts as a note-off in JUCE, so it is recorded as one.
            // Offs get velocity 0 here whatever the file says, so release velocity is not
            // compared.
            if (m.isNoteOnOrOff())
                out.push_back({ static_cast<int>(m.getTimeStamp()), m.isNoteOn(), m.getNoteNumber(),
                                m.isNoteOn() ? m.getVelocity() : 0, m.getChannel() });
        }
        return out;
    }
};

std::vector<NoteEvent> onsOnly(const std::vector<NoteEvent>& events)
{
    // File order is kept, so callers can still check how notes on the same tick are arranged.
    std::vector<NoteEvent> out;
    for (const auto& e : events)
        if (e.on)
            out.push_back(e);
    return out;
}

} // namespace

TEST_F(MidiExport, AllRestPatternIsExactlyTempoNameAndEnd)
{
    processor.engine.pattern = restPattern(); // 128 bpm
    const auto target = scratch.file("rest.mid");
    ASSERT_TRUE(processor.writeMidiFileTo(target));

    juce::MemoryBlock bytes;
    ASSERT_TRUE(target.loadFileAsData(bytes));
    // The track length of 21 is 7 bytes of tempo, 10 of name and 4 of end marker, each counted
    // with its zero delta. The tempo 0x07270E is 468750, or 60,000,000 / 128. Comparing raw bytes
    // also pins the header and chunk sizes, which reading through JUCE would not show.
    const std::vector<juce::uint8> expected = {
        'M', 'T',  'h',  'd', 0,    0,    0,    6,   0,   1,   0, 1, 0, 96, // format 1, one track, 96 per quarter
        'M', 'T',  'r',  'k', 0,    0,    0,    21,                         //
        0,   0xFF, 0x51, 3,   0x07, 0x27, 0x0E,                             // tempo 468,750 us
        0,   0xFF, 0x03, 6,   'V',  'e',  'l',  'k', 'o', 'r',              // track name
        0,   0xFF, 0x2F, 0                                                  // end of track
    };
    const auto* data = static_cast<const juce::uint8*>(bytes.getData());
    // The vector comparison includes the size, so extra bytes after the end marker fail too.
    EXPECT_EQ(std::vector<juce::uint8>(data, data + bytes.getSize()), expected);
}

TEST_F(MidiExport, TempoHasTheFortyBpmFloor)
{
    // The tempo is 60,000,000 / bpm with the fraction dropped: 174 gives 344827.59, stored as
    // 344827. 30 is raised to 40 bpm, NaN becomes 120, and 1e9 is lowered to 999, which gives
    // 60060.
    const struct
    {
        float bpm;
        double microseconds;
    } cases[] = {
        { 30.0f, 1500000 },
        { 40.0f, 1500000 },
        { 128.0f, 468750 },
        { 120.0f, 500000 },
        { 174.0f, 344827 },
        // A foreign saved pattern: no tempo the engine would not play.
        { std::numeric_limits<float>::quiet_NaN(), 500000 },
        { 1.0e9f, 60060 },
    };
    for (const auto& c : cases)
    {
        auto p = restPattern();
        p.bpm = c.bpm;
        const auto midi = exportPattern(p);
        juce::MidiMessageSequence tempos;
        // Searches the entire file, so a second tempo event at a later tick would be counted as
        // well.
        midi.findAllTempoEvents(tempos);
        ASSERT_EQ(tempos.getNumEvents(), 1) << c.bpm;
        EXPECT_EQ(tempos.getEventPointer(0)->message.getTimeStamp(), 0.0);
        EXPECT_NEAR(tempos.getEventPointer(0)->message.getTempoSecondsPerQuarterNote() * 1.0e6, c.microseconds, 1.0e-3)
            << c.bpm;
    }
}

TEST_F(MidiExport, DrumRollsSplitTheStep)
{
    // Step 2 starts at tick 48 and lasts 24. Hit i starts at 48 + 24 * i / rolls, rounded down,
    // and lasts half of 24 / rolls, also rounded down. Five rolls give offsets 0, 4, 9, 14 and 19,
    // each 2 ticks long. Zero rolls write no hit at all, even though the step is gated and its
    // lane is set.
    const struct
    {
        int rolls;
        std::vector<int> onTicks;
        int length;
    } cases[] = {
        { 1, { 48 }, 12 },
        { 2, { 48, 60 }, 6 },
        { 3, { 48, 56, 64 }, 4 },
        { 4, { 48, 54, 60, 66 }, 3 },
        { 5, { 48, 52, 57, 62, 67 }, 2 },
        { 0, {}, 0 },
    };
    for (const auto& c : cases)
    {
        auto p = restPattern();
        p.tracks[vlk::kDrums].steps[2] = drumStep(1u << vlk::kKick, 90, c.rolls);
        std::vector<NoteEvent> expected;
        for (int on : c.onTicks)
        {
            expected.push_back({ on, true, 36, 90, 1 });
            expected.push_back({ on + c.length, false, 36, 0, 1 });
        }
        auto events = noteEvents(p);
        // Sorting both lists by tick leaves the comparison independent of whether offs are written
        // beside their ons or later; the stable sort keeps equal ticks in their given order.
        std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.tick < b.tick; });
        std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.tick < b.tick; });
        EXPECT_EQ(events, expected) << "rolls " << c.rolls;
    }
}

TEST_F(MidiExport, DrumLanesAreGeneralMidiNotesAndAccentsAre120)
{
    auto p = restPattern();
    p.tracks[vlk::kDrums].steps[0] = drumStep(0xFF, 200); // a velocity above 127 from a foreign state
    // The accent sets the snare to 120 in place of the step's velocity, while the other lanes have
    // 200 limited to 127.
    p.tracks[vlk::kDrums].steps[0].accents = 1u << vlk::kSnare;
    p.tracks[vlk::kDrums].steps[1] = drumStep(1u << vlk::kCowbell, 64);
    p.tracks[vlk::kDrums].steps[1].gate = vlk::kRest; // a rest writes nothing whatever its lanes

    // Notes on one tick come in lane order, not pitch order: the open hat's 46 stands before the
    // low tom's 45. The cowbell of step 1 must be absent.
    const std::vector<NoteEvent> expected = {
        { 0, true, 36, 127, 1 }, { 0, true, 38, 120, 1 }, { 0, true, 39, 127, 1 }, { 0, true, 42, 127, 1 },
        { 0, true, 46, 127, 1 }, { 0, true, 45, 127, 1 }, { 0, true, 37, 127, 1 }, { 0, true, 56, 127, 1 },
    };
    EXPECT_EQ(onsOnly(noteEvents(p)), expected);
}

TEST_F(MidiExport, HeldNotesEndAtTheNextStepThatIsNotATie)
{
    // A note ends 4 ticks before the first step that doesn't hold it, or 2 ticks after that step
    // starts if it slides. Start 3 with no tie ends at 96 - 4 = 92, or at 96 + 2 = 98 with slide.
    // Start 14 with one tie reaches the loop end at 384, so its slide ends at 386, past the
    // pattern.
    const struct
    {
        const char* name;
        int start;
        int ties;
        bool slide;
        int offTick;
    } cases[] = {
        { "held to the end of the track", 14, 1, false, 380 },
        { "held to the end with slide", 14, 1, true, 386 },
        { "single step", 3, 0, false, 92 },
        { "single step with slide", 3, 0, true, 98 },
        { "two ties then a rest", 0, 2, false, 68 },
        { "last step alone", 15, 0, false, 380 },
    };
    for (const auto& c : cases)
    {
        auto p = restPattern();
        auto& bass = p.tracks[vlk::kBass];
        bass.steps[c.start] = noteStep(40, 90);
        bass.steps[c.start].slide = c.slide ? 1 : 0;
        // Ties extend the note without writing events of their own, so one on and one off are
        // expected however many there are.
        for (int t = 1; t <= c.ties; ++t)
            bass.steps[c.start + t] = tieStep(40);

        const std::vector<NoteEvent> expected = { { 24 * c.start, true, 40, 90, 1 }, { c.offTick, false, 40, 0, 1 } };
        EXPECT_EQ(noteEvents(p), expected) << c.name;
    }
}

TEST_F(MidiExport, SameTickEventsFollowTrackOrderDrumsFirst)
{
    // The steps are filled in from the last track to the first, and the expected notes 46, 48, 36
    // and 72 are not in pitch order. Neither sorting by pitch nor the order of assignment here
    // would pass.
    auto p = restPattern();
    p.tracks[vlk::kLead].steps[0] = noteStep(72);
    p.tracks[vlk::kBass].steps[0] = noteStep(36);
    p.tracks[vlk::kAcid].steps[0] = noteStep(48);
    p.tracks[vlk::kDrums].steps[0] = drumStep(1u << vlk::kOpenHat);

    const auto ons = onsOnly(noteEvents(p));
    // Must stop the test on a mismatch, since the lines below index the list.
    ASSERT_EQ(ons.size(), 4u);
    EXPECT_EQ(ons[0].note, 46);
    EXPECT_EQ(ons[1].note, 48);
    EXPECT_EQ(ons[2].note, 36);
    EXPECT_EQ(ons[3].note, 72);
}

TEST_F(MidiExport, StepNotesCountFromOneToFour)
{
    // The count is limited to the range 1 to 4. Zero still writes the first note, and 200 must not
    // read past the step's four note slots.
    const struct
    {
        int noteCount;
        std::vector<int> written;
    } cases[] = {
        { 0, { 60 } }, // a gated step always sounds its first note
        { 1, { 60 } },
        { 3, { 60, 64, 67 } },
        { 4, { 60, 64, 67, 71 } },
        { 200, { 60, 64, 67, 71 } }, // a foreign saved state: never past the fourth note
    };
    for (const auto& c : cases)
    {
        auto p = restPattern();
        auto s = noteStep(60, 80);
        // All four slots are filled in each case, so the count alone decides how many are written.
        s.notes[1] = 64;
        s.notes[2] = 67;
        s.notes[3] = 71;
        s.noteCount = static_cast<std::uint8_t>(c.noteCount);
        // The accent replaces velocity 80 with 120, and each note of the chord gets it.
        s.accent = 1;
        p.tracks[vlk::kLead].steps[5] = s;

        std::vector<NoteEvent> expected;
        // Step 5 starts at tick 5 * 24 = 120, and the chord's notes all start there.
        for (int n : c.written)
            expected.push_back({ 120, true, n, 120, 1 });
        EXPECT_EQ(onsOnly(noteEvents(p)), expected) << "noteCount " << c.noteCount;
    }
}

TEST_F(MidiExport, TrackLengthsFromAForeignStateAreLimited)
{
    auto p = restPattern();
    // Lengths are limited to 1 to 64 steps: 100000 becomes 64 and -7 becomes 1. An unlimited walk
    // would read beyond the track's step array.
    p.tracks[vlk::kAcid].length = 100000;
    p.tracks[vlk::kAcid].steps[63] = noteStep(50); // held to the end: the walk must stop at 64 steps
    p.tracks[vlk::kBass].length = -7;
    p.tracks[vlk::kBass].steps[0] = noteStep(33);
    p.tracks[vlk::kBass].steps[1] = noteStep(35); // beyond a length of 1

    // Step 63 starts at 63 * 24 = 1512 and its note ends at 1512 + 20 = 1532. The bass keeps step
    // 0 and loses step 1.
    const std::vector<NoteEvent> expected = {
        { 0, true, 33, 100, 1 },
        { 20, false, 33, 0, 1 },
        { 1512, true, 50, 100, 1 },
        { 1532, false, 50, 0, 1 },
    };
    EXPECT_EQ(noteEvents(p), expected);
}

TEST_F(MidiExport, SlideIntoTheSamePitchKeepsNoteOnsAndOffsPaired)
{
    // The first note overlaps the second by two ticks; the file must not gain
    // an extra note-off that would cut the second note short.
    auto p = restPattern();
    // The slide moves the first note's end from tick 20 to 26, after the second note has begun at
    // 24 on the same key.
    p.tracks[vlk::kAcid].steps[0] = noteStep(45);
    p.tracks[vlk::kAcid].steps[0].slide = 1;
    p.tracks[vlk::kAcid].steps[1] = noteStep(45);

    const std::vector<NoteEvent> expected = {
        { 0, true, 45, 100, 1 },
        { 24, true, 45, 100, 1 },
        { 26, false, 45, 0, 1 },
        { 44, false, 45, 0, 1 },
    };
    // The whole list is compared, so a fifth event would fail as well as a moved one.
    EXPECT_EQ(noteEvents(p), expected);
}

TEST_F(MidiExport, DraggedFileIsNamedAfterStyleTempoAndTime)
{
    processor.setParameterNotifying("styleA", 0.0f);
    auto p = restPattern();
    p.bpm = 128.0f;
    processor.engine.pattern = p;

    const auto file = processor.writeMidiFile();
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getParentDirectory(), VlkProcessor::tempDir());
    // The time of day isn't known in advance, so its six digits are matched by pattern and the
    // rest of the name exactly.
    EXPECT_TRUE(std::regex_match(file.getFileName().toStdString(),
                                 std::regex("VLK_ACID_128bpm_[0-2][0-9][0-5][0-9][0-5][0-9]\\.mid")))
        << file.getFileName();
    bool ok = false;
    readMidi(file, &ok);
    EXPECT_TRUE(ok);
    // This file goes to the processor's own folder and not to the scratch folder, so the test has
    // to remove it itself.
    file.deleteFile();

    processor.setParameterNotifying("styleA", 3.0f);
    // The fraction is dropped, not rounded: 174.9 must read 174.
    processor.engine.pattern.bpm = 174.9f;
    EXPECT_TRUE(processor.baseName().startsWith("VLK_DNB_174bpm_")) << processor.baseName();
}

TEST_F(MidiExport, FailedWriteLeavesNothingAndKeepsAnOldFile)
{
    auto p = restPattern();
    p.tracks[vlk::kLead].steps[0] = noteStep(70);
    processor.engine.pattern = p;

    // The parent folder does not exist. The write must fail without creating it, which the check
    // that the scratch folder is empty confirms.
    EXPECT_FALSE(processor.writeMidiFileTo(scratch.file("missing/out.mid")));
    // Here the target is an existing folder, so no file can be put in its place.
    EXPECT_FALSE(processor.writeMidiFileTo(scratch.path()));
    EXPECT_TRUE(scratch.contents().isEmpty());

    const auto target = scratch.file("out.mid");
    // A file already at the target must be replaced as a whole, so that the result reads as valid
    // MIDI and no old text remains.
    target.replaceWithText("old");
    ASSERT_TRUE(processor.writeMidiFileTo(target));
    bool ok = false;
    readMidi(target, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(scratch.contents().size(), 1); // no temporary file left behind
}

TEST_F(MidiExport, PartsFileHoldsOneTrackPerPartOnItsChannel)
{
    // Every part busy: rolls, accents, a tie, a slide, a chord.
    vlk::Pattern full = restPattern();
    full.tracks[vlk::kDrums].steps[0] = drumStep((1u << vlk::kKick) | (1u << vlk::kClosedHat), 100);
    full.tracks[vlk::kDrums].steps[0].accents = 1u << vlk::kKick;
    full.tracks[vlk::kDrums].steps[6] = drumStep(1u << vlk::kSnare, 90, 3);
    full.tracks[vlk::kAcid].steps[1] = noteStep(45);
    full.tracks[vlk::kAcid].steps[1].slide = 1;
    full.tracks[vlk::kAcid].steps[2] = noteStep(48);
    full.tracks[vlk::kBass].steps[4] = noteStep(33);
    full.tracks[vlk::kBass].steps[5].gate = vlk::kTie;
    full.tracks[vlk::kLead].steps[8] = chordStep({ 60, 64, 67 });
    full.tracks[vlk::kLead].steps[8].accent = 1;

    // Each part's track holds exactly what the one-track file writes of that part alone.
    std::vector<std::vector<NoteEvent>> alone(vlk::kNumTracks);
    // Builds the reference through the one-track export, with the other parts resting. That export
    // is checked in detail by the tests above, so here it is enough that both agree.
    for (int part = 0; part < vlk::kNumTracks; ++part)
    {
        vlk::Pattern only = restPattern();
        only.tracks[part] = full.tracks[part];
        alone[static_cast<size_t>(part)] = noteEvents(only);
    }

    struct Case
    {
        std::array<int, vlk::kNumTracks> channels;
    };
    // Entries are MIDI channels in track order, and 0 means the part is sent on no channel. The
    // second case covers channel 16, the highest, and a part without a channel.
    const Case cases[] = { { { 10, 2, 3, 1 } }, { { 16, 0, 3, 9 } } };
    for (const auto& c : cases)
    {
        // Has to be set again here, because building the references left the last single-part
        // pattern in the engine.
        processor.engine.pattern = full;
        processor.setMidiOutSettings({ c.channels, false });
        const auto target = scratch.file("parts.mid");
        ASSERT_TRUE(processor.writeMidiTracksTo(target));
        bool ok = false;
        const auto midi = readMidi(target, &ok);
        ASSERT_TRUE(ok);
        // A part without a channel still gets its track, so track numbers match part numbers in
        // any setting.
        ASSERT_EQ(midi.getNumTracks(), vlk::kNumTracks);
        EXPECT_EQ(midi.getTimeFormat(), 96);

        juce::MidiMessageSequence tempos;
        midi.findAllTempoEvents(tempos);
        // The search covers all tracks, so the tempo must not be repeated in each part.
        EXPECT_EQ(tempos.getNumEvents(), 1);

        for (int part = 0; part < vlk::kNumTracks; ++part)
        {
            SCOPED_TRACE(vlk::kTrackNames[part]);
            const auto& seq = *midi.getTrack(part);
            std::vector<NoteEvent> notes;
            juce::String name;
            for (int i = 0; i < seq.getNumEvents(); ++i)
            {
                const auto& m = seq.getEventPointer(i)->message;
                if (m.isTrackNameEvent())
                    name = m.getTextFromTextMetaEvent();
                if (m.isNoteOnOrOff())
                    notes.push_back({ static_cast<int>(m.getTimeStamp()), m.isNoteOn(), m.getNoteNumber(),
                                      m.isNoteOn() ? m.getVelocity() : 0, m.getChannel() });
            }
            EXPECT_EQ(name, vlk::kTrackNames[part]);
            const int channel = c.channels[static_cast<size_t>(part)];
            auto expected = alone[static_cast<size_t>(part)];
            if (channel == 0)
                expected.clear(); // a part on no channel keeps only its name
            // The one-track file puts its notes on channel 1. Apart from the channel, ticks, order
            // and velocities must be the same.
            for (auto& e : expected)
                e.channel = channel;
            EXPECT_EQ(notes, expected);
        }
    }
}
