#include "RenderSession.h"

#include "export/ExportNaming.h"

#include <juce_events/juce_events.h>

#if ! JUCE_MODAL_LOOPS_PERMITTED
namespace juce
{
// The message manager's own dispatch step (juce_events); JUCE's plug-in
// wrappers declare it the same way to pump messages on Linux.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace vlkrender
{

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
// Past the 33 ms parameter mirror and the 120 ms delayed program settings, with room to spare.
constexpr int kSettleMs = 300;

void processBlocks(VlkProcessor& processor, int count)
{
    juce::AudioBuffer<float> buffer(2, kBlockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        midi.clear();
        const juce::ScopedLock lock(processor.getCallbackLock());
        processor.processBlock(buffer, midi);
    }
}

void applySettings(VlkProcessor& processor, const RenderOptions& options)
{
    for (const auto& s : options.settings)
        processor.setParameterNotifying(vlk::kParams[s.row].id, s.value);
}

} // namespace

void runMessageLoop(int ms)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
#else
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, ms));
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    } while (juce::Time::getMillisecondCounter() < end);
#endif
}

std::unique_ptr<VlkProcessor> makeRenderedProcessor(const RenderOptions& options, std::optional<int> seed)
{
    auto processor = std::make_unique<VlkProcessor>();
    processor->setRateAndBufferSizeDetails(kSampleRate, kBlockSize);
    processor->prepareToPlay(kSampleRate, kBlockSize);

    if (options.key)
        processor->setParameterNotifying("key", static_cast<float>(*options.key));

    if (options.program)
    {
        processor->setCurrentProgram(*options.program);
    }
    else
    {
        const int styleA = options.styleA.value_or(0);
        processor->setParameterNotifying("styleA", static_cast<float>(styleA));
        processor->setParameterNotifying("styleB", static_cast<float>(options.styleB.value_or(styleA)));
        if (options.fusion)
            processor->setParameterNotifying("fusion", *options.fusion);
        if (options.chaos)
            processor->setParameterNotifying("chaos", *options.chaos);
    }

    // Settings that shape the generation (density, styles, ...) must be in
    // place when the summon runs at the next block.
    applySettings(*processor, options);

    // A program posts its own seeded summon; a seed given here follows it and
    // wins, as a SUMMON pressed right after loading would.
    if (seed || ! options.program)
        processor->postCommand(vlk::Command::make(vlk::CommandKind::Summon, seed.value_or(0)));

    processBlocks(*processor, 2);
    runMessageLoop(kSettleMs);

    // Again, so the user's values win over the mirror and the program's list.
    applySettings(*processor, options);
    processBlocks(*processor, 2);
    return processor;
}

juce::String loopPackName(VlkProcessor& processor, int seed)
{
    const int row = vlk::paramIndex("styleA");
    const int style = row >= 0 ? static_cast<int>(processor.parameterValue(row)) : 0;
    return vlkexport::loopPackBaseName(style, processor.takeExportSnapshot().pattern.bpm, seed);
}

} // namespace vlkrender
