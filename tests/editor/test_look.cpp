// The look: faces and colours of buttons, knobs and combo boxes, and every
// text of the window drawable in the embedded fonts (no missing-glyph box).

#include "EditorDriver.h"

#include "editor/look/Fonts.h"
#include "editor/look/LnF.h"
#include "editor/look/Palette.h"
#include "editor/look/SymbolFace.h"
#include "editor/text/Texts.h"
#include "editor/widgets/Knob.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <gtest/gtest.h>

namespace
{
// Turns a glyph's outline into text, so that two shapes can be compared as strings. The result is
// empty when the face maps the character to no glyph, gives no outline, or draws nothing for it.
juce::String outlineOf(juce::Typeface& face, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
    juce::Path p;
    if (glyphs.isEmpty() || ! face.getOutlineForGlyph(glyphs.getFirst(), p))
        return {};
    return p.toString();
}

// Every character of a text is drawn by a real glyph of the face: not the
// face's missing-glyph box and, unless it is white space, not empty.
void expectDrawable(juce::Typeface& face, const juce::String& text, const char* faceName)
{
    const auto missing = outlineOf(face, 0xE000); // a private-use character no font here has
    // The pointer moves by whole characters, not bytes, so accented letters and symbols are each
    // looked up as one code point.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (juce::CharacterFunctions::isWhitespace(c))
            continue;
        const auto shape = outlineOf(face, c);
        // Two failures are told apart: a face that draws nothing at all, and below, a face that
        // substitutes its missing-glyph shape.
        EXPECT_FALSE(shape.isEmpty()) << faceName << ": U+" << juce::String::toHexString(static_cast<int>(c)) << " in "
                                      << text;
        EXPECT_NE(shape, missing) << faceName << ": U+" << juce::String::toHexString(static_cast<int>(c)) << " in "
                                  << text;
    }
}

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

juce::Image draw(juce::Component& c, int w, int h)
{
    c.setSize(w, h);
    // At scale 1 a pixel of the snapshot has the same coordinates as the point in the component,
    // which the fixed sample positions in the tests rely on.
    return c.createComponentSnapshot(c.getLocalBounds(), false, 1.0f);
}

// The value box a slider shows below itself.
const juce::Label* valueBox(const juce::Slider& slider)
{
    // The box is a child label that the slider can recreate when its look changes, so callers look
    // it up again instead of keeping the pointer. A slider without a text box gives null.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<const juce::Label*>(child))
            return label;
    return nullptr;
}

// The columns from `left` to the last one holding a pixel brighter than half.
int inkWidth(const juce::Image& image, int left)
{
    // Starting one column before left makes an image without ink measure 0. With left at 12 and
    // the last bright column at 50, the width is 50 - 12 + 1 = 39.
    int right = left - 1;
    for (int x = left; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                right = x;
    return right - left + 1;
}
} // namespace

TEST(EditorLook, EveryTextOfTheWindowIsDrawnWithRealGlyphs)
{
    auto& fonts = vlkui::Fonts::get();
    juce::StringArray texts;
    for (const auto* pair : lang::allPairs())
    {
        // Both sides of each pair are added, so the result does not depend on the language in use.
        texts.add(pair->in(false));
        texts.add(pair->in(true));
    }
    texts.addArray({ lang::kTitle, juce::String::fromUTF8(lang::kTagline), lang::kRitualPanel, lang::kLivePanel,
                     "<>?0123456789 BPM" });
    for (const auto& row : vlk::kParams)
    {
        // Bank labels show parameter names in upper case, so that is the form whose glyphs matter.
        // A parameter without choices adds just its name.
        texts.add(juce::String(row.name).toUpperCase());
        for (int i = 0; i < row.numChoices; ++i)
            texts.add(row.choices[i]);
    }
    for (const auto& p : vlk::kPresets)
        texts.addArray({ p.name, p.bank });

    // The check tells a missing character from a real one: "✓" is in none of the fonts.
    for (auto* face : { fonts.textFace[0].get(), fonts.textFace[1].get(), fonts.titleFace.get() })
    {
        // This guards the method itself: were the two absent characters drawn differently,
        // comparing with the shape of U+E000 would not reveal a missing glyph.
        EXPECT_EQ(outlineOf(*face, 0x2713), outlineOf(*face, 0xE000));
        EXPECT_NE(outlineOf(*face, 'A'), outlineOf(*face, 0xE000));
    }

    for (const auto& t : texts)
    {
        expectDrawable(*fonts.textFace[0], t, "SemiBold");
        expectDrawable(*fonts.textFace[1], t, "Bold");
        // The title face is held to the upper-case form of each text only.
        expectDrawable(*fonts.titleFace, t.toUpperCase(), "Cinzel");
    }
}

