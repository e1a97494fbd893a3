/*
 * Holds the command line's vocabulary as one table and turns each option's text into a setting. A
 * caller finds a row with findOption and calls its apply function, which stores the value in
 * RenderOptions and returns an empty string, or returns an error line that names the accepted
 * values. Values are judged one at a time; the one check across options is that --wav and --midi
 * cannot both take standard output. Number parsing and name lookup are left to helpers from
 * OptionValues.h and Vocabulary.h, so the functions here mostly add the range and the wording.
 */
#include "OptionTable.h"

#include "OptionValues.h"
#include "Vocabulary.h"

#include "engine/Styles.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"
#include "plugin/code/GrooveCode.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vlkrender
{

namespace
{

// The largest int, 2147483647. Seeds are parsed as long long and compared with this first, so the
// later cast to int cannot lose anything.
constexpr int kMaxSeed = std::numeric_limits<int>::max();
// Keeps a shard count well within int, which applyShard casts it to.
constexpr int kMaxShards = 1000000;

// `names` carries no length of its own, so `count` must not exceed the array's size.
juce::String joined(const char* const* names, int count)
{
    juce::StringArray list;
    for (int i = 0; i < count; ++i)
        list.add(names[i]);
    return list.joinIntoString(", ");
}

juce::String styleList()
{
    juce::StringArray names;
    for (const auto& s : vlk::kStyles)
        names.add(juce::String(s.shortName) + " (" + s.name + ")");
    return names.joinIntoString(", ");
}

juce::String sampleRateList()
{
    juce::StringArray list;
    for (int rate : kSampleRates)
        list.add(juce::String(rate));
    return list.joinIntoString(", ");
}

// Only the first half of a message: "--loops" with 0 gives "bad --loops '0': ", and the caller
// appends what would be accepted.
juce::String bad(const char* option, const juce::String& value)
{
    return "bad " + juce::String(option) + " " + quoted(value) + ": ";
}

// --- what to render ---------------------------------------------------------

juce::String applyProgram(RenderOptions& o, const juce::String& v)
{
    // A negative index means that neither a number nor a name matched; the message then adds a
    // suggestion from the known names.
    const int n = programIndexForName(v);
    if (n < 0)
        return bad("--program", v) + "accepted values are 0 to " + juce::String(vlk::kNumPresets - 1)
               + " or a program's name" + didYouMean(v, programNames()) + " (see --list)";
    o.program = n;
    return {};
}

// Serves both style options: `option` only words the message, `style` is the field to fill. The
// range 0 to 14 is typed into the message while the names come from vlk::kStyles, so a change to
// the number of styles has to be made here too.
juce::String applyStyle(const char* option, std::optional<int>& style, const juce::String& v)
{
    const int s = styleIndexForName(v);
    if (s < 0)
        return bad(option, v) + "accepted values are 0 to 14 or " + styleList() + didYouMean(v, styleNames());
    style = s;
    return {};
}

juce::String applyUnit(const char* option, std::optional<float>& target, const juce::String& v)
{
    const auto n = parseNumber(v);
    // Both ends are allowed. The test runs on the double, before the value is narrowed to float,
    // and NaN cannot reach it because parseNumber refuses it.
    if (! n || *n < 0.0 || *n > 1.0)
        return bad(option, v) + "accepted values are numbers from 0 to 1";
    target = static_cast<float>(*n);
    return {};
}

juce::String applyCode(RenderOptions& o, const juce::String& v)
{
    // Decoded only to find out whether the code is valid. The groove is dropped and the text is
    // stored, so whoever plays it has to decode it again.
    vlk::code::Groove groove;
    const auto problem = vlk::code::decode(v.toStdString(), groove);
    if (problem != vlk::code::Problem::None)
        return "bad --code: " + juce::String(vlk::code::describe(problem));
    o.code = v;
    return {};
}

juce::String applySeed(RenderOptions& o, const juce::String& v)
{
    const auto n = parseInteger(v);
    // Zero is refused along with negative numbers; seeds start at 1.
    if (! n || *n < 1 || *n > kMaxSeed)
        return bad("--seed", v) + "accepted values are whole numbers from 1 to " + juce::String(kMaxSeed);
    o.seed = static_cast<int>(*n);
    return {};
}

juce::String applyKey(RenderOptions& o, const juce::String& v)
{
    const int k = keyIndexForName(v);
    if (k < 0)
        return bad("--key", v) + "accepted values are " + joined(vlk::kKeyNames, vlk::kNumKeys)
               + ", or flats: Db, Eb, Gb, Ab, Bb";
    o.key = k;
    return {};
}

juce::String applyFeel(RenderOptions& o, const juce::String& v)
{
    const int f = feelIndexForName(v);
    if (f < 0)
        return bad("--feel", v) + "accepted values are " + joined(vlk::kMoodNames, vlk::kNumMoods) + " or 0 to "
               + juce::String(vlk::kNumMoods - 1) + didYouMean(v, { vlk::kMoodNames, vlk::kNumMoods });
    o.feel = f;
    return {};
}

juce::String applySet(RenderOptions& o, const juce::String& v)
{
    // Without this test a missing = would leave the whole text as the id, and the user would be
    // told of an unknown parameter instead of the form to write.
    if (! v.contains("="))
        return bad("--set", v) + "write id=value, with id one of " + parameterIds().joinIntoString(", ");
    // Split at the first =, so a later one stays in the value. In "fusion = 0.5" the id is trimmed
    // to "fusion" and the value keeps its leading space, which parseNumber trims.
    const auto id = v.upToFirstOccurrenceOf("=", false, false).trim();
    const auto text = v.fromFirstOccurrenceOf("=", false, false);
    const int row = parameterRowForId(id);
    if (row < 0)
        return bad("--set", v) + "unknown parameter " + quoted(id) + didYouMean(id, parameterIds())
               + "; accepted ids are " + parameterIds().joinIntoString(", ");
    // parameterValue fills this with the accepted values for the row's kind; it is read only when
    // the value is refused.
    juce::String accepted;
    const auto value = parameterValue(vlk::kParams[row], text, accepted);
    // Someone who typed feel is answered with the same word rather than with the row's own id.
    if (! value)
        return bad("--set", v) + (id.equalsIgnoreCase("feel") ? "feel" : vlk::kParams[row].id) + " accepts " + accepted;
    // Appended, never replaced: setting one parameter twice leaves two entries in the order given,
    // and the code that applies them must keep that order for the last to win.
    o.settings.push_back({ row, *value });
    return {};
}

juce::String applyBpm(RenderOptions& o, const juce::String& v)
{
    // Tempo stays a double, so a fractional value such as 174.5 is kept as given.
    const auto n = parseNumber(v);
    if (! n || *n < kMinBpm || *n > kMaxBpm)
        return bad("--bpm", v) + "accepted values are numbers from " + juce::String(kMinBpm) + " to "
               + juce::String(kMaxBpm);
    o.bpm = *n;
    return {};
}

// --- where to write -----------------------------------------------------------

juce::String applyOutputFile(const char* option, RenderOptions& o, std::optional<juce::File>& target,
                             RenderOptions::StandardOutput which, const juce::String& v)
{
    // Shared by --wav and --midi. `target` is the option's own file and `which` its name for
    // standard output; the two have to belong together, because o.standardOutput is the one field
    // both options write.
    if (v.trim().isEmpty())
        return juce::String(option) + " needs a file name";
    if (v == "-")
    {
        // An empty File rather than no value: the option counts as given although there is no
        // path.
        target = juce::File();
        // Gives up this option's own earlier claim first, so that "--wav - --wav -" passes the
        // next test. Any claim still standing there belongs to the other option, as in "--wav -
        // --midi -", which is refused.
        if (o.standardOutput == which)
            o.standardOutput = RenderOptions::StandardOutput::None;
        if (o.standardOutput != RenderOptions::StandardOutput::None)
            return "only one of --wav and --midi can go to standard output (-)";
        o.standardOutput = which;
        return {};
    }
    // A file name replaces an earlier - of the same option. After "--wav - --wav a.wav" standard
    // output is free again and --midi may take it.
    if (o.standardOutput == which)
        o.standardOutput = RenderOptions::StandardOutput::None;
    // Relative names are resolved against the working directory now; getChildFile returns an
    // absolute path as it is.
    target = juce::File::getCurrentWorkingDirectory().getChildFile(v);
    return {};
}

juce::String applyMidiTracks(RenderOptions& o, const juce::String& v)
{
    if (v.trim().isEmpty())
        return "--midi-tracks needs a file name";
    // Refused here because - would otherwise be taken as the name of an ordinary file.
    if (v == "-")
        return "--midi-tracks writes a file; give it a name (- is for --wav or --midi)";
    o.midiTracks = juce::File::getCurrentWorkingDirectory().getChildFile(v);
    return {};
}

juce::String applyLoops(RenderOptions& o, const juce::String& v)
{
    const auto n = parseInteger(v);
    if (! n || *n < 1 || *n > kMaxLoops)
        return bad("--loops", v) + "accepted values are whole numbers from 1 to " + juce::String(kMaxLoops);
    o.loops = static_cast<int>(*n);
    return {};
}

juce::String applyRate(RenderOptions& o, const juce::String& v)
{
    const auto n = parseInteger(v);
    // Only the listed rates pass, nothing in between; 44.1 already fails in parseInteger because
    // it is not whole.
    if (! n || std::find(std::begin(kSampleRates), std::end(kSampleRates), *n) == std::end(kSampleRates))
        return bad("--rate", v) + "accepted values are " + sampleRateList();
    o.sampleRate = static_cast<int>(*n);
    return {};
}

juce::String applyBits(RenderOptions& o, const juce::String& v)
{
    // Lower-cased so that 32F works as well. A plain 32 is refused: the f is part of the value.
    const auto t = v.trim().toLowerCase();
    if (t == "16")
        o.bits = BitDepth::Int16;
    else if (t == "24")
        o.bits = BitDepth::Int24;
    else if (t == "32f")
        o.bits = BitDepth::Float32;
    else
        return bad("--bits", v) + "accepted values are 16 (dithered), 24 and 32f (floating point)";
    return {};
}

juce::String applySeeds(RenderOptions& o, const juce::String& v)
{
    // When ".." is missing, the first call returns the whole text and the second an empty one, so
    // `last` has no value. "1...5" splits into "1" and ".5", and the second is refused as not
    // whole.
    const auto first = parseInteger(v.upToFirstOccurrenceOf("..", false, false));
    const auto last = parseInteger(v.fromFirstOccurrenceOf("..", false, false));
    // A and B are both part of the range: 5..8 is four seeds and 7..7 is one. Since A is at least
    // 1, B is at most kMaxSeed and A is not above B, both casts below fit an int.
    if (! v.contains("..") || ! first || ! last || *first < 1 || *last > kMaxSeed || *first > *last)
        return bad("--seeds", v) + "write A..B with whole numbers 1 <= A <= B <= " + juce::String(kMaxSeed);
    o.seeds = SeedRange { static_cast<int>(*first), static_cast<int>(*last) };
    return {};
}

juce::String applyOutDir(RenderOptions& o, const juce::String& v)
{
    if (v.trim().isEmpty())
        return "--out-dir needs a folder name";
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile(v);
    // A folder that does not exist yet is accepted, and nothing is created at this point.
    if (dir.existsAsFile())
        return bad("--out-dir", v) + "it is a file; give a folder";
    o.outDir = dir;
    return {};
}

juce::String applyName(RenderOptions& o, const juce::String& v)
{
    // Stored as typed, even when empty; no field name is checked here, so this function never
    // reports an error.
    o.nameTemplate = v;
    return {};
}

// --- how --------------------------------------------------------------------------

juce::String applyJobs(RenderOptions& o, const juce::String& v)
{
    const auto n = parseInteger(v);
    if (! n || *n < 1 || *n > kMaxJobs)
        return bad("--jobs", v) + "accepted values are whole numbers from 1 to " + juce::String(kMaxJobs);
    o.jobs = static_cast<int>(*n);
    return {};
}

// The shard an array job's scheduler gives this task, 0-based; an error line when there is none.
juce::String shardFromScheduler(int count, int& index)
{
    // Tells a variable that is not set from one that is set but empty. The first allows a default,
    // the second ends as an unreadable number and so as an error.
    const auto env = [](const char* name) -> std::optional<juce::String> {
        const char* value = std::getenv(name);
        if (value == nullptr)
            return std::nullopt;
        return juce::String::fromUTF8(value);
    };
    const auto number = [](const std::optional<juce::String>& text) -> std::optional<long long> {
        return text ? parseInteger(*text) : std::nullopt;
    };

    // Slurm's variable is looked at first, so it decides when both schedulers' variables are set.
    if (const auto task = env("SLURM_ARRAY_TASK_ID"))
    {
        const auto id = number(task);
        // The defaults 0 and 1 hold only when _MIN or _STEP is not set. One that is set but
        // unreadable leaves no value and is refused below, instead of silently shifting the
        // shards.
        const auto first = env("SLURM_ARRAY_TASK_MIN") ? number(env("SLURM_ARRAY_TASK_MIN")) : 0LL;
        const auto step = env("SLURM_ARRAY_TASK_STEP") ? number(env("SLURM_ARRAY_TASK_STEP")) : 1LL;
        if (! id || ! first || ! step || *step < 1)
            return "bad SLURM_ARRAY_TASK_ID " + quoted(*task) + " (or its _MIN, _STEP): whole numbers expected";
        // Four tasks with auto/8 would render shards 1 to 4 and leave half the seeds undone, so
        // the array's size must equal the count. An unreadable count compares unequal too and is
        // refused the same way.
        if (const auto tasks = env("SLURM_ARRAY_TASK_COUNT"))
            if (number(tasks) != count)
                return "--shard auto/" + juce::String(count) + " runs in a Slurm array of " + *tasks
                       + " tasks; give the array " + juce::String(count) + " tasks, or auto/" + *tasks;
        // Turns the task's id into its position in the array. With --array=10-40:10 the ids are
        // 10, 20, 30 and 40; id 30 gives (30 - 10) / 10 = 2, the third shard.
        const long long shard = (*id - *first) / *step;
        // Still needed after the count test, because that one is skipped when Slurm's task count
        // is not set.
        if (shard < 0 || shard >= count)
            return "SLURM_ARRAY_TASK_ID " + *task + " is not one of " + juce::String(count)
                   + " shards; number the array from its first task, e.g. --array=0-" + juce::String(count - 1);
        index = static_cast<int>(shard);
        return {};
    }
    // Kubernetes numbers the pods of an indexed Job from 0 without gaps, so the value is the shard
    // index as it stands.
    if (const auto completion = env("JOB_COMPLETION_INDEX"))
    {
        const auto id = number(completion);
        if (! id || *id < 0 || *id >= count)
            return "JOB_COMPLETION_INDEX " + quoted(*completion) + " is not one of " + juce::String(count)
                   + " shards (0 to " + juce::String(count - 1) + "); give the Job completions: " + juce::String(count);
        index = static_cast<int>(*id);
        return {};
    }
    // An error rather than a default: if each machine fell back to the first shard, all would
    // render the same share and the others would be missing.
    return "--shard auto/N reads the shard from SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX, and neither is set; "
           "give --shard K/N";
}

juce::String applyShard(RenderOptions& o, const juce::String& v)
{
    // Built up front because several of the exits below return it.
    const auto usage = bad("--shard", v) + "write K/N with whole numbers 1 <= K <= N <= " + juce::String(kMaxShards)
                       + ", or auto/N to read K from SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX";
    if (! v.containsChar('/'))
        return usage;
    const auto k = v.upToFirstOccurrenceOf("/", false, false).trim();
    // Everything after the first slash has to be one number, so "1/4/2" is refused.
    const auto n = parseInteger(v.fromFirstOccurrenceOf("/", false, false));
    if (! n || *n < 1 || *n > kMaxShards)
        return usage;
    // The count is settled before K is read, since both forms of K are checked against it.
    const int count = static_cast<int>(*n);
    if (k.equalsIgnoreCase("auto"))
    {
        int index = 0;
        const auto problem = shardFromScheduler(count, index);
        if (problem.isNotEmpty())
            return problem;
        // The scheduler's index counts from 0 and Shard from 1: task 0 of 4 becomes shard 1 of 4.
        o.shard = Shard { index + 1, count };
        return {};
    }
    const auto index = parseInteger(k);
    // A K of 0 gets an extra hint, since it usually comes from passing a scheduler's 0-based index
    // straight through.
    if (! index || *index < 1 || *index > count)
        return usage + (index && *index == 0 ? " (shards count from 1; a scheduler's 0-based index is auto/N)" : "");
    o.shard = Shard { static_cast<int>(*index), count };
    return {};
}

// The flag is a template argument, so each use is a plain function that fits OptionSpec's function
// pointer; a lambda capturing the member would not. The value is ignored, and the flag can only be
// switched on.
template <bool RenderOptions::*flag>
juce::String setFlag(RenderOptions& o, const juce::String&)
{
    o.*flag = true;
    return {};
}

// --list, --version and --help write the same field, so when several are given the one applied
// last remains.
juce::String applyList(RenderOptions& o, const juce::String&)
{
    o.action = RenderOptions::Action::List;
    return {};
}

juce::String applyVersion(RenderOptions& o, const juce::String&)
{
    o.action = RenderOptions::Action::Version;
    return {};
}

juce::String applyHelp(RenderOptions& o, const juce::String&)
{
    o.action = RenderOptions::Action::Help;
    return {};
}

} // namespace

// The table is built on the first call and lives until the program ends. It is const and never
// grows, so references to it and the row pointers from findOption stay valid.
const std::vector<OptionSpec>& optionTable()
{
    using G = OptionGroup;
    // A nullptr value name marks an option that takes no value. The last two members default to
    // false; only --set is repeatable and only --worker is hidden. Ranges in the help texts, such
    // as 1..64 for --loops, are typed by hand, so a changed limit needs its help text changed as
    // well. Options sharing a function use a small lambda to pass their own name and field.
    static const std::vector<OptionSpec> table = {
        // what to render
        { "--program", "N|NAME", G::What, "load factory program N (0..42) or by its name, as a host would (see --list)",
          applyProgram },
        { "--code", "CODE", G::What,
          "play the groove of a groove code (VLK1-..., from COPY CODE in the window, "
          "--print-code or --json): its pattern and every parameter, as PASTE CODE "
          "plays it; --set still applies, --seed, --seeds, --key and --feel do not",
          applyCode },
        { "--style-a", "NAME", G::What, "style A by name, short tag or index (see --list)",
          [](RenderOptions& o, const juce::String& v) { return applyStyle("--style-a", o.styleA, v); } },
        { "--style-b", "NAME", G::What, "style B (default: the same as style A)",
          [](RenderOptions& o, const juce::String& v) { return applyStyle("--style-b", o.styleB, v); } },
        { "--fusion", "F", G::What, "blend from A to B, 0..1 (default 0.3)",
          [](RenderOptions& o, const juce::String& v) { return applyUnit("--fusion", o.fusion, v); } },
        { "--chaos", "F", G::What, "randomness, 0..1 (default 0.4)",
          [](RenderOptions& o, const juce::String& v) { return applyUnit("--chaos", o.chaos, v); } },
        { "--seed", "S", G::What, "generate with seed S (1..2147483647)", applySeed },
        { "--key", "NAME", G::What, "key: C, C#, D, ... B, or flats such as Bb (default A; a program keeps it)",
          applyKey },
        { "--feel", "NAME", G::What,
          "the Feel parameter (mood): DARK, ACID, FUNKY, ... (see --list); a summon "
          "picks the pattern's own feel from its styles, so this sets the Feel that "
          "scale-locked keys and later rolls follow, not the notes of the loop",
          applyFeel },
        { "--set", "id=value", G::What,
          "set any parameter, in its own units (choices by index or name; see "
          "--list); may be repeated; applied before the pattern is generated and "
          "again after the program's own settings, so it wins",
          applySet, true },
        { "--bpm", "N", G::What,
          "render at N beats per minute (40..999), as a host playing at N would; "
          "the MIDI file carries N as its tempo too",
          applyBpm },
        // where to write
        { "--wav", "FILE", G::Where,
          "the seamless loop: stereo WAV, 48 kHz 24-bit unless told otherwise, with "
          "loop points, tempo, beats and root key for samplers and DAWs; - writes it "
          "to standard output",
          [](RenderOptions& o, const juce::String& v) {
              // The field and the StandardOutput value must be a pair: applyOutputFile uses the
              // latter to tell this option's own earlier - from the other's.
              return applyOutputFile("--wav", o, o.wav, RenderOptions::StandardOutput::Wav, v);
          } },
        { "--midi", "FILE", G::Where,
          "the pattern as a one-channel MIDI file (96 ticks per quarter); - writes it "
          "to standard output",
          [](RenderOptions& o, const juce::String& v) {
              // Differs from --wav only in the name, the field and the stream it claims.
              return applyOutputFile("--midi", o, o.midi, RenderOptions::StandardOutput::Midi, v);
          } },
        { "--midi-tracks", "FILE", G::Where,
          "the pattern as a format-1 MIDI file of one track per part, DRUMS, ACID, "
          "BASS and LEAD, each on its channel of the plug-in's MIDI output (drums "
          "on 10, acid 2, bass 3, lead 1)",
          applyMidiTracks },
        { "--loops", "N", G::Where, "repeat the loop N times in the WAV (1..64, default 1)", applyLoops },
        { "--rate", "HZ", G::Where, "WAV sample rate: 44100, 48000, 88200 or 96000 (default 48000)", applyRate },
        { "--bits", "B", G::Where, "WAV samples: 16 (with TPDF dither), 24 or 32f (floating point); default 24",
          applyBits },
        { "--stems", nullptr, G::Where,
          "also one WAV per track, the others muted, through the same mix bus: "
          "<base>-drums.wav, -acid, -bass and -lead.wav next to the mix (<base> is "
          "the WAV's name without .wav); as long as the mix",
          setFlag<&RenderOptions::stems> },
        { "--seeds", "A..B", G::Where, "a loop pack: one WAV and one MIDI file per seed from A to B", applySeeds },
        { "--out-dir", "DIR", G::Where,
          "where the pack goes (created when missing), with its manifest "
          "velkor-manifest.jsonl",
          applyOutDir },
        { "--name", "TEMPLATE", G::Where,
          "how a pack names its loops, from the fields {what} {program} {programName} "
          "{styles} {styleA} {styleB} {key} {feel} {bpm} {seed} {fusion} {chaos}; "
          "default VLK_{what}_{key}_{bpm}bpm_s{seed}",
          applyName },
        // how
        { "--jobs", "N", G::How,
          "render a pack's seeds N at a time, each in a process of its own "
          "(1..256, default: the number of cores); the files are the same whatever N is",
          applyJobs },
        { "--shard", "K/N", G::How,
          "render only share K of N of the seeds (a render farm: every machine its own "
          "K, one folder); auto/N reads K from SLURM_ARRAY_TASK_ID or "
          "JOB_COMPLETION_INDEX",
          applyShard },
        { "--skip-existing", nullptr, G::How,
          "leave out every loop the pack's manifest says was rendered with the same "
          "settings and whose files are unchanged (resumes a pack)",
          setFlag<&RenderOptions::skipExisting> },
        { "--yes", nullptr, G::How, "render a pack of more than 10,000 loops or 5 GB", setFlag<&RenderOptions::yes> },
        { "--quiet", nullptr, G::How, "no progress lines for a pack, no summary line after a single loop",
          setFlag<&RenderOptions::quiet> },
        { "--json", nullptr, G::How,
          "print one JSON object per loop on standard output (see the manual); "
          "with --list, the list as one JSON object",
          setFlag<&RenderOptions::json> },
        { "--print-code", nullptr, G::How,
          "print each loop's groove code on standard output, one line per loop, for "
          "PASTE CODE in the plug-in (with --json the code is in each JSON line instead)",
          setFlag<&RenderOptions::printCode> },
        { "--worker", nullptr, G::How, "", setFlag<&RenderOptions::worker>, false, true },
        // other
        { "--list", nullptr, G::Other, "print the programs, styles, feels, keys and every parameter", applyList },
        { "--help", nullptr, G::Other, "print this text", applyHelp },
        { "--version", nullptr, G::Other, "print the version", applyVersion },
    };
    return table;
}

// Matches the full name, dashes and case included, so neither "wav" nor "--WAV" is found. Hidden
// options are found like the others; a name that is not in the table gives nullptr, which the
// caller must check.
const OptionSpec* findOption(const juce::String& name)
{
    for (const auto& option : optionTable())
        if (name == option.name)
            return &option;
    return nullptr;
}

} // namespace vlkrender
