/*
 * Draws the editor's buttons, combo boxes, knobs, toggles, menu headings and tooltips in the
 * palette colours and the fonts from Fonts::get(). The constructor fills JUCE's colour table,
 * which stock JUCE drawing and some methods here read through findColour. The button, combo box
 * and knob methods take palette constants directly, so a change to the table alone does not
 * recolour them. No method keeps state between calls; what differs from one control to the next
 * comes from the component passed in.
 */
#include "editor/look/LnF.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace vlkui
{

LnF::LnF()
{
    setColour(juce::ComboBox::backgroundColourId, PANEL);
    setColour(juce::ComboBox::textColourId, BONE);
    setColour(juce::ComboBox::outlineColourId, LINE);
    setColour(juce::ComboBox::arrowColourId, BLOOD);
    setColour(juce::PopupMenu::backgroundColourId, kMenuBackground);
    setColour(juce::PopupMenu::textColourId, BONE);
    // Alpha 0x99 is 60 percent, so the highlighted row is a blend of BLOOD and the menu
    // background.
    setColour(juce::PopupMenu::highlightedBackgroundColourId, BLOOD.withAlpha(static_cast<juce::uint8>(0x99)));
    setColour(juce::PopupMenu::headerTextColourId, BLOOD);
    setColour(juce::TextButton::textColourOffId, BONE);
    setColour(juce::TextButton::textColourOnId, BG);
    setColour(juce::Slider::textBoxTextColourId, BONE);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::ToggleButton::textColourId, BONE);
    setColour(juce::ToggleButton::tickColourId, BLOOD);
    setColour(juce::Label::textColourId, BONE);
    setColour(juce::TooltipWindow::backgroundColourId, kMenuBackground);
    setColour(juce::TooltipWindow::textColourId, BONE);
    setColour(juce::TooltipWindow::outlineColourId, LINE);
}

bool LnF::isBig(const juce::Component& c)
{
    // The value must be a real bool: a property set to the integer 1 does not count as big.
    const auto* v = c.getProperties().getVarPointer(kBigProperty);
    return v != nullptr && v->isBool() && static_cast<bool>(*v);
}

juce::Colour LnF::brightened(juce::Colour c)
{
    // Dividing the distance to white by 1.15 can never overshoot 255. For BLOOD, red 194 becomes
    // 202, green 65 becomes 90 and blue 47 becomes 74.
    auto lift = [](juce::uint8 v) { return static_cast<juce::uint8>(std::lround(255.0 - (255.0 - v) / 1.15)); };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

void LnF::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                               bool down)
{
    auto area = button.getLocalBounds().toFloat().reduced(1.0f);
    area.setSize(std::max(0.0f, area.getWidth()), std::max(0.0f, area.getHeight()));
    if (area.isEmpty())
        return;

    // The order of the tests sets the priority. A big button ignores its toggle state, and a lit
    // ordinary button keeps the full BLOOD face even while pressed, so only an unlit one shows the
    // half-transparent press colour.
    juce::Colour face;
    if (isBig(button))
        face = down ? EMBER : (highlighted ? brightened(BLOOD) : BLOOD);
    else if (button.getToggleState())
        face = BLOOD;
    else if (down)
        face = BLOOD.withAlpha(static_cast<juce::uint8>(0x80));
    else
        face = kFace;

    g.setColour(face);
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(highlighted ? EMBER : LINE);
    g.drawRoundedRectangle(area, 4.0f, 1.0f);
}

juce::Font LnF::getTextButtonFont(juce::TextButton&, int)
{
    // JUCE uses this font when it measures a button for its text. Keep it equal to the ordinary
    // font in drawButtonText, or measured widths will no longer fit what is drawn.
    return Fonts::get().text(15.0f, true);
}

void LnF::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool big = isBig(button);
    const auto area = button.getLocalBounds().reduced(3);
    if (area.isEmpty())
        return;
    g.setFont(big ? Fonts::get().title(22.0f) : Fonts::get().text(15.0f, true));
    g.setColour(big || button.getToggleState() ? kLitText : BONE);
    g.drawFittedText(button.getButtonText(), area, juce::Justification::centred, 2);
}

juce::Font LnF::getPopupMenuFont()
{
    return Fonts::get().text(17.0f, false);
}

juce::Font LnF::popupHeadingFont()
{
    return Fonts::get().text(17.0f, true);
}

void LnF::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName)
{
    g.setFont(popupHeadingFont());
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    // The heading sits at the bottom left of the upper 80 percent of the row, which leaves a gap
    // between it and the first item below.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     static_cast<int>(static_cast<float>(area.getHeight()) * 0.8f), juce::Justification::bottomLeft, 1);
}

void LnF::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
    // inside the component.
    const juce::Rectangle<float> area(0.5f, 0.5f, static_cast<float>(width) - 1.0f, static_cast<float>(height) - 1.0f);
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
    {
        g.setColour(PANEL);
        g.fillRoundedRectangle(area, 3.0f);
        g.setColour(LINE);
        g.drawRoundedRectangle(area, 3.0f, 1.0f);
    }

    const float w = static_cast<float>(width), mid = static_cast<float>(height) * 0.5f;
    juce::Path arrow;
    // The arrow is placed from the right edge, 8 wide and 5 high, whatever the button rectangle
    // JUCE passes in.
    arrow.addTriangle(w - 18.0f, mid - 2.0f, w - 10.0f, mid - 2.0f, w - 14.0f, mid + 3.0f);
    g.setColour(BLOOD);
    g.fillPath(arrow);
}

