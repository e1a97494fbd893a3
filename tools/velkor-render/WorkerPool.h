#pragma once
// Runs copies of this tool side by side, each a process of its own with its
// own message loop, processor and timers: JUCE's message manager is one per
// process, so processors on worker threads would have their timer work and
// delayed calls run on the one message thread instead of beside their blocks.
// A worker's standard output and error are collected until it ends.

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace vlkrender
{

class WorkerPool
{
public:
    struct Finished
    {
        long long tag = 0;   // what the caller started it with
        int exitStatus = -1; // the exit status, or -1 when it was killed by a signal
        int signal = 0;      // the signal that ended it, or 0
        std::string output;  // standard output
        std::string errors;  // standard error
    };

    // Workers run `executable`; by default this tool's own running executable.
    explicit WorkerPool(std::string executable = "/proc/self/exe") : program(std::move(executable)) {}
    ~WorkerPool(); // waits for every worker still running
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts the executable with `args` (without the program name). False,
    // with `error` set, when it could not be started.
    bool start(long long tag, const juce::StringArray& args, juce::String& error);

    int running() const noexcept { return static_cast<int>(workers.size()); }

    // Waits until one worker has ended and returns it (an empty record when none runs).
    Finished waitForOne();

private:
    struct Worker
    {
        long long tag;
        int pid;
        int outFd;
        int errFd;
        std::string output, errors;
    };
    std::string program;
    std::vector<Worker> workers;
};

} // namespace vlkrender
