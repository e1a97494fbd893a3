// The pattern grid: what a click edits, how repeats and the playhead are
// drawn, where notes sit, and the audition footer.

#include "EditorInput.h"
#include "ViewTestSupport.h"

#include "editor/look/Palette.h"
#include "editor/text/ViewTexts.h"
#include "editor/views/GridGeometry.h"
#include "editor/views/GridView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{

using vlk::CommandKind;
using vlktest::fields;

// The grid at its window size, 600 x 226. From the layout rules: the grid
// starts at x 62 and is 532 wide (32 columns of 16.625); the rows share
// e = 198: DRUMS from y 8, 63.32 high; ACID from 75.32, BASS from 118.88,
// LEAD from 162.44, each 39.56 high.
constexpr float kW = 600.0f, kH = 226.0f;
constexpr float kColumn = 16.625f;
constexpr float kDrumTop = 8.0f, kDrumHeight = 63.32f;
constexpr float kBassTop = 118.88f, kMelodicHeight = 39.56f;
constexpr float kAcidTop = 75.32f;

float columnX(int c)
{
    return 62.0f + (static_cast<float>(c) + 0.5f) * kColumn;
}

// A pattern whose ACID track loops over 16 steps and the others over 32.
void setLengths(vlk::Pattern& p)
{
    p.tracks[vlk::kDrums].length = 32;
    p.tracks[vlk::kAcid].length = 16;
    p.tracks[vlk::kBass].length = 32;
    p.tracks[vlk::kLead].length = 32;
}

struct ClickCase
{
    const char* name;
    float x, y;
    std::optional<vlktest::CommandFields> posted; // EditStep (track, step, lane or degree)
};

TEST(GridView, ClicksPostTheCellTheyLandOn)
{
    auto processor = viewtest::preparedProcessor();
    setLengths(processor->engine.pattern);
    viewtest::runBlock(*processor);

    GridView grid(*processor);
    grid.setBounds(0, 0, static_cast<int>(kW), static_cast<int>(kH));

    const float laneHeight = kDrumHeight / 8.0f;
    const ClickCase cases[] = {
        { "label column", 30.0f, 40.0f, std::nullopt },
        { "just left of the grid", 61.9f, 40.0f, std::nullopt },
        { "right of the last column", 594.5f, 40.0f, std::nullopt },
        { "first drum lane, column 0", columnX(0), kDrumTop + 0.01f, fields(CommandKind::EditStep, 0, 0, 0) },
        { "drum lane 3, column 10", columnX(10), kDrumTop + 3.5f * laneHeight,
          fields(CommandKind::EditStep, 0, 10, 3) },
        { "last drum lane, last column", columnX(31), kDrumTop + kDrumHeight - 0.05f,
          fields(CommandKind::EditStep, 0, 31, 7) },
        { "gap under the drum row", columnX(4), kDrumTop + kDrumHeight + 2.0f, std::nullopt },
        { "top of the BASS row", columnX(5), kBassTop + 0.02f, fields(CommandKind::EditStep, 2, 5, 7) },
        { "bottom of the BASS row", columnX(5), kBassTop + kMelodicHeight - 0.05f,
          fields(CommandKind::EditStep, 2, 5, 0) },
        { "just above the BASS row's middle", columnX(6), kBassTop + kMelodicHeight * 0.49f,
          fields(CommandKind::EditStep, 2, 6, 4) },
        { "just below the BASS row's middle", columnX(6), kBassTop + kMelodicHeight * 0.51f,
          fields(CommandKind::EditStep, 2, 6, 3) },
        { "ACID, its own column 15", columnX(15), kAcidTop + 1.0f, fields(CommandKind::EditStep, 1, 15, 7) },
        // ACID loops over 16 steps: column 20 shows step 4 and edits it.
        { "ACID repeat column 20", columnX(20), kAcidTop + 1.0f, fields(CommandKind::EditStep, 1, 4, 7) },
        { "ACID repeat column 31", columnX(31), kAcidTop + 20.0f, fields(CommandKind::EditStep, 1, 15, 3) },
        { "footer strip", columnX(3), 220.0f, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vlktest::clickAt(grid, { c.x, c.y });
        const auto posted = vlktest::takePostedFields(*processor);
        if (c.posted)
        {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0], *c.posted);
        }
        else
        {
            EXPECT_TRUE(posted.empty());
        }
    }
}

