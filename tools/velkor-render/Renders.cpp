/*
 * Carries out checked options, either as one loop or as a pack of seeds. A pack runs its share of
 * the seeds through PackRun, in this process or in worker processes that are this same tool
 * started for one seed. A worker prints its summary and manifest entry as one JSON line and leaves
 * the manifest alone; the parent reads that line and does the appending. Results go to standard
 * output and messages to standard error, so piped output stays usable.
 */
#include "Renders.h"

#include "ExitCodes.h"
#include "LoopRender.h"
#include "LoopSummary.h"
#include "PackEstimate.h"
#include "PackManifest.h"
#include "PackProgress.h"
#include "PackShares.h"
#include "RenderSession.h"
#include "WorkerPool.h"

#include "engine/Styles.h"
#include "export/SafeWrite.h"

#include <cerrno>
#include <iostream>
#include <map>
#include <unistd.h>

namespace vlkrender
{

namespace
{

// Uses standard error for notes as well as errors, because standard output may be carrying the
// file, JSON or groove codes.
void printError(const juce::String& message)
{
    std::cerr << "velkor-render: " << message << std::endl;
}

// Flushes after each value, so a reader at the other end of a pipe gets it at once.
void printJson(const juce::var& value)
{
    std::cout << jsonLine(value) << std::endl;
}

// Call it only for a result that loopFailed() accepts: any status but NotSettled is worded as a
// write failure. A pack passes the seed, giving "seed 7: could not write ...".
juce::String failureMessage(const LoopResult& result, std::optional<long long> packSeed)
{
    const auto prefix = packSeed ? "seed " + juce::String(*packSeed) + ": " : juce::String();
    if (result.status == LoopResult::Status::NotSettled)
        return prefix + "the settings did not settle within " + juce::String(kSettleTimeoutMs / 1000)
               + " s; nothing written";
    return prefix + "could not write " + result.failedFile.getFullPathName() + ": " + result.failure;
}

// Any other status counts as success, so a new kind of failure has to be added here and in
// failureMessage.
bool loopFailed(const LoopResult& result)
{
    return result.status == LoopResult::Status::NotSettled || result.status == LoopResult::Status::WriteFailed;
}

// The file names a progress line shows: the mix (and how many stems), the MIDI file.
juce::StringArray progressNames(const LoopOutputs& out)
{
    // A WAV with four stems reads "take.wav (+4 stems)"; the stems are not named one by one.
    juce::StringArray names;
    if (out.wav)
        names.add(out.wav->getFileName()
                  + (out.stems.empty() ? juce::String() : " (+" + juce::String(out.stems.size()) + " stems)"));
    if (out.midi)
        names.add(out.midi->getFileName());
    if (out.midiTracks)
        names.add(out.midiTracks->getFileName());
    return names;
}

// Copies a finished file to standard output.
juce::Result copyToStandardOutput(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return juce::Result::fail(vlkexport::plainReason(in.getStatus().getErrorMessage()));
    char buffer[65536];
    for (int n; (n = in.read(buffer, sizeof(buffer))) > 0;)
        for (const char* p = buffer; n > 0;)
        {
            // A pipe may take less than it is offered. If 65536 bytes were read and 40000
            // accepted, `p` moves on by 40000 and the other 25536 are tried again before the next
            // read.
            const ssize_t written = ::write(STDOUT_FILENO, p, static_cast<size_t>(n));
            // A signal interrupted the call before anything was written, so the same bytes are
            // offered again.
            if (written < 0 && errno == EINTR)
                continue;
            // Zero ends the copy too; otherwise the loop could turn forever without progress.
            if (written <= 0)
                return juce::Result::fail(vlkexport::plainReason(errno));
            p += written;
            n -= static_cast<int>(written);
        }
    return juce::Result::ok();
}

// What one seed of a pack left: its summary, and the line it adds to the manifest.
struct PackLoop
{
    // What --json prints for the loop; --print-code takes its "code" field.
    juce::var summary;
    juce::var entry; // void when nothing was written (skipped)
    bool skipped = false;
    LoopOutputs outputs;
};

// Renders one seed in this process.
std::optional<PackLoop> renderPackLoop(const RenderOptions& options, long long seed, juce::String& error)
{
    const auto result = renderOneLoop(options, seed);
    if (loopFailed(result))
    {
        error = failureMessage(result, seed);
        return std::nullopt;
    }
    PackLoop loop;
    const auto fields = loopFields(result, options);
    loop.summary = loopSummary(fields, false, result.outputs);
    // The entry is built from the same loopSettings() that skippedLoop turns into its lookup key.
    // Both must describe a seed alike, or a later --skip-existing run would not find this loop.
    loop.entry = manifestEntry(loopSettings(options, seed), fields, result.outputs);
    loop.outputs = result.outputs;
    return loop;
}

// A seed the manifest vouches for: same settings, files unchanged.
std::optional<PackLoop> skippedLoop(const ManifestIndex& index, const RenderOptions& options, long long seed)
{
    // The key covers the settings of this seed, so a changed setting finds no entry and the seed
    // is rendered again.
    const auto* entry = index.find(settingsKey(loopSettings(options, seed)));
    if (entry == nullptr || ! entryStillHolds(*entry, *options.outDir))
        return std::nullopt;
    PackLoop loop;
    loop.skipped = true;
    loop.outputs = entryOutputs(*entry, *options.outDir);
    // The summary is rebuilt from the "loop" fields stored in the entry, so a skipped loop is
    // reported like a rendered one, with `true` marking it as skipped.
    loop.summary = loopSummary((*entry)["loop"], true, loop.outputs);
    return loop;
}

// Runs a pack's seeds: skipped ones at once, the others `jobs` at a time,
// each either in this process or in a worker (this tool, one seed, reporting
// its loop as one JSON line). Summaries are printed in seed order; the
// manifest takes each loop as it finishes.
class PackRun
{
public:
    // Keeps references to the options, arguments and manifest, and a pointer to the index; all
    // must outlive the run. A null index means that no seed is skipped.
    PackRun(const RenderOptions& o, const juce::StringArray& a, ManifestWriter& m, const ManifestIndex* i)
        : options(o), args(a), manifest(m), index(i), share(seedsOfShare(o)), progress(share.count, ! o.quiet)
    {
    }

