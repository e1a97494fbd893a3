// What velkor-render writes: the files of every kind of render, their
// formats, the stems, the JSON summaries, parallel packs and resumed packs.

#include "ExportSupport.h"
#include "ToolRunner.h"
#include "WavSupport.h"

#include "LoopRender.h"
#include "RenderSession.h"
#include "export/MidiExport.h"
#include "export/WavExport.h"
#include "plugin/Presets.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the built tool as a separate process on scratch folders, then checks its exit status, its
// printed lines and the files it left. JSON summaries are parsed and held against the files they
// name, so a wrong summary and a wrong file both show. Where sound matters, the same loop is
// brought up inside the test process and exported as a reference for a byte comparison. The tests
// on packs render once, disturb the folder or change the settings, and run the tool again, telling
// rewritten files from kept ones by a modification time set far in the past.
extern char** environ;

using namespace vlktest;

namespace
{

// One bit per track, track 0 lowest: four tracks give 10000 - 1 = 1111 in binary, which is 15.
constexpr unsigned kAllTracks = (1u << vlk::kNumTracks) - 1;

// Arguments with "{dir}" standing for the scratch folder.
juce::StringArray inFolder(const juce::StringArray& args, const juce::File& folder)
{
    // The swap works inside a longer argument too: "{dir}/m.mid" becomes the folder's full path
    // followed by "/m.mid".
    juce::StringArray out;
    for (const auto& a : args)
        out.add(a.replace("{dir}", folder.getFullPathName()));
    return out;
}

// Every file and folder under `folder`, as paths relative to it, sorted.
juce::StringArray relativeContents(const ScratchFolder& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.contents())
        names.add(f.getRelativePathFrom(folder.path()));
    // A folder listing has no promised order, so the names are sorted with case counting; the
    // expected list must be sorted the same way before the two are compared.
    names.sort(false);
    return names;
}

juce::var parseJsonLine(const juce::String& line)
{
    juce::var parsed;
    const auto result = juce::JSON::parse(line, parsed);
    // These are EXPECTs because gtest's ASSERT macros need a function returning void, and this one
    // returns the parsed value. After a failure the caller still gets a var to read from.
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage() << ": " << line;
    EXPECT_TRUE(parsed.isObject()) << line;
    return parsed;
}

