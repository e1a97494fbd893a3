#pragma once
// Every text the grid and pad views paint, in English and Spanish. The
// English pad captions are the engine's own pad names; only their Spanish
// forms live here.

#include "engine/Engine.h"

#include <juce_core/juce_core.h>

namespace lang::views
{

struct Text
{
    const char* en;
    const char* es;

    juce::String get(bool spanish) const { return juce::String::fromUTF8(spanish ? es : en); }
};

// Grid footer while a next-phrase candidate is auditioned: the first text,
// the candidate's number counted from 1, then the hint.
inline constexpr Text kTryingNext { "LEAD: TRYING NEXT ", "MELODÍA: PROBANDO " };
inline constexpr Text kKeepHint { "  (KEEP to keep it)", "  (KEEP para quedarte con ella)" };

inline constexpr const char* kPadNamesEs[vlk::Engine::kNumPads] = {
    "SILENCIA BATERÍA", "SILENCIA ACID", "SILENCIA BAJO",  "SILENCIA MELODÍA", "FILL",
    "STUTTER",          "BUILD/DROP",    "SIGUIENTE FRASE"
};

// The small number in a pad's corner, followed by the pad's number from 1.
inline constexpr const char* kPadNumber = "PAD ";

inline juce::String gridFooter(int tryIndex, bool spanish)
{
    return kTryingNext.get(spanish) + juce::String(tryIndex + 1) + kKeepHint.get(spanish);
}

inline juce::String padCaption(int pad, bool spanish)
{
    if (pad < 0 || pad >= vlk::Engine::kNumPads)
        return {};
    return juce::String::fromUTF8(spanish ? kPadNamesEs[pad] : vlk::Engine::kPadNames[pad]);
}

inline juce::String padNumber(int pad)
{
    return kPadNumber + juce::String(pad + 1);
}

} // namespace lang::views
