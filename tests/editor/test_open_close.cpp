// Hosts open and close the window many times while audio runs.

#include "EditorDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(EditorOpenClose, AHundredWindowsWhileAudioRunsLeakNothingAndKeepItPlaying)
{
    auto processor = std::make_unique<VlkProcessor>();
    vlktest::prepare(*processor);
    processor->postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    // A posted command waits in a queue until audio is processed, so one block is rendered before
    // playing() is checked.
    vlktest::render(*processor, 512, 512);
    ASSERT_TRUE(processor->display().playing());

    const int editorsBefore = VlkEditor::liveCount();
    const int peersBefore = juce::ComponentPeer::getNumPeers(); // tooltips and menus open windows of their own

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // The audio thread only records a bad sample here; the test reports it once that thread has
    // been joined.
    std::atomic<bool> finite { true };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            {
                // Held for the block alone. The sample check and the pause run outside it, so the
                // message thread gets chances to take the same lock.
                const juce::ScopedLock lock(processor->getCallbackLock());
                processor->processBlock(buffer, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite(buffer.getSample(ch, i)))
                        finite = false;
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        // createEditorIfNeeded() hands back the active editor if there is one, so each round must
        // destroy its window to get a new one in the next.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(processor->getActiveEditor(), editor.get());
        editor->setVisible(true);
        auto* vlkEditor = dynamic_cast<VlkEditor*>(editor.get());
        ASSERT_NE(vlkEditor, nullptr);
        vlkEditor->timerCallback();
        // Rounds 0, 25, 50 and 75 close the window with the help panel still open.
        if (i % 25 == 0)
            vlkEditor->showHelp(); // closed with the window
        vlktest::settleMessages(2);
        editor.reset();
        EXPECT_EQ(processor->getActiveEditor(), nullptr);
    }
    // Lets messages left by the last windows run before anything is counted.
    vlktest::settleMessages(50);

    // Read before the pause, so it counts only blocks processed while windows were opening and
    // closing.
    const int blocksBeforeStop = blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    audio.join();

    EXPECT_EQ(VlkEditor::liveCount(), editorsBefore);
    EXPECT_EQ(juce::ComponentPeer::getNumPeers(), peersBefore);
    EXPECT_GT(blocksBeforeStop, 50); // audio ran all along
    EXPECT_TRUE(finite.load());
    EXPECT_TRUE(processor->display().playing());
    EXPECT_FALSE(processor->engine.hasPendingCommands());
}
