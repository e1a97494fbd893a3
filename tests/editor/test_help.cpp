// The quick guide: one panel at most, closed by the veil or its button, not
// by the box; rebuilt in place by a language switch; links that open pages.

#include "EditorDriver.h"

#include "editor/links/Links.h"
#include "editor/text/Texts.h"

#include <gtest/gtest.h>

namespace
{
// Replaces the function that opens pages with one that only records each URL, so the tests can
// check what would open without starting a browser, and begins every test in English.
struct EditorHelp : ::testing::Test
{
    std::vector<juce::URL> opened;

    void SetUp() override
    {
        lang::use(false);
        links::setOpener([this](const juce::URL& u) {
            opened.push_back(u);
            return true;
        });
    }
    void TearDown() override
    {
        // The recording opener captures `this`, so it has to be taken out before the fixture is
        // destroyed.
        links::setOpener({});
        lang::reload();
    }
};

// Closing is deferred through the message queue, so the messages are run here. The panel may be
// gone on return: callers ask the editor for it again and do not use the old pointer.
void release(HelpPanel& panel, juce::Point<int> at)
{
    panel.mouseUp(vlktest::mouseEvent(panel, at.toFloat(), at.toFloat(), {}));
    vlktest::settleMessages();
}
} // namespace

TEST_F(EditorHelp, OpensOnceAsTheTopChildOverTheWholeContent)
{
    vlktest::OpenEditor w(false);
    vlktest::click(w.editor->helpButton);
    auto* panel = w.editor->helpPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParentComponent(), &w.editor->content);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 1200, 760));
    EXPECT_EQ(w.editor->content.getChildren().getLast(), panel);
    // The box is centred in the 1200 by 760 content: 260 + 680 + 260 across and 145 + 470 + 145
    // down. The close button sits 10 pixels in from its top right corner.
    EXPECT_EQ(panel->box(), juce::Rectangle<int>(260, 145, 680, 470));
    EXPECT_EQ(panel->closeButton().getBounds(), juce::Rectangle<int>(900, 155, 30, 26));
    EXPECT_EQ(panel->manualButton().getBounds(), juce::Rectangle<int>(290, 541, 200, 32));

    // A second call while the panel is open must keep the same object, and the count below shows
    // that no other panel was added beside it.
    w.editor->showHelp();
    EXPECT_EQ(w.editor->helpPanel(), panel);
    int panels = 0;
    for (auto* c : w.editor->content.getChildren())
        panels += dynamic_cast<HelpPanel*>(c) != nullptr ? 1 : 0;
    EXPECT_EQ(panels, 1);
}

TEST_F(EditorHelp, TheVeilClosesItAndTheBoxDoesNot)
{
    vlktest::OpenEditor w(false);
    w.editor->showHelp();
    struct Case
    {
        juce::Point<int> at;
        bool closes;
    };
    // Points on both sides of each edge. The box covers x 260 to 939 and y 145 to 614, so its two
    // corner pixels keep it open, while 259, 144, 940 and 615 lie one pixel outside and close it.
    const Case cases[] = {
        { { 600, 380 }, false }, { { 260, 145 }, false }, { { 939, 614 }, false }, { { 259, 380 }, true },
        { { 600, 144 }, true },  { { 940, 380 }, true },  { { 600, 615 }, true },
    };
    for (const auto& c : cases)
    {
        // Opens the panel again if the last case closed it, and changes nothing if it is still
        // there.
        w.editor->showHelp();
        auto* panel = w.editor->helpPanel();
        ASSERT_NE(panel, nullptr);
        release(*panel, c.at);
        EXPECT_EQ(w.editor->helpPanel() == nullptr, c.closes) << c.at.toString();
    }

    w.editor->showHelp();
    vlktest::click(w.editor->helpPanel()->closeButton());
    EXPECT_EQ(w.editor->helpPanel(), nullptr);
}

TEST_F(EditorHelp, ALanguageSwitchRebuildsTheOpenPanelInTheNewLanguage)
{
    vlktest::OpenEditor w(false);
    w.editor->showHelp();
    EXPECT_EQ(w.editor->helpPanel()->sourceButton().getButtonText(), "SOURCE CODE");
    lang::use(true);
    // Setting the language alone leaves the open window as it is; this call is what rebuilds its
    // texts and the panel.
    w.editor->applyLanguage();
    // Fetched again because the rebuild may have replaced the panel, leaving the old pointer
    // dangling.
    auto* panel = w.editor->helpPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->sourceButton().getButtonText(), juce::String::fromUTF8("CÓDIGO FUENTE"));
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 1200, 760));
    EXPECT_EQ(w.editor->content.getChildren().getLast(), panel);
}

