// velkor-snapshot DIR [--program N]: draws the plug-in window to PNG files in
// DIR, in English and Spanish at 1200 x 760, 720 x 456 and 2400 x 1520, with
// the quick guide, the program menu or the MIDI OUT panel open, the window of
// the MIDI edition, and the three live views (grid, pads, eye) at scale 1 and
// 2 while the program is stopped, playing and pushed hard, so the look can be
// checked by eye. Needs a display (for example under xvfb-run -a).

#include "EditorSnapshot.h"

#include "editor/views/ViewSnapshots.h"
#include "plugin/Presets.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: velkor-snapshot DIR [--program N]   (N from 0 to " << vlk::kNumPresets - 1 << ")\n";
    return 2;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temp(file);
    {
        juce::FileOutputStream out(temp.getFile());
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream(image, out))
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
        return usage();
    int program = 0;
    if (argc == 4)
    {
        const juce::String flag(argv[2]), value(argv[3]);
        if (flag != "--program" || ! value.containsOnly("0123456789") || value.isEmpty() || value.length() > 3)
            return usage();
        program = value.getIntValue();
        if (program >= vlk::kNumPresets)
            return usage();
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    if (! dir.createDirectory())
    {
        std::cerr << "velkor-snapshot: cannot create " << dir.getFullPathName() << "\n";
        return 1;
    }

    VlkProcessor processor;
    vlksnap::prepareProcessor(processor, program);
    processor.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    vlksnap::playBlocks(processor, 40);

    const vlksnap::Shot shots[] = {
        { 1200, 760, false, false },       { 720, 456, false, false },      { 2400, 1520, false, false },
        { 1200, 760, true, false },        { 720, 456, true, false },       { 2400, 1520, true, false },
        { 1200, 760, false, true },        { 1200, 760, true, true },       { 720, 456, true, true },
        { 1200, 760, false, false, true }, { 720, 456, true, false, true }, { 2400, 1520, false, false, true },
    };
    VlkProcessor midiEdition(vlk::kMidiEdition);
    vlksnap::prepareProcessor(midiEdition, program);
    midiEdition.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
    vlksnap::playBlocks(midiEdition, 40);

    const vlksnap::Shot more[] = {
        { 1200, 760, false, false, false, true, false }, { 1200, 760, true, false, false, true, false },
        { 1200, 760, false, false, false, false, true }, { 1200, 760, true, false, false, false, true },
        { 1200, 760, false, false, false, true, true },
    };
    auto write = [&](VlkProcessor& p, const vlksnap::Shot& shot) {
        const auto file = dir.getChildFile(vlksnap::fileName(shot));
        if (! writePng(vlksnap::renderEditor(p, shot, 4), file))
        {
            std::cerr << "velkor-snapshot: cannot write " << file.getFullPathName() << "\n";
            return false;
        }
        std::cout << file.getFullPathName() << "\n";
        return true;
    };
    for (const auto& shot : shots)
        if (! write(processor, shot))
            return 1;
    for (const auto& shot : more)
        if (! write(shot.midiEdition ? midiEdition : processor, shot))
            return 1;

    const auto views = vlkui::playAndSnapshotViews(dir, program, 40, { 1.0f, 2.0f });
    if (views.isEmpty())
    {
        std::cerr << "velkor-snapshot: cannot write the view pictures into " << dir.getFullPathName() << "\n";
        return 1;
    }
    for (const auto& file : views)
        std::cout << file.getFullPathName() << "\n";
    return 0;
}
