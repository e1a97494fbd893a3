// Dragging the pattern out (one file per gesture, none for a click) and
// dropping a MIDI file in.

#include "EditorDriver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Counts the files the button hands to the system instead of dragging them.
struct CountingDragButton : DragMidiButton
{
    using DragMidiButton::DragMidiButton;
    std::vector<juce::File> files;
    // The end-of-drag callback of the latest drag, kept so that the test chooses when the system
    // drag ends. Each new drag replaces it.
    std::function<void()> finish;

    // Records the file and returns without calling `finished`, so the button goes on dragging
    // until a release or a call to `finish` ends the gesture.
    void startExternalDrag(const juce::File& file, std::function<void()> finished) override
    {
        files.push_back(file);
        finish = std::move(finished);
    }
};

// Sends one move whose press point stays at (10, 10), so `dx` is the whole distance from the press
// and not a step from the last move.
void drag(DragMidiButton& b, float dx)
{
    b.mouseDrag(vlktest::mouseEvent(b, { 10.0f, 10.0f }, { 10.0f + dx, 10.0f }));
}
void release(DragMidiButton& b)
{
    b.mouseUp(vlktest::mouseEvent(b, { 10.0f, 10.0f }, { 10.0f, 10.0f }, {}));
}

// Writes the notes end to end, each 24 ticks long at 96 ticks to the quarter, which is a
// sixteenth. Four notes start at 0, 24, 48 and 72 and end at 96.
juce::File writeMidi(const juce::File& file, std::initializer_list<int> notes)
{
    juce::MidiMessageSequence seq;
    double t = 0.0;
    for (int n : notes)
    {
        seq.addEvent(juce::MidiMessage::noteOn(1, n, static_cast<juce::uint8>(100)), t);
        seq.addEvent(juce::MidiMessage::noteOff(1, n), t + 24.0);
        t += 24.0;
    }
    seq.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    midi.addTrack(seq);
    juce::FileOutputStream out(file);
    // A FileOutputStream opens an existing file at its end, so the position is reset and the rest
    // cut off; otherwise the new data would follow the old.
    out.setPosition(0);
    out.truncate();
    midi.writeTo(out);
    return file;
}
} // namespace

TEST(EditorDragOut, AClickOrASmallMoveMakesNoFile)
{
    vlktest::OpenEditor w;
    for (bool audio : { false, true })
    {
        CountingDragButton b(*w.processor, audio);
        b.setBounds(0, 0, 64, 30);
        // Every move is measured from the same press, so the furthest is 5.4 pixels. The next test
        // gets its file at 6, which puts the drag threshold between the two.
        for (float dx : { 0.0f, 3.0f, 5.0f, 5.4f })
            drag(b, dx);
        EXPECT_TRUE(b.files.empty()) << audio;
        EXPECT_FALSE(b.isDragging());
    }
}

TEST(EditorDragOut, OneGestureMakesExactlyOneFileOfItsKind)
{
    vlktest::OpenEditor w;
    for (bool audio : { false, true })
    {
        CountingDragButton b(*w.processor, audio);
        b.setBounds(0, 0, 64, 30);
        drag(b, 6.0f);
        // These further moves belong to the gesture that already made its file, so they must not
        // render another.
        drag(b, 20.0f);
        drag(b, 40.0f);
        ASSERT_EQ(b.files.size(), 1u) << audio;
        EXPECT_TRUE(b.isDragging());
        // A copy, not a reference: the second drag pushes onto the vector, which may move its
        // elements.
        const auto file = b.files[0];
        EXPECT_TRUE(file.existsAsFile());
        EXPECT_EQ(file.getFileExtension(), audio ? ".wav" : ".mid");
        EXPECT_GT(file.getSize(), 0);

        // Releasing ends the gesture: the next one renders again.
        release(b);
        EXPECT_FALSE(b.isDragging());
        drag(b, 8.0f);
        EXPECT_EQ(b.files.size(), 2u);

        // So does the end of the system drag.
        b.finish();
        EXPECT_FALSE(b.isDragging());
        file.deleteFile();
        b.files[1].deleteFile();
    }
}

TEST(EditorDragOut, TheWindowsButtonsAreOneOfEachKindWithTheirTooltips)
{
    vlktest::OpenEditor w(false);
    EXPECT_FALSE(w.editor->dragMidi.isAudio());
    EXPECT_TRUE(w.editor->dragWav.isAudio());
    EXPECT_EQ(w.editor->dragMidi.getTooltip(), "Drag the pattern onto a MIDI track (one channel)");
    EXPECT_EQ(w.editor->dragWav.getTooltip(), "Drag the pattern as audio onto a track (it loops)");
    EXPECT_EQ(w.editor->dragMidi.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
}

TEST(EditorDrop, OnlyMidiFileNamesAreWelcome)
{
    vlktest::OpenEditor w(false);
    struct Case
    {
        juce::StringArray files;
        bool wanted;
    };
    // Case does not matter and one MIDI name among several is enough. Only the last extension
    // counts, so "a.mid.wav" is refused, as are a relative path and an empty list.
    const Case cases[] = {
        { { "/tmp/a.mid" }, true },
        { { "/tmp/A.MID" }, true },
        { { "/tmp/b.midi" }, true },
        { { "/tmp/b.Midi" }, true },
        { { "/tmp/notes.txt", "/tmp/loop.mid" }, true },
        { { "/tmp/notes.txt" }, false },
        { { "/tmp/mid" }, false },
        { { "/tmp/a.mid.wav" }, false },
        { { "relative.mid" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(w.editor->isInterestedInFileDrag(c.files), c.wanted) << c.files.joinIntoString(",");
}

TEST(EditorDrop, DroppingAMidiFileImportsItAndATextFileDoesNothing)
{
    vlktest::OpenEditor w;
    const juce::TemporaryFile dir;
    ASSERT_TRUE(dir.getFile().createDirectory());
    const auto upper = writeMidi(dir.getFile().getChildFile("LINE.MID"), { 84, 86, 88, 91 });
    // Real MIDI data under a .txt name: only the name can be the reason for refusing it, and its
    // different notes would show if it were imported.
    const auto text = writeMidi(dir.getFile().getChildFile("line.txt"), { 40, 41, 42, 43 });

    const auto before = w.processor->engine.pattern;
    w.editor->filesDropped({ text.getFullPathName() }, 10, 10);
    EXPECT_EQ(std::memcmp(&before, &w.processor->engine.pattern, sizeof before), 0);

    // The text file comes first, so the drop has to pass over it to reach the MIDI file. Steps 0
    // and 1 then hold 84 and 86, so 24 ticks make one step.
    w.editor->filesDropped({ text.getFullPathName(), upper.getFullPathName() }, 10, 10);
    const auto& lead = w.processor->engine.pattern.tracks[vlk::kLead];
    EXPECT_EQ(lead.length, 16);
    EXPECT_EQ(lead.steps[0].notes[0], 84);
    EXPECT_EQ(lead.steps[1].notes[0], 86);
    EXPECT_EQ(
        std::memcmp(&before.tracks[vlk::kDrums], &w.processor->engine.pattern.tracks[vlk::kDrums], sizeof(vlk::Track)),
        0);
    // The folder is removed with its contents here, because the plain delete in TemporaryFile's
    // destructor cannot remove a folder that still holds files.
    dir.getFile().deleteRecursively();
}
