#pragma once
// Progress of a loop pack on stderr: loops done out of the total, the time
// elapsed and an estimate of the time left. In a terminal one line is
// rewritten in place; otherwise (a log, a pipe) each loop adds a plain line.

#include <juce_core/juce_core.h>

#include <cstdio>

namespace vlkrender
{

class PackProgress
{
public:
    // `enabled` false (--quiet) prints nothing; `stream` is where the lines go.
    PackProgress(long long total, bool enabled, std::FILE* stream = stderr);

    // One more loop is done: rendered, or skipped because its files exist.
    void loopDone(long long seed, bool skipped, const juce::StringArray& fileNames);

    // Ends the line being rewritten, so that what is printed next starts on
    // a line of its own.
    void endLine();

    // Before a line goes to standard output: when that is the same terminal,
    // the progress line is wiped first (the next loop draws it again), so the
    // two never share a line.
    void clearForOutput();

    // "m:ss", or "h:mm:ss" from an hour on.
    static juce::String clock(double seconds);

private:
    std::FILE* stream;
    bool enabled;
    bool terminal;
    bool lineOpen = false;
    long long total;
    long long done = 0;
    double startMs;
};

} // namespace vlkrender
