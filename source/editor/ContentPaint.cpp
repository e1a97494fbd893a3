// The window's painted background: glow, frames, header, panels, captions,
// the controller hint and the status line. Texts are chosen in the current
// language at every paint.
//
// Everything but the status line is the same from paint to paint, and the
// full-window glow is the costliest thing the window draws, so it is drawn
// once per language and pixel scale into an image that later paints copy.

#include "editor/VlkEditor.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Texts.h"

#include <cmath>

namespace
{
// The strip is inset by one pixel on each side so it stays within the outline. The title box ends
// 8 pixels short of the right edge: a panel at x 20 with width 270 gives a title from 32 to 282.
void panel(juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title)
{
    const auto area = r.toFloat();
    g.setColour(vlkui::PANEL);
    g.fillRoundedRectangle(area, 5.0f);
    g.setColour(vlkui::LINE);
    g.drawRoundedRectangle(area, 5.0f, 1.0f);
    g.setColour(vlkui::BLOOD);
    g.fillRect(r.getX() + 1, r.getY(), r.getWidth() - 2, 2);
    g.setColour(vlkui::BONE);
    g.setFont(vlkui::Fonts::get().title(15.0f));
    g.drawText(title, r.getX() + 12, r.getY() + 8, r.getWidth() - 20, 18, juce::Justification::centredLeft);
}
} // namespace

void VlkEditor::Content::paint(juce::Graphics& g)
{
    const bool es = lang::es();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A zero or very large scale is drawn straight to the window, which bounds the memory the
    // image can take.
    if (scale > 0.0f && scale <= kMaxCachedScale)
    {
        // The image holds for one scale and one language. Any further input to paintBackground
        // that can change while the window is open has to join this test, or a stale picture
        // stays.
        if (background.isNull() || std::abs(scale - backgroundScale) > 1.0e-4f || es != backgroundSpanish)
        {
            // Left uncleared, since paintBackground starts by filling the whole area.
            background = juce::Image(juce::Image::RGB, juce::roundToInt(kWidth * scale),
                                     juce::roundToInt(kHeight * scale), false);
            juce::Graphics cache(background);
            // Drawing stays in layout units: at scale 1.5 a panel at x 20 lands on image pixel 30.
            cache.addTransform(juce::AffineTransform::scale(scale));
            paintBackground(cache, es);
            backgroundScale = scale;
            backgroundSpanish = es;
        }
        // The inverse scale cancels the context's own, so image pixels meet device pixels one to
        // one.
        g.drawImageTransformed(background, juce::AffineTransform::scale(1.0f / scale));
    }
    else
    {
        paintBackground(g, es);
    }

    // This text must stay inside the rectangle timerCallback repaints (700, 716, 500 by 30), or a
    // new status would show only in part.
    if (editor != nullptr)
    {
        g.setColour(vlkui::EMBER);
        g.setFont(vlkui::Fonts::get().text(16.0f, true));
        g.drawText(editor->statusText(), 720, 722, 352, 18, juce::Justification::centredRight);
    }
}

void VlkEditor::Content::paintBackground(juce::Graphics& g, bool es) const
{
    const auto& t = lang::kTexts;
    auto& fonts = vlkui::Fonts::get();
    const auto bounds = juce::Rectangle<int>(kWidth, kHeight);

    g.fillAll(vlkui::BG);
    // Radial, centred above the top edge: y -60 to 420 gives a radius of 480, and the zero-alpha
    // end lets the plain fill show through.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF2A1D17), 600.0f, -60.0f, vlkui::BG.withAlpha(0.0f), 600.0f,
                                           420.0f, true));
    g.fillRect(bounds);

    g.setColour(vlkui::LINE);
    g.drawRect(bounds.reduced(6), 1);
    g.setColour(vlkui::BLOOD.withAlpha(static_cast<juce::uint8>(0x40)));
    g.drawRect(bounds.reduced(10), 1);

    const bool notesOnly = editor != nullptr && ! editor->makesSound();
    g.setColour(vlkui::BONE);
    g.setFont(fonts.title(26.0f));
    g.drawText(notesOnly ? lang::kMidiEditionTitle : lang::kTitle, 24, 16, 420, 34, juce::Justification::centredLeft,
               true);
    g.setColour(vlkui::BLOOD);
    g.setFont(fonts.text(13.0f, true));
    g.drawText(juce::String::fromUTF8(lang::kTagline), 26, 46, 420, 16, juce::Justification::centredLeft);

    panel(g, { 20, 76, 270, 420 }, lang::kRitualPanel);
    panel(g, { 910, 76, 270, 420 }, lang::kLivePanel);

    g.setColour(vlkui::DIM);
    g.setFont(fonts.text(13.0f, true));
    // Captions and controls line up with layOut by number alone: these two end at 174 plus 16,
    // where the knobs begin at 190.
    g.drawText(t.fusionCaption.in(es), 40, 174, 100, 16, juce::Justification::centred);
    g.drawText(t.chaosCaption.in(es), 170, 174, 100, 16, juce::Justification::centred);
    g.drawText(t.keysPlayCaption.in(es), 922, 322, 160, 14, juce::Justification::centredLeft);

    g.setFont(fonts.text(13.0f, false));
    g.drawFittedText(t.keyLabHint.in(es), 922, 404, 250, 84, juce::Justification::topLeft, 6);

    panel(g, { 20, 508, 1160, 200 }, t.soundPanel.in(es));
    if (notesOnly)
    {
        g.setColour(vlkui::DIM);
        g.setFont(fonts.text(13.0f, true));
        g.drawText(t.noSoundNote.in(es), 36, 684, 1128, 18, juce::Justification::centred, true);
    }
}