// Checks one summary line against the files it names.
void expectSummaryMatchesFiles(const juce::var& summary, juce::StringArray& named)
{
    const auto files = summary["files"];
    const double bpm = summary["bpm"];
    const int steps = summary["steps"];
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on to
    // its next checks with whatever was added to `named` so far.
    ASSERT_GE(bpm, 40.0);
    ASSERT_GE(steps, 1);

    if (files["wav"].isString())
    {
        const juce::File wavFile(files["wav"].toString());
        named.add(wavFile.getFullPathName());
        const auto wav = readWavFile(wavFile);
        const double rate = summary["sampleRate"];
        const int loops = summary["loops"];
        EXPECT_EQ(wav.sampleRate, rate);
        // The type is checked before the value because a juce::var holding the text "16" would
        // also convert to the number 16 and pass the next line.
        ASSERT_TRUE(summary["bits"].isInt()) << "bits is always a number";
        EXPECT_EQ(wav.bits, static_cast<int>(summary["bits"]));
        EXPECT_EQ(summary["sampleFormat"].toString(), wav.floatingPoint ? "32f" : juce::String(wav.bits));
        EXPECT_EQ(wav.samples(), loops * vlkexport::loopSamples(steps, bpm, rate));
        // The length in seconds is turned back into samples and may be two samples out, about 42
        // microseconds at 48 kHz.
        EXPECT_NEAR(static_cast<double>(summary["seconds"]) * rate, wav.samples(), 2.0);
        // getMagnitude without a channel takes the largest absolute sample over all channels. A
        // peak of 0.5, for example, is 20 log10(0.5), about -6.02 dBFS.
        EXPECT_NEAR(static_cast<double>(summary["peakDbfs"]),
                    20.0 * std::log10(wav.audio.getMagnitude(0, wav.samples())), 0.05);

        if (auto* stems = files["stems"].getDynamicObject())
        {
            // A summary that left a track out would otherwise pass, since the loop below visits
            // just the stems that are listed.
            EXPECT_EQ(stems->getProperties().size(), vlk::kNumTracks);
            for (const auto& stem : stems->getProperties())
            {
                const juce::File stemFile(stem.value.toString());
                named.add(stemFile.getFullPathName());
                EXPECT_EQ(readWavFile(stemFile).samples(), wav.samples()) << stem.name.toString();
            }
        }
    }
    if (files["midi"].isString())
    {
        const juce::File midiFile(files["midi"].toString());
        named.add(midiFile.getFullPathName());
        const auto midi = readMidi(midiFile);
        ASSERT_EQ(midi.getNumTracks(), 1);
        const auto& tempo = midi.getTrack(0)->getEventPointer(0)->message;
        ASSERT_TRUE(tempo.isTempoMetaEvent());
        // MIDI stores the tempo as whole microseconds per quarter note, 500000 at 120 bpm. The
        // tolerance is half of one such unit, enough for the trip through seconds and back.
        EXPECT_NEAR(tempo.getTempoSecondsPerQuarterNote() * 1.0e6, vlkexport::tempoMicroseconds(bpm), 0.5);
    }
    if (files["midiTracks"].isString())
    {
        // One track per part, each part's notes on its channel, the tempo first;
        // with the one-track file beside it, the same notes.
        const juce::File tracksFile(files["midiTracks"].toString());
        named.add(tracksFile.getFullPathName());
        const auto parts = readMidi(tracksFile);
        ASSERT_EQ(parts.getNumTracks(), vlk::kNumTracks);
        const auto& tempo = parts.getTrack(0)->getEventPointer(0)->message;
        ASSERT_TRUE(tempo.isTempoMetaEvent());
        EXPECT_NEAR(tempo.getTempoSecondsPerQuarterNote() * 1.0e6, vlkexport::tempoMicroseconds(bpm), 0.5);
        int notes = 0;
        for (int t = 0; t < vlk::kNumTracks; ++t)
            for (const auto* e : *parts.getTrack(t))
                if (e->message.isNoteOnOrOff())
                {
                    ++notes;
                    EXPECT_EQ(e->message.getChannel(), vlk::kDefaultPartChannels[t]) << vlk::kTrackNames[t];
                }
        // Without this, a file with no notes at all would pass the channel check above, which runs
        // once per note event.
        EXPECT_GT(notes, 0);
        if (files["midi"].isString())
        {
            // Note-ons and note-offs are both counted, as in the loop over the parts, so the two
            // totals can be set side by side.
            int oneTrack = 0;
            const auto single = readMidi(juce::File(files["midi"].toString()));
            for (const auto* e : *single.getTrack(0))
                oneTrack += e->message.isNoteOnOrOff() ? 1 : 0;
            EXPECT_EQ(notes, oneTrack);
        }
    }
}

juce::StringArray sortedLines(const juce::File& file)
{
    juce::StringArray lines;
    file.readLines(lines);
    lines.removeEmptyStrings();
    // Workers may finish in any order and a manifest's lines follow that order, so they are sorted
    // before two manifests are compared.
    lines.sort(false);
    return lines;
}

// Runs the tool with its standard error on a terminal (its standard output
// thrown away) and returns what the terminal showed.
std::string runOnTerminal(const juce::StringArray& args)
{
    // A pseudo-terminal: the child writes to the slave end as to a real terminal, and the test
    // reads from the master end. O_NOCTTY keeps it from becoming the test process's own
    // controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return "no terminal";
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);

    // The strings own the characters and argv just points into them. This vector must be complete
    // before the pointers are taken, because growing it could move the strings and leave the
    // pointers dangling.
    std::vector<std::string> strings { VELKOR_RENDER_PATH };
    for (const auto& a : args)
        strings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : strings)
        argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error alone goes to the terminal; the input and the standard output were put on
    // /dev/null above. The child has no use for the master end, so that is closed in it.
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = -1;
    // posix_spawn returns 0 on success and an error number otherwise. With an error there is no
    // child, so both the reading and the waiting below depend on this value.
    const int spawned = ::posix_spawn(&pid, VELKOR_RENDER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);

    std::string shown;
    char buffer[4096];
    // Ends when read gives 0 or an error, which happens once no process holds the slave end open.
    // That is why this process closed its own copy first: with it still open, the read would wait
    // for ever after the child had gone.
    for (ssize_t n; spawned == 0 && (n = ::read(master, buffer, sizeof(buffer))) > 0;)
        shown.append(buffer, static_cast<size_t>(n));
    ::close(master);
    int status = 0;
    // The child is waited for after its output has been read to the end. The other way round, a
    // child with more to say than the terminal's buffer holds would block while the test waited
    // for it. The exit status is collected but not passed on.
    if (spawned == 0)
        ::waitpid(pid, &status, 0);
    return shown;
}