TEST(EditorLook, TheFourSymbolsAreDrawnByTheFacesThemselves)
{
    for (juce::juce_wchar c : { vlkui::SymbolFace::kDragArrow, vlkui::SymbolFace::kHeart,
                                vlkui::SymbolFace::kLeftPointer, vlkui::SymbolFace::kRightPointer })
    {
        EXPECT_TRUE(vlkui::SymbolFace::isSymbol(c));
        // The symbols are requested through the ordinary text font, the way a button's text would
        // reach them, not from SymbolFace directly.
        auto font = vlkui::Fonts::get().text(20.0f, true);
        // A visible, non-zero width: no gap in the line.
        EXPECT_GT(font.getStringWidthFloat(juce::String::charToString(c)), 5.0f);
        juce::Path p;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getTypefacePtr()->getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
        ASSERT_TRUE(font.getTypefacePtr()->getOutlineForGlyph(glyphs[0], p));
        // Glyph outlines are scaled to a font height of 1, with y growing downwards from the
        // baseline at 0. At 20 pixels, 0.1 is 2 pixels, and the bottom may reach at most 1 pixel
        // below the baseline.
        const auto box = p.getBounds();
        EXPECT_GT(box.getWidth(), 0.1f);
        EXPECT_GT(box.getHeight(), 0.1f);
        EXPECT_LT(box.getBottom(), 0.05f); // sits on the baseline, like a capital
    }
}

TEST(EditorLook, ButtonFacesFollowTheirState)
{
    vlkui::LnF lnf;
    // A one-letter text keeps the writing away from the sampled pixel at column 6, so the samples
    // read the button's face.
    juce::TextButton b("X");
    b.setLookAndFeel(&lnf);

    // Idle, lit, and the big main button.
    EXPECT_EQ(pixel(draw(b, 60, 30), 6, 15), vlkui::kFace);
    b.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(pixel(draw(b, 60, 30), 6, 15), vlkui::BLOOD);
    // The button is switched off again first, so the next BLOOD face can come only from the
    // property.
    b.setToggleState(false, juce::dontSendNotification);
    b.getProperties().set(vlkui::kBigProperty, true);
    EXPECT_EQ(pixel(draw(b, 60, 30), 6, 15), vlkui::BLOOD);
    // The property must be the boolean true.
    b.getProperties().set(vlkui::kBigProperty, "yes");
    // JUCE converts the string "yes" to true, so a plain conversion to bool would accept it.
    // isBig() has to look at the type of the value as well.
    EXPECT_FALSE(vlkui::LnF::isBig(b));

    // Pressed without toggling: BLOOD at half alpha over what lies beneath.
    b.getProperties().remove(vlkui::kBigProperty);
    b.setSize(60, 30);
    juce::Image pressed(juce::Image::ARGB, 60, 30, true);
    {
        juce::Graphics g(pressed);
        g.fillAll(juce::Colours::black);
        // Called directly because a snapshot would not show the button held down. The last two
        // flags are highlighted and down. Green is passed as the base colour to show that it has
        // no part in the result.
        lnf.drawButtonBackground(g, b, juce::Colours::green, false, true);
    }
    EXPECT_EQ(pixel(pressed, 6, 15),
              juce::Colours::black.overlaidWith(vlkui::BLOOD.withAlpha(static_cast<juce::uint8>(0x80))));

    // Tiny buttons draw nothing and do not fail.
    for (int size : { 0, 1, 2 })
        draw(b, size, size);
    // Detached before both objects go, since JUCE expects no component to refer to a look that is
    // being destroyed.
    b.setLookAndFeel(nullptr);
}

TEST(EditorLook, HoverBrighteningMovesEachChannelTowardsWhite)
{
    const auto c = vlkui::LnF::brightened(vlkui::BLOOD);
    // The channels must be rounded to the nearest value: cutting off the fraction would give 201
    // here and 89 for green.
    EXPECT_EQ(c.getRed(), 202);  // 255 - (255 - 194) / 1.15 = 201.96
    EXPECT_EQ(c.getGreen(), 90); // 255 - (255 - 65) / 1.15 = 89.78
    EXPECT_EQ(c.getBlue(), 74);  // 255 - (255 - 47) / 1.15 = 74.13
    EXPECT_EQ(c.getAlpha(), 255);
}

