#pragma once
// Runs the built velkor-render the way a user does, as a process of its own,
// and hands back its exit status and what it printed on each stream.

#include "WorkerPool.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace vlktest
{

struct ToolRun
{
    int exitCode = -1;
    juce::String out;    // standard output
    juce::String err;    // standard error
    juce::String output; // both, standard output first
};

inline ToolRun runTool(const juce::StringArray& args)
{
    ToolRun run;
    vlkrender::WorkerPool pool(VELKOR_RENDER_PATH);
    juce::String error;
    if (! pool.start(0, args, error))
    {
        ADD_FAILURE() << "could not start " << VELKOR_RENDER_PATH << ": " << error;
        return run;
    }
    const auto done = pool.waitForOne();
    run.exitCode = done.exitStatus;
    run.out = juce::String::fromUTF8(done.output.c_str());
    run.err = juce::String::fromUTF8(done.errors.c_str());
    run.output = run.out + run.err;
    return run;
}

// The lines of a text, without empty ones.
inline juce::StringArray linesOf(const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines(text);
    lines.removeEmptyStrings();
    return lines;
}

} // namespace vlktest
