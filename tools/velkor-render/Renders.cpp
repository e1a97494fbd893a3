#include "Renders.h"

#include "ExitCodes.h"
#include "LoopRender.h"
#include "LoopSummary.h"
#include "PackProgress.h"
#include "RenderSession.h"
#include "WorkerPool.h"

#include <iostream>
#include <map>

namespace vlkrender
{

namespace
{

void printError(const juce::String& message)
{
    std::cerr << "velkor-render: " << message << std::endl;
}

juce::String failureMessage(const LoopResult& result, std::optional<int> packSeed)
{
    const auto prefix = packSeed ? "seed " + juce::String(*packSeed) + ": " : juce::String();
    if (result.status == LoopResult::Status::NotSettled)
        return prefix + "the settings did not settle within " + juce::String(kSettleTimeoutMs / 1000)
               + " s; nothing written";
    return prefix + "could not write " + result.failedFile.getFullPathName();
}

// The file names a progress line shows: the mix (and how many stems), the MIDI file.
juce::StringArray progressNames(const juce::String& wav, int stems, const juce::String& midi)
{
    juce::StringArray names;
    if (wav.isNotEmpty())
        names.add(wav + (stems > 0 ? " (+" + juce::String(stems) + " stems)" : juce::String()));
    if (midi.isNotEmpty())
        names.add(midi);
    return names;
}

juce::StringArray progressNames(const LoopOutputs& out)
{
    return progressNames(out.wav ? out.wav->getFileName() : juce::String(), static_cast<int>(out.stems.size()),
                         out.midi ? out.midi->getFileName() : juce::String());
}

// The same from a worker's JSON line.
juce::StringArray progressNames(const juce::var& summary)
{
    const auto files = summary["files"];
    const auto name = [](const juce::var& path) {
        return path.isString() ? juce::File(path.toString()).getFileName() : juce::String();
    };
    auto* stems = files["stems"].getDynamicObject();
    return progressNames(name(files["wav"]), stems != nullptr ? stems->getProperties().size() : 0, name(files["midi"]));
}

// What a loop prints on standard output: its JSON line, or its groove code alone.
void printSummary(const LoopResult& result, const RenderOptions& options)
{
    if (options.json)
        std::cout << loopSummaryJson(result, options) << std::endl;
    else if (options.printCode)
        std::cout << result.code << std::endl;
}

// The same from a worker's JSON line.
void printWorkerSummary(const std::string& json, const RenderOptions& options)
{
    if (options.json)
        std::cout << json << std::endl;
    else if (options.printCode)
        std::cout << juce::JSON::parse(juce::String::fromUTF8(json.c_str()))["code"].toString() << std::endl;
}

int renderPackHere(const RenderOptions& options, PackProgress& progress)
{
    for (long long seed = options.seeds->first; seed <= options.seeds->last; ++seed)
    {
        const auto result = renderOneLoop(options, static_cast<int>(seed));
        if (result.status == LoopResult::Status::NotSettled || result.status == LoopResult::Status::WriteFailed)
        {
            progress.endLine();
            printError(failureMessage(result, static_cast<int>(seed)));
            return kExitFailed;
        }
        if (options.json || options.printCode)
        {
            progress.clearForOutput();
            printSummary(result, options);
        }
        progress.loopDone(seed, result.status == LoopResult::Status::Skipped, progressNames(result.outputs));
    }
    return kExitOk;
}

// Each worker is this tool rendering a pack of one seed in-process, with its
// summary on standard output; the JSON lines are printed in seed order, so
// the output does not depend on which worker finished first.
int renderPackInWorkers(const RenderOptions& options, const juce::StringArray& args, int jobs, PackProgress& progress)
{
    WorkerPool pool;
    std::map<long long, std::string> summaries;
    long long nextToStart = options.seeds->first, nextToPrint = options.seeds->first;
    juce::StringArray failures;

    auto printReadySummaries = [&] {
        for (auto it = summaries.find(nextToPrint); it != summaries.end(); it = summaries.find(++nextToPrint))
        {
            if (options.json || options.printCode)
            {
                progress.clearForOutput();
                printWorkerSummary(it->second, options);
            }
            summaries.erase(it);
        }
    };

    while (nextToStart <= options.seeds->last || pool.running() > 0)
    {
        while (failures.isEmpty() && nextToStart <= options.seeds->last && pool.running() < jobs)
        {
            auto workerArgs = args;
            // Later options replace earlier ones: the worker renders this seed alone.
            workerArgs.addArray({ "--seeds", juce::String(nextToStart) + ".." + juce::String(nextToStart), "--jobs",
                                  "1", "--quiet", "--json" });
            juce::String error;
            if (! pool.start(nextToStart, workerArgs, error))
                failures.add(error);
            else
                ++nextToStart;
        }
        if (pool.running() == 0)
            break;

        const auto done = pool.waitForOne();
        const auto line = juce::String::fromUTF8(done.output.c_str()).trim();
        const auto summary = juce::JSON::parse(line);
        if (done.exitStatus == kExitOk && summary.isObject())
        {
            summaries[done.tag] = line.toStdString();
            printReadySummaries();
            progress.loopDone(done.tag, static_cast<bool>(summary["skipped"]), progressNames(summary));
            continue;
        }

        auto errors = juce::String::fromUTF8(done.errors.c_str()).trim();
        if (errors.isEmpty())
            errors = "velkor-render: the worker for seed " + juce::String(done.tag)
                     + (done.signal != 0 ? " ended by signal " + juce::String(done.signal)
                                         : " ended with status " + juce::String(done.exitStatus));
        failures.add(errors);
    }

    // After a failure, what was finished is still reported, in seed order.
    for (const auto& [seed, json] : summaries)
        printWorkerSummary(json, options);

    if (failures.isEmpty())
        return kExitOk;
    progress.endLine();
    for (const auto& f : failures)
        std::cerr << (f.startsWith("velkor-render: ") ? f : "velkor-render: " + f) << std::endl;
    return kExitFailed;
}

} // namespace

int renderSingle(const RenderOptions& options)
{
    const auto result = renderOneLoop(options, std::nullopt);
    switch (result.status)
    {
        case LoopResult::Status::NotSettled:
        case LoopResult::Status::WriteFailed:
            printError(failureMessage(result, std::nullopt));
            return kExitFailed;
        case LoopResult::Status::Skipped:
            if (! options.quiet)
                printError("every file exists already; nothing rendered (--skip-existing)");
            break;
        case LoopResult::Status::Written:
            break;
    }
    printSummary(result, options);
    return kExitOk;
}

int renderPack(const RenderOptions& options, const juce::StringArray& args)
{
    const auto& dir = *options.outDir;
    if (! dir.isDirectory() && ! dir.createDirectory().wasOk())
    {
        printError("could not create the folder " + dir.getFullPathName());
        return kExitFailed;
    }

    const long long count = options.seeds->count();
    const int jobs =
        static_cast<int>(std::min<long long>(options.jobs.value_or(juce::SystemStats::getNumCpus()), count));
    PackProgress progress(count, ! options.quiet);
    return jobs > 1 ? renderPackInWorkers(options, args, jobs, progress) : renderPackHere(options, progress);
}

} // namespace vlkrender