juce::Font LnF::getComboBoxFont(juce::ComboBox&)
{
    return Fonts::get().text(16.0f, true);
}

void LnF::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider& slider)
{
    auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat().reduced(4.0f);
    bounds.setSize(std::max(0.0f, bounds.getWidth()), std::max(0.0f, bounds.getHeight()));
    const float s = std::min(bounds.getWidth(), bounds.getHeight());
    if (s <= 0.0f)
        return;
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    // All parts scale with s, the shorter side after the 4-pixel margin. An 80 x 80 area gives s =
    // 72, a track radius of about 33, a body radius of about 24.5 and a pointer from 8.6 to 23,
    // which therefore ends just inside the body.
    const float r = 0.46f * s;
    const juce::PathStrokeType trackStroke(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc(cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour(LINE);
    g.strokePath(track, trackStroke);

    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    // A slider whose minimum is below zero fills from the middle of the sweep, so with a range
    // symmetric about zero the arc grows left or right from zero. At sliderPos 0.5 the angle
    // equals the start and no arc is drawn, which avoids a dot from the rounded stroke ends.
    const float arcStart = slider.getMinimum() < 0.0 ? (startAngle + endAngle) * 0.5f : startAngle;
    if (std::abs(angle - arcStart) > 1.0e-4f)
    {
        juce::Path value;
        value.addCentredArc(cx, cy, r, r, 0.0f, arcStart, angle, true);
        g.setColour(slider.isMouseOverOrDragging() ? EMBER : BLOOD);
        g.strokePath(value, juce::PathStrokeType(3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const float body = std::max(0.0f, s - 0.32f * s);
    const auto bodyArea = juce::Rectangle<float>(body, body).withCentre({ cx, cy });
    g.setColour(kFace);
    g.fillEllipse(bodyArea);
    g.setColour(BONE.withAlpha(static_cast<juce::uint8>(0x40)));
    g.drawEllipse(bodyArea, 1.0f);

    // Angles run clockwise from twelve o'clock, as in addCentredArc, hence sine for x and minus
    // cosine for y, which grows downwards.
    auto at = [&](float rho) { return juce::Point<float>(cx + rho * std::sin(angle), cy - rho * std::cos(angle)); };
    g.setColour(BONE);
    g.drawLine({ at(0.12f * s), at(0.32f * s) }, 2.2f);
}

juce::Label* LnF::createSliderTextBox(juce::Slider& slider)
{
    // The base class copies the slider's own text box colours into the label, so these must be set
    // afterwards to win. The slider takes ownership of the returned label.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox(slider);
    label->setFont(Fonts::get().text(14.0f, false));
    label->setColour(juce::Label::textColourId, DIM);
    label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

// JUCE draws these two with its default (system) font; here they use the
// embedded face like every other text of the window.
void LnF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The box stops growing at 16.5 pixels. A button 16 high gets 12 x 1.1 = 13.2, and its text
    // then starts at 13 + 10 = 23.
    const float tickSize = std::min(15.0f, static_cast<float>(button.getHeight()) * 0.75f) * 1.1f;
    drawTickBox(g, button, 4.0f, (static_cast<float>(button.getHeight()) - tickSize) * 0.5f, tickSize, tickSize,
                button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(toggleFont());
    // setOpacity changes the current colour, so it has to come after setColour; the other way
    // round the dimming would be lost.
    if (! button.isEnabled())
        g.setOpacity(0.5f);
    g.drawFittedText(button.getButtonText(),
                     button.getLocalBounds().withTrimmedLeft(juce::roundToInt(tickSize) + 10).withTrimmedRight(2),
                     juce::Justification::centredLeft, 10);
}

juce::Font LnF::toggleFont()
{
    return Fonts::get().text(16.0f, true);
}

juce::Font LnF::tooltipFont()
{
    return Fonts::get().text(15.0f, true);
}

namespace
{
juce::TextLayout tooltipLayout(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, LnF::tooltipFont(), colour);
    juce::TextLayout layout;
    // Lines wrap at 400 pixels at most. Both the sizing and the drawing of a tooltip use this
    // layout, so the text breaks in the same places in both.
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    return layout;
}
} // namespace

juce::Rectangle<int> LnF::getTooltipBounds(const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout(text, BONE);
    const int w = static_cast<int>(layout.getWidth() + 16.0f);
    const int h = static_cast<int>(layout.getHeight() + 8.0f);
    // The tip opens towards the centre of the parent area. With the centre at x = 600, the pointer
    // at 900 and a tip 200 wide, its left edge is 900 - 212 = 688, ending 12 pixels before the
    // pointer. The last step pushes it back inside the area if it still sticks out.
    return juce::Rectangle<int>(screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin(parentArea);
}

void LnF::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> area(static_cast<float>(width), static_cast<float>(height));
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    // Half a pixel of inset keeps the whole outline within the tooltip window, where its outer
    // half would otherwise be clipped.
    g.drawRoundedRectangle(area.reduced(0.5f), 4.0f, 1.0f);
    tooltipLayout(text, findColour(juce::TooltipWindow::textColourId)).draw(g, area);
}

} // namespace vlkui
