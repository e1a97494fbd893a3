#pragma once
// The file names of a loop pack. A name carries what makes its loop
// different from the others a producer may render into the same folder: the
// program (number and short name) or the styles, the key, the exact tempo and
// the seed. --name builds names from the same fields in another order.

#include <juce_core/juce_core.h>

#include <optional>

namespace vlkrender
{

constexpr const char* kDefaultPackName = "VLK_{what}_{key}_{bpm}bpm_s{seed}";

// What a loop's name may show.
struct LoopNameFields
{
    std::optional<int> program;
    int styleA = 0, styleB = 0;
    int key = 9;
    int feel = 1;
    double bpm = 120.0;
    long long seed = 1;
    float fusion = 0.0f, chaos = 0.0f;
};

// Every field a template may use ("what", "program", ...).
juce::StringArray packNameFields();

// Why `nameTemplate` cannot name every loop of a pack apart (an unknown
// field, no {seed}, a character a file name cannot hold, {program} without a
// program); empty when it can.
juce::String packNameProblem(const juce::String& nameTemplate, bool withProgram);

// The file stem of one loop (without .wav or .mid).
juce::String packLoopName(const juce::String& nameTemplate, const LoopNameFields& fields);

// A tempo written exactly, as short as it goes: 170, 120.7, 133.3333.
juce::String tempoText(double bpm);

} // namespace vlkrender
