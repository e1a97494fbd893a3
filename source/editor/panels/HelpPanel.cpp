/*
 * Draws the quick guide and runs its four buttons. The constructor captions and wires the buttons,
 * while resized() and paint() both measure from box(), so buttons and painted rows move together
 * when the window changes size. paint() draws the veil, the box and the rows, and JUCE then draws
 * the buttons on top. The panel does not hide itself: the close button and a click on the veil
 * both call onClose.
 */
#include "editor/panels/HelpPanel.h"

#include "editor/links/Links.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Texts.h"

HelpPanel::HelpPanel(std::function<void()> closeAction) : onClose(std::move(closeAction))
{
    const auto& t = lang::kTexts;
    manual.setButtonText(t.manualButton.get());
    source.setButtonText(t.sourceButton.get());
    close.setButtonText(t.helpClose.get());
    donate.setButtonText(t.helpDonateButton.get());

    addAndMakeVisible(manual);
    addChildComponent(source);
    addAndMakeVisible(close);
    addChildComponent(donate);
    // A link the build gives no address for is not offered.
    source.setVisible(! links::sourcePage().isEmpty());
    donate.setVisible(! links::donationPage().isEmpty());

    manual.onClick = [] { links::openManual(); };
    source.onClick = [] { links::open(links::sourcePage()); };
    close.onClick = [this] {
        if (onClose)
            onClose();
    };
    donate.onClick = [] { links::open(links::donationPage()); };
}

HelpPanel::~HelpPanel() = default;

juce::Rectangle<int> HelpPanel::box() const
{
    // In a panel 1000 wide the box starts at (1000 - 680) / 2 = 160; in one 600 wide it starts at
    // -40 and is cut equally on both sides.
    return { (getWidth() - kBoxWidth) / 2, (getHeight() - kBoxHeight) / 2, kBoxWidth, kBoxHeight };
}

void HelpPanel::resized()
{
    const auto b = box();
    manual.setBounds(b.getX() + 30, b.getY() + 396, 200, 32);
    source.setBounds(b.getX() + 240, b.getY() + 396, 200, 32);
    donate.setBounds(b.getX() + 500, b.getY() + 400, 150, 24);
    close.setBounds(b.getX() + 640, b.getY() + 10, 30, 26);
}

void HelpPanel::mouseUp(const juce::MouseEvent& e)
{
    // Clicks on the buttons go to those children, so only the veil and the bare box reach this
    // test, which looks at where the mouse is released.
    if (! box().contains(e.getPosition()) && onClose)
        onClose();
}

void HelpPanel::paint(juce::Graphics& g)
{
    const bool es = lang::es();
    const auto& t = lang::kTexts;
    const auto b = box();
    const float bx = static_cast<float>(b.getX()), by = static_cast<float>(b.getY());
    auto& fonts = vlkui::Fonts::get();

    // The cast picks the 8-bit overload of withAlpha, where 0x99 is 153 of 255, or 60 % black; a
    // plain int would be ambiguous with the float overload.
    g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x99)));

    const auto boxArea = b.toFloat();
    g.setColour(vlkui::PANEL);
    g.fillRoundedRectangle(boxArea, 10.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFF4A1C), bx, 0.0f, juce::Colour(0xFF2FB8FF), bx + kBoxWidth,
                                           0.0f, false));
    g.fillRect(juce::Rectangle<float>(bx + 8.0f, by, kBoxWidth - 16.0f, 3.0f));
    g.setColour(vlkui::LINE);
    g.drawRoundedRectangle(boxArea, 10.0f, 1.2f);

    g.setColour(vlkui::BONE);
    g.setFont(fonts.title(22.0f));
    g.drawText(t.helpTitle.in(es), b.getX() + 30, b.getY() + 20, 620, 30, juce::Justification::centred);

    for (int k = 0; k < lang::kNumHelpRows; ++k)
    {
        // Row 7, the last of eight, starts at 64 + 203 = 267 and ends at 291, just above the note
        // at 302.
        const int y = b.getY() + 64 + 29 * k;
        g.setColour(vlkui::EMBER);
        g.setFont(fonts.text(16.0f, true));
        g.drawText(t.helpNames[k].in(es), b.getX() + 30, y, 118, 24, juce::Justification::centredLeft);
        g.setColour(vlkui::BONE);
        g.setFont(fonts.text(16.0f, false));
        g.drawFittedText(t.helpLines[k].in(es), b.getX() + 182, y, 498, 24, juce::Justification::centredLeft, 1, 0.8f);
    }

    g.setColour(vlkui::DIM);
    g.setFont(fonts.text(15.0f, false));
    g.drawFittedText(t.helpNote.in(es), b.getX() + 30, b.getY() + 302, 620, 36, juce::Justification::centred, 2);
}