    // With one job the seeds are rendered here in turn; with more, each goes to a worker. `jobs`
    // must be at least 1: with 0 nothing would ever start and the loop would not end. Returns the
    // exit code of the tool.
    int run(int jobs)
    {
        WorkerPool pool;
        long long nextToStart = 0;
        while (failures.isEmpty() && (nextToStart < share.count || pool.running() > 0))
        {
            // Fills the free places, then the outer loop waits for one worker to finish. With 4
            // jobs and 10 seeds, positions 0 to 3 start and position 4 follows when any of them
            // ends. Skipped seeds take no place.
            while (failures.isEmpty() && nextToStart < share.count && (jobs == 1 || pool.running() < jobs))
            {
                // `i` is the position within this share, not the seed. It serves as the worker's
                // tag and as the key that puts the summaries in order.
                const long long i = nextToStart++;
                const long long seed = share.at(i);
                if (index != nullptr)
                    if (auto skipped = skippedLoop(*index, options, seed))
                    {
                        finish(i, seed, *skipped);
                        continue;
                    }
                if (jobs == 1)
                {
                    juce::String error;
                    if (auto loop = renderPackLoop(options, seed, error))
                        finish(i, seed, *loop);
                    else
                        failures.add(error);
                    continue;
                }
                startWorker(pool, i, seed);
            }
            if (pool.running() > 0)
                collectWorker(pool.waitForOne());
        }
        // After a failure no further seed starts, but workers already running are waited for, so
        // that their finished loops still reach the manifest.
        while (pool.running() > 0)
            collectWorker(pool.waitForOne());

        // After a failure, what was finished is still reported, in seed order.
        for (const auto& [i, summary] : summaries)
            printSummary(summary);
        if (failures.isEmpty())
            return kExitOk;
        progress.endLine();
        // A worker's message already carries the tool's name from printError, so it is not added
        // twice.
        for (const auto& f : failures)
            std::cerr << (f.startsWith("velkor-render: ") ? f : "velkor-render: " + f) << std::endl;
        return kExitFailed;
    }

private:
    void startWorker(WorkerPool& pool, long long i, long long seed)
    {
        // A copy, since every worker starts from the same original arguments. For seed 12 it gains
        // "--seeds 12..12 --shard 1/1 --jobs 1 --worker". Without the 1/1, a --shard 2/4 from the
        // user would divide that single seed again and could leave the worker nothing to do.
        auto workerArgs = args;
        // Later options replace earlier ones: the worker renders this seed alone.
        workerArgs.addArray(
            { "--seeds", juce::String(seed) + ".." + juce::String(seed), "--shard", "1/1", "--jobs", "1", "--worker" });
        juce::String error;
        if (! pool.start(i, workerArgs, error))
            failures.add(error);
    }

