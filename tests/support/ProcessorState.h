#pragma once
// What a host can observe of a processor (the 64 parameter values, the
// pattern and scene images, the scene flags and the program index) as one
// comparable value, and helpers that build and take apart saved-state blocks.

#include "ProcessorDriver.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"
#include "plugin/VlkProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vlktest
{

using Bytes = std::vector<std::uint8_t>;

inline Bytes patternImage(const vlk::Pattern& p)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(&p);
    return Bytes(b, b + sizeof(vlk::Pattern));
}

inline Bytes scenesImage(const vlk::Engine& e)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(e.scenes);
    return Bytes(b, b + sizeof(e.scenes));
}

inline std::array<float, vlk::kNumParams> parameterValues(const VlkProcessor& p)
{
    std::array<float, vlk::kNumParams> v {};
    for (int i = 0; i < vlk::kNumParams; ++i)
        v[static_cast<size_t>(i)] = p.parameterValue(i);
    return v;
}

inline float parameterValue(const VlkProcessor& p, const char* id)
{
    return p.parameterValue(vlk::paramIndex(id));
}

inline void setParameter(VlkProcessor& p, const char* id, float plain)
{
    p.setParameterNotifying(id, plain);
}

struct ObservableState
{
    std::array<float, vlk::kNumParams> params {};
    Bytes pattern;
    Bytes scenes;
    std::array<bool, vlk::kNumScenes> sceneUsed {};
    int program = 0;

    bool operator==(const ObservableState& o) const
    {
        return params == o.params && pattern == o.pattern && scenes == o.scenes && sceneUsed == o.sceneUsed
               && program == o.program;
    }
    bool operator!=(const ObservableState& o) const { return ! (*this == o); }
};

inline ObservableState observe(VlkProcessor& p)
{
    ObservableState s;
    s.params = parameterValues(p);
    s.pattern = patternImage(p.engine.pattern);
    s.scenes = scenesImage(p.engine);
    for (int i = 0; i < vlk::kNumScenes; ++i)
        s.sceneUsed[static_cast<size_t>(i)] = p.engine.sceneUsed[i];
    s.program = p.getCurrentProgram();
    return s;
}

inline juce::MemoryBlock saveState(VlkProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline void restoreState(VlkProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// The XML of a block, as JUCE's own reader sees it.
inline std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

inline juce::MemoryBlock blockOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// A block carrying arbitrary XML text, framed as the processor writes it.
inline juce::MemoryBlock blockOfText(const juce::String& text)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        const auto utf8 = text.toRawUTF8();
        const auto n = std::strlen(utf8);
        out.writeInt(static_cast<int>(n));
        out.write(utf8, n);
        out.writeByte(0);
    }
    return block;
}

// A block framing raw text bytes (which need not be valid UTF-8).
inline juce::MemoryBlock blockOfBytes(const std::string& text)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(text.size()));
        out.write(text.data(), text.size());
        out.writeByte(0);
    }
    return block;
}

// A pattern image encoded as the state stores it.
inline juce::String encodeImage(const void* data, size_t size)
{
    return juce::MemoryBlock(data, size).toBase64Encoding();
}

// ---- factory programs ------------------------------------------------------

inline bool listSettled(VlkProcessor& p, const vlk::Preset& preset)
{
    for (int i = 0; i < preset.numParams; ++i)
        if (std::abs(parameterValue(p, preset.params[i].id) - preset.params[i].value) > 1e-6f)
            return false;
    return ! p.engine.summonPending.load();
}

// Drives a processor the way a host does -- blocks of `blockSize` samples,
// with the message loop running `gapMs` between them -- until nothing it was
// asked for is still on its way; false when that takes longer than `timeoutMs`.
inline bool settle(VlkProcessor& p, int blockSize = 512, int gapMs = 10, int timeoutMs = 5000)
{
    for (int waited = 0; waited <= timeoutMs; waited += gapMs)
    {
        render(p, blockSize, blockSize);
        runMessageLoop(gapMs);
        if (p.isSettled())
            return true;
    }
    return false;
}

// A witness that the processor's timer has ticked since the call: it asks for
// the kit `witnessKit` as a NEW SOUND would, then drives blocks and the
// message loop until the timer has set it. Anything the timer had still to
// do (a summon's mirror, a program's settings) lands in that tick or before
// it. False when no tick came within the timeout.
inline bool waitForATimerTick(VlkProcessor& p, int witnessKit, int timeoutMs = 5000)
{
    render(p, 512, 512); // commands still waiting run first
    p.engine.soundRequest.store(1 + witnessKit);
    for (int waited = 0; waited <= timeoutMs; waited += 10)
    {
        runMessageLoop(10);
        if (p.engine.soundRequest.load() == 0 && parameterValue(p, "kit") == static_cast<float>(witnessKit))
            return true;
        render(p, 512, 512);
    }
    return false;
}

// Loads program `index` into each processor the way a host does while audio
// runs: the load, the block that executes its summon, then the message loop
// until the timer has mirrored the summon and the program's list has landed,
// and one more block so the engine reads the result.
inline void loadProgramAndSettle(const std::vector<VlkProcessor*>& processors, int index)
{
    for (auto* p : processors)
        p->setCurrentProgram(index);
    for (auto* p : processors)
        render(*p, 64, 64);

    const auto& preset = vlk::kPresets[index];
    runMessageLoop(130);
    for (int waited = 0; waited < 3000; waited += 10)
    {
        bool all = true;
        for (auto* p : processors)
            all = all && listSettled(*p, preset);
        if (all)
            break;
        runMessageLoop(10);
    }
    for (auto* p : processors)
        render(*p, 64, 64);
}

} // namespace vlktest