TEST(EditorLook, BipolarKnobAtCentreShowsNoValueArcAndUnipolarAtMaxDoes)
{
    vlkui::LnF lnf;
    juce::Slider knob;
    knob.setLookAndFeel(&lnf);
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);

    // Counts clearly red pixels. BLOOD has red 194 and green 65, so it passes both thresholds,
    // while edge pixels blended far into a dark background do not.
    auto countBlood = [](const juce::Image& im) {
        int n = 0;
        for (int y = 0; y < im.getHeight(); ++y)
            for (int x = 0; x < im.getWidth(); ++x)
                n += im.getPixelAt(x, y).getRed() > 150 && im.getPixelAt(x, y).getGreen() < 100 ? 1 : 0;
        return n;
    };
    // With a range on both sides of zero the arc grows from the centre: 0 gives it no length and 1
    // fills the whole right half.
    knob.setRange(-1.0, 1.0);
    knob.setValue(0.0);
    EXPECT_EQ(countBlood(draw(knob, 120, 80)), 0);
    knob.setValue(1.0);
    EXPECT_GT(countBlood(draw(knob, 120, 80)), 20);
    // Now zero is the start of the range instead of its middle, and the arc has no length there
    // either.
    knob.setRange(0.0, 1.0);
    knob.setValue(0.0);
    EXPECT_EQ(countBlood(draw(knob, 120, 80)), 0);
    knob.setLookAndFeel(nullptr);
}

TEST(EditorLook, TheEditorInstallsItsLookAndTheValueBoxesAreDim)
{
    vlktest::OpenEditor w(false);
    // Addresses are compared, so an equal but separate look would fail. The knob below finds the
    // same object through its parents.
    EXPECT_EQ(&w.editor->getLookAndFeel(), &w.editor->lookAndFeel);
    EXPECT_EQ(&w.editor->fusion.getLookAndFeel(), &w.editor->lookAndFeel);
    EXPECT_EQ(w.editor->fusion.getTextBoxWidth(), 70);
    EXPECT_EQ(w.editor->bank.knob(0).getTextBoxWidth(), 110);
    EXPECT_EQ(w.editor->fusion.findColour(juce::Slider::textBoxTextColourId), vlkui::DIM);
    // 0x99 is 153 of 255, an opacity of 0.6.
    EXPECT_EQ(w.editor->lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId),
              vlkui::BLOOD.withAlpha(static_cast<juce::uint8>(0x99)));
}

TEST(EditorLook, EveryKnobValueBoxIsSetInTheEmbeddedFaceAtFourteen)
{
    vlktest::OpenEditor w(false);
    std::vector<std::pair<const juce::Slider*, juce::String>> knobs = { { &w.editor->fusion, "fusion" },
                                                                        { &w.editor->chaos, "chaos" } };
    for (int i = 0; i < KnobBank::kNumKnobs; ++i)
        knobs.emplace_back(&w.editor->bank.knob(i), "bank knob " + juce::String(i));

    const auto* semiBold = vlkui::Fonts::get().textFace[0].get();
    // Finds each value box afresh on every call, because changing the bank or the size may have
    // replaced or restyled the labels since the last check.
    auto expectHouseBoxes = [&](const char* when) {
        for (const auto& [knob, name] : knobs)
        {
            const auto* box = valueBox(*knob);
            ASSERT_NE(box, nullptr) << name;
            // Compares the typeface object itself, so a system font of a similar name would not
            // pass.
            EXPECT_EQ(box->getFont().getTypefacePtr().get(), semiBold) << name << " " << when;
            EXPECT_FLOAT_EQ(box->getFont().getHeight(), 14.0f) << name << " " << when;
            EXPECT_EQ(box->findColour(juce::Label::textColourId), vlkui::DIM) << name << " " << when;
        }
    };
    expectHouseBoxes("when the window opens");
    w.editor->bank.show(5);
    expectHouseBoxes("after another bank is shown");
    w.editor->setSize(720, 456);
    expectHouseBoxes("at another size");
}

