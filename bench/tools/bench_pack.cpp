// velkor-render's loop packs: seconds per loop at one job and at every core,
// what resuming a finished pack costs, and how long a render waits for the
// processor to settle before it records.
//
//   build/bench/velkor_bench_pack [--seeds N] [--jobs 1,2,...]
//
// Goals: near-linear speed-up with cores; no fixed sleep per seed (the wait
// is for the processor's condition: a style render settles at once, a
// program waits for its own settings list). The figures are only as steady
// as the machine: run it when the load average is low, and more than once.

#include "LoopRender.h"
#include "RenderOptions.h"
#include "RenderSession.h"
#include "WorkerPool.h"

#include "plugin/Presets.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace
{

double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

// Processor time used by finished child processes (and theirs) so far.
double childCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1.0e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

juce::String loadAverage()
{
    return juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false);
}

struct PackTime
{
    double wall = -1.0;   // negative when the pack failed
    double cpu = 0.0;     // processor time of the tool and its workers
    double resume = -1.0; // the same pack again with --skip-existing: every loop skipped
};

// Runs the tool to its end; its wall-clock seconds, or -1 when it failed.
double timeRun(const juce::StringArray& args)
{
    vlkrender::WorkerPool pool(VELKOR_RENDER_PATH);
    juce::String error;
    const double start = nowSeconds();
    if (! pool.start(0, args, error))
    {
        std::fprintf(stderr, "could not start velkor-render: %s\n", error.toRawUTF8());
        return -1.0;
    }
    const auto done = pool.waitForOne();
    if (done.exitStatus != 0)
    {
        std::fprintf(stderr, "velkor-render failed: %s\n", done.errors.c_str());
        return -1.0;
    }
    return nowSeconds() - start;
}

PackTime timePack(const juce::StringArray& what, int seeds, int jobs)
{
    const auto dir =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("velkor-bench-pack", "");
    juce::StringArray args = what;
    args.addArray({ "--seeds", "1.." + juce::String(seeds), "--out-dir", dir.getFullPathName(), "--jobs",
                    juce::String(jobs), "--quiet" });

    const double cpuBefore = childCpuSeconds();
    PackTime time;
    time.wall = timeRun(args);
    time.cpu = childCpuSeconds() - cpuBefore;
    if (time.wall >= 0.0)
    {
        args.add("--skip-existing");
        time.resume = timeRun(args);
    }
    dir.deleteRecursively();
    return time;
}

// Mean time to bring a processor into a render's state (summon, mirror,
// program settings), without writing anything.
double meanSettleSeconds(const juce::StringArray& what, int count)
{
    auto args = what;
    args.addArray(
        { "--midi",
          juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("unused.mid").getFullPathName() });
    const auto parsed = vlkrender::parseArguments(args);
    if (parsed.error.isNotEmpty())
        return -1.0;
    const double start = nowSeconds();
    for (int seed = 1; seed <= count; ++seed)
        if (vlkrender::makeRenderedProcessor(parsed.options, seed) == nullptr)
            return -1.0;
    return (nowSeconds() - start) / count;
}

} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const int cores = juce::SystemStats::getNumCpus();

    int seeds = 32;
    std::vector<int> jobList { 1, cores };
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option(argv[i]), value(argv[i + 1]);
        if (option == "--seeds")
            seeds = juce::jlimit(1, 10000, value.getIntValue());
        else if (option == "--jobs")
        {
            jobList.clear();
            for (const auto& j : juce::StringArray::fromTokens(value, ",", ""))
                jobList.push_back(juce::jlimit(1, 256, j.getIntValue()));
        }
    }

    std::printf("velkor-render packs: %d seeds, WAV and MIDI per seed; %d cores; load average %s at start\n", seeds,
                cores, loadAverage().toRawUTF8());

    const struct
    {
        const char* name;
        juce::StringArray what;
    } packs[] = {
        { "styles ACID + JUNGLE", { "--style-a", "ACID", "--style-b", "JUNGLE" } },
        { "program 27 (Dark Amen Rollers)", { "--program", "27" } },
    };
    for (const auto& pack : packs)
    {
        std::printf("\n%s\n", pack.name);
        double single = 0.0;
        for (int jobs : jobList)
        {
            const auto time = timePack(pack.what, seeds, jobs);
            if (time.wall < 0.0)
                return 1;
            const double seconds = time.wall;
            if (jobs == 1)
                single = seconds;
            std::printf("  --jobs %-3d %7.2f s  %6.3f s per loop  (processor %.3f s per loop)", jobs, seconds,
                        seconds / seeds, time.cpu / seeds);
            if (single > 0.0 && jobs > 1)
                std::printf("  speed-up %.2fx (ideal %dx)", single / seconds, std::min(jobs, cores));
            std::printf("\n");
            if (jobs == 1)
                std::printf("  resumed with --skip-existing, every loop skipped: %.1f ms per loop (manifest read, "
                            "files hashed)\n",
                            time.resume * 1000.0 / seeds);
        }
        const double settle = meanSettleSeconds(pack.what, 8);
        std::printf("  settling before a render: %.1f ms per seed (mean of 8; the wait is for the processor, not a "
                    "fixed time)\n",
                    settle * 1000.0);
    }
    std::printf("\nload average %s at the end\n", loadAverage().toRawUTF8());
    return 0;
}
