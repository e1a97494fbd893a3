// The parameter mirror. A summon picks a feel and the styles' sounds, NEW
// SOUND picks a kit, bass or lead sound or an acid setting; both decisions are
// made on the audio thread but are really parameter changes. Every block
// copies the host parameters into the engine, so unless they are written back
// to the host parameters here they would be undone at the next block, and the
// host would neither show nor save them.
//
// The same tick loads a program asked for off the message thread, runs the
// engine's waiting work while no audio runs and, once a program's summon has
// been mirrored, sets that program's own settings.

#include "plugin/VlkProcessor.h"

#include "plugin/SummonMirror.h"

namespace
{
constexpr int kFirstKitCode = 1, kFirstBassCode = 100, kFirstLeadCode = 200, kFirstAcidCode = 300;
} // namespace

void VlkProcessor::timerCallback()
{
    const juce::ScopedLock sl(requestLock);

    if (const int program = pendingProgram.exchange(-1); program >= 0)
        loadProgram(program);

    // Commands that wait for a block while none comes (a click in the window
    // with the host stopped), or a window that has nothing to show yet.
    if (engine.hasPendingCommands() || (getActiveEditor() != nullptr && ! display().hasPattern()))
        runEngineWhileAudioIdle();

    // Read before the mirror takes summonPending: the engine stores a ticket
    // after the summon's styles and flag, so every summon up to this ticket
    // has been mirrored once mirrorSummon returns, by this tick or an earlier one.
    const int mirroredTicket = engine.summonTicket.load(std::memory_order_acquire);
    applyPastedParameters();
    mirrorSummon();

    if (const int waiting = programListPending.load(); waiting != 0 && waiting == mirroredTicket)
    {
        programListPending = 0;
        applyProgramList(programListIndex);
    }

    applySoundRequest();
}

void VlkProcessor::mirrorSummon()
{
    if (! engine.summonPending.exchange(false, std::memory_order_acquire))
        return;

    const auto mirror = vlk::summonMirror(engine.summonMoodStyle.load(std::memory_order_relaxed),
                                          engine.summonLeadStyle.load(std::memory_order_relaxed));
    for (int i = 0; i < mirror.count; ++i)
        setParameterNotifying(mirror.params[static_cast<size_t>(i)].id, mirror.params[static_cast<size_t>(i)].value);
}

void VlkProcessor::applySoundRequest()
{
    const int code = engine.soundRequest.exchange(0);
    if (code <= 0)
        return;

    if (code < kFirstBassCode)
        setParameterNotifying("kit", static_cast<float>(code - kFirstKitCode));
    else if (code < kFirstLeadCode)
        setParameterNotifying("bassMode", static_cast<float>(code - kFirstBassCode));
    else if (code < kFirstAcidCode)
        setParameterNotifying("leadMode", static_cast<float>(code - kFirstLeadCode));
    else
    {
        // Seeded by the code, so one acid setting code always gives the same sound.
        juce::Random random(static_cast<juce::int64>(code) * 7919);
        setParameterNotifying("acidCut", random.nextFloat() * 0.35f + 0.15f);
        setParameterNotifying("acidRes", random.nextFloat() * 0.4f + 0.55f);
        setParameterNotifying("acidEnv", random.nextFloat() * 0.5f + 0.4f);
        setParameterNotifying("acidWave", random.nextBool() ? 0.0f : 1.0f);
    }
}
