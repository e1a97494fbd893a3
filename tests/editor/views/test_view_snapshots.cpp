// Pictures of the three views while a factory program plays. The files go to
// a temporary folder, or to the folder named by VELKOR_VIEW_SNAPSHOTS to look
// at them.

#include "editor/views/ViewSnapshots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>

TEST(ViewSnapshots, WriteEveryViewAtEveryMomentAndScale)
{
    const auto kept = juce::SystemStats::getEnvironmentVariable("VELKOR_VIEW_SNAPSHOTS", {});
    // Supplies a unique unused path only; the snapshots turn it into a folder.
    const juce::TemporaryFile temporary;
    // A relative name is resolved against the working directory, while an absolute path is used as
    // it stands.
    const auto folder =
        kept.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile(kept) : temporary.getFile();

    const auto files = vlkui::playAndSnapshotViews(folder, 0, 150, { 1.0f, 2.0f });
    // Three views at three moments in two scales make 18 files.
    ASSERT_EQ(files.size(), 3 * 3 * 2);

    const std::map<juce::String, juce::Point<int>> sizes = { { "eye", { 600, 200 } },
                                                             { "grid", { 600, 226 } },
                                                             { "pads", { 254, 140 } } };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        const auto image = juce::ImageFileFormat::loadFrom(file);
        ASSERT_TRUE(image.isValid());
        const int scale = file.getFileNameWithoutExtension().endsWith("x2") ? 2 : 1;
        // The view's name is the part between the first and second hyphen of the file name.
        const auto view = file.getFileNameWithoutExtension()
                              .fromFirstOccurrenceOf("-", false, false)
                              .upToFirstOccurrenceOf("-", false, false);
        // Stops on an unknown view before at() would throw.
        ASSERT_EQ(sizes.count(view), 1u);
        // At scale 2 the pads picture, for example, must measure 508 x 280.
        EXPECT_EQ(image.getWidth(), sizes.at(view).x * scale);
        EXPECT_EQ(image.getHeight(), sizes.at(view).y * scale);
    }

    // Deletes only the temporary folder, recursively because it holds files; a folder named by the
    // variable is kept for viewing.
    if (kept.isEmpty())
        folder.deleteRecursively();
}
