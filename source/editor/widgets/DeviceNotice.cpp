/*
 * A clickable warning band that is placed in a content component but starts out hidden; making it
 * visible is left to the code that attached it. The painted text is looked up at each paint, while
 * the title is set once in the constructor.
 */
#include "editor/widgets/DeviceNotice.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Texts.h"

DeviceNotice::DeviceNotice(std::function<void()> click) : onClick(std::move(click))
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity(true);
    setTitle(lang::kTexts.noAudioDevice.in(false));
}

void DeviceNotice::attachTo(juce::Component& content)
{
    // Returning early also keeps the band's visibility: a repeated call would otherwise hide a
    // band already on show.
    if (getParentComponent() == &content)
        return;
    setVisible(false);
    setBounds(kX, kY, kWidth, kHeight);
    content.addChildComponent(*this);
}

void DeviceNotice::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(vlkui::BLOOD.withAlpha(0.92f));
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(isMouseOver() ? vlkui::BONE : vlkui::EMBER);
    g.drawRoundedRectangle(area, 4.0f, 1.0f);
    g.setColour(vlkui::BONE);
    g.setFont(vlkui::Fonts::get().text(16.0f, true));
    g.drawFittedText(lang::kTexts.noAudioDevice.get(), getLocalBounds().reduced(10, 2), juce::Justification::centred,
                     2);
}

void DeviceNotice::mouseUp(const juce::MouseEvent& e)
{
    // A drag, or a release outside the band, does not count as a click.
    if (onClick && e.mouseWasClicked() && getLocalBounds().contains(e.getPosition()))
        onClick();
}
