#pragma once
// Runs the built velkor-render the way a user does, as a process of its own,
// and hands back its exit status and what it printed on each stream.

#include "WorkerPool.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vlktest
{

struct ToolRun
{
    int exitCode = -1;
    juce::String out;    // standard output
    juce::String err;    // standard error
    juce::String output; // both, standard output first
    std::string rawOut;  // standard output byte for byte (a file written to it)
};

// Runs `executable` (by default the tool itself) with `args`.
inline ToolRun runTool(const juce::StringArray& args, const char* executable = VELKOR_RENDER_PATH)
{
    ToolRun run;
    vlkrender::WorkerPool pool(executable);
    juce::String error;
    if (! pool.start(0, args, error))
    {
        ADD_FAILURE() << "could not start " << executable << ": " << error;
        return run;
    }
    const auto done = pool.waitForOne();
    run.exitCode = done.exitStatus;
    run.rawOut = done.output;
    run.out = juce::String::fromUTF8(done.output.c_str());
    run.err = juce::String::fromUTF8(done.errors.c_str());
    run.output = run.out + run.err;
    return run;
}

// The tool run as the user `uid` (with that number as its group too), which
// the super-user can do through setpriv; as ourselves when `uid` is ours.
inline ToolRun runToolAs(unsigned uid, const juce::StringArray& args)
{
    if (uid == static_cast<unsigned>(::geteuid()))
        return runTool(args);
    juce::StringArray wrapped { "--reuid=" + juce::String(uid), "--regid=" + juce::String(uid), "--clear-groups", "--",
                                VELKOR_RENDER_PATH };
    wrapped.addArray(args);
    return runTool(wrapped, "/usr/bin/setpriv");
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
