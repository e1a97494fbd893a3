#pragma once
// Reading option values: numbers written as numbers, and a parameter's value
// in its own units.

#include <juce_core/juce_core.h>

#include <optional>

namespace vlk
{
struct ParamDef;
}

namespace vlkrender
{

// "'text'": how messages quote what the user typed.
juce::String quoted(const juce::String& text);

// A finite number written in full (no trailing text); none otherwise.
std::optional<double> parseNumber(const juce::String& text);

// A whole number; none otherwise.
std::optional<long long> parseInteger(const juce::String& text);

// A parameter's plain value from `text`: a number in its range, a choice by
// name or index, a switch as on/off, 1/0 or true/false. `accepted` is set to
// what the row takes, for the message when the text is not one of those.
std::optional<float> parameterValue(const vlk::ParamDef& row, const juce::String& text, juce::String& accepted);

} // namespace vlkrender
