// Where every control sits (content units), how the window scales, and what
// a new window shows.

#include "EditorDriver.h"

#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

namespace
{
using vlktest::OpenEditor;

// Each row names a control for the failure text, finds it in a given editor and states its
// expected bounds. The finder is a plain function pointer, so one constant table serves every
// editor a test opens and every size it takes.
struct Placed
{
    const char* name;
    juce::Component* (*find)(VlkEditor&);
    juce::Rectangle<int> bounds;
};

// The lambda captures nothing, which is what lets it convert to the function pointer in Placed. It
// takes the member's address, so it fits members that are components themselves; views held by a
// pointer need a lambda that calls get().
#define VLK_AT(member) [](VlkEditor& e) -> juce::Component* { return &e.member; }

// Bounds are x, y, width and height. The preset row shows how they fit: the previous button ends
// at 448 + 30 = 478, the box runs from 480 to 780, and the next button starts at 782, leaving 2
// units on either side of the box.
const Placed kPlaced[] = {
    { "previous preset", VLK_AT(previousPreset), { 448, 22, 30, 30 } },
    { "preset box", VLK_AT(presetBox), { 480, 22, 300, 30 } },
    { "next preset", VLK_AT(nextPreset), { 782, 22, 30, 30 } },
    { "undo", VLK_AT(undo), { 826, 22, 64, 30 } },
    { "redo", VLK_AT(redo), { 894, 22, 64, 30 } },
    { "play", VLK_AT(play), { 966, 22, 76, 30 } },
    { "midi drag", VLK_AT(dragMidi), { 1050, 22, 64, 30 } },
    { "wav drag", VLK_AT(dragWav), { 1118, 22, 62, 30 } },
    { "style A", VLK_AT(styleA), { 34, 108, 242, 28 } },
    { "style B", VLK_AT(styleB), { 34, 142, 242, 28 } },
    { "fusion", VLK_AT(fusion), { 40, 190, 100, 88 } },
    { "chaos", VLK_AT(chaos), { 170, 190, 100, 88 } },
    { "feel", VLK_AT(feel), { 34, 282, 150, 28 } },
    { "key", VLK_AT(key), { 190, 282, 86, 28 } },
    { "summon", VLK_AT(summon), { 34, 318, 242, 48 } },
    { "dice drums", VLK_AT(diceDrums), { 34, 374, 78, 30 } },
    { "dice acid", VLK_AT(diceAcid), { 116, 374, 78, 30 } },
    { "dice melody", VLK_AT(diceMelody), { 198, 374, 78, 30 } },
    { "new sound", VLK_AT(newSound), { 34, 408, 118, 30 } },
    { "dice all", VLK_AT(diceAll), { 158, 408, 118, 30 } },
    { "melody shape", VLK_AT(melodyShape), { 34, 448, 130, 30 } },
    { "make melody", VLK_AT(makeMelody), { 168, 448, 108, 30 } },
    { "eye view", [](VlkEditor& e) -> juce::Component* { return e.eyeView.get(); }, { 300, 66, 600, 200 } },
    { "grid view", [](VlkEditor& e) -> juce::Component* { return e.gridView.get(); }, { 300, 270, 600, 226 } },
    { "pad view", [](VlkEditor& e) -> juce::Component* { return e.padView.get(); }, { 918, 104, 254, 140 } },
    { "3 next", VLK_AT(nextPhrases), { 922, 290, 80, 30 } },
    { "try 1", VLK_AT(try1), { 1006, 290, 36, 30 } },
    { "try 2", VLK_AT(try2), { 1046, 290, 36, 30 } },
    { "try 3", VLK_AT(try3), { 1086, 290, 36, 30 } },
    { "keep", VLK_AT(keep), { 1124, 290, 48, 30 } },
    { "keys play", VLK_AT(keysPlay), { 922, 338, 250, 28 } },
    { "scale lock", VLK_AT(scaleLock), { 922, 370, 120, 26 } },
    { "keys transpose", VLK_AT(keysTranspose), { 1046, 370, 130, 26 } },
    { "language", VLK_AT(languageButton), { 1080, 720, 34, 20 } },
    { "help", VLK_AT(helpButton), { 1118, 720, 26, 20 } },
    { "donate", VLK_AT(donateButton), { 1148, 720, 32, 20 } },
};
#undef VLK_AT

void expectLaidOut(VlkEditor& e)
{
    for (const auto& p : kPlaced)
    {
        auto* c = p.find(e);
        // A null view ends this function, not the test that called it: the remaining rows and the
        // loop below are skipped, while the caller carries on.
        ASSERT_NE(c, nullptr) << p.name;
        EXPECT_EQ(c->getBounds(), p.bounds) << p.name;
        // getBounds() is relative to the parent, so the numbers count as content units only while
        // the control is a direct child of content.
        EXPECT_EQ(c->getParentComponent(), &e.content) << p.name;
    }
    for (int i = 0; i < 8; ++i)
    {
        // A pitch of 31 with buttons 29 wide leaves gaps of 2; the last button starts at 922 + 31
        // * 7 = 1139 and ends at 1168.
        EXPECT_EQ(e.scenes.button(i).getBounds(), juce::Rectangle<int>(922 + 31 * i, 252, 29, 28)) << "scene " << i;
        EXPECT_EQ(e.bank.tab(i).getBounds(), juce::Rectangle<int>(110 + 132 * i, 514, 128, 26)) << "tab " << i;
        EXPECT_EQ(e.bank.label(i).getBounds(), juce::Rectangle<int>(26 + 142 * i, 544, 140, 20)) << "label " << i;
        // Labels and knobs share a pitch of 142, and a knob is centred under its label: (140 -
        // 120) / 2 = 10, hence 36 against 26.
        EXPECT_EQ(e.bank.knob(i).getBounds(), juce::Rectangle<int>(36 + 142 * i, 566, 120, 112)) << "knob " << i;
    }
}
} // namespace