// Every degree 0..7 owns an eighth of a melodic row, the top one included,
// whole-pixel clicks of the window at scale 1 among them.
TEST(GridGeometry, EachDegreeHasItsEighthOfTheRow)
{
    const vlk::Pattern pattern;
    const auto l = vlkui::grid::layout(kW, kH);
    for (int degree = 0; degree <= 7; ++degree)
    {
        const float y = kBassTop + kMelodicHeight * (1.0f - (static_cast<float>(degree) + 0.5f) / 8.0f);
        const auto hit = vlkui::grid::hitAt(l, { columnX(0), y }, pattern);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->value, degree);
    }
    const auto topPixel = vlkui::grid::hitAt(l, { columnX(0), std::ceil(kBassTop) }, pattern);
    ASSERT_TRUE(topPixel.has_value());
    EXPECT_EQ(topPixel->value, 7);
}

TEST(GridView, DrumClickSelectsItsLaneAndOnlyDrumClicksDo)
{
    auto processor = viewtest::preparedProcessor();
    GridView grid(*processor);
    grid.setBounds(0, 0, static_cast<int>(kW), static_cast<int>(kH));
    EXPECT_EQ(grid.selectedLane(), 0);

    vlktest::clickAt(grid, { columnX(2), kDrumTop + 5.5f * kDrumHeight / 8.0f });
    EXPECT_EQ(grid.selectedLane(), 5);
    vlktest::clickAt(grid, { columnX(2), kBassTop + 1.0f });
    EXPECT_EQ(grid.selectedLane(), 5);
    vlktest::clickAt(grid, { 20.0f, kDrumTop + 1.0f });
    EXPECT_EQ(grid.selectedLane(), 5);
}

// A repeat column edits the step it shows: the engine's step 4 changes, the
// invisible step 20 past the track's end stays as it was.
TEST(GridView, RepeatColumnClickEditsTheStepItShows)
{
    auto processor = viewtest::preparedProcessor();
    auto& acid = processor->engine.pattern.tracks[vlk::kAcid];
    setLengths(processor->engine.pattern);
    acid.steps[4] = vlk::Step {};
    acid.steps[20] = vlk::Step {};
    viewtest::runBlock(*processor);

    GridView grid(*processor);
    grid.setBounds(0, 0, static_cast<int>(kW), static_cast<int>(kH));
    vlktest::clickAt(grid, { columnX(20), kAcidTop + 1.0f });
    viewtest::runBlock(*processor);

    EXPECT_EQ(acid.steps[4].gate, vlk::kNote);
    EXPECT_EQ(acid.steps[20].gate, vlk::kRest);
}

// A host that restores a project and never processes while stopped: the grid
// shows the restored pattern, and a click on a column that repeats nothing in
// a 32-step track edits that column's own step, with no block to run it.
TEST(GridView, WithTheHostStoppedTheGridShowsTheRestoredPatternAndAClickEditsIt)
{
    juce::MemoryBlock saved;
    {
        VlkProcessor source;
        vlktest::prepare(source);
        setLengths(source.engine.pattern);
        for (auto& step : source.engine.pattern.tracks[vlk::kDrums].steps)
            step.lanes = 0;
        source.getStateInformation(saved);
    }

    VlkProcessor processor;
    vlktest::prepare(processor); // and not a single block after
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));

    GridView grid(processor);
    grid.setBounds(0, 0, static_cast<int>(kW), static_cast<int>(kH));
    vlktest::clickAt(grid, { columnX(20), kDrumTop + 0.01f }); // kick lane, column 20
    for (int waited = 0; waited < 1000 && processor.engine.hasPendingCommands(); waited += 10)
        vlktest::runMessageLoop(10);

    const auto& drums = processor.engine.pattern.tracks[vlk::kDrums];
    EXPECT_EQ(drums.steps[20].lanes, 1u);
    EXPECT_EQ(drums.steps[4].lanes, 0u);
    vlk::Pattern shown;
    ASSERT_TRUE(processor.display().readPattern(shown));
    EXPECT_EQ(shown.tracks[vlk::kDrums].steps[20].lanes, 1u);
}

