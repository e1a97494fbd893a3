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

// A host may open the window before it prepares or plays: the window opens on
// the engine's first pattern all the same, and its flags.
TEST(EditorOpens, BeforeAnyAudioTheWindowShowsTheFirstPattern)
{
    auto processor = std::make_unique<VlkProcessor>();
    ASSERT_FALSE(processor->display().hasPattern());
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    vlk::Pattern shown;
    ASSERT_TRUE(processor->display().readPattern(shown));
    int notes = 0;
    for (const auto& track : shown.tracks)
        for (const auto& step : track.steps)
            notes += step.gate == vlk::kNote ? 1 : 0;
    EXPECT_GT(notes, 0);
    EXPECT_STREQ(processor->display().message(), "SUMMONED");
    EXPECT_FALSE(processor->display().playing());
}
