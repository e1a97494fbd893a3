// The window's painted background: glow, frames, header, panels, captions,
// the controller hint and the status line. Texts are chosen in the current
// language at every paint.

#include "editor/VlkEditor.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Texts.h"

namespace
{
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
    const auto& t = lang::kTexts;
    const bool es = lang::es();
    auto& fonts = vlkui::Fonts::get();
    const auto bounds = getLocalBounds();

    g.fillAll(vlkui::BG);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF2A1D17), 600.0f, -60.0f, vlkui::BG.withAlpha(0.0f), 600.0f,
                                           420.0f, true));
    g.fillRect(bounds);

    g.setColour(vlkui::LINE);
    g.drawRect(bounds.reduced(6), 1);
    g.setColour(vlkui::BLOOD.withAlpha(static_cast<juce::uint8>(0x40)));
    g.drawRect(bounds.reduced(10), 1);

    g.setColour(vlkui::BONE);
    g.setFont(fonts.title(26.0f));
    g.drawText(lang::kTitle, 24, 16, 420, 34, juce::Justification::centredLeft, true);
    g.setColour(vlkui::BLOOD);
    g.setFont(fonts.text(13.0f, true));
    g.drawText(juce::String::fromUTF8(lang::kTagline), 26, 46, 420, 16, juce::Justification::centredLeft);

    panel(g, { 20, 76, 270, 420 }, lang::kRitualPanel);
    panel(g, { 910, 76, 270, 420 }, lang::kLivePanel);

    g.setColour(vlkui::DIM);
    g.setFont(fonts.text(13.0f, true));
    g.drawText(t.fusionCaption.in(es), 40, 174, 100, 16, juce::Justification::centred);
    g.drawText(t.chaosCaption.in(es), 170, 174, 100, 16, juce::Justification::centred);
    g.drawText(t.keysPlayCaption.in(es), 922, 322, 160, 14, juce::Justification::centredLeft);

    g.setFont(fonts.text(13.0f, false));
    g.drawFittedText(t.keyLabHint.in(es), 922, 404, 250, 84, juce::Justification::topLeft, 6);

    panel(g, { 20, 508, 1160, 200 }, t.soundPanel.in(es));

    if (editor != nullptr)
    {
        g.setColour(vlkui::EMBER);
        g.setFont(fonts.text(16.0f, true));
        g.drawText(editor->statusText(), 720, 722, 352, 18, juce::Justification::centredRight);
    }
}
