/*
 * Renders the eye, grid and pad views off screen into PNG files. playAndSnapshotViews drives a
 * processor of its own by calling its audio callback block by block, and at each moment passes it
 * to writeViewSnapshots, which builds fresh views, paints them through renderComponent and saves
 * the images. One running sample count spans all the play steps, and the seconds derived from it
 * become the eye's clock. Commands are posted ahead of the blocks, so the engine has audio time to
 * act on them before the pictures are taken.
 */
#include "editor/views/ViewSnapshots.h"

#include "editor/look/Palette.h"
#include "editor/views/EyeView.h"
#include "editor/views/GridView.h"
#include "editor/views/PadView.h"
#include "plugin/VlkProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>

#if ! JUCE_MODAL_LOOPS_PERMITTED
namespace juce
{
// The message manager's own dispatch step (juce_events); JUCE's plug-in
// wrappers declare it the same way to pump messages on Linux.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace vlkui
{

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr juce::int64 kSnapshotSeed = 0x5eed;
// Past the 33 ms parameter mirror and a program's delayed settings.
constexpr int kSettleMs = 300;
constexpr int kStoppedBlocks = 20;
constexpr int kBuildPad = 6;
constexpr int kMuteAcidPad = 1;

// Pumps messages for about `ms` milliseconds, so that timers and asynchronous updates get their
// turn. It has to run on the message thread.
void runMessageLoop(int ms)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
#else
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, ms));
    do
    {
        // Sleeps only when no message was waiting, which avoids a busy loop. The loop body runs at
        // least once, even for 0 ms.
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    } while (juce::Time::getMillisecondCounter() < end);
#endif
}

// Plays `count` blocks and returns the seconds of audio played so far.
double playBlocks(VlkProcessor& processor, int count, juce::int64& samplesPlayed)
{
    juce::AudioBuffer<float> buffer(2, kBlockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        // The buffer still holds the previous block's output, which would otherwise go back in as
        // input.
        buffer.clear();
        // Held for one block at a time, as a host wrapper does, so code that takes the callback
        // lock on another thread cannot overlap a block.
        const juce::ScopedLock lock(processor.getCallbackLock());
        processor.processBlock(buffer, midi);
        samplesPlayed += kBlockSize;
    }
    return static_cast<double>(samplesPlayed) / kSampleRate;
}

void post(VlkProcessor& processor, vlk::CommandKind kind, int a = 0, int b = 0)
{
    processor.postCommand(vlk::Command::make(kind, a, b));
}

juce::String scaleTag(float scale)
{
    // Whole scales get no decimals and others get two: 2.0 becomes "x2" and 1.5 becomes "x1.50".
    return "x" + juce::String(scale, scale == std::floor(scale) ? 0 : 2);
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // A JUCE file stream appends to an existing file, so an earlier picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, out);
}
} // namespace

juce::Image renderComponent(juce::Component& component, float scale)
{
    // The minimum of 1 gives a component without a size a 1 x 1 image.
    const int w = juce::jmax(1, juce::roundToInt(static_cast<float>(component.getWidth()) * scale));
    const int h = juce::jmax(1, juce::roundToInt(static_cast<float>(component.getHeight()) * scale));
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // Set before any painting, so the component draws in its own units while text and lines are
    // rendered at full output resolution instead of being enlarged afterwards.
    g.addTransform(juce::AffineTransform::scale(scale));
    g.fillAll(vlkui::BG);
    component.paintEntireComponent(g, true);
    return image;
}

juce::Array<juce::File> writeViewSnapshots(VlkProcessor& processor, const juce::File& folder,
                                           const juce::String& prefix, float scale, double seconds)
{
    folder.createDirectory();

    // The views are new on each call, so the seed and the clock start afresh and one scale's
    // painting leaves nothing behind for the next.
    EyeView eye(processor);
    eye.setBounds(0, 0, kEyeViewWidth, kEyeViewHeight);
    eye.setRandomSeed(kSnapshotSeed);
    eye.setClock([seconds] { return seconds; });
    GridView grid(processor);
    grid.setBounds(0, 0, kGridViewWidth, kGridViewHeight);
    PadView pads(processor);
    pads.setBounds(0, 0, kPadViewWidth, kPadViewHeight);

    const std::pair<const char*, juce::Component*> views[] = { { "eye", &eye }, { "grid", &grid }, { "pads", &pads } };
    juce::Array<juce::File> written;
    for (const auto& [name, view] : views)
    {
        const auto file = folder.getChildFile(prefix + "-" + name + "-" + scaleTag(scale) + ".png");
        if (writePng(renderComponent(*view, scale), file))
            written.add(file);
    }
    return written;
}

juce::Array<juce::File> playAndSnapshotViews(const juce::File& folder, int program, int blocks,
                                             const juce::Array<float>& scales)
{
    auto processor = std::make_unique<VlkProcessor>();
    processor->setRateAndBufferSizeDetails(kSampleRate, kBlockSize);
    processor->prepareToPlay(kSampleRate, kBlockSize);
    processor->setCurrentProgram(program);

    juce::int64 samples = 0;
    playBlocks(*processor, 2, samples);
    runMessageLoop(kSettleMs);

    juce::Array<juce::File> written;
    // Plays no audio itself, so the pictures at every scale share one moment of the engine.
    auto snapshot = [&](const char* moment, double seconds) {
        for (float scale : scales)
            written.addArray(writeViewSnapshots(*processor, folder, moment, scale, seconds));
    };

    // The argument is evaluated first, so the blocks are played before the views are built. The
    // two blocks before the settling count as well: 22 blocks of 512 make 22528 samples, about
    // 0.469 s.
    snapshot("stopped", playBlocks(*processor, kStoppedBlocks, samples));

    post(*processor, vlk::CommandKind::PlayStop);
    snapshot("playing", playBlocks(*processor, blocks, samples));

    // The mute pad gets a press and a release, while the build pad gets only its press and so is
    // still held when the pictures are taken.
    post(*processor, vlk::CommandKind::Pad, kMuteAcidPad, 1);
    post(*processor, vlk::CommandKind::Pad, kMuteAcidPad, 0);
    post(*processor, vlk::CommandKind::NextPhrases);
    post(*processor, vlk::CommandKind::Pad, kBuildPad, 1);
    snapshot("wild", playBlocks(*processor, blocks, samples));

    // Lets go of the held pad, then plays one more block so the engine can handle the release
    // before the processor is destroyed.
    post(*processor, vlk::CommandKind::Pad, kBuildPad, 0);
    playBlocks(*processor, 1, samples);
    return written;
}

} // namespace vlkui