    void collectWorker(const WorkerPool::Finished& done)
    {
        const long long seed = share.at(done.tag);
        juce::var report;
        const auto line = juce::String::fromUTF8(done.output.c_str()).trim();
        // Exit status 0 is not enough: the output must also parse as a JSON object. Anything else
        // is treated as a failed seed.
        if (done.exitStatus == kExitOk && juce::JSON::parse(line, report).wasOk() && report.isObject())
        {
            PackLoop loop;
            loop.summary = report["summary"];
            loop.entry = report["entry"];
            // The report holds no separate list of files, so the outputs are worked out from the
            // manifest entry.
            loop.outputs = entryOutputs(loop.entry, *options.outDir);
            finish(done.tag, seed, loop);
            return;
        }
        // The worker's own words are preferred. If it left none, as when it was killed, the signal
        // or exit status is reported.
        auto errors = juce::String::fromUTF8(done.errors.c_str()).trim();
        if (errors.isEmpty())
            errors = "the worker for seed " + juce::String(seed)
                     + (done.signal != 0 ? " ended by signal " + juce::String(done.signal)
                                         : " ended with status " + juce::String(done.exitStatus));
        failures.add(errors);
    }

    void finish(long long i, long long seed, const PackLoop& loop)
    {
        if (! loop.skipped)
        {
            // Appended at once, not in seed order, so an interrupted pack keeps a record of the
            // loops it finished. A skipped loop is in a manifest already. If appending fails, the
            // run stops starting seeds but this loop is still reported.
            const auto appended = manifest.append(loop.entry);
            if (appended.failed())
                failures.add(appended.getErrorMessage());
        }
        summaries[i] = loop.summary;
        // Prints as far as the sequence has no gap. If positions finish as 2, 0, 1, then 2 waits,
        // 0 is printed, and 1 is printed with 2 right after it. The next lookup uses the number,
        // so the erased iterator is not touched again.
        for (auto it = summaries.find(nextToPrint); it != summaries.end(); it = summaries.find(++nextToPrint))
        {
            printSummary(it->second);
            summaries.erase(it);
        }
        progress.loopDone(seed, loop.skipped, progressNames(loop.outputs));
    }

    void printSummary(const juce::var& summary)
    {
        if (! options.json && ! options.printCode)
            return;
        progress.clearForOutput();
        // --json comes first when both options are given, since its line includes the code.
        if (options.json)
            printJson(summary);
        else
            std::cout << summary["code"].toString() << std::endl;
    }

