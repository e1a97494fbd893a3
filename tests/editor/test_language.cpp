// The language button, its settings file, and every text of the window in
// both languages.

#include "EditorDriver.h"

#include "editor/text/Texts.h"

#include <gtest/gtest.h>

namespace
{
// Starts each test in English with no settings file (the test runner gives
// the process a private home).
struct EditorLanguage : ::testing::Test
{
    void SetUp() override
    {
        lang::file().deleteFile();
        lang::reload();
        // A fatal failure here keeps the test body from running, so no test goes on from the wrong
        // language.
        ASSERT_FALSE(lang::es());
    }
    void TearDown() override
    {
        lang::file().deleteFile();
        lang::reload();
    }
};

// Opens the file afresh, so it returns what was really saved and not the language held in memory.
// Without a stored value it returns an empty string.
juce::String storedLanguage()
{
    juce::PropertiesFile props(lang::file(), juce::PropertiesFile::Options());
    return props.getValue("lang");
}

// Checks a window against the language passed in, not the current one, because a window that has
// not been rebuilt may still show the other language.
void expectTexts(VlkEditor& e, bool es)
{
    const auto& t = lang::kTexts;
    // The list is kept by hand: a new button with a text of its own is checked only once it has a
    // row here.
    const std::pair<juce::Button*, const lang::Pair*> buttons[] = {
        { &e.undo, &t.undo },
        { &e.redo, &t.redo },
        { &e.play, &t.play },
        { &e.summon, &t.summon },
        { &e.diceDrums, &t.diceDrums },
        { &e.diceAcid, &t.diceAcid },
        { &e.diceMelody, &t.diceMelody },
        { &e.newSound, &t.newSound },
        { &e.diceAll, &t.diceAll },
        { &e.makeMelody, &t.makeMelody },
        { &e.nextPhrases, &t.nextPhrases },
        { &e.keep, &t.keep },
        { &e.scaleLock, &t.scaleLock },
        { &e.keysTranspose, &t.keysTranspose },
        { &e.copyCode, &t.copyCode },
        { &e.pasteCode, &t.pasteCode },
    };
    for (const auto& [button, text] : buttons)
        EXPECT_EQ(button->getButtonText(), text->in(es)) << text->en;
    EXPECT_EQ(e.copyCode.getTooltip(), t.copyCodeTip.in(es));
    EXPECT_EQ(e.pasteCode.getTooltip(), t.pasteCodeTip.in(es));
    // The button names the language a click would switch to, so it reads "EN" while the window is
    // Spanish.
    EXPECT_EQ(e.languageButton.getButtonText(), es ? "EN" : "ES");
    EXPECT_EQ(e.languageButton.getTooltip(), es ? "English" : juce::String::fromUTF8("Español"));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(e.melodyShape.getItemText(i), t.melodyShapes[i].in(es));
        // The tab's number comes before its name in both languages, so index 7 in Spanish reads "8
        // MEZCLA".
        EXPECT_EQ(e.bank.tab(i).getButtonText(), juce::String(i + 1) + " " + t.bankNames[i].in(es));
        EXPECT_EQ(e.scenes.button(i).getTooltip(), t.sceneTip.in(es));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e.keysPlay.getItemText(i), t.keysPlayTargets[i].in(es));
}
} // namespace

TEST_F(EditorLanguage, TheButtonSwitchesEveryTextAndRemembersTheChoice)
{
    vlktest::OpenEditor w;
    expectTexts(*w.editor, false);
    // Opening a window must not write the file; only the click below does.
    EXPECT_FALSE(lang::file().exists());
    // The first window's two footer tooltips speak both languages.
    EXPECT_EQ(w.editor->helpButton.getTooltip(), "Ayuda / Help");

    // The switch changes the item texts, so the choice is made beforehand to show that it
    // survives: id 4 stays selected and only its wording changes.
    w.editor->melodyShape.setSelectedId(4, juce::dontSendNotification);
    vlktest::click(w.editor->languageButton);
    EXPECT_TRUE(lang::es());
    ASSERT_TRUE(lang::file().existsAsFile());
    EXPECT_EQ(storedLanguage(), "es");
    expectTexts(*w.editor, true);
    EXPECT_EQ(w.editor->helpButton.getTooltip(), "Ayuda");
    EXPECT_EQ(w.editor->melodyShape.getSelectedId(), 4);
    EXPECT_EQ(w.editor->melodyShape.getText(), "PREGUNTA Y RESPUESTA");
    EXPECT_EQ(w.editor->bank.tab(7).getButtonText(), "8 MEZCLA");

    vlktest::click(w.editor->languageButton);
    EXPECT_FALSE(lang::es());
    EXPECT_EQ(storedLanguage(), "en");
    expectTexts(*w.editor, false);
    // Back in English the tooltip is not "Ayuda / Help" again, because a language has now been
    // chosen and stored.
    EXPECT_EQ(w.editor->helpButton.getTooltip(), "Help");
}

