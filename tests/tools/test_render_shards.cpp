// Render farms: --shard K/N splits a pack's seeds into fixed, disjoint
// shares that write the same files a single run writes, into one folder.

#include "ExportSupport.h"
#include "ToolRunner.h"
#include "WavSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace vlktest;

namespace
{

// Environment variables set for the runs of one scope, as a scheduler sets them.
class SchedulerEnvironment
{
public:
    // The variables go into this process's own environment, which the tool inherits when it is
    // started, so the object must outlive the runTool call. An existing value is overwritten.
    explicit SchedulerEnvironment(std::map<std::string, std::string> values) : names()
    {
        for (const auto& [name, value] : values)
        {
            ::setenv(name.c_str(), value.c_str(), 1);
            names.push_back(name);
        }
    }
    ~SchedulerEnvironment()
    {
        // Names are removed rather than set back to an earlier value, so one row's scheduler
        // variables do not reach the next row.
        for (const auto& name : names)
            ::unsetenv(name.c_str());
    }

private:
    std::vector<std::string> names;
};

// Every loop file of a folder (not the manifests), by name.
std::map<juce::String, juce::File> loopFiles(const juce::File& folder)
{
    // A folder that does not exist gives an empty map, which the farm test relies on before its
    // first shard has run.
    std::map<juce::String, juce::File> files;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "VLK_*"))
        files[f.getFileName()] = f;
    return files;
}

// Every line of every manifest of a folder, sorted.
juce::StringArray manifestLines(const juce::File& folder)
{
    juce::StringArray lines;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "velkor-manifest*.jsonl"))
    {
        juce::StringArray own;
        f.readLines(own);
        own.removeEmptyStrings();
        lines.addArray(own);
    }
    // Sorting takes away the order in which files were found and lines were written, so several
    // shard manifests can be compared with the one of a single run.
    lines.sort(false);
    return lines;
}

// Seeds 3 to 9 are seven loops, and each gives a WAV and a MIDI file. That is where the 14 files
// and the 7 resumed lines expected below come from.
const juce::StringArray kPack = { "--style-a", "BRAIN", "--style-b", "ACID", "--seeds", "3..9", "--quiet" };

juce::StringArray packInto(const juce::File& folder, const juce::StringArray& more)
{
    auto args = kPack;
    args.addArray({ "--out-dir", folder.getFullPathName() });
    args.addArray(more);
    return args;
}

} // namespace

TEST(RenderShards, TheSharesOfAnyFarmTogetherAreASingleRunByteForByte)
{
    ScratchFolder scratch;
    const auto single = scratch.file("single");
    // The reference pack is rendered without --shard. Every farm in the table is measured against
    // its files and its manifest.
    ASSERT_EQ(runTool(packInto(single, { "--jobs", "2" })).exitCode, 0);
    const auto expected = loopFiles(single);
    ASSERT_EQ(expected.size(), 14u);

    const struct
    {
        const char* name;
        // With nine shards for seven seeds, at least two shards have nothing to render, and they
        // must still exit with 0.
        std::vector<juce::StringArray> runs; // each its own process, one after the other
        // Entry r belongs to run r, and an empty list means that no variables are set. Kubernetes
        // indexes start at 0 while K in K/N starts at 1. In the Slurm rows the tasks 5, 7, 9 and
        // 11 are the minimum 5 plus 0, 1, 2 and 3 steps of 2, so they fill the four shards in
        // order.
        std::vector<std::map<std::string, std::string>> environments;
    } farms[] = {
        { "three shards by hand",
          { { "--shard", "1/3" }, { "--shard", "2/3", "--jobs", "2" }, { "--shard", "3/3" } },
          {} },
        { "a Kubernetes indexed Job",
          { { "--shard", "auto/2" }, { "--shard", "auto/2" } },
          { { { "JOB_COMPLETION_INDEX", "0" } }, { { "JOB_COMPLETION_INDEX", "1" } } } },
        { "a Slurm array numbered from 5 in steps of 2",
          { { "--shard", "auto/4" }, { "--shard", "auto/4" }, { "--shard", "auto/4" }, { "--shard", "auto/4" } },
          { { { "SLURM_ARRAY_TASK_ID", "5" },
              { "SLURM_ARRAY_TASK_MIN", "5" },
              { "SLURM_ARRAY_TASK_STEP", "2" },
              { "SLURM_ARRAY_TASK_COUNT", "4" } },
            { { "SLURM_ARRAY_TASK_ID", "7" },
              { "SLURM_ARRAY_TASK_MIN", "5" },
              { "SLURM_ARRAY_TASK_STEP", "2" },
              { "SLURM_ARRAY_TASK_COUNT", "4" } },
            { { "SLURM_ARRAY_TASK_ID", "9" },
              { "SLURM_ARRAY_TASK_MIN", "5" },
              { "SLURM_ARRAY_TASK_STEP", "2" },
              { "SLURM_ARRAY_TASK_COUNT", "4" } },
            { { "SLURM_ARRAY_TASK_ID", "11" },
              { "SLURM_ARRAY_TASK_MIN", "5" },
              { "SLURM_ARRAY_TASK_STEP", "2" },
              { "SLURM_ARRAY_TASK_COUNT", "4" } } } },
        { "more shards than seeds",
          { { "--shard", "1/9" },
            { "--shard", "2/9" },
            { "--shard", "3/9" },
            { "--shard", "4/9" },
            { "--shard", "5/9" },
            { "--shard", "6/9" },
            { "--shard", "7/9" },
            { "--shard", "8/9" },
            { "--shard", "9/9" } },
          {} },
    };
    for (const auto& farm : farms)
    {
        SCOPED_TRACE(farm.name);
        const auto shared = scratch.file(juce::String(farm.name).replace(" ", "-"));
        std::map<juce::String, int> renderedBy; // loop file -> the run that wrote it
        for (size_t r = 0; r < farm.runs.size(); ++r)
        {
            // The snapshot must precede the run, because a file counts as written by this shard
            // only if it was not in the folder before.
            const auto before = loopFiles(shared);
            // Lives to the end of this pass, so the variables are set during the run and gone
            // before the next shard starts.
            const SchedulerEnvironment environment(
                r < farm.environments.size() ? farm.environments[r] : std::map<std::string, std::string> {});
            const auto run = runTool(packInto(shared, farm.runs[r]));
            ASSERT_EQ(run.exitCode, 0) << run.output;
            for (const auto& [name, file] : loopFiles(shared))
                if (before.count(name) == 0)
                    renderedBy[name] = static_cast<int>(r);
        }

        // The same files as the single run, each written by exactly one shard, byte for byte.
        const auto files = loopFiles(shared);
        // Equal counts here, together with the lookup of each expected name below, rule out both
        // missing and extra loops.
        ASSERT_EQ(files.size(), expected.size());
        for (const auto& [name, file] : expected)
        {
            ASSERT_EQ(files.count(name), 1u) << name;
            EXPECT_TRUE(sameFileBytes(file, files.at(name))) << name;
        }
        // Ties each file to a run: a loop already in the folder before the first shard would be
        // counted above but be missing from this map.
        EXPECT_EQ(renderedBy.size(), expected.size());
        // Each shard kept a manifest of its own; together they say what the single run's says.
        EXPECT_EQ(manifestLines(shared), manifestLines(single));

        // A resumed run over the whole range reads every shard's manifest and skips it all.
        const auto resumed = runTool(packInto(shared, { "--skip-existing", "--json" }));
        ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
        const auto lines = linesOf(resumed.out);
        // One JSON line per seed, not per file: seven lines for fourteen files.
        EXPECT_EQ(lines.size(), 7);
        for (const auto& line : lines)
            EXPECT_TRUE(static_cast<bool>(juce::JSON::parse(line)["skipped"])) << line;
    }
}