    const RenderOptions& options;
    const juce::StringArray& args;
    ManifestWriter& manifest;
    const ManifestIndex* index;
    // Must stay declared before `progress`, whose initializer reads share.count; members are
    // initialized in order of declaration.
    ShareSeeds share;
    PackProgress progress;
    // Loops that are finished but wait for an earlier position to be printed.
    std::map<long long, juce::var> summaries;
    long long nextToPrint = 0;
    // Also the stop signal: once it holds anything, run() starts no more seeds.
    juce::StringArray failures;
};

// A worker renders its one seed and reports the loop on one line.
int renderAsWorker(const RenderOptions& options)
{
    // The arguments from startWorker make this a share of one seed.
    const auto share = seedsOfShare(options);
    for (long long i = 0; i < share.count; ++i)
    {
        juce::String error;
        const auto loop = renderPackLoop(options, share.at(i), error);
        if (! loop)
        {
            printError(error);
            return kExitFailed;
        }
        // The var made below takes over this reference-counted object. The two property names must
        // match those collectWorker reads.
        auto* report = new juce::DynamicObject();
        report->setProperty("summary", loop->summary);
        report->setProperty("entry", loop->entry);
        printJson(juce::var(report));
    }
    return kExitOk;
}

} // namespace

int renderSingle(const RenderOptions& given)
{
    // Standard output takes the file once it is complete.
    auto options = given;
    // Lives until the function returns, because a TemporaryFile deletes its file when destroyed
    // and the copy further down still needs it.
    std::optional<juce::TemporaryFile> forOutput;
    if (options.standardOutput != RenderOptions::StandardOutput::None)
    {
        const bool wav = options.standardOutput == RenderOptions::StandardOutput::Wav;
        forOutput.emplace(wav ? ".wav" : ".mid");
        (wav ? options.wav : options.midi) = forOutput->getFile();
    }

    const auto result = renderOneLoop(options, std::nullopt);
    if (loopFailed(result))
    {
        printError(failureMessage(result, std::nullopt));
        return kExitFailed;
    }
    if (forOutput)
    {
        // Copying starts only after the render succeeded, so a failed render sends nothing to
        // standard output.
        const auto copied = copyToStandardOutput(forOutput->getFile());
        if (copied.failed())
        {
            printError("could not write standard output: " + copied.getErrorMessage());
            return kExitFailed;
        }
    }

    // Just a note: the files are written and the exit code stays kExitOk. Both feels are used as
    // indexes into kMoodNames.
    if (! options.quiet && options.feel && *options.feel != result.patternFeel)
        printError(juce::String("note: the styles gave this pattern the feel ") + vlk::kMoodNames[result.patternFeel]
                   + "; --feel " + vlk::kMoodNames[*options.feel]
                   + " sets the Feel parameter, which does not change its notes");
    // Neither can mix with a file sent to standard output, because checkCombination refuses --json
    // and --print-code together with "-".
    if (options.json)
        printJson(loopSummary(result, options));
    else if (options.printCode)
        std::cout << result.code << std::endl;
    // The closing line is for someone watching; with standard error redirected to a log it is left
    // out.
    if (! options.quiet && ::isatty(STDERR_FILENO) != 0)
        printError(loopSummaryLine(result, options));
    return kExitOk;
}

int renderPack(const RenderOptions& options, const juce::StringArray& args)
{
    // Has to come before the folder and manifest work, which belongs to the parent alone.
    if (options.worker)
        return renderAsWorker(options);

    const auto& dir = *options.outDir;
    const auto share = seedsOfShare(options);
    // A range with fewer seeds than shards leaves some shards empty. That counts as success, so a
    // script running all the shards does not fail on them. The message reads `options.shard`
    // untested, so an empty share must come from --shard.
    if (share.count == 0)
    {
        if (! options.quiet)
            printError("shard " + juce::String(options.shard->index) + "/" + juce::String(options.shard->count)
                       + " has no seeds of " + juce::String(options.seeds->first) + ".."
                       + juce::String(options.seeds->last) + "; nothing to render");
        return kExitOk;
    }
    // Shards on other machines may create the same folder at the same moment.
    if (! dir.isDirectory() && dir.createDirectory().failed() && ! dir.isDirectory())
    {
        printError("could not create the folder " + dir.getFullPathName());
        return kExitFailed;
    }

    // Opened before the first seed, so a manifest that cannot be written ends the run before any
    // rendering time is spent.
    ManifestWriter manifest;
    const auto opened = manifest.open(dir.getChildFile(manifestFileName(options)));
    if (opened.failed())
    {
        printError(opened.getErrorMessage());
        return kExitFailed;
    }
    // Stays empty without --skip-existing; PackRun then gets a null pointer and renders each seed.
    std::optional<ManifestIndex> index;
    if (options.skipExisting)
        index.emplace().load(dir);

    const auto estimate = estimatePack(options);
    if (! options.quiet && needsConfirmation(estimate))
        printError(estimateText(estimate) + " into " + dir.getFullPathName());

    // No more jobs than loops, and at least one: 16 processors and 3 loops give 3 jobs, a single
    // loop gives 1 and needs no worker. The comparison is made in long long, so a huge loop count
    // is cut down before the cast to int.
    const int jobs = static_cast<int>(std::max<long long>(
        1, std::min<long long>(options.jobs.value_or(juce::SystemStats::getNumCpus()), estimate.loops)));
    PackRun run(options, args, manifest, index ? &*index : nullptr);
    return run.run(jobs);
}

} // namespace vlkrender