int countOfNoteSteps(const vlk::Track& track)
{
    int n = 0;
    // Steps beyond the play length are not counted, and neither is a step whose gate holds any
    // value other than kNote.
    for (int k = 0; k < track.playLength(); ++k)
        n += track.steps[k].gate == vlk::kNote ? 1 : 0;
    return n;
}

} // namespace

// Each row is one command line with the exact folder contents, the number of summary lines and the
// first seed it must give. A new row needs its files listed in full, because an extra file fails
// the test as a missing one does.
TEST(VelkorRenderOutputs, EveryKindOfRenderWritesItsFilesAndSummaries)
{
    const struct
    {
        const char* name;
        juce::StringArray args;
        juce::StringArray files; // everything in the folder afterwards
        int loops;               // summary lines
        // The seed of the first summary line; later lines must count up from it. It is
        // dereferenced without a check, so each row has to set it.
        std::optional<long long> seed;
    } cases[] = {
        { "MIDI alone", { "--style-a", "ACID", "--seed", "2", "--midi", "{dir}/m.mid" }, { "m.mid" }, 1, 2 },
        { "MIDI in one track and by part",
          { "--style-a", "JUNGLE", "--seed", "5", "--midi", "{dir}/m.mid", "--midi-tracks", "{dir}/parts.mid" },
          { "m.mid", "parts.mid" },
          1,
          5 },
        { "16 bits at 44.1 kHz, twice, at 120 bpm",
          { "--style-a", "ACID", "--seed", "2", "--bpm", "120", "--rate", "44100", "--bits", "16", "--loops", "2",
            "--wav", "{dir}/w.wav" },
          { "w.wav" },
          1,
          2 },
        { "a program with stems in floating point, and its MIDI file",
          { "--program", "4", "--stems", "--bits", "32f", "--wav", "{dir}/w.wav", "--midi", "{dir}/m.mid" },
          { "m.mid", "w-acid.wav", "w-bass.wav", "w-drums.wav", "w-lead.wav", "w.wav" },
          1,
          105 },
        { "stems of a WAV named without .wav",
          { "--style-a", "DNB", "--seed", "9", "--stems", "--wav", "{dir}/loop" },
          { "loop", "loop-acid.wav", "loop-bass.wav", "loop-drums.wav", "loop-lead.wav" },
          1,
          9 },
        { "a pack at 96 kHz and 150 bpm in two workers",
          { "--style-a", "JUNGLE", "--bpm", "150", "--rate", "96000", "--seeds", "3..4", "--out-dir", "{dir}/pack",
            "--jobs", "2" },
          { "pack", "pack/VLK_JUNGLE_A_150bpm_s3.mid", "pack/VLK_JUNGLE_A_150bpm_s3.wav",
            "pack/VLK_JUNGLE_A_150bpm_s4.mid", "pack/VLK_JUNGLE_A_150bpm_s4.wav", "pack/velkor-manifest.jsonl" },
          2,
          3 },
    };

    // Across every kind of render, each field keeps one JSON type (or is null).
    std::map<juce::String, juce::String> typeOf;
    // Whole and fractional numbers share one name here, because JUCE parses 150 as an integer and
    // 150.5 as a double, and a field may hold either from one render to the next.
    const auto jsonType = [](const juce::var& v) -> juce::String {
        return v.isInt() || v.isInt64() || v.isDouble() ? "number"
               : v.isString()                           ? "string"
               : v.isBool()                             ? "bool"
               : v.isObject()                           ? "object"
                                                        : "other";
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        auto args = inFolder(c.args, scratch.path());
        // With --quiet the standard error must stay empty, and with --json the standard output
        // holds one object per loop; the checks below rely on both.
        args.addArray({ "--json", "--quiet" });
        const auto run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.err.isEmpty()) << run.err;

        auto expected = c.files;
        expected.sort(false);
        // Joined into one string each, so that a failure prints both whole lists.
        EXPECT_EQ(relativeContents(scratch).joinIntoString(" "), expected.joinIntoString(" "));

        const auto lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), c.loops) << run.out;
        juce::StringArray named;
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto summary = parseJsonLine(lines[i]);
            EXPECT_EQ(static_cast<long long>(static_cast<juce::int64>(summary["seed"])), *c.seed + i) << lines[i];
            EXPECT_FALSE(static_cast<bool>(summary["skipped"]));
            expectSummaryMatchesFiles(summary, named);
            for (const auto& field : summary.getDynamicObject()->getProperties())
            {
                // A JSON null parses to a void var. It fixes no type, so a field may be null in
                // one render and a string in another.
                if (field.value.isVoid())
                    continue;
                const auto type = jsonType(field.value);
                // emplace stores the type when the field is new and otherwise hands back the entry
                // already there. The first type seen, in whichever case, is thus the one that
                // later lines are held to.
                const auto known = typeOf.emplace(field.name.toString(), type).first->second;
                EXPECT_EQ(type, known) << field.name.toString() << " in " << lines[i];
            }
        }
        // Every file written is named by a summary (and every named one was read above).
        for (const auto& f : scratch.contents())
            EXPECT_TRUE(f.isDirectory() || f.getFileName() == "velkor-manifest.jsonl"
                        || named.contains(f.getFullPathName()))
                << f.getFullPathName();
    }
}