TEST(RenderShards, BadShardsExitWithStatusTwoAndWriteNothing)
{
    ScratchFolder scratch;
    const auto pack = scratch.file("pack");
    const struct
    {
        juce::String shard;
        // An empty map adds nothing, so the row that expects "neither is set" counts on the test's
        // own environment having neither variable.
        std::map<std::string, std::string> environment;
        // Rows probe both sides of a limit. Index 4 is out of range for four shards because
        // indexes run from 0 to 3, and so is Slurm task 4 with minimum 0. An array of 8 tasks is
        // refused for 4 shards even though task 3 by itself would be in range.
        const char* says;
    } cases[] = {
        { "0/4", {}, "shards count from 1" },
        { "5/4", {}, "1 <= K <= N" },
        { "1/0", {}, "--shard '1/0'" },
        { "a/b", {}, "--shard 'a/b'" },
        { "2", {}, "write K/N" },
        { "1/2/3", {}, "--shard '1/2/3'" },
        { "1/1000001", {}, "N <= 1000000" },
        { "auto/4", {}, "neither is set" },
        { "auto/4", { { "JOB_COMPLETION_INDEX", "4" } }, "JOB_COMPLETION_INDEX '4' is not one of 4 shards" },
        { "auto/4", { { "JOB_COMPLETION_INDEX", "x" } }, "JOB_COMPLETION_INDEX 'x'" },
        { "auto/4",
          { { "SLURM_ARRAY_TASK_ID", "3" }, { "SLURM_ARRAY_TASK_MIN", "0" }, { "SLURM_ARRAY_TASK_COUNT", "8" } },
          "a Slurm array of 8 tasks" },
        { "auto/4", { { "SLURM_ARRAY_TASK_ID", "4" }, { "SLURM_ARRAY_TASK_MIN", "0" } }, "is not one of 4 shards" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shard.toStdString());
        // Constructed after the previous row's object has gone, so each run sees its own row's
        // variables and none left by an earlier one.
        const SchedulerEnvironment environment(c.environment);
        const auto run = runTool(packInto(pack, { "--shard", c.shard }));
        const auto line = run.err.trimEnd();
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(line.startsWith("velkor-render: ")) << line;
        EXPECT_FALSE(line.containsChar('\n')) << line;
        EXPECT_TRUE(line.contains(c.says)) << line;
        // The pack folder would lie inside the scratch folder, so even creating it empty before
        // the refusal fails this check.
        EXPECT_TRUE(scratch.contents().isEmpty()) << "a file was written";
    }
}
