/*
 * Draws the pads and turns mouse presses into press and release commands for the engine. The
 * lights are read from the processor's display at each paint, not from the local press; the pad
 * index kept here is what pairs a release with its press.
 */
#include "editor/views/PadView.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Language.h"
#include "editor/text/ViewTexts.h"
#include "plugin/VlkProcessor.h"

#include <algorithm>

namespace
{
const juce::Colour kLitCaption { 0xFFF3EBD8 };
const juce::Colour kUnlitFace { 0xFF1D1916 };
constexpr float kCorner = 6.0f;
} // namespace

PadView::PadView(VlkProcessor& p) : processor(p)
{
    setOpaque(false);
}

PadView::~PadView()
{
    // A pad index here means the engine was sent a press (value 1) whose release (value 0) is
    // still owed.
    if (pressed >= 0)
        processor.postCommand(vlk::Command::make(vlk::CommandKind::Pad, pressed, 0));
}

void PadView::paint(juce::Graphics& g)
{
    paintPads(g, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
              vlkui::pads::lightsFrom(processor.display()), lang::es());
}

// Takes all its state as arguments and reads no member, so a block can be drawn without a view or
// a processor.
void PadView::paintPads(juce::Graphics& g, float w, float h, const vlkui::pads::Lights& lights, bool spanish)
{
    const auto& fonts = vlkui::Fonts::get();
    for (int i = 0; i < vlkui::pads::kNumPads; ++i)
    {
        const auto r = vlkui::pads::bounds(w, h, i);
        // On a tiny view the insets outgrow the cell: a width of 20 gives cells of 5 and a pad
        // width of -1, which is skipped.
        if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
            continue;

        const bool lit = lights.lit[i];
        g.setColour(lit ? vlkui::BLOOD : kUnlitFace);
        g.fillRoundedRectangle(r, kCorner);
        g.setColour(lit ? vlkui::EMBER : vlkui::LINE);
        g.drawRoundedRectangle(r, kCorner, 1.5f);

        const auto whole = r.toNearestInt();
        // Clamped at zero, because a pad less than 8 wide or high would give the caption a
        // negative size.
        const juce::Rectangle<int> captionArea { whole.getX() + 4, whole.getY() + 4, std::max(whole.getWidth() - 8, 0),
                                                 std::max(whole.getHeight() - 8, 0) };
        g.setColour(lit ? kLitCaption : vlkui::BONE);
        g.setFont(fonts.text(15.0f, true));
        g.drawFittedText(lang::views::padCaption(i, spanish), captionArea, juce::Justification::centred, 2);

        const juce::Rectangle<float> numberArea { r.getX() + 5.0f, r.getY() + 3.0f,
                                                  std::max(r.getWidth() - 10.0f, 0.0f),
                                                  std::max(r.getHeight() - 6.0f, 0.0f) };
        g.setColour(vlkui::DIM);
        g.setFont(fonts.text(11.0f, false));
        g.drawText(lang::views::padNumber(i), numberArea, juce::Justification::topLeft, true);
    }
}

void PadView::mouseDown(const juce::MouseEvent& e)
{
    // Remembered so that the release goes to this pad even if the mouse has left it by then. A
    // press in a gap gives -1 and posts nothing.
    pressed = vlkui::pads::padAt(static_cast<float>(getWidth()), static_cast<float>(getHeight()), e.position);
    if (pressed >= 0)
        processor.postCommand(vlk::Command::make(vlk::CommandKind::Pad, pressed, 1));
    repaint();
}

void PadView::mouseUp(const juce::MouseEvent&)
{
    if (pressed >= 0)
        processor.postCommand(vlk::Command::make(vlk::CommandKind::Pad, pressed, 0));
    // Cleared once the release is posted, so the destructor does not post it a second time.
    pressed = -1;
    repaint();
}
