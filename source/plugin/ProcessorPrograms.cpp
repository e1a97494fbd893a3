// Factory programs. Loading one resets the sound to its defaults (keeping the
// master level and the key), picks the program's styles and generates its
// pattern from its seed. The program's own sound parameters are set by the
// timer tick that mirrors that summon's style-derived values, right after
// them, so they land on top whatever the block size and however late the
// audio thread runs the summon. With no audio running, the message thread
// runs the summon itself.

#include "plugin/Presets.h"
#include "plugin/VlkProcessor.h"

#include <cstring>

namespace
{
bool keepsValueAcrossPrograms(const char* id) noexcept
{
    return std::strcmp(id, "master") == 0 || std::strcmp(id, "key") == 0;
}
} // namespace

int VlkProcessor::getNumPrograms()
{
    return vlk::kNumPresets;
}

const juce::String VlkProcessor::getProgramName(int index)
{
    if (index < 0 || index >= vlk::kNumPresets)
        return {};
    const auto& preset = vlk::kPresets[index];
    return juce::String(preset.bank) + " / " + juce::String(preset.name);
}

void VlkProcessor::setCurrentProgram(int index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(vlk::kNumPresets))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        const juce::ScopedLock sl(requestLock);
        // This request is later than one still waiting for the timer.
        pendingProgram = -1;
        loadProgram(index);
        return;
    }

    // Some wrappers pass a host's program change on from the audio thread or
    // another host thread. Loading there would post commands from a second
    // producer thread, allocate, and (in the VST3 wrapper) change parameters
    // the host is never told about; the timer loads it on the message thread.
    // No lock here: this may be the audio thread.
    currentProgram = index;
    pendingProgram = index;
}

int VlkProcessor::nextProgramGeneration() noexcept
{
    auto next = static_cast<int>(static_cast<unsigned>(programGeneration.load()) + 1u);
    if (next == 0)
        next = 1; // 0 means "no ticket" to the engine and "nothing waits" here
    programGeneration = next;
    return next;
}

// Called with requestLock held.
void VlkProcessor::loadProgram(int index)
{
    const vlk::Preset& preset = vlk::kPresets[index];
    currentProgram = index;
    const int generation = nextProgramGeneration();
    programListPending = 0; // an earlier load's list is superseded

    for (const auto& row : vlk::kParams)
        if (! keepsValueAcrossPrograms(row.id))
            setParameterNotifying(row.id, row.def);

    setParameterNotifying("styleA", static_cast<float>(preset.styleA));
    setParameterNotifying("styleB", static_cast<float>(preset.styleB));
    setParameterNotifying("fusion", preset.fusion);
    setParameterNotifying("chaos", preset.chaos);

    // A summon or NEW SOUND the engine decided before this load belongs to
    // the sound the load replaces: mirrored later, it would overwrite the
    // program's values.
    engine.summonPending.store(false);
    engine.soundRequest.store(0);

    // The seeded summon runs at the start of a block, after that block has
    // read the parameters set above (the processor marks the commands to run
    // before it reads them), so the program's pattern comes from its styles.
    // Nothing here waits for the audio thread or makes it wait.
    if (postCommand(vlk::Command::make(vlk::CommandKind::Summon, static_cast<int>(preset.seed), generation)))
    {
        programListIndex = index;
        programListPending = generation;
    }
    else
    {
        applyProgramList(index); // the ring was full: no summon to wait for
    }

    // Without audio the summon runs here, so the window shows the program.
    runEngineWhileAudioIdle();
}

void VlkProcessor::applyProgramList(int index)
{
    const vlk::Preset& preset = vlk::kPresets[index];
    for (int i = 0; i < preset.numParams; ++i)
        setParameterNotifying(preset.params[i].id, preset.params[i].value);
}

bool VlkProcessor::isSettled() const noexcept
{
    return pendingProgram.load() < 0 && programListPending.load() == 0 && ! engine.hasPendingCommands()
           && ! engine.summonPending.load() && engine.soundRequest.load() == 0 && engine.pasteParams.load() == 0;
}
