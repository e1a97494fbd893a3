/*
 * Starts worker processes with their output piped back, and gathers that output until each one
 * ends. start() adds a record holding the process id and the read ends of two pipes; waitForOne()
 * polls the pipes of all workers together, and reaps a worker once both its streams have closed.
 * Output is therefore only read while waitForOne() runs, and a worker that fills a pipe stalls
 * until then. Nothing locks the list of workers, so calls must not overlap.
 */
#include "WorkerPool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vlkrender
{

namespace
{

// Reads what is available; false at the end of the stream.
bool drain(int& fd, std::string& into)
{
    // Reads at most one buffer per call: the pipe is blocking, so a second read without a new poll
    // could hang on a quiet worker while others wait. A descriptor of -1 marks the stream as
    // ended.
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0)
        {
            into.append(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ::close(fd);
        fd = -1;
        return false;
    }
}

} // namespace

WorkerPool::~WorkerPool()
{
    // The results are discarded here; waiting still matters, as it closes the pipes and leaves no
    // zombie processes.
    while (running() > 0)
        waitForOne();
}

bool WorkerPool::start(long long tag, const juce::StringArray& args, juce::String& error)
{
    // Close-on-exec, so that no worker inherits another's pipe and keeps it open.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
    {
        error = "could not start a worker: no pipe";
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0)
    {
        ::close(out[0]);
        ::close(out[1]);
        error = "could not start a worker: no pipe";
        return false;
    }

    std::vector<std::string> argStrings { "velkor-render" };
    for (const auto& a : args)
        argStrings.emplace_back(a.toStdString());
    // argv points into the strings, so it is filled only once argStrings has stopped growing; a
    // later reallocation could leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Workers get an empty standard input, and the copies made on 1 and 2 stay open across exec
    // although the original pipe ends do not.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    pid_t pid = -1;
    // posix_spawn returns the error number itself, which is why strerror gets `spawned` and not
    // errno. The parent's write ends are closed afterwards, since a pipe reaches its end only when
    // no writer is left.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);

    if (spawned != 0)
    {
        ::close(out[0]);
        ::close(err[0]);
        error = "could not start a worker: " + juce::String(std::strerror(spawned));
        return false;
    }
    workers.push_back({ tag, static_cast<int>(pid), out[0], err[0], {}, {} });
    return true;
}

WorkerPool::Finished WorkerPool::waitForOne()
{
    if (workers.empty())
        return {};
    for (;;)
    {
        // A worker whose two streams have ended is reaped first.
        for (size_t i = 0; i < workers.size(); ++i)
        {
            auto& w = workers[i];
            if (w.outFd >= 0 || w.errFd >= 0)
                continue;
            // This wait blocks if the worker closed both streams but is still running.
            int status = 0;
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            Finished f;
            f.tag = w.tag;
            f.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            f.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            f.output = std::move(w.output);
            f.errors = std::move(w.errors);
            workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
            return f;
        }

        // Rebuilt on every pass because streams close as they end; owners[k] tells whose stream
        // fds[k] is.
        std::vector<pollfd> fds;
        std::vector<std::pair<size_t, bool>> owners; // worker index, true for standard output
        for (size_t i = 0; i < workers.size(); ++i)
        {
            if (workers[i].outFd >= 0)
            {
                fds.push_back({ workers[i].outFd, POLLIN, 0 });
                owners.emplace_back(i, true);
            }
            if (workers[i].errFd >= 0)
            {
                fds.push_back({ workers[i].errFd, POLLIN, 0 });
                owners.emplace_back(i, false);
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            // Nothing sensible is left to wait on: treat every stream as ended.
            for (auto& w : workers)
                for (int* fd : { &w.outFd, &w.errFd })
                    if (*fd >= 0)
                    {
                        ::close(*fd);
                        *fd = -1;
                    }
            continue;
        }
        for (size_t k = 0; k < fds.size(); ++k)
        {
            // A hang-up counts even without data: the read then returns 0 and drain closes the
            // descriptor, or poll would keep reporting it at once.
            if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            auto& w = workers[owners[k].first];
            if (owners[k].second)
                drain(w.outFd, w.output);
            else
                drain(w.errFd, w.errors);
        }
    }
}

} // namespace vlkrender