TEST(GridGeometry, NoCellForAnEmptyOrTinyGrid)
{
    const vlk::Pattern pattern;
    for (const auto size :
         { juce::Point<float>(0.0f, 0.0f), juce::Point<float>(56.0f, 10.0f), juce::Point<float>(60.0f, 226.0f) })
    {
        const auto l = vlkui::grid::layout(size.x, size.y);
        for (float x = 0.0f; x < size.x + 4.0f; x += 0.5f)
            for (float y = 0.0f; y < size.y + 4.0f; y += 0.5f)
                EXPECT_FALSE(vlkui::grid::hitAt(l, { x, y }, pattern).has_value()) << x << ", " << y;
    }
}

// ---- drawing ------------------------------------------------------------

juce::Image paintGrid(const GridPicture& picture, int selectedLane = 0)
{
    juce::Image image(juce::Image::ARGB, static_cast<int>(kW), static_cast<int>(kH), true);
    juce::Graphics g(image);
    GridView::paintPicture(g, kW, kH, picture, selectedLane);
    return image;
}

juce::Colour cellBase(int column)
{
    return juce::Colour(column % 4 == 0 ? 0xFF221D19 : 0xFF1A1613);
}

// The pixel in the middle of a cell's lower quarter, clear of notes at mid height.
juce::Colour cellPixel(const juce::Image& image, int track, int column)
{
    const auto cell = vlkui::grid::layout(kW, kH).cell(track, column);
    return image.getPixelAt(juce::roundToInt(cell.getCentreX()),
                            juce::roundToInt(cell.getY() + 0.85f * cell.getHeight()));
}

TEST(GridView, SixteenStepTrackRepeatsUnderShadeAndThePlayheadStaysInItsOwnColumns)
{
    GridPicture picture;
    picture.pattern.tracks[vlk::kDrums].length = 16;
    picture.pattern.tracks[vlk::kAcid].length = 16;
    picture.pattern.tracks[vlk::kDrums].steps[3].lanes = 1; // kick at step 3, no gate needed to show
    picture.playStep = 20;                                  // step 4 of a 16-step loop
    const auto image = paintGrid(picture);

    const auto shade = vlkui::BG.withAlpha(static_cast<juce::uint8>(0x99));
    const auto head = vlkui::BLOOD.withAlpha(static_cast<juce::uint8>(0x59));
    struct
    {
        int column;
        juce::Colour expected;
    } const cells[] = {
        { 1, cellBase(1) },
        { 4, viewtest::over(cellBase(4), head) },
        { 15, cellBase(15) },
        { 16, viewtest::over(cellBase(16), shade) },
        { 20, viewtest::over(cellBase(20), shade) }, // shows step 4, but no playhead
        { 31, viewtest::over(cellBase(31), shade) },
    };
    for (const auto& c : cells)
        EXPECT_TRUE(viewtest::colourNear(cellPixel(image, vlk::kAcid, c.column), c.expected)) << "column " << c.column;

    // The kick of step 3 shows in column 3 and again in its repeat, column 19.
    const auto l = vlkui::grid::layout(kW, kH);
    for (int column : { 3, 19 })
    {
        const auto cell = l.cell(vlk::kDrums, column);
        const auto kick = image.getPixelAt(juce::roundToInt(cell.getCentreX()),
                                           juce::roundToInt(cell.getY() + cell.getHeight() / 16.0f));
        EXPECT_TRUE(viewtest::colourNear(kick, vlkui::BONE)) << "column " << column;
    }
}

TEST(GridGeometry, PlayheadOnlyInTheTracksOwnColumns)
{
    struct
    {
        int length, playStep;
        int expectedColumn; // -1: no column lit
    } const cases[] = {
        { 16, 20, 4 }, { 32, 20, 20 }, { 16, 63, 15 }, { 64, 40, -1 }, { 1, 7, 0 }, { 0, 5, 0 }, { 16, -1, -1 },
    };
    for (const auto& c : cases)
        for (int column = 0; column < vlkui::grid::kColumns; ++column)
            EXPECT_EQ(vlkui::grid::playheadAt(column, c.length, c.playStep), column == c.expectedColumn)
                << "length " << c.length << ", play step " << c.playStep << ", column " << column;
}

