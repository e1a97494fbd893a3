/*
 * Draws the pattern as a grid of cells and turns clicks into edit commands. Painting first copies
 * the processor's state into a picture and then draws from that picture, a size and the selected
 * lane alone, so the drawing step can be given any picture. A click takes a new copy, finds the
 * cell with the same layout the painting uses, and posts a command without touching the copy. An
 * edit therefore shows only once a later refresh reads it back.
 */
#include "editor/views/GridView.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Language.h"
#include "editor/text/ViewTexts.h"
#include "editor/views/GridGeometry.h"
#include "plugin/VlkProcessor.h"

#include <algorithm>

namespace
{
const juce::Colour kBeatCell { 0xFF221D19 };
const juce::Colour kCell { 0xFF1A1613 };
constexpr juce::uint8 kRepeatShade = 0x99;
constexpr juce::uint8 kMutedLabel = 0x99;
constexpr juce::uint8 kOtherLane = 0x8c;
constexpr juce::uint8 kTie = 0x59;
constexpr juce::uint8 kChord = 0x66;
constexpr juce::uint8 kPlayhead = 0x59;
constexpr float kNoteHeight = 6.0f;

void paintDrumCell(juce::Graphics& g, juce::Rectangle<float> cell, const vlk::Step& step, int selectedLane)
{
    const float laneHeight = cell.getHeight() / vlk::kNumDrumLanes;
    const float width = std::max(cell.getWidth() - 2.0f, 0.0f);
    for (int i = 0; i < vlk::kNumDrumLanes; ++i)
    {
        // Bit i stands for lane i in both masks: a lanes value of 5 fills lanes 0 and 2.
        if ((step.lanes & (1u << i)) == 0)
            continue;
        // An accent's colour wins over the highlight of the selected lane.
        if ((step.accents & (1u << i)) != 0)
            g.setColour(vlkui::EMBER);
        else
            g.setColour(i == selectedLane ? vlkui::BONE : vlkui::BONE.withAlpha(kOtherLane));
        // Bars are a pixel thinner than their lane to keep neighbours apart, but never thinner
        // than one pixel, so hits stay visible in a low row.
        g.fillRect(cell.getX() + 1.0f, cell.getY() + static_cast<float>(i) * laneHeight + 0.5f, width,
                   std::max(laneHeight - 1.0f, 1.0f));
    }
    // Values of 0 and 1 leave no mark. The strip comes last and lies over the foot of the lowest
    // lane.
    if (step.rolls >= 2)
    {
        const float strip = std::min(cell.getHeight(), 2.0f);
        g.setColour(vlkui::BLOOD);
        g.fillRect(cell.getX(), cell.getBottom() - strip, cell.getWidth(), strip);
    }
}

void paintNoteCell(juce::Graphics& g, juce::Rectangle<float> cell, const vlk::Step& step, vlkui::grid::NoteRange range,
                   float columnWidth)
{
    // A tie shows as a bar from the middle of the cell whatever the pitch, since it has no note of
    // its own to place.
    if (step.gate == vlk::kTie)
    {
        g.setColour(vlkui::BONE.withAlpha(kTie));
        g.fillRect(cell.getX(), cell.getY() + cell.getHeight() / 2.0f, cell.getWidth(), 3.0f);
        return;
    }
    if (step.gate != vlk::kNote)
        return;

    // Only the first note sets the height. Scaling by the cell's height less the block's keeps the
    // lowest note inside: in a cell 30 high, depth 1 starts the block at 24 and ends it at 30.
    const float depth = vlkui::grid::noteDepth(step.notes[0], range);
    const juce::Rectangle<float> block { cell.getX() + 1.0f, cell.getY() + depth * (cell.getHeight() - kNoteHeight),
                                         std::max(cell.getWidth() - 2.0f, 0.0f), kNoteHeight };
    g.setColour(step.accent != 0 ? vlkui::EMBER : vlkui::BONE);
    g.fillRoundedRectangle(block, 2.0f);

    // The further notes of a chord are not drawn one by one; a faint wash over the whole cell,
    // block included, stands for them.
    if (step.noteCount >= 2)
    {
        g.setColour(vlkui::BONE.withAlpha(kChord));
        g.fillRect(cell.getX() + 1.0f, cell.getY(), std::max(cell.getWidth() - 2.0f, 0.0f), cell.getHeight());
    }
    if (step.slide != 0)
    {
        // The 3 is half of kNoteHeight, which puts the line at the block's middle; change the two
        // together.
        const float y = block.getY() + 3.0f;
        g.setColour(vlkui::BLOOD);
        g.drawLine(block.getRight(), y, block.getRight() + columnWidth / 2.0f, y, 2.0f);
    }
}
} // namespace

