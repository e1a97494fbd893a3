#include "RenderSession.h"

#include "export/WavExport.h"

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

void processBlocks(VlkProcessor& processor, int count)
{
    juce::AudioBuffer<float> buffer(2, kRenderBlockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        midi.clear();
        const juce::ScopedLock lock(processor.getCallbackLock());
        processor.processBlock(buffer, midi);
    }
}

// Runs every message that is due now (timers, delayed calls), without waiting.
void dispatchDueMessages()
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
#else
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
#endif
}

// --set in the order given, then --feel.
void applySettings(VlkProcessor& processor, const RenderOptions& options)
{
    for (const auto& s : options.settings)
        processor.setParameterNotifying(vlk::kParams[s.row].id, s.value);
    if (options.feel)
        processor.setParameterNotifying("mood", static_cast<float>(*options.feel));
}

} // namespace

bool settle(VlkProcessor& processor, int timeoutMs)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (bool first = true;; first = false)
    {
        // A block runs the waiting commands (a summon); the timer's work then
        // mirrors what they decided at once instead of at its next 33 ms
        // tick, in the order a host sees; due messages run delayed calls.
        // Blocks are only needed while commands wait.
        if (first || processor.engine.hasPendingCommands())
            processBlocks(processor, 1);
        static_cast<juce::Timer&>(processor).timerCallback();
        dispatchDueMessages();
        if (processor.isSettled())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() - start >= timeoutMs)
            return false;
        // Something waits for a timer; let it come due.
        juce::Thread::sleep(1);
    }
}

std::unique_ptr<VlkProcessor> makeRenderedProcessor(const RenderOptions& options, std::optional<int> seed,
                                                    int settleTimeoutMs, int* patternFeel)
{
    auto processor = std::make_unique<VlkProcessor>();
    processor->setRateAndBufferSizeDetails(kRenderSampleRate, kRenderBlockSize);
    processor->prepareToPlay(kRenderSampleRate, kRenderBlockSize);

    if (options.key)
        processor->setParameterNotifying("key", static_cast<float>(*options.key));

    if (options.code)
    {
        // The code was read once when the options were checked; it sets every
        // parameter, so --set follows it.
        if (! processor->applyGrooveCode(*options.code).applied)
            return nullptr;
    }
    else if (options.program)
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
    if (! options.code && (seed || ! options.program))
        processor->postCommand(vlk::Command::make(vlk::CommandKind::Summon, seed.value_or(0)));

    if (! settle(*processor, settleTimeoutMs))
        return nullptr;
    if (patternFeel != nullptr)
        *patternFeel = static_cast<int>(processor->parameterValue(vlk::paramIndex("mood")));

    // Again, so the user's values win over the mirror and the program's list,
    // and a block so that the engine holds them.
    applySettings(*processor, options);
    processBlocks(*processor, 1);
    return processor;
}

double renderTempo(VlkProcessor& processor, const RenderOptions& options)
{
    const auto snapshot = processor.takeExportSnapshot();
    return vlkexport::loopTempo(options.bpm.value_or(snapshot.hostBpm), snapshot.pattern.bpm);
}

} // namespace vlkrender