TEST(EditorLayout, EveryControlSitsAtItsPlaceInContentUnits)
{
    OpenEditor w;
    EXPECT_EQ(w.editor->getWidth(), 1200);
    EXPECT_EQ(w.editor->getHeight(), 760);
    EXPECT_EQ(w.editor->content.getBounds(), juce::Rectangle<int>(0, 0, 1200, 760));
    expectLaidOut(*w.editor);
}

TEST(EditorLayout, TheWholeLayoutScalesWithTheWindow)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // Each size keeps the 1200 to 760 ratio, so both axes give the same scale: 720 / 1200 and 456
    // / 760 are both 0.6.
    const Case cases[] = { { 1200, 760, 1.0f }, { 720, 456, 0.6f }, { 2400, 1520, 2.0f }, { 1800, 1140, 1.5f } };

    OpenEditor w;
    for (const auto& c : cases)
    {
        // The same editor goes through all the sizes, so a case also shows that nothing is left
        // over from the previous one, such as the jump from 0.6 to 2.0.
        w.editor->setSize(c.width, c.height);
        EXPECT_FLOAT_EQ(w.editor->contentScale(), c.scale) << c.width;
        // The content fills the window exactly (to the pixel the transform rounds to).
        const auto shown = w.editor->content.getBoundsInParent();
        // getBoundsInParent() includes the component's transform, whereas the getBounds() that
        // expectLaidOut reads does not. This is why the two can be checked against different
        // numbers at the same window size.
        EXPECT_EQ(shown.getPosition(), juce::Point<int>(0, 0)) << c.width;
        EXPECT_NEAR(shown.getWidth(), c.width, 1) << c.width;
        EXPECT_NEAR(shown.getHeight(), c.height, 1) << c.width;
        // Controls keep their content-unit bounds; only the transform changes.
        expectLaidOut(*w.editor);
    }
}

TEST(EditorLayout, SizeLimitsAndAspectRatioHold)
{
    OpenEditor w;
    auto* constrainer = w.editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 720);
    EXPECT_EQ(constrainer->getMinimumHeight(), 456);
    EXPECT_EQ(constrainer->getMaximumWidth(), 2400);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1520);
    // Both limits lie on this ratio too (720 / 456 and 2400 / 1520 are each about 1.579), so
    // clamping to a limit need not break the ratio.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1200.0 / 760.0);
    EXPECT_TRUE(w.editor->isResizable());

    // A host asking for a size off the ratio, or beyond the limits, gets one on it.
    const juce::Rectangle<int> asked[] = { { 0, 0, 3000, 1000 }, { 0, 0, 500, 500 }, { 0, 0, 1500, 760 } };
    for (auto r : asked)
    {
        // checkBounds() rewrites the rectangle it is given, so it works on a copy. The four flags
        // mean top, left, bottom and right: the request is treated as a drag of the bottom right
        // corner.
        auto bounds = r;
        constrainer->checkBounds(bounds, w.editor->getBounds(),
                                 juce::Desktop::getInstance().getDisplays().getTotalBounds(true), false, false, true,
                                 true);
        EXPECT_GE(bounds.getWidth(), 720);
        EXPECT_LE(bounds.getWidth(), 2400);
        // The cast avoids an integer division, which would give 1. The tolerance absorbs
        // whole-pixel sizes: at 720 wide, one pixel of height moves the ratio by about 0.0035.
        EXPECT_NEAR(static_cast<double>(bounds.getWidth()) / bounds.getHeight(), 1200.0 / 760.0, 0.01);
    }
}

