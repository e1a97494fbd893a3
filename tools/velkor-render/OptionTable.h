#pragma once
// Every option of velkor-render, once: its name, its value, where --help
// lists it, its help text and how its value is read into the options. The
// parser, the help text and the option list are all built from this table,
// so a new option is one more row.

#include "RenderOptions.h"

#include <vector>

namespace vlkrender
{

enum class OptionGroup
{
    What,  // what to render
    Where, // where to write
    How,   // how
    Other
};

struct OptionSpec
{
    const char* name;      // "--program"
    const char* valueName; // "N"; nullptr for an option without a value
    OptionGroup group;
    const char* help; // lines of the --help text, without the leading option column
    // Reads the value (empty for an option without one) into the options;
    // returns one line naming what is wrong, or empty.
    juce::String (*apply)(RenderOptions& options, const juce::String& value);
    bool repeatable = false; // every occurrence counts (--set); otherwise the last one wins
    bool hidden = false;     // not for users (the pack's workers)
};

const std::vector<OptionSpec>& optionTable();

const OptionSpec* findOption(const juce::String& name);

} // namespace vlkrender
