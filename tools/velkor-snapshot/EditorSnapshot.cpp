#include "EditorSnapshot.h"

#include "editor/VlkEditor.h"
#include "editor/text/Language.h"

#include <memory>

#if ! JUCE_MODAL_LOOPS_PERMITTED
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}
#endif

namespace vlksnap
{

namespace
{
void runMessages(int ms)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
#else
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    } while (juce::Time::getMillisecondCounter() < end);
#endif
}

constexpr int kBlock = 512;

// The window with its program menu open: the preset box's menu with the
// options the box itself uses, opened inside the window's scaled content (a
// snapshot cannot see a separate desktop window), so it is drawn at the
// window's scale as the host's menu would be.
juce::Image withProgramMenu(VlkEditor& editor)
{
    auto& box = editor.presetBox;
    auto menu = *box.getRootMenu();
    for (juce::PopupMenu::MenuItemIterator item(menu, true); item.next();)
        if (item.getItem().itemID != 0)
            item.getItem().isTicked = item.getItem().itemID == box.getSelectedId();
    menu.setLookAndFeel(&box.getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(&box)
                           .withParentComponent(&editor.content)
                           .withItemThatMustBeVisible(box.getSelectedId())
                           .withInitiallySelectedItem(box.getSelectedId())
                           .withMinimumWidth(box.getWidth())
                           .withMaximumNumColumns(1)
                           .withStandardItemHeight(box.getHeight()));
    // Drawn at once: off the screen, the menu closes itself when it finds no
    // window of the process focused.
    runMessages(10);
    auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages(50);
    return image;
}
} // namespace

void prepareProcessor(VlkProcessor& processor, int program)
{
    processor.setRateAndBufferSizeDetails(48000.0, kBlock);
    processor.prepareToPlay(48000.0, kBlock);
    processor.setCurrentProgram(program);
    for (int i = 0; i < 200 && ! processor.isSettled(); ++i)
        playBlocks(processor, 1);
}

void playBlocks(VlkProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        {
            const juce::ScopedLock lock(processor.getCallbackLock());
            processor.processBlock(buffer, midi);
        }
        runMessages(1);
    }
}

juce::Image renderEditor(VlkProcessor& processor, const Shot& shot, int blocksBefore)
{
    lang::use(shot.spanish);
    std::unique_ptr<VlkEditor> editor(dynamic_cast<VlkEditor*>(processor.createEditor()));
    editor->setSize(shot.width, shot.height);
    if (blocksBefore > 0)
        playBlocks(processor, blocksBefore);
    if (shot.helpOpen)
        editor->showHelp();
    if (shot.midiOutOpen)
        editor->showMidiOut();
    editor->timerCallback();
    if (shot.programMenuOpen)
        return withProgramMenu(*editor);
    return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
}

juce::String fileName(const Shot& shot)
{
    return juce::String("editor-") + (shot.midiEdition ? "midi-" : "") + (shot.spanish ? "es" : "en")
           + (shot.helpOpen ? "-help-" : (shot.programMenuOpen ? "-menu-" : "-")) + (shot.midiOutOpen ? "midiout-" : "")
           + juce::String(shot.width) + "x" + juce::String(shot.height) + ".png";
}

} // namespace vlksnap
