// COPY CODE and PASTE CODE: the groove through the system clipboard, and what
// the status line says after each, in both languages.

#include "EditorDriver.h"
#include "ProcessorState.h"

#include "editor/text/Texts.h"
#include "plugin/code/GrooveCode.h"

#include <gtest/gtest.h>

namespace
{
using vlktest::click;
using vlktest::OpenEditor;

// Clears the language file before and after each test, since the third test clicks the language
// button and that choice would otherwise reach the next window opened.
struct CodeButtons : ::testing::Test
{
    void SetUp() override
    {
        lang::file().deleteFile();
        lang::reload();
    }
    void TearDown() override
    {
        lang::file().deleteFile();
        lang::reload();
    }
};

// A groove of its own, from a Velkor that is not the one with the window.
juce::String otherGroovesCode()
{
    VlkProcessor source;
    vlktest::prepare(source);
    vlktest::loadProgramAndSettle({ &source }, 36);
    // Set after the program has settled, so that loading the program cannot overwrite it.
    vlktest::setParameter(source, "revMix", 0.61f);
    return source.grooveCode();
}
} // namespace

TEST_F(CodeButtons, CopyPutsThePlayingGroovesCodeOnTheClipboard)
{
    OpenEditor w;
    // A known text goes in first, so the checks below cannot pass on a code that was already on
    // the clipboard.
    juce::SystemClipboard::copyTextToClipboard("something else");
    click(w.editor->copyCode);

    const juce::String copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ(copied, w.processor->grooveCode());
    EXPECT_TRUE(copied.startsWith("VLK1-"));
    EXPECT_EQ(w.editor->statusText(), "CODE COPIED");

    // The notice gives way to what the next button does.
    click(w.editor->summon);
    w.blockAndTick();
    EXPECT_TRUE(w.editor->statusText().startsWith("SUMMONED")) << w.editor->statusText();
}

TEST_F(CodeButtons, PastePlaysTheClipboardsGrooveAndUndoTakesItBack)
{
    const juce::String code = otherGroovesCode();
    OpenEditor w;
    const auto before = vlktest::observe(*w.processor);

    juce::SystemClipboard::copyTextToClipboard("Listen to this one: " + code + "\n");
    click(w.editor->pasteCode);
    EXPECT_EQ(w.editor->statusText(), "GROOVE PASTED");
    w.settle();
    w.editor->timerCallback();
    EXPECT_EQ(w.editor->statusText(), "GROOVE PASTED"); // the engine's own "PASTED" does not cut it short
    EXPECT_EQ(w.processor->grooveCode(), code);

    // One undo has to bring back both the pattern and the parameters, so a paste must count as a
    // single step.
    click(w.editor->undo);
    w.settle();
    const auto undone = vlktest::observe(*w.processor);
    EXPECT_EQ(undone.pattern, before.pattern);
    EXPECT_TRUE(undone.params == before.params);
}

TEST_F(CodeButtons, ABadClipboardChangesNothingAndTheStatusLineSaysWhy)
{
    const juce::String code = otherGroovesCode();
    OpenEditor w;
    const auto before = vlktest::observe(*w.processor);

    // The texts run from no code at all to one wrong character. `substring(5)` drops "VLK1-", so
    // the third entry differs from a good code only in its prefix. The last entry swaps the
    // character at index 12 for R if it is Q and for Q otherwise, so the text is sure to differ.
    const struct
    {
        juce::String clipboard;
        const lang::Pair& says;
    } cases[] = {
        { "", lang::kTexts.codeProblems[0] },
        { "my groove is great", lang::kTexts.codeProblems[1] },
        { "VLK3-" + code.substring(5), lang::kTexts.codeProblems[2] },
        { code.dropLastCharacters(3), lang::kTexts.codeProblems[5] },
        { code.replaceSection(12, 1, code[12] == 'Q' ? "R" : "Q"), lang::kTexts.codeProblems[6] },
    };
    for (const bool spanish : { false, true })
    {
        // The button toggles, so it is clicked only when the language is not yet the wanted one; a
        // click in the English pass would turn the window Spanish.
        if (spanish != lang::es())
            click(w.editor->languageButton);
        for (const auto& c : cases)
        {
            juce::SystemClipboard::copyTextToClipboard(c.clipboard);
            click(w.editor->pasteCode);
            EXPECT_EQ(w.editor->statusText(), c.says.in(spanish)) << c.clipboard;
            w.blockAndTick();
            // Compared with the state taken before the first case, so a change let in by one case
            // also fails the ones after it.
            EXPECT_TRUE(vlktest::observe(*w.processor) == before) << c.clipboard;
        }
    }
}
