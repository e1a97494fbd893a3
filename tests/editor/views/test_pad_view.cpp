// The pad view: what presses and releases post, which pads light from the
// engine (including pads played from MIDI), and the captions.

#include "EditorInput.h"
#include "ViewTestSupport.h"

#include "editor/look/Palette.h"
#include "editor/text/ViewTexts.h"
#include "editor/views/PadGeometry.h"
#include "editor/views/PadView.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using vlk::CommandKind;
using vlktest::fields;

// The pad block at its window size: cells of 63.5 x 70, each pad inset 3, so
// pad 0 spans x 3 .. 60.5, y 3 .. 67 and pad 7 x 193.5 .. 251, y 73 .. 137.
constexpr int kW = 254, kH = 140;

// One click position and the pad it must hit; the same point serves for press and release.
struct PressCase
{
    const char* name;
    float x, y;
    int pad; // -1: none
};

TEST(PadView, PressAndReleasePostThePadUnderTheMouseAndMarginsNothing)
{
    // The processor is created before the view because PadView holds on to it and posts through
    // it, so it must also be destroyed after the view.
    auto processor = viewtest::preparedProcessor();
    PadView pads(*processor);
    pads.setBounds(0, 0, kW, kH);

    // Hit areas are half-open: pad 7 starts at x 193.5, which still counts, and ends at 251, which
    // already belongs to the margin. Points between pads must not snap to a neighbour.
    const PressCase cases[] = {
        { "centre of MUTE DRUMS", 31.0f, 35.0f, 0 },
        { "centre of MUTE ACID", 95.0f, 35.0f, 1 },
        { "top-left corner of pad 7, inclusive", 193.5f, 73.0f, 7 },
        { "just inside pad 7's far corner", 250.9f, 136.9f, 7 },
        { "right edge of pad 7, exclusive", 251.0f, 100.0f, -1 },
        { "margin between pads 0 and 1", 63.0f, 30.0f, -1 },
        { "margin between the rows", 30.0f, 70.0f, -1 },
        { "outer margin", 1.0f, 1.0f, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pads.mouseDown(vlktest::mouseEventAt(pads, { c.x, c.y }));
        EXPECT_EQ(pads.pressedPad(), c.pad);
        // Taking the posted commands empties the queue, so the press and the release are checked
        // apart and nothing carries over into the next case.
        const auto down = vlktest::takePostedFields(*processor);
        pads.mouseUp(vlktest::mouseEventAt(pads, { c.x, c.y }));
        EXPECT_EQ(pads.pressedPad(), -1);
        const auto up = vlktest::takePostedFields(*processor);
        if (c.pad < 0)
        {
            // A press that misses must leave nothing behind for the release to post either.
            EXPECT_TRUE(down.empty());
            EXPECT_TRUE(up.empty());
        }
        else
        {
            // The last field is the held state, 1 for down and 0 for up.
            EXPECT_EQ(down, std::vector { fields(CommandKind::Pad, c.pad, 1) });
            EXPECT_EQ(up, std::vector { fields(CommandKind::Pad, c.pad, 0) });
        }
    }
}

TEST(PadView, ReleaseGoesToThePressedPadWhereverTheMouseIs)
{
    auto processor = viewtest::preparedProcessor();
    PadView pads(*processor);
    pads.setBounds(0, 0, kW, kH);

    // Pad 5 is pressed each time, then let go over another pad, in the outer margin and outside
    // the view altogether. A release sent to the pad under the mouse would leave pad 5 held in the
    // engine.
    const auto stutter = vlkui::pads::bounds(kW, kH, 5).getCentre();
    for (const auto releaseAt : { vlkui::pads::bounds(kW, kH, 6).getCentre(), juce::Point<float>(1.0f, 1.0f),
                                  juce::Point<float>(500.0f, -20.0f) })
    {
        pads.mouseDown(vlktest::mouseEventAt(pads, stutter));
        pads.mouseUp(vlktest::mouseEventAt(pads, releaseAt));
        EXPECT_EQ(vlktest::takePostedFields(*processor),
                  (std::vector { fields(CommandKind::Pad, 5, 1), fields(CommandKind::Pad, 5, 0) }));
    }
}

TEST(PadView, ClosingTheViewWhileAPadIsHeldReleasesIt)
{
    auto processor = viewtest::preparedProcessor();
    {
        // The inner scope destroys the view with no mouseUp, so the second command can only come
        // from the view's own teardown. The processor outlives it and still has the queue to
        // inspect.
        PadView pads(*processor);
        pads.setBounds(0, 0, kW, kH);
        pads.mouseDown(vlktest::mouseEventAt(pads, vlkui::pads::bounds(kW, kH, 4).getCentre()));
    }
    EXPECT_EQ(vlktest::takePostedFields(*processor),
              (std::vector { fields(CommandKind::Pad, 4, 1), fields(CommandKind::Pad, 4, 0) }));
}

// Indices of the lit pads in ascending order, read from the engine's published display rather than
// from a PadView, so expected lists must be sorted too.
std::vector<int> litPads(const VlkProcessor& processor)
{
    const auto lights = vlkui::pads::lightsFrom(processor.display());
    std::vector<int> lit;
    for (int i = 0; i < vlkui::pads::kNumPads; ++i)
        if (lights.lit[i])
            lit.push_back(i);
    return lit;
}

TEST(PadView, PadsLightFromTheEngineIncludingMidiHeldPads)
{
    auto processor = viewtest::preparedProcessor();
    EXPECT_EQ(litPads(*processor), std::vector<int> {});

    // FILL and BUILD/DROP held from a pad controller (notes 40 and 42, channel 10).
    vlktest::render(*processor, 512, 512,
                    { { 0, juce::MidiMessage::noteOn(10, 40, 1.0f) }, { 0, juce::MidiMessage::noteOn(10, 42, 1.0f) } });
    // Notes 40 and 42 land on pads 4 and 6, that is, note minus 36.
    EXPECT_EQ(litPads(*processor), (std::vector { 4, 6 }));

    vlktest::render(*processor, 512, 512, { { 0, juce::MidiMessage::noteOff(10, 40) } });
    EXPECT_EQ(litPads(*processor), std::vector { 6 });
    // Pad 6 is let go here so that the next check sees the mute light alone.
    vlktest::render(*processor, 512, 512, { { 0, juce::MidiMessage::noteOff(10, 42) } });

    // MUTE ACID stays lit while the track stays muted, after the pad is let go.
    processor->postCommand(vlk::Command::make(CommandKind::Pad, 1, 1));
    // Press and release both wait for the same block, so by the time the display is published the
    // pad is up and only the mute can keep it lit.
    processor->postCommand(vlk::Command::make(CommandKind::Pad, 1, 0));
    viewtest::runBlock(*processor);
    EXPECT_EQ(litPads(*processor), std::vector { 1 });

    // NEXT PHRASE lights while an audition runs, held or not.
    processor->postCommand(vlk::Command::make(CommandKind::NextPhrases));
    viewtest::runBlock(*processor);
    // Pad 7 was never pressed: the command alone started the audition. Pad 1 is still in the list
    // because the acid track is still muted.
    EXPECT_EQ(litPads(*processor), (std::vector { 1, 7 }));
}

TEST(PadView, LitPadsArePaintedInBlood)
{
    auto processor = viewtest::preparedProcessor();
    vlktest::render(*processor, 512, 512, { { 0, juce::MidiMessage::noteOn(11, 41, 1.0f) } }); // STUTTER

    PadView pads(*processor);
    pads.setBounds(0, 0, kW, kH);
    // The image starts fully transparent, so a pad that is never painted fails the colour check.
    juce::Image image(juce::Image::ARGB, kW, kH, true);
    {
        // The Graphics object has to go out of scope before pixels are read, since drawing may
        // only be complete once its context is destroyed.
        juce::Graphics g(image);
        pads.paintEntireComponent(g, false);
    }
    for (int i = 0; i < vlkui::pads::kNumPads; ++i)
    {
        // Inside the face, clear of the caption, the number and the rounded corners.
        const auto r = vlkui::pads::bounds(kW, kH, i);
        const auto face = image.getPixelAt(juce::roundToInt(r.getX() + 10.0f), juce::roundToInt(r.getBottom() - 6.0f));
        // Checking the unlit pads for the dark face as well catches a light drawn on the wrong
        // pad.
        EXPECT_TRUE(viewtest::colourNear(face, i == 5 ? vlkui::BLOOD : juce::Colour(0xFF1D1916))) << "pad " << i;
    }
}

TEST(PadView, CaptionsInBothLanguages)
{
    struct
    {
        int pad;
        bool spanish;
        const char* caption;
    } const cases[] = {
        { 0, false, "MUTE DRUMS" },   { 0, true, "SILENCIA BATERÍA" }, { 1, true, "SILENCIA ACID" },
        { 2, true, "SILENCIA BAJO" }, { 3, true, "SILENCIA MELODÍA" }, { 6, true, "BUILD/DROP" },
        { 7, false, "NEXT PHRASE" },  { 7, true, "SIGUIENTE FRASE" },
    };
    // Captions with accents, such as MELODÍA, must be decoded with fromUTF8, because a plain char
    // pointer is taken as ASCII by juce::String.
    for (const auto& c : cases)
        EXPECT_EQ(lang::views::padCaption(c.pad, c.spanish), juce::String::fromUTF8(c.caption)) << c.pad;
    // Pads are numbered from 1 on screen but from 0 in the code.
    EXPECT_EQ(lang::views::padNumber(0), "PAD 1");
    EXPECT_EQ(lang::views::padNumber(7), "PAD 8");
}

} // namespace