GridView::GridView(VlkProcessor& p) : processor(p)
{
    // The panel has rounded corners, so the parent has to paint what shows behind them.
    setOpaque(false);
}

void GridView::refresh()
{
    const auto& d = processor.display();
    // The pattern is copied into the view's own picture, which paint and mouseDown both renew
    // before they use it.
    d.readPattern(picture.pattern);
    for (int t = 0; t < vlk::kNumTracks; ++t)
        picture.muted[t] = d.muted(t);
    picture.playStep = d.playStep();
    const auto audition = d.audition();
    picture.candidatesReady = audition.ready;
    picture.tryIndex = audition.tryIndex;
    picture.spanish = lang::es();
}

void GridView::paint(juce::Graphics& g)
{
    refresh();
    paintPicture(g, static_cast<float>(getWidth()), static_cast<float>(getHeight()), picture, lane);
}

void GridView::paintPicture(juce::Graphics& g, float w, float h, const GridPicture& picture, int selectedLane)
{
    using namespace vlkui::grid;
    const Layout l = layout(w, h);

    g.setColour(vlkui::PANEL);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 4.0f);

    const auto& fonts = vlkui::Fonts::get();
    for (int p = 0; p < vlk::kNumTracks; ++p)
    {
        const vlk::Track& track = picture.pattern.tracks[p];
        const int n = loopLength(track);

        g.setFont(fonts.text(15.0f, true));
        g.setColour(picture.muted[p] ? vlkui::DIM.withAlpha(kMutedLabel) : vlkui::BLOOD);
        g.drawText(vlk::kTrackNames[p], l.label(p), juce::Justification::centredLeft, true);

        // Each melodic track is scaled to its own notes, so the same pitch can sit at different
        // heights in two rows. The drum row has no use for a range.
        const NoteRange range = p == vlk::kDrums ? NoteRange {} : noteRange(track);
        for (int c = 0; c < kColumns; ++c)
        {
            const auto cell = l.cell(p, c);
            g.setColour(c % 4 == 0 ? kBeatCell : kCell);
            g.fillRect(cell);
            // The shade goes on before the step is painted, so a repeat has a darker ground but
            // its notes keep their full colour.
            if (c >= n)
            {
                g.setColour(vlkui::BG.withAlpha(kRepeatShade));
                g.fillRect(cell);
            }

            const vlk::Step& step = track.steps[stepShown(c, n)];
            if (p == vlk::kDrums)
                paintDrumCell(g, cell, step, selectedLane);
            else
                paintNoteCell(g, cell, step, range, l.columnWidth);

            // Drawn last, as a tint over the step. A loop of 16 at play step 20 lights column 4; a
            // loop of 64 at play step 40 lights none, as only 32 columns are shown.
            if (playheadAt(c, n, picture.playStep))
            {
                g.setColour(vlkui::BLOOD.withAlpha(kPlayhead));
                g.fillRect(cell);
            }
        }
    }

    if (picture.candidatesReady)
    {
        g.setColour(vlkui::EMBER);
        g.setFont(fonts.text(14.0f, true));
        g.drawText(lang::views::gridFooter(picture.tryIndex, picture.spanish), l.footer(),
                   juce::Justification::centredRight, true);
    }
}

void GridView::mouseDown(const juce::MouseEvent& e)
{
    // Map the click against the newest pattern, the one the edit will meet.
    refresh();
    // Must be the same layout as in paintPicture, or clicks would land beside the cells seen.
    const auto l = vlkui::grid::layout(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    if (const auto hit = vlkui::grid::hitAt(l, e.position, picture.pattern))
    {
        // The clicked drum lane becomes the selected one, which the next paint shows brighter;
        // clicks on other tracks leave it as it was.
        if (hit->track == vlk::kDrums)
            lane = hit->value;
        // Sends the step, not the column, so a click on a repeat changes the step it shows. A
        // click outside the cells' rows and columns posts nothing.
        processor.postCommand(vlk::Command::make(vlk::CommandKind::EditStep, hit->track, hit->step, hit->value));
    }
    repaint();
}
