// Factory programs. Loading one resets the sound to its defaults (keeping the
// master level and the key), picks the program's styles, generates its
// pattern from its seed, and a moment later sets the program's own sound
// parameters, so that they land after the summon's style-derived values.

#include "plugin/Presets.h"
#include "plugin/VlkProcessor.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
// The program's own list waits this long, past the first mirror of the
// summon's values by the parameter timer.
constexpr int kProgramListDelayMs = 120;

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
        loadProgram(index);
        return;
    }

    // Some wrappers pass a host's program change on from the audio thread or
    // another host thread. Loading there would post commands from a second
    // producer thread, allocate, and (in the VST3 wrapper) change parameters
    // the host is never told about; the timer loads it on the message thread.
    currentProgram = index;
    pendingProgram = index;
}

void VlkProcessor::loadProgram(int index)
{
    const vlk::Preset& preset = vlk::kPresets[index];
    currentProgram = index;
    const int generation = ++programGeneration;

    for (const auto& row : vlk::kParams)
        if (! keepsValueAcrossPrograms(row.id))
            setParameterNotifying(row.id, row.def);

    setParameterNotifying("styleA", static_cast<float>(preset.styleA));
    setParameterNotifying("styleB", static_cast<float>(preset.styleB));
    setParameterNotifying("fusion", preset.fusion);
    setParameterNotifying("chaos", preset.chaos);

    {
        // The audio thread reads these fields; a block never sees them half-set.
        const juce::ScopedLock sl(getCallbackLock());
        applyParameters();
    }

    postCommand(vlk::Command::make(vlk::CommandKind::Summon, static_cast<int>(preset.seed)));

    std::vector<std::pair<const char*, float>> list;
    list.reserve(static_cast<size_t>(preset.numParams));
    for (int i = 0; i < preset.numParams; ++i)
        list.emplace_back(preset.params[i].id, preset.params[i].value);

    programListPending = generation;
    juce::Timer::callAfterDelay(kProgramListDelayMs,
                                [self = juce::WeakReference<VlkProcessor>(this), generation, list = std::move(list)] {
                                    auto* processor = self.get();
                                    // Gone, or superseded by another program or a restored state.
                                    if (processor == nullptr || processor->programGeneration.load() != generation)
                                        return;
                                    for (const auto& [id, value] : list)
                                        processor->setParameterNotifying(id, value);
                                    int expected = generation;
                                    processor->programListPending.compare_exchange_strong(expected, 0);
                                });
}

bool VlkProcessor::isSettled() const noexcept
{
    const int pendingList = programListPending.load();
    const bool listWaits = pendingList != 0 && pendingList == programGeneration.load();
    return pendingProgram.load() < 0 && ! listWaits && ! engine.hasPendingCommands()
           && ! engine.summonPending.load() && engine.soundRequest.load() == 0;
}