TEST_F(EditorLanguage, ANewWindowOpensInTheStoredLanguage)
{
    struct Case
    {
        const char* fileText; // nullptr: no file
        bool spanish;
    };
    // Only a whole file with a lower-case "es" gives Spanish. Capitals, a file cut short, garbage
    // and an empty file all fall back to English, as does having no file, which is why nullptr and
    // "" are separate cases.
    const Case cases[] = {
        { nullptr, false },
        { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"lang\" val=\"es\"/></PROPERTIES>", true },
        { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"lang\" val=\"ES\"/></PROPERTIES>", false },
        { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"lang\" val=\"en\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"lang\" val=\"es\"", false }, // cut short
        { "\x01\x02\xff garbage", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        lang::file().deleteFile();
        if (c.fileText != nullptr)
        {
            ASSERT_TRUE(lang::file().getParentDirectory().createDirectory());
            ASSERT_TRUE(lang::file().replaceWithText(c.fileText));
        }
        // Has to come before the window opens: this reads the file just written, and the window
        // takes its texts from the result.
        lang::reload();
        vlktest::OpenEditor w(false);
        expectTexts(*w.editor, c.spanish);
    }
}

TEST_F(EditorLanguage, AFolderInPlaceOfTheFileReadsAsEnglishAndTheSwitchStillWorks)
{
    // With a folder at the file's path, the settings can be neither read nor saved.
    ASSERT_TRUE(lang::file().createDirectory());
    lang::reload();
    vlktest::OpenEditor w(false);
    expectTexts(*w.editor, false);
    vlktest::click(w.editor->languageButton); // the save fails quietly
    expectTexts(*w.editor, true);
    // TearDown's `deleteFile` would not remove a folder with something in it, so it is cleared
    // here with its contents.
    lang::file().deleteRecursively();
}

TEST_F(EditorLanguage, AnotherWindowPaintsInTheNewLanguageAndKeepsItsButtonsUntilRebuilt)
{
    vlktest::OpenEditor first(false), second(false);
    // Both windows share one current language, but the click updates the buttons of the first
    // window only.
    vlktest::click(first.editor->languageButton);
    expectTexts(*first.editor, true);
    expectTexts(*second.editor, false);
    second.open();
    expectTexts(*second.editor, true);
}

TEST_F(EditorLanguage, TheWindowLooksDifferentInSpanish)
{
    vlktest::OpenEditor w(false);
    const auto english = vlktest::snapshot(*w.editor);
    lang::use(true);
    w.editor->applyLanguage();
    const auto spanish = vlktest::snapshot(*w.editor);

    // The painted captions change: compare the SOUND panel title and the KEYS PLAY caption areas.
    auto differs = [&](juce::Rectangle<int> r) {
        // Stops at the first pixel that differs, so a single changed pixel counts as a difference.
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (english.getPixelAt(x, y) != spanish.getPixelAt(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(differs({ 32, 516, 120, 18 }));  // "SOUND" / "SONIDO"
    EXPECT_TRUE(differs({ 922, 322, 160, 14 })); // "KEYS PLAY" / "LAS TECLAS TOCAN"
    // The control: if this area changed as well, the differences above might come from something
    // other than the captions.
    EXPECT_FALSE(differs({ 24, 16, 200, 34 }));  // "VELKOR" stays
}

TEST(EditorTexts, TheTextListHoldsEveryPairOfTheTableOnceInOrder)
{
    const auto& list = lang::allPairs();
    // Texts holds nothing but pairs, so a field missing from the list shows as a short count.
    ASSERT_EQ(list.size() * sizeof(lang::Pair), sizeof(lang::Texts));
    // The list must point into the table itself, not at copies. Entry i has to lie i pairs from
    // the start, so entry 2 is at twice the size of a pair. Together with the count above, this
    // rules out missing, repeated and swapped entries.
    const auto* first = reinterpret_cast<const char*>(&lang::kTexts);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(reinterpret_cast<const char*>(list[i]) - first, static_cast<std::ptrdiff_t>(i * sizeof(lang::Pair)))
            << "entry " << i << " (" << list[i]->en << ") is out of place";
}
