/*
 * Turns one drag gesture into one exported file and one system drag. The dragging flag is set
 * before the file is written and cleared by the mouse release or by the end of the system drag, so
 * further mouse moves in between do nothing.
 */
#include "editor/widgets/DragMidiButton.h"

#include "editor/look/Fonts.h"
#include "editor/look/LnF.h"
#include "editor/look/Palette.h"
#include "editor/text/Texts.h"
#include "plugin/VlkProcessor.h"

#include <algorithm>

DragMidiButton::DragMidiButton(VlkProcessor& p, bool audio) : processor(p), asAudio(audio)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DragMidiButton::paint(juce::Graphics& g)
{
    auto r = getLocalBounds().toFloat().reduced(1.0f);
    r.setSize(std::max(0.0f, r.getWidth()), std::max(0.0f, r.getHeight()));
    g.setColour(vlkui::kFace);
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(vlkui::EMBER);
    g.drawRoundedRectangle(r, 4.0f, 1.2f);

    g.setFont(vlkui::Fonts::get().text(14.0f, true));
    g.setColour(vlkui::BONE);
    const auto& face = asAudio ? lang::kTexts.dragWav : lang::kTexts.dragMidi;
    g.drawText(face.in(false), getLocalBounds(), juce::Justification::centred, true);
}

void DragMidiButton::mouseDrag(const juce::MouseEvent& e)
{
    // A distance of 5 is still ignored; 6 starts the export.
    if (dragging || e.getDistanceFromDragStart() < kDragThreshold)
        return;
    dragging = true;

    const auto file = asAudio ? processor.writeWavLoop() : processor.writeMidiFile();
    // The drag may end after the button has been deleted, so the callback holds a weak reference
    // and checks it before touching the flag.
    juce::WeakReference<DragMidiButton> self(this);
    startExternalDrag(file, [self] {
        if (auto* button = self.get())
            button->dragging = false;
    });
}

void DragMidiButton::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void DragMidiButton::startExternalDrag(const juce::File& file, std::function<void()> finished)
{
    // The false argument says that the target may copy the file but not move it.
    juce::DragAndDropContainer::performExternalDragDropOfFiles({ file.getFullPathName() }, false, this,
                                                               std::move(finished));
}
