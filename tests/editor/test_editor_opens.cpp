// The window opens on a processor and closes again.

#include "plugin/VlkProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

TEST(EditorOpens, CreatesAWindowOfTheProcessor)
{
    auto processor = std::make_unique<VlkProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getAudioProcessor(), processor.get());
    EXPECT_GT(editor->getWidth(), 0);
    EXPECT_GT(editor->getHeight(), 0);
}