// The rows of a column where the note block is drawn (BONE), as a fraction of
// the free travel: 0 at the top of the cell, 1 at the bottom.
float noteDepthDrawn(const juce::Image& image, int track, int column)
{
    const auto cell = vlkui::grid::layout(kW, kH).cell(track, column);
    const int x = juce::roundToInt(cell.getCentreX());
    int first = -1, last = -1;
    for (int y = static_cast<int>(cell.getY()); y < static_cast<int>(cell.getBottom()); ++y)
        if (viewtest::colourNear(image.getPixelAt(x, y), vlkui::BONE, 40))
        {
            if (first < 0)
                first = y;
            last = y;
        }
    if (first < 0)
        return -1.0f;
    const float centre = (static_cast<float>(first) + static_cast<float>(last) + 1.0f) / 2.0f;
    return (centre - 3.0f - cell.getY()) / (cell.getHeight() - 6.0f);
}

TEST(GridView, NotesSitByPitchAndEqualNotesAtMidHeight)
{
    struct NoteCase
    {
        const char* name;
        int length;
        std::vector<std::pair<int, int>> notes; // (step, note)
        std::vector<float> depths;              // expected depth of each note's block
    };
    const NoteCase cases[] = {
        { "all equal", 16, { { 0, 48 }, { 4, 48 }, { 8, 48 } }, { 0.5f, 0.5f, 0.5f } },
        { "a single note", 16, { { 2, 60 } }, { 0.5f } },
        { "low, middle, high", 16, { { 0, 40 }, { 4, 50 }, { 8, 60 } }, { 1.0f, 0.5f, 0.0f } },
        // A step past the loop's end does not widen the range.
        { "outside note ignored", 4, { { 0, 48 }, { 2, 48 }, { 10, 100 } }, { 0.5f, 0.5f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GridPicture picture;
        auto& bass = picture.pattern.tracks[vlk::kBass];
        bass.length = c.length;
        for (const auto& [step, note] : c.notes)
        {
            bass.steps[step].gate = vlk::kNote;
            bass.steps[step].noteCount = 1;
            bass.steps[step].notes[0] = static_cast<std::uint8_t>(note);
        }
        const auto image = paintGrid(picture);
        for (size_t i = 0; i < c.depths.size(); ++i)
            EXPECT_NEAR(noteDepthDrawn(image, vlk::kBass, c.notes[i].first), c.depths[i], 0.06f)
                << "step " << c.notes[i].first;
    }
}

TEST(GridView, FooterNamesTheAuditionedCandidateInBothLanguages)
{
    struct
    {
        int tryIndex;
        bool spanish;
        const char* text;
    } const cases[] = {
        { 0, false, "LEAD: TRYING NEXT 1  (KEEP to keep it)" },
        { 1, false, "LEAD: TRYING NEXT 2  (KEEP to keep it)" },
        { 2, true, "MELODÍA: PROBANDO 3  (KEEP para quedarte con ella)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lang::views::gridFooter(c.tryIndex, c.spanish), juce::String::fromUTF8(c.text));
}

TEST(GridView, FooterShowsOnlyWhileCandidatesAreReady)
{
    auto emberInFooter = [](const juce::Image& image) {
        int count = 0;
        for (int y = static_cast<int>(kH) - 16; y < static_cast<int>(kH); ++y)
            for (int x = 0; x < static_cast<int>(kW); ++x)
                count += viewtest::colourNear(image.getPixelAt(x, y), vlkui::EMBER, 10) ? 1 : 0;
        return count;
    };
    GridPicture picture;
    EXPECT_EQ(emberInFooter(paintGrid(picture)), 0);
    picture.candidatesReady = true;
    picture.tryIndex = 1;
    EXPECT_GT(emberInFooter(paintGrid(picture)), 20);
}

} // namespace