TEST(EditorLayout, ANewWindowShowsTheProcessorsProgramUnderItsBank)
{
    OpenEditor w;
    // The program is set before open(), so the new window has to read it from the processor. Item
    // ids are the program index plus one, because a combo box uses id 0 for no selection: program
    // 17 is item 18.
    w.processor->setCurrentProgram(17);
    w.open();
    EXPECT_EQ(w.editor->presetBox.getSelectedId(), 18);
    EXPECT_EQ(w.editor->presetBox.getText(), "Crunchy Lullaby");

    // The heading above the item is its bank.
    auto* menu = w.editor->presetBox.getRootMenu();
    juce::String heading;
    // The last section header met before item 18 stays in heading. The iterator does not enter
    // submenus, so the presets have to sit in the root menu.
    for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            heading = item.text;
        else if (item.itemID == 18)
            break;
    }
    EXPECT_EQ(heading, "BRAINDANCE");
}

TEST(EditorLayout, ANewWindowStartsOnBankOneWithHookSelectedAndItsParametersShown)
{
    OpenEditor w;
    w.editor->bank.tab(5).setToggleState(true, juce::sendNotificationSync);
    // The old window must really have left bank 0, or finding the new one there would prove
    // nothing. The synchronous notification makes the switch complete before this line.
    ASSERT_EQ(w.editor->currentBank(), 5);
    w.open();
    EXPECT_EQ(w.editor->currentBank(), 0);
    EXPECT_TRUE(w.editor->bank.tab(0).getToggleState());
    EXPECT_EQ(w.editor->melodyShape.getSelectedId(), 6);
    EXPECT_EQ(w.editor->bank.label(0).getText(), juce::String(vlk::kParams[0].name).toUpperCase());
    EXPECT_EQ(w.editor->helpPanel(), nullptr);

    // Bound controls show the parameter values from the start.
    w.processor->setParameterNotifying("styleB", 7.0f);
    w.open();
    // A choice parameter holds a zero-based index, so the value 7 shows as id 8.
    EXPECT_EQ(w.editor->styleB.getSelectedId(), 8);
    EXPECT_EQ(w.editor->styleB.getText(), "BRAINDANCE");
    EXPECT_EQ(w.editor->styleA.getNumItems(), 15);
    EXPECT_EQ(w.editor->feel.getNumItems(), 9);
    EXPECT_EQ(w.editor->key.getNumItems(), 12);
    // A property that was never set converts to false, so this also fails when the mark is absent.
    EXPECT_TRUE(w.editor->summon.getProperties()["big"]);
}

TEST(EditorLayout, EveryBoundControlWritesItsParameter)
{
    OpenEditor w(false);
    auto& e = *w.editor;
    // Reads the parameter's atomic anew on each call. The id must exist, since JUCE returns a null
    // pointer for an unknown one.
    auto value = [&](const char* id) { return w.processor->parameters.getRawParameterValue(id)->load(); };

    // Two ids differ from the member names: feel writes "mood" and keysPlay writes "playTarget".
    const std::pair<juce::ComboBox*, const char*> combos[] = {
        { &e.styleA, "styleA" }, { &e.styleB, "styleB" },       { &e.feel, "mood" },
        { &e.key, "key" },       { &e.keysPlay, "playTarget" },
    };
    for (auto [box, id] : combos)
    {
        // Id 3 stands for index 2, so each of these boxes needs at least three items. The
        // synchronous notification lets the value be read on the next line.
        box->setSelectedId(3, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(value(id), 2.0f) << id;
    }

    const std::pair<juce::Slider*, const char*> knobs[] = { { &e.fusion, "fusion" }, { &e.chaos, "chaos" } };
    for (auto [knob, id] : knobs)
    {
        knob->setValue(0.75, juce::sendNotificationSync);
        EXPECT_NEAR(value(id), 0.75f, 1.0e-4f) << id;
    }

    const bool lock = value("scaleLock") > 0.5f;
    // Setting a button to the state it already has notifies nobody, so the test inverts whatever
    // the current value is.
    e.scaleLock.setToggleState(! lock, juce::sendNotificationSync);
    EXPECT_EQ(value("scaleLock") > 0.5f, ! lock);

    // The melody shape is no parameter: choosing one changes nothing the host sees.
    std::vector<float> before;
    for (int i = 0; i < vlk::kNumParams; ++i)
        before.push_back(w.processor->parameterValue(i));
    // Id 2 differs from the 6 a new window starts with, so this is a real change and its listeners
    // run.
    e.melodyShape.setSelectedId(2, juce::sendNotificationSync);
    for (int i = 0; i < vlk::kNumParams; ++i)
        EXPECT_EQ(w.processor->parameterValue(i), before[static_cast<size_t>(i)]) << vlk::kParams[i].id;
}
