#pragma once
// Command-line options of velkor-render and their checking. Every check runs
// before anything is rendered or written, so bad input leaves no file behind.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vlkrender
{

// One --set: a row of the parameter table and a plain value in its own units.
struct ParameterSetting
{
    int row = 0;
    float value = 0.0f;
};

struct SeedRange
{
    int first = 1;
    int last = 1;
};

struct RenderOptions
{
    enum class Action
    {
        Render,
        List,
        Help
    };
    Action action = Action::Render;

    // What to render: a factory program, or two styles with fusion and chaos.
    std::optional<int> program;
    std::optional<int> styleA, styleB;
    std::optional<float> fusion, chaos;
    std::optional<int> seed;
    std::optional<int> key;
    std::vector<ParameterSetting> settings;

    // Where to write.
    std::optional<juce::File> wav, midi;
    int loops = 1;
    std::optional<SeedRange> seeds;
    std::optional<juce::File> outDir;
};

struct ParseResult
{
    RenderOptions options;
    juce::String error; // one line naming the bad argument and what is accepted; empty when fine
};

constexpr int kMaxLoops = 64;

// Parses the arguments (without the program name). `numPrograms` bounds --program.
ParseResult parseArguments(const juce::StringArray& args, int numPrograms);

// Style index for a name: the full name, the short tag or the index, in any letter case; -1 when unknown.
int styleIndexForName(const juce::String& name);

juce::String helpText();

} // namespace vlkrender