TEST(EditorLook, AKnobStyledBeforeItJoinsTheWindowTakesTheWindowsValueBox)
{
    vlkui::LnF lnf;
    juce::Component window;
    window.setLookAndFeel(&lnf);
    {
        vlkui::Knob knob;
        // The knob has no parent yet, so its value box is first made by JUCE's default look.
        // Joining the window must restyle it without another call to styleKnob().
        vlkui::styleKnob(knob, 70);
        window.addAndMakeVisible(knob);
        ASSERT_NE(valueBox(knob), nullptr);
        EXPECT_EQ(valueBox(knob)->getFont().getTypefacePtr().get(), vlkui::Fonts::get().textFace[0].get());
        // Removed while both still exist; the inner scope then destroys the knob before the window
        // gives up its look.
        window.removeChildComponent(&knob);
        // Outside the window it follows JUCE's own look again.
        EXPECT_NE(valueBox(knob)->getFont().getTypefacePtr().get(), vlkui::Fonts::get().textFace[0].get());
    }
    window.setLookAndFeel(nullptr);
}

TEST(EditorLook, MenuSectionHeadingsAreSetInTheEmbeddedBoldFace)
{
    vlkui::LnF lnf;
    EXPECT_EQ(vlkui::LnF::popupHeadingFont().getTypefacePtr().get(), vlkui::Fonts::get().textFace[1].get());
    EXPECT_FLOAT_EQ(vlkui::LnF::popupHeadingFont().getHeight(), 17.0f);

    // The ink of a bank heading spans what the embedded bold face measures.
    for (const char* heading : { "WARPED FUNK", "RAVE / BIG BEAT", "ACID" })
    {
        juce::Image image(juce::Image::ARGB, 300, 30, true);
        {
            // The graphics context lives in its own scope, so drawing is finished before the
            // pixels are read.
            juce::Graphics g(image);
            lnf.drawPopupMenuSectionHeader(g, image.getBounds(), heading);
        }
        const float expected = vlkui::LnF::popupHeadingFont().getStringWidthFloat(heading);
        // The heading starts at column 12. BLOOD's brightness is 194 / 255, about 0.76, so its
        // pixels count as ink. The 3 pixels of tolerance cover the space beside the outer letters
        // and soft edges.
        EXPECT_NEAR(inkWidth(image, 12), expected, 3.0f) << heading;
        int headingPixels = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                headingPixels += image.getPixelAt(x, y) == vlkui::BLOOD ? 1 : 0;
        EXPECT_GT(headingPixels, 10) << heading;
    }
}

TEST(EditorLook, ToggleTextsAndTooltipsAreSetInTheEmbeddedFace)
{
    vlkui::LnF lnf;
    juce::ToggleButton toggle("KEYS TRANSPOSE");
    toggle.setLookAndFeel(&lnf);
    const auto image = draw(toggle, 200, 26);

    // The ink of the text spans what the embedded face measures, not what a
    // wider system face would.
    const int textLeft = juce::roundToInt(15.0f * 0.75f * 1.1f) + 10; // after the tick box
    // If no ink is found, the width becomes -1 - 22 = -23 and the comparison fails.
    int right = -1;
    for (int x = textLeft; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                right = x;
    const float expected = vlkui::LnF::toggleFont().getStringWidthFloat(toggle.getButtonText());
    EXPECT_NEAR(right - textLeft, expected, 3.0f);
    toggle.setLookAndFeel(nullptr);

    const juce::String tip = "Drag the pattern onto a MIDI track (one channel)";
    // The area is wide enough for the tip to stay on one line, so its width is the text plus 16 of
    // padding.
    const auto bounds = lnf.getTooltipBounds(tip, { 10, 10 }, { 0, 0, 2000, 1000 });
    EXPECT_NEAR(bounds.getWidth(), vlkui::LnF::tooltipFont().getStringWidthFloat(tip) + 16.0f, 2.0f);
}

TEST(EditorLook, ComboBoxArrowPointsDownFourteenFromTheRightEvenWhenNarrow)
{
    vlkui::LnF lnf;
    for (int width : { 120, 16 })
    {
        // The image is at least 20 wide even when the box is 16, and the sampled column stays
        // inside it: 16 - 14 = 2, and 120 - 14 = 106.
        juce::Image image(juce::Image::ARGB, std::max(width, 20), 30, true);
        juce::ComboBox box;
        juce::Graphics g(image);
        // The button rectangle is passed as zeros, so the arrow's place can depend only on the
        // width and height given here.
        lnf.drawComboBox(g, width, 30, false, 0, 0, 0, 0, box);
        // The arrow's centre column, just above its tip.
        EXPECT_EQ(pixel(image, width - 14, 15), vlkui::BLOOD) << width;
    }
}