TEST(VelkorRenderOutputs, PackNamesCarryTheTempoAndTheSeedTheSummarySays)
{
    ScratchFolder scratch;
    // No --bpm is given, so the tempo is the loop's own and the test has to learn it from the
    // summary.
    const auto run = runTool(inFolder(
        { "--style-a", "AMBIEN", "--seeds", "1..2", "--out-dir", "{dir}", "--json", "--jobs", "1" }, scratch.path()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const auto& line : linesOf(run.out))
    {
        const auto summary = parseJsonLine(line);
        const auto name = juce::File(summary["files"]["wav"].toString()).getFileNameWithoutExtension();
        // The tempo is cut to a whole number first: a summary with bpm 92 and seed 1 calls for
        // "VLK_AMBIEN_A_92bpm_s1".
        EXPECT_EQ(name, "VLK_AMBIEN_A_" + juce::String(static_cast<int>(static_cast<double>(summary["bpm"]))) + "bpm_s"
                            + summary["seed"].toString());
        EXPECT_EQ(summary["styleA"].toString(), "AMBIENT IDM");
        EXPECT_TRUE(summary["program"].isVoid()) << "null when no program was loaded";
    }
}

TEST(VelkorRenderOutputs, EachStemIsItsTrackAloneThroughTheSameBus)
{
    ScratchFolder scratch;
    const juce::StringArray what = { "--style-a", "ACID", "--style-b", "JUNGLE", "--fusion", "0.5", "--seed", "5" };
    auto args = what;
    args.addArray({ "--stems", "--wav", scratch.file("mix.wav").getFullPathName() });
    const auto run = runTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The same loop brought up in this process, to know where each track has notes.
    const auto parsed = vlkrender::parseArguments(args);
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error;
    const auto processor = vlkrender::makeRenderedProcessor(parsed.options, parsed.options.seed);
    ASSERT_NE(processor, nullptr);
    const auto pattern = processor->takeExportSnapshot().pattern;
    // A step is a quarter of a beat, so it lasts 60 / 4 = 15 seconds divided by the bpm. At 120
    // bpm that is 48000 x 15 / 120 = 6000 samples.
    const double samplesPerStep = 48000.0 * 15.0 / vlkexport::loopTempo(0.0, pattern.bpm);

    const auto mix = readWavFile(scratch.file("mix.wav"));
    ASSERT_GT(mix.samples(), 0);
    for (int t = 0; t < vlk::kNumTracks; ++t)
    {
        SCOPED_TRACE(vlk::kTrackNames[t]);
        const auto file = vlkrender::stemFile(scratch.file("mix.wav"), t);
        const auto stem = readWavFile(file);
        EXPECT_EQ(stem.samples(), mix.samples());
        EXPECT_FALSE(sameAudio(stem.audio, mix.audio));

        // The processor's own export with the other tracks muted.
        VlkProcessor::WavLoopOptions options;
        // Everything but track t is muted: with four tracks and t = 2 this is 15 & ~4 = 11, bits
        // 0, 1 and 3.
        options.mutedTracks = kAllTracks & ~(1u << t);
        // The files are compared byte for byte, header and metadata included, so the reference
        // needs the loop markers that the stems carry.
        options.loopMarkers = true;
        ASSERT_TRUE(processor->writeWavLoopTo(scratch.file("reference.wav"), options));
        EXPECT_TRUE(sameFileBytes(file, scratch.file("reference.wav")));

        // Audible in the steps where its track starts a note.
        const auto& track = pattern.tracks[t];
        ASSERT_GT(countOfNoteSteps(track), 0) << "this seed must give every track notes";
        const int loopSteps = vlkexport::loopSteps(pattern);
        for (int k = 0; k < loopSteps; ++k)
        {
            // A track shorter than the loop starts over within it: with a play length of 12, loop
            // step 14 reads the track's step 2.
            const auto& step = track.steps[k % track.playLength()];
            // A step with a probability under 100 may stay silent in this render, so its sound
            // cannot be demanded.
            if (step.gate != vlk::kNote || step.probability < 100)
                continue;
            const int start = static_cast<int>(k * samplesPerStep);
            // The start is rounded down to a whole sample, and the length is cut at the end of the
            // file so that the last step does not read past the buffer.
            const int length = std::min(static_cast<int>(samplesPerStep), stem.samples() - start);
            // The two channels' levels are added, so a sound that sits wholly on one side still
            // counts as audible.
            EXPECT_GT(stem.audio.getRMSLevel(0, start, length) + stem.audio.getRMSLevel(1, start, length), 1.0e-3f)
                << "step " << k;
        }
    }
}

TEST(VelkorRenderOutputs, APackIsTheSameWhateverTheNumberOfJobs)
{
    const struct
    {
        juce::StringArray pack;
        int seeds;
        // The WAV and the MIDI file make 2; with --stems the four stems bring it to 6.
        int filesPerSeed;
    } cases[] = {
        // Stems and dither: every file of a seed from one worker.
        { { "--style-a", "BRAIN", "--style-b", "ACID", "--chaos", "0.8", "--seeds", "1..4", "--stems", "--bits", "16" },
          4,
          6 },
        // A program's own settings land after its summon's, in a worker as in one process.
        { { "--program", "26", "--seeds", "1..3" }, 3, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pack.joinIntoString(" "));
        ScratchFolder scratch;
        std::map<int, ToolRun> runs;
        for (int jobs : { 1, 4 })
        {
            auto args = c.pack;
            // Each job count gets a folder of its own, jobs1 or jobs4. That path appears in the
            // summaries, so it has to be masked before the two outputs are compared.
            args.addArray({ "--json", "--jobs", juce::String(jobs), "--out-dir",
                            scratch.file("jobs" + juce::String(jobs)).getFullPathName() });
            runs[jobs] = runTool(args);
            ASSERT_EQ(runs[jobs].exitCode, 0) << runs[jobs].output;
            // There is no --quiet here, so progress goes to standard error while standard output
            // keeps to the JSON lines.
            EXPECT_EQ(linesOf(runs[jobs].err).size(), c.seeds) << "one progress line per loop\n" << runs[jobs].err;
            EXPECT_TRUE(runs[jobs].err.contains("[" + juce::String(c.seeds) + "/" + juce::String(c.seeds) + "]"))
                << runs[jobs].err;
        }

        const auto one = scratch.file("jobs1"), four = scratch.file("jobs4");
        // The pattern leaves out the manifest, whose line order may differ between the folders and
        // which is therefore compared separately.
        const auto files = one.findChildFiles(juce::File::findFiles, false, "VLK_*");
        EXPECT_EQ(files.size(), c.seeds * c.filesPerSeed);
        EXPECT_EQ(four.findChildFiles(juce::File::findFiles, false, "VLK_*").size(), files.size());
        for (const auto& f : files)
            EXPECT_TRUE(sameFileBytes(f, four.getChildFile(f.getFileName()))) << f.getFileName();
        // The manifests hold the same lines, in the order the loops finished.
        EXPECT_EQ(sortedLines(one.getChildFile("velkor-manifest.jsonl")),
                  sortedLines(four.getChildFile("velkor-manifest.jsonl")));
        // Two missing manifests would compare equal as empty lists; the count rules that out.
        EXPECT_EQ(sortedLines(one.getChildFile("velkor-manifest.jsonl")).size(), c.seeds);

        // The summaries come in seed order either way.
        EXPECT_EQ(runs[1].out.replace(one.getFullPathName(), "DIR"),
                  runs[4].out.replace(four.getFullPathName(), "DIR"));
    }
}

TEST(VelkorRenderOutputs, SkipExistingLeavesFinishedLoopsAndRendersTheRest)
{
    ScratchFolder scratch;
    const auto dir = scratch.file("pack");
    // The tempo is fixed so that the file names below, which contain it, are known in advance.
    const juce::StringArray pack = { "--style-a",           "ACID",   "--bpm", "128", "--seeds", "1..2", "--out-dir",
                                     dir.getFullPathName(), "--jobs", "1" };
    ASSERT_EQ(runTool(pack).exitCode, 0);

    // An interrupted pack: seed 1 complete, seed 2 without its WAV.
    const auto old = juce::Time(2001, 0, 1, 0, 0);
    // Files stamped 2001 show later whether they were touched: a rewrite moves the time to the
    // present. JUCE counts months from 0, so the stamp is in January.
    for (const auto* name : { "VLK_ACID_A_128bpm_s1.wav", "VLK_ACID_A_128bpm_s1.mid", "VLK_ACID_A_128bpm_s2.mid" })
        ASSERT_TRUE(dir.getChildFile(name).setLastModificationTime(old));
    ASSERT_TRUE(dir.getChildFile("VLK_ACID_A_128bpm_s2.wav").deleteFile());

    auto resume = pack;
    resume.addArray({ "--skip-existing", "--json" });
    const auto run = runTool(resume);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(static_cast<bool>(parseJsonLine(lines[0])["skipped"]));
    EXPECT_FALSE(static_cast<bool>(parseJsonLine(lines[1])["skipped"]));
    EXPECT_TRUE(run.err.contains("seed 1: skipped")) << run.err;

    EXPECT_EQ(dir.getChildFile("VLK_ACID_A_128bpm_s1.wav").getLastModificationTime(), old)
        << "a finished loop was rewritten";
    EXPECT_EQ(dir.getChildFile("VLK_ACID_A_128bpm_s1.mid").getLastModificationTime(), old);
    EXPECT_TRUE(dir.getChildFile("VLK_ACID_A_128bpm_s2.wav").existsAsFile());
    // Seed 2's MIDI file was there all along with the old stamp. Its new time shows that one
    // missing file makes the tool write both of the loop's files again.
    EXPECT_NE(dir.getChildFile("VLK_ACID_A_128bpm_s2.mid").getLastModificationTime(), old)
        << "an unfinished loop is rendered whole";
}

TEST(VelkorRenderOutputs, AFileThatCannotBeWrittenExitsWithStatusOne)
{
    // Run with one job and with two, so that the failure must reach the exit status and the
    // message in the same way with and without parallel workers.
    for (const char* jobs : { "1", "2" })
    {
        SCOPED_TRACE(juce::String("--jobs ") + jobs);
        ScratchFolder scratch;
        // A folder where seed 2's loop must go.
        const auto blocked = scratch.file("VLK_ACID_A_128bpm_s2.wav");
        // A folder already bearing the file's name makes the write fail whatever the user's
        // rights, even for the super-user, whom a read-only folder would not stop.
        ASSERT_TRUE(blocked.createDirectory().wasOk());

        const auto run = runTool({ "--style-a", "ACID", "--bpm", "128", "--seeds", "1..2", "--out-dir",
                                   scratch.path().getFullPathName(), "--jobs", jobs });
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(
            run.err.contains("velkor-render: seed 2: could not write " + blocked.getFullPathName() + ": is a folder"))
            << run.err;
        EXPECT_TRUE(scratch.file("VLK_ACID_A_128bpm_s1.wav").existsAsFile()) << "the other seed is still written";
    }
}

TEST(VelkorRenderOutputs, AnUnseededRenderGivesTheSameLoopEveryTime)
{
    ScratchFolder scratch;
    for (const char* name : { "a.mid", "b.mid" })
        ASSERT_EQ(runTool({ "--style-a", "DNB", "--style-b", "FUNK", "--midi", scratch.file(name).getFullPathName() })
                      .exitCode,
                  0);
    // Two separate processes made these files, so a default seed drawn from the clock or from
    // chance would show up as a difference.
    EXPECT_TRUE(sameFileBytes(scratch.file("a.mid"), scratch.file("b.mid")));
}

TEST(VelkorRenderOutputs, SkipExistingTrustsOnlyWhatTheManifestVouchesFor)
{
    const juce::StringArray pack = { "--style-a", "ACID", "--bpm", "128", "--seeds", "1..2", "--jobs", "1" };
    const auto seedFile = [](const juce::File& dir, int seed) {
        return dir.getChildFile("VLK_ACID_A_128bpm_s" + juce::String(seed) + ".wav");
    };
    const struct
    {
        const char* name;
        // Runs between the first render and the resume, and is given the pack's folder.
        std::function<void(const juce::File& dir)> meddle; // after the first render
        juce::StringArray resumeWith;                      // besides the pack and --skip-existing
        // Whether seed 1 and seed 2, in that order, must be skipped on the resume.
        bool skipped[2];
    } cases[] = {
        { "nothing changed", [](const juce::File&) {}, {}, { true, true } },
        { "a file changed since",
          [&](const juce::File& dir) { seedFile(dir, 2).appendText("x"); },
          {},
          { true, false } },
        { "other settings than the manifest's",
          [](const juce::File&) {},
          { "--set", "acidRes=0.5" },
          { false, false } },
        { "another rate", [](const juce::File&) {}, { "--rate", "44100" }, { false, false } },
        { "no manifest",
          [](const juce::File& dir) { dir.getChildFile("velkor-manifest.jsonl").deleteFile(); },
          {},
          { false, false } },
        { "a manifest line cut short",
          [](const juce::File& dir) {
              const auto manifest = dir.getChildFile("velkor-manifest.jsonl");
              const auto text = manifest.loadFileAsString();
              // The last 20 characters fall in the final line, which is seed 2's because one job
              // writes the loops in order. Seed 1's line stays whole, hence the expected true,
              // false.
              manifest.replaceWithText(text.substring(0, text.length() - 20));
          },
          {},
          { true, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const auto dir = scratch.file("pack");
        auto first = pack;
        first.addArray({ "--out-dir", dir.getFullPathName() });
        ASSERT_EQ(runTool(first).exitCode, 0);
        c.meddle(dir);
        const auto old = juce::Time(2001, 0, 1, 0, 0);
        // Stamped after the meddling, since appending to a file would set its time anew. The
        // "nothing changed" case still expects both loops to be skipped, so a changed modification
        // time alone must not make a file count as changed.
        for (int seed : { 1, 2 })
            seedFile(dir, seed).setLastModificationTime(old);

        auto resume = first;
        resume.addArray(c.resumeWith);
        resume.addArray({ "--skip-existing", "--json" });
        const auto run = runTool(resume);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), 2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(static_cast<bool>(parseJsonLine(lines[i])["skipped"]), c.skipped[i]) << "seed " << i + 1;
            // The old stamp must survive exactly when the loop was skipped, which checks the
            // summary's word against the file itself.
            EXPECT_EQ(seedFile(dir, i + 1).getLastModificationTime() == old, c.skipped[i]) << "seed " << i + 1;
            EXPECT_TRUE(juce::File(parseJsonLine(lines[i])["files"]["wav"].toString()).existsAsFile());
        }
        // The manifest now vouches for every loop as it stands: a second resume skips them all.
        const auto again = runTool(resume);
        // The second resume repeats the same extra settings, so in the cases with other settings
        // the first one must have replaced the manifest's old entries.
        for (const auto& line : linesOf(again.out))
            EXPECT_TRUE(static_cast<bool>(parseJsonLine(line)["skipped"])) << line;
    }
}

TEST(VelkorRenderOutputs, WavsCarryLoopPointsTempoBeatsAndKey)
{
    ScratchFolder scratch;
    const auto run = runTool({ "--style-a", "DNB", "--seed", "3", "--key", "F#", "--bpm", "150.5", "--loops", "3",
                               "--stems", "--wav", scratch.file("loop.wav").getFullPathName() });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The mix and one stem are both checked, since each must carry the full set of loop data.
    for (const char* name : { "loop.wav", "loop-bass.wav" })
    {
        SCOPED_TRACE(name);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(new juce::FileInputStream(scratch.file(name)), true));
        ASSERT_NE(reader, nullptr);
        // The values are text, and a key that is absent reads as an empty string, so a missing
        // entry fails its comparison.
        const auto& m = reader->metadataValues;
        const auto samples = reader->lengthInSamples;
        // One pass is 32 steps of 15 / 150.5 seconds, about 153,090 samples at 48 kHz, and the
        // file holds three.
        EXPECT_EQ(samples, 3 * vlkexport::loopSamples(32, 150.5, 48000.0));
        EXPECT_EQ(m["NumSampleLoops"], "1");
        EXPECT_EQ(m["Loop0Start"], "0");
        // The end point is the last sample inside the loop, not the one after it. The single loop
        // spans the whole file with its three passes.
        EXPECT_EQ(m["Loop0End"], juce::String(samples - 1));
        EXPECT_EQ(m["Loop0Type"], "0");
        // F# is six semitones above C, and the octave starting at note 60 gives 60 + 6 = 66.
        EXPECT_EQ(m["MidiUnityNote"], "66");
        EXPECT_EQ(m[juce::WavAudioFormat::acidRootSet], "1");
        EXPECT_EQ(m[juce::WavAudioFormat::acidRootNote], "66");
        EXPECT_EQ(m[juce::WavAudioFormat::acidOneShot], "0");
        // Four steps make a beat: 32 / 4 = 8 beats a pass, times three passes.
        EXPECT_EQ(m[juce::WavAudioFormat::acidBeats], "24");
        EXPECT_EQ(m[juce::WavAudioFormat::acidNumerator], "4");
        EXPECT_EQ(m[juce::WavAudioFormat::acidDenominator], "4");
        EXPECT_FLOAT_EQ(m[juce::WavAudioFormat::acidTempo].getFloatValue(), 150.5f);
    }
}

