// Groove codes in the processor: the code of what plays now, and a pasted
// code applied as a whole. The pattern reaches the audio thread through the
// engine's hand-over and one command, so a paste never makes the audio
// thread wait; the parameters are set at once and set again once the engine
// has taken the pattern, so that no sound choice decided before the paste
// (a summon's, a NEW SOUND's) lands on top of them.

#include "plugin/VlkProcessor.h"

#include "plugin/code/ValuePacking.h"

#include <cmath>

namespace
{
// How often a paste tries again while the audio thread copies the previous
// pasted pattern out, which takes microseconds.
constexpr int kOfferAttempts = 1000;
// How far around the obvious normalised value to look for one that gives a
// plain value exactly; the host's round trip is off by a few steps at most.
constexpr int kNormalisedSearchSteps = 64;
constexpr int kMaxPasteTicket = 0x3FFFFFFF;

// The plain value the engine reads after the parameter is set to `normalised`:
// the parameter keeps its own plain value, and the value tree's raw value is
// made from the parameter's normalised one again.
float plainAfterSetting(const juce::RangedAudioParameter& p, float normalised) noexcept
{
    return p.convertFrom0to1(p.convertTo0to1(p.convertFrom0to1(normalised)));
}
} // namespace

void VlkProcessor::setParameterExactly(int index, float plainValue)
{
    if (index < 0 || index >= vlk::kNumParams)
        return;
    auto* param = parameters.getParameter(vlk::kParams[index].id);
    if (param == nullptr || vlk::code::sameBits(parameterValue(index), plainValue))
        return; // nothing to tell the host

    const float guess = param->convertTo0to1(plainValue);
    float chosen = guess;
    if (! vlk::code::sameBits(plainAfterSetting(*param, guess), plainValue))
    {
        float up = guess, down = guess;
        for (int step = 0; step < kNormalisedSearchSteps; ++step)
        {
            up = std::nextafter(up, 2.0f);
            down = std::nextafter(down, -1.0f);
            if (vlk::code::sameBits(plainAfterSetting(*param, up), plainValue))
            {
                chosen = up;
                break;
            }
            if (vlk::code::sameBits(plainAfterSetting(*param, down), plainValue))
            {
                chosen = down;
                break;
            }
        }
    }
    param->setValueNotifyingHost(chosen);
}

juce::String VlkProcessor::grooveCode()
{
    auto groove = std::make_unique<vlk::code::Groove>();
    for (int i = 0; i < vlk::kNumParams; ++i)
        groove->values[static_cast<size_t>(i)] = parameterValue(i);
    // The pattern and its recipe as one block left them, read from the
    // display so the audio thread never waits for a copy. (Nothing is
    // published before the engine first holds a pattern: an empty groove.)
    display().readPattern(groove->pattern, &groove->recipe);
    return juce::String(vlk::code::encode(*groove));
}

VlkProcessor::PasteResult VlkProcessor::applyGrooveCode(const juce::String& text)
{
    PasteResult result;
    auto groove = std::make_unique<vlk::code::Groove>();
    result.problem = vlk::code::decode(text.toStdString(), *groove);
    if (result.problem != vlk::code::Problem::None)
        return result;

    const juce::ScopedLock requests(requestLock);

    const vlk::PatternHandOver::Item item { groove->pattern, groove->recipe };
    bool offered = false;
    for (int attempt = 0; attempt < kOfferAttempts && ! offered; ++attempt)
        if (! (offered = engine.offerPaste(item)))
            juce::Thread::yield();
    // Tickets stay positive: the engine asks for "before" with the negated ticket.
    lastPasteTicket = lastPasteTicket % kMaxPasteTicket + 1;
    const int ticket = lastPasteTicket;
    if (! offered || ! postCommand(vlk::Command::make(vlk::CommandKind::PasteGroove, ticket)))
        return result; // not applied; an offered pattern waits for a command that never comes

    auto& record = pastedParameters[static_cast<size_t>(nextPasted)];
    nextPasted = (nextPasted + 1) % static_cast<int>(pastedParameters.size());
    record.ticket = ticket;
    for (int i = 0; i < vlk::kNumParams; ++i)
        record.before[static_cast<size_t>(i)] = parameterValue(i);
    record.after = groove->values;

    // A program still on its way, or its settings list, belongs to the sound
    // the paste replaces; so do a summon's sound or a NEW SOUND not yet mirrored.
    pendingProgram = -1;
    programListPending = 0;
    engine.summonPending.store(false);
    engine.soundRequest.store(0);

    for (int i = 0; i < vlk::kNumParams; ++i)
        setParameterExactly(i, groove->values[static_cast<size_t>(i)]);
    result.applied = true;
    return result;
}

// Called with requestLock held, before the summon mirror: a summon the engine
// ran after the paste mirrors over the pasted sound, one from before does not
// (the paste cleared it).
void VlkProcessor::applyPastedParameters()
{
    const int request = engine.pasteParams.exchange(0, std::memory_order_acquire);
    if (request == 0)
        return;
    for (const auto& record : pastedParameters)
    {
        if (record.ticket == 0 || (record.ticket != request && record.ticket != -request))
            continue;
        const auto& values = request > 0 ? record.after : record.before;
        for (int i = 0; i < vlk::kNumParams; ++i)
            setParameterExactly(i, values[static_cast<size_t>(i)]);
        return;
    }
}

void VlkProcessor::forgetPastes() noexcept
{
    for (auto& record : pastedParameters)
        record.ticket = 0;
    engine.pasteParams.store(0);
}