TEST_F(EditorHelp, ACloseStillPendingWhenTheWindowGoesDoesNothing)
{
    vlktest::OpenEditor w(false);
    w.editor->showHelp();
    auto* panel = w.editor->helpPanel();
    // Sent directly and not through `release`, which would run the messages and close the panel
    // before the window is gone.
    panel->mouseUp(vlktest::mouseEvent(*panel, { 5.0f, 5.0f }, { 5.0f, 5.0f }, {}));
    w.editor.reset(); // the close call is still waiting in the message queue
    vlktest::settleMessages();
    SUCCEED() << "the deferred close found no window";
    EXPECT_EQ(VlkEditor::liveCount(), 0);
}

TEST_F(EditorHelp, TheManualIsWrittenOnceAndOpenedFromTheUsersFolder)
{
    vlktest::OpenEditor w(false);
    w.editor->showHelp();
    const auto file = links::manualFile(false);
    file.deleteFile();
    links::manualFile(true).deleteFile(); // left by an earlier run: the folder holds only what this run writes

    // The button says what it does: it opens the manual kept on this machine.
    EXPECT_EQ(w.editor->helpPanel()->manualButton().getButtonText(), "OPEN MANUAL");
    vlktest::click(w.editor->helpPanel()->manualButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].getLocalFile(), file);
    ASSERT_TRUE(file.existsAsFile());
    // Kept as the reference for the repaired copy further down.
    const auto page = file.loadFileAsString();
    EXPECT_TRUE(page.contains("<html")) << page.substring(0, 80);
    EXPECT_TRUE(page.contains("Shift-click"));
    EXPECT_EQ(file.getParentDirectory().getFileName(), "Velkor");
    EXPECT_EQ(file.getParentDirectory().getParentDirectory().getFileName(), "Quorvan");

    // A damaged copy is replaced by the whole page; no temporary file is left.
    file.replaceWithText("broken");
    EXPECT_EQ(links::writeManual(false), file);
    EXPECT_EQ(file.loadFileAsString(), page);
    for (const auto& left : file.getParentDirectory().findChildFiles(juce::File::findFiles, false))
        EXPECT_TRUE(left == links::manualFile(false) || left == links::manualFile(true)) << left.getFullPathName();

    // In Spanish the Spanish page opens.
    lang::use(true);
    w.editor->applyLanguage();
    EXPECT_EQ(w.editor->helpPanel()->manualButton().getButtonText(), "ABRIR MANUAL");
    vlktest::click(w.editor->helpPanel()->manualButton());
    // `opened` gathers URLs through the whole test, so the Spanish page is the second entry.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].getLocalFile(), links::manualFile(true));
    EXPECT_TRUE(links::manualFile(true).loadFileAsString().contains("lang=\"es\""));
}

TEST_F(EditorHelp, LinksWithoutAnAddressAreNotShown)
{
    vlktest::OpenEditor w(false);
    w.editor->showHelp();
    auto* panel = w.editor->helpPanel();
    EXPECT_TRUE(panel->manualButton().isVisible());
    // Compared with whether an address is set, not with a fixed answer, so the test holds whether
    // or not the links are configured.
    EXPECT_EQ(panel->sourceButton().isVisible(), ! links::sourcePage().isEmpty());
    EXPECT_EQ(panel->donateButton().isVisible(), ! links::donationPage().isEmpty());
    EXPECT_EQ(w.editor->donateButton.isVisible(), ! links::donationPage().isEmpty());
    // An empty URL must be refused before it reaches the opener, which is why nothing is recorded.
    EXPECT_FALSE(links::open(juce::URL()));
    EXPECT_TRUE(opened.empty());
}

TEST(EditorLinks, OnlyPlainWebAddressesAreEverOpened)
{
    struct Case
    {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        { "https://example.org/velkor", true },
        { "  http://example.org/donate?x=1  ", true },
        { "HTTPS://EXAMPLE.ORG", true },
        { "", false },
        { "https://", false },
        { "https:///etc/passwd", false },
        { "file:///home/user/.bashrc", false },
        { "javascript:alert(1)", false },
        { "example.org", false },
        { "https://example.org/a b", false },
        { "https://example.org/\"; rm -rf ~", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(! links::webAddress(c.address).isEmpty(), c.opens) << c.address;
}