TEST(VelkorRenderOutputs, ASingleRenderSaysWhatItWroteInOneLineOnATerminal)
{
    ScratchFolder scratch;
    const auto wav = scratch.file("loop.wav").getFullPathName();
    const auto shown =
        juce::String(runOnTerminal({ "--program", "0", "--bpm", "120.5", "--loops", "2", "--stems", "--wav", wav,
                                     "--midi", scratch.file("loop.mid").getFullPathName() }));
    // A terminal turns a line feed into a carriage return and a line feed; trimEnd takes off both,
    // so a line feed found later means a second line.
    const auto line = shown.trimEnd();
    // startsWith also shuts out progress text ahead of the result. The peak is left open after its
    // minus sign, because its value depends on the sound.
    EXPECT_TRUE(
        line.startsWith("velkor-render: loop.wav (+4 stems) and loop.mid: 120.5 bpm, key A, 2 bars x 2, peak -"))
        << line;
    EXPECT_TRUE(line.endsWith(" dBFS")) << line;
    EXPECT_FALSE(line.containsChar('\n')) << line;

    // Comparing with an empty string also catches a failed terminal set-up, which returns "no
    // terminal" instead.
    EXPECT_EQ(runOnTerminal({ "--program", "0", "--quiet", "--midi", scratch.file("q.mid").getFullPathName() }), "");
    // With MIDI alone there is no audio to measure, so the line has no peak, and a single pass is
    // shown without a repeat count.
    EXPECT_EQ(
        juce::String(runOnTerminal({ "--program", "0", "--midi", scratch.file("m.mid").getFullPathName() })).trimEnd(),
        "velkor-render: m.mid: 131 bpm, key A, 2 bars");
}
