#pragma once
// The window's look: text buttons, combo boxes, rotary knobs and their value
// boxes drawn in the palette and the embedded fonts. Installed on the editor,
// so every child inherits it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlkui
{

// Component property that draws a text button in the large style (the main button).
inline const juce::Identifier kBigProperty { "big" };

// Colours the look uses that are not palette entries.
inline const juce::Colour kFace { 0xFF1D1916 };    // idle button face, knob body
inline const juce::Colour kLitText { 0xFFF3EBD8 }; // text of lit buttons and the main button
inline const juce::Colour kMenuBackground { 0xFF15110F };

class LnF : public juce::LookAndFeel_V4
{
public:
    LnF();
    ~LnF() override = default;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    // JUCE draws section headings in a bold copy of the menu font, which
    // loses the embedded face; here they use the embedded bold face.
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                          float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

    static juce::Font toggleFont();
    static juce::Font tooltipFont();
    static juce::Font popupHeadingFont();

    // True when the button carries the "big" property set to true.
    static bool isBig(const juce::Component& c);
    // Each of R, G, B moved towards white: 255 - (255 - c) / 1.15; alpha kept.
    static juce::Colour brightened(juce::Colour c);
};

} // namespace vlkui
