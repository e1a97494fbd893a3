// The stand-alone application's notice that no audio device is open: where it
// sits in the window at every scale, what a click on it does, and that PLAY
// pressed before any device runs plays once the first blocks come.

#include "EditorDriver.h"
#include "EditorInput.h"

#include "editor/look/Palette.h"
#include "editor/widgets/DeviceNotice.h"

#include <gtest/gtest.h>

using namespace vlktest;

namespace
{

// How many pixels of `area` (window pixels) are the notice's face colour.
int faceCount(const juce::Image& image, juce::Rectangle<int> area)
{
    const auto face = vlkui::BG.interpolatedWith(vlkui::BLOOD, 0.92f); // the band over a dark window
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (std::abs(c.getRed() - face.getRed()) < 24 && std::abs(c.getGreen() - face.getGreen()) < 24
                && std::abs(c.getBlue() - face.getBlue()) < 24)
                ++count;
        }
    return count;
}

} // namespace

TEST(DeviceNotice, SitsOverTheTopOfTheEyeAtEveryWindowScale)
{
    OpenEditor open;
    auto& editor = *open.editor;
    int clicks = 0;
    DeviceNotice notice([&clicks] { ++clicks; });

    notice.attachTo(editor.content);
    notice.attachTo(editor.content); // a second attach changes nothing
    EXPECT_EQ(notice.getParentComponent(), &editor.content);
    EXPECT_EQ(editor.content.getIndexOfChildComponent(&notice), editor.content.getNumChildComponents() - 1);
    EXPECT_FALSE(notice.isVisible()) << "attached hidden: only a missing device shows it";
    EXPECT_EQ(notice.getBounds(),
              juce::Rectangle<int>(DeviceNotice::kX, DeviceNotice::kY, DeviceNotice::kWidth, DeviceNotice::kHeight));

    for (const float scale : { 0.6f, 1.0f, 2.0f })
    {
        SCOPED_TRACE(scale);
        editor.setSize(juce::roundToInt(VlkEditor::kWidth * scale), juce::roundToInt(VlkEditor::kHeight * scale));
        const auto band =
            juce::Rectangle<float>(DeviceNotice::kX, DeviceNotice::kY, DeviceNotice::kWidth, DeviceNotice::kHeight)
                .transformedBy(juce::AffineTransform::scale(scale))
                .reduced(6.0f * scale)
                .toNearestInt();

        notice.setVisible(false);
        const int hidden = faceCount(snapshot(editor), band);
        notice.setVisible(true);
        const int shown = faceCount(snapshot(editor), band);
        EXPECT_GT(shown, band.getWidth() * band.getHeight() * 6 / 10) << "the band covers its place";
        EXPECT_LT(hidden, band.getWidth() * band.getHeight() / 10) << "hidden, the eye shows there";
    }
}

TEST(DeviceNotice, AClickOnItOpensTheAudioSettingsAndADragOffItDoesNot)
{
    int clicks = 0;
    DeviceNotice notice([&clicks] { ++clicks; });
    notice.setBounds(0, 0, DeviceNotice::kWidth, DeviceNotice::kHeight);

    clickAt(notice, { 300.0f, 18.0f });
    EXPECT_EQ(clicks, 1);

    // Pressed on the band, let go far off it: no click.
    notice.mouseDown(mouseEvent(notice, { 300.0f, 18.0f }, { 300.0f, 18.0f }));
    notice.mouseUp(mouseEvent(notice, { 300.0f, 18.0f }, { 900.0f, 300.0f }));
    EXPECT_EQ(clicks, 1);
}

TEST(DeviceNotice, PlayPressedBeforeAnyAudioDeviceStartsOnceBlocksCome)
{
    OpenEditor open(false); // a stand-alone application with no device: no prepare, no blocks
    click(open.editor->play);
    // Without audio the message thread takes the press at its next tick: the
    // window shows the engine playing, silent until a device runs it.
    for (int waited = 0; waited < 1000 && open.processor->engine.hasPendingCommands(); waited += 10)
        runMessageLoop(10);
    EXPECT_TRUE(open.processor->display().playing());

    prepare(*open.processor); // a device is chosen
    const auto audio = render(*open.processor, 48000, 512);
    EXPECT_TRUE(open.processor->display().playing());
    EXPECT_GT(audio.getMagnitude(0, audio.getNumSamples()), 0.01f);
}
