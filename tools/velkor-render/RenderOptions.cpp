/*
 * Turns the command line into a RenderOptions value, or into a one-line error and no render. The
 * arguments are split into tokens, CLI11 sorts the tokens by option, and each option's `apply`
 * from the option table stores its value. checkCombination then refuses options that contradict
 * each other, and checkOutputs looks at the files and folders. The order matters: later steps
 * dereference optionals that earlier ones have proved present, and the size estimate of a pack
 * comes last because it needs the complete options.
 */
#include "RenderOptions.h"

#include "LoopOutputs.h"
#include "OptionTable.h"
#include "OptionValues.h"
#include "OutputFolders.h"
#include "PackEstimate.h"
#include "PackManifest.h"
#include "PackNames.h"
#include "Vocabulary.h"

#include "engine/Styles.h"
#include "export/SafeWrite.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <unistd.h>

namespace vlkrender
{

// Int24 leaves the switch and shares the final return, which also answers for a value outside the
// enum. With no default label, a compiler can warn when a new format is added but not named here.
const char* bitDepthName(BitDepth bits) noexcept
{
    switch (bits)
    {
        case BitDepth::Int16:
            return "16";
        case BitDepth::Float32:
            return "32f";
        case BitDepth::Int24:
            break;
    }
    return "24";
}

// Counts bits in the file, so Float32 gives 32 where bitDepthName gives "32f".
int bitsPerSample(BitDepth bits) noexcept
{
    switch (bits)
    {
        case BitDepth::Int16:
            return 16;
        case BitDepth::Float32:
            return 32;
        case BitDepth::Int24:
            break;
    }
    return 24;
}

namespace
{

// "--name=value" becomes "--name" "value" for options that take a value, so
// that an empty value ("--bpm=") is a value like any other; an option
// without a value given one is an error.
juce::String splitInlineValues(const juce::StringArray& args, std::vector<std::string>& tokens)
{
    for (const auto& arg : args)
    {
        if (arg.startsWith("--") && arg.containsChar('='))
        {
            // Cuts at the first "=" alone, so "--set=fusion=0.5" becomes "--set" and "fusion=0.5",
            // and the value keeps its own "=".
            const auto name = arg.upToFirstOccurrenceOf("=", false, false);
            // An unknown name is passed on whole. CLI11 then leaves it among the extras, where
            // unknownArgument can report it with a suggestion.
            if (const auto* option = findOption(name))
            {
                // A null valueName marks a flag, here and in readOptions.
                if (option->valueName == nullptr)
                    return name + " takes no value";
                tokens.push_back(name.toStdString());
                tokens.push_back(arg.fromFirstOccurrenceOf("=", false, false).toStdString());
                continue;
            }
        }
        tokens.push_back(arg.toStdString());
    }
    return {};
}

juce::String unknownArgument(const juce::String& arg)
{
    // A lone "-" is a file value after --wav or --midi; standing by itself it is a stray argument,
    // not an option.
    if (! arg.startsWith("-") || arg == "-")
        return "unexpected argument " + quoted(arg) + ": options start with -- (see --help)";
    // Drops any "=value" so that the name alone is compared with the known options: "--sede=4" is
    // looked up as "--sede".
    const auto name = arg.upToFirstOccurrenceOf("=", false, false);
    return "unknown option " + quoted(name) + didYouMean(name, optionNames()) + " (see --help)";
}

// Runs CLI11 over the tokens and reads every value into `o` through the
// option table, in table order; the last of an option wins, --set adds up.
juce::String readOptions(const std::vector<std::string>& tokens, RenderOptions& o)
{
    CLI::App app("velkor-render");
    app.set_help_flag(); // --help is answered before parsing
    app.allow_extras();
    // Both maps are keyed by the address of a table row, so the two loops must walk the same
    // optionTable() objects. CLI11 keeps references to the mapped values until parse() has run;
    // std::map suits this because later insertions do not move its elements.
    std::map<const OptionSpec*, std::vector<std::string>> values;
    std::map<const OptionSpec*, int> counts;
    for (const auto& option : optionTable())
    {
        if (option.valueName == nullptr)
        {
            app.add_flag(option.name, counts[&option])->disable_flag_override();
            continue;
        }
        // Bound to a vector, an option would otherwise swallow several following arguments. Here
        // each occurrence takes exactly one; TakeAll keeps them in the order given, TakeLast keeps
        // the final one. An option that was not given leaves its vector empty.
        app.add_option(option.name, values[&option])
            ->type_size(1)
            ->allow_extra_args(false)
            ->multi_option_policy(option.repeatable ? CLI::MultiOptionPolicy::TakeAll
                                                    : CLI::MultiOptionPolicy::TakeLast);
    }

    try
    {
        // CLI11's vector overload of parse() consumes arguments from the back, so they are handed
        // over in reverse.
        std::vector<std::string> reversed(tokens.rbegin(), tokens.rend());
        app.parse(reversed);
    }
    catch (const CLI::ParseError& e)
    {
        // The only mismatch left is a value missing after the last option.
        const auto* option = tokens.empty() ? nullptr : findOption(juce::String(tokens.back()));
        if (option != nullptr && option->valueName != nullptr)
            return juce::String(option->name) + " needs a value (see --help)";
        return juce::String("bad arguments: ") + e.what();
    }
    if (const auto extras = app.remaining(); ! extras.empty())
        return unknownArgument(juce::String(extras.front()));

    // Nothing reaches `o` until the whole line has parsed. The first value that is refused ends
    // the loop, leaving `o` partly filled, so its contents count only when the returned text is
    // empty.
    for (const auto& option : optionTable())
    {
        if (option.valueName == nullptr)
        {
            // A flag is applied once, however often it was repeated.
            if (counts[&option] > 0)
                if (const auto problem = option.apply(o, {}); problem.isNotEmpty())
                    return problem;
            continue;
        }
        // An ordinary option has at most one value here, while two --set give two calls. The
        // tokens were made with toStdString(), which writes UTF-8, so they are read back as UTF-8.
        for (const auto& v : values[&option])
            if (const auto problem = option.apply(o, juce::String::fromUTF8(v.c_str())); problem.isNotEmpty())
                return problem;
    }
    return {};
}

juce::String number(float v)
{
    return juce::String(v);
}

// What a program fixes, and the options that render what it renders with
// the values given instead of its own.
juce::String programFixes(const RenderOptions& o)
{
    // Needs `o.program` to be set and to be a valid index into kPresets; the sole caller tests
    // that it is set.
    const int program = *o.program;
    const auto& p = vlk::kPresets[program];
    // What the user typed wins and the preset fills the rest. For "--program 3 --chaos 0.5" the
    // hint shows program 3's styles, fusion and seed, with chaos 0.5.
    const auto& a = vlk::styleAt(o.styleA.value_or(p.styleA));
    const auto& b = vlk::styleAt(o.styleB.value_or(p.styleB));
    auto instead = "--style-a " + juce::String(a.shortName) + " --style-b " + b.shortName + " --fusion "
                   + number(o.fusion.value_or(p.fusion)) + " --chaos " + number(o.chaos.value_or(p.chaos)) + " --seed "
                   + juce::String(o.seed.value_or(static_cast<int>(p.seed)));
    for (int i = 0; i < p.numParams; ++i)
    {
        // The preset stores each value as a float; the row's kind tells whether it is an index
        // into the choice names or a plain number.
        const auto& row = vlk::kParams[vlk::paramIndex(p.params[i].id)];
        // Choice names match without their spaces ("RUBBER-WAH"), so the hint needs no quotes.
        const auto value = row.kind == vlk::ParamKind::Choice
                               ? juce::String(row.choices[static_cast<int>(p.params[i].value)]).replace(" ", "-")
                               : number(p.params[i].value);
        instead += " --set " + juce::String(p.params[i].id) + "=" + value;
    }
    return "give either --program N or --style-a/--style-b/--fusion/--chaos, not both: program " + juce::String(program)
           + " (" + p.name + ") fixes its styles, fusion and chaos; to change them, render "
           + "what it renders with your changes: " + instead;
}

// The hint after a refused output file.
juce::String outputHint(const juce::String& problem)
{
    // These texts must equal the reasons replaceProblem gives, letter for letter. A reason worded
    // otherwise still gets reported, just without a hint.
    if (problem == "is a device" || problem == "is a named pipe" || problem == "is a socket")
        return "; give a file name (or - for standard output)";
    if (problem == "is a folder")
        return "; give a file name";
    if (problem == "is read-only")
        return "; make it writable (chmod u+w) or give another name";
    if (problem == "belongs to another user")
        return "; give another name";
    return {};
}

// Returns empty text when the file can be written or replaced. `option` is the name to blame in
// the message.
juce::String outputProblem(const juce::String& option, const juce::File& file)
{
    const auto problem = vlkexport::replaceProblem(file);
    if (problem.isEmpty())
        return {};
    // Reasons that begin with a verb need a subject: "is read-only" is shown as "it is read-only;
    // make it writable ...". Others are shown as they come.
    const bool aboutTheFile = problem.startsWith("is ") || problem.startsWith("belongs ");
    return "bad " + option + " " + quoted(file.getFullPathName()) + ": " + (aboutTheFile ? "it " : "") + problem
           + outputHint(problem);
}

// A name whose extension says another format than the option writes.
juce::String extensionWarning(const juce::String& option, const juce::File& file, bool wav)
{
    // The extension keeps its dot, which the messages drop: "take.MID" is compared as ".mid" and
    // reported as "MID". A missing or unlisted extension gives no warning.
    const auto ext = file.getFileExtension().toLowerCase();
    const juce::StringArray audio { ".aif", ".aiff", ".flac", ".mp3", ".ogg", ".opus", ".m4a", ".wav", ".wave" };
    const bool midiName = ext == ".mid" || ext == ".midi" || ext == ".smf";
    // The audio list holds .wav and .wave for the MIDI check below, so they have to be left out
    // here.
    if ((wav && midiName) || (wav && audio.contains(ext) && ext != ".wav" && ext != ".wave"))
        return option + " " + quoted(file.getFileName()) + ": the name says " + ext.substring(1).toUpperCase()
               + ", but the file will be a WAV";
    if (! wav && audio.contains(ext))
        return option + " " + quoted(file.getFileName()) + ": the name says " + ext.substring(1).toUpperCase()
               + ", but the file will be a MIDI file";
    return {};
}

juce::String checkCombination(RenderOptions& o)
{
    // Tests whether an option was given, not its value, so "--fusion 0" counts as style mode.
    const bool styleMode = o.styleA || o.styleB || o.fusion || o.chaos;
    if (o.program && styleMode)
        return programFixes(o);
    if (o.code && (o.program || styleMode))
        return "give either --code CODE or --program N or --style-a NAME, not more than one";
    if (o.code && (o.seed || o.seeds || o.key || o.feel))
        return "--code plays the code's own groove; it takes no --seed, --seeds, --key or --feel (--set still applies)";
    // --style-b, --fusion or --chaos alone do not say what to render; they only modify a
    // --style-a.
    if (! o.program && ! o.styleA && ! o.code)
        return "nothing to render: give --program N, --style-a NAME or --code CODE (see --list)";
    if (o.seeds && o.seed)
        return "give either --seed S or --seeds A..B, not both";
    if (o.seeds && (o.wav || o.midi || o.midiTracks))
        return "--seeds writes into --out-dir; it does not take --wav, --midi or --midi-tracks";
    // With the next check this makes `seeds` and `outDir` a pair: both set or both empty.
    // renderPack dereferences them without testing.
    if (o.seeds && ! o.outDir)
        return "--seeds A..B needs --out-dir DIR";
    if (o.outDir && ! o.seeds)
        return "--out-dir DIR is for a loop pack; give --seeds A..B too";
    if (! o.seeds && ! o.wav && ! o.midi && ! o.midiTracks)
        return "nothing to write: give --wav FILE, --midi FILE or --midi-tracks FILE (or several), or --seeds A..B "
               "--out-dir DIR";
    // writesWav() is also true for a pack, so this concerns renders that write MIDI alone. "--midi
    // a.mid --loops 4" is refused over --loops; with several such options the first in this list
    // is named.
    if (! o.writesWav())
    {
        const char* wavOnly = o.loops        ? "--loops"
                              : o.sampleRate ? "--rate"
                              : o.bits       ? "--bits"
                              : o.stems      ? "--stems"
                                             : nullptr;
        if (wavOnly != nullptr)
            return juce::String(wavOnly) + " shapes the WAV; give --wav FILE too (--midi writes no audio)";
    }
    // --yes is not in the list, so giving it for a single loop is no error.
    if (! o.seeds)
    {
        const char* packOnly = o.jobs           ? "--jobs N"
                               : o.nameTemplate ? "--name TEMPLATE"
                               : o.shard        ? "--shard K/N"
                               : o.skipExisting ? "--skip-existing"
                                                : nullptr;
        if (packOnly != nullptr)
            return juce::String(packOnly) + " is for a loop pack; give --seeds A..B too";
    }
    if (o.standardOutput != RenderOptions::StandardOutput::None)
    {
        if (o.stems)
            return "--stems names its files after the WAV's; give --wav a file name, not -";
        if (o.json)
            return "--json prints on standard output, where - sends the file; give the file a name";
        if (o.printCode)
            return "--print-code prints on standard output, where - sends the file; give the file a name";
        // Asked last, when "-" is otherwise acceptable: binary audio or MIDI data would fill the
        // terminal with garbage.
        if (::isatty(STDOUT_FILENO) != 0)
            return "- writes the file to standard output, which is a terminal; redirect it (> loop.wav) or pipe it";
    }
    if (o.nameTemplate)
        if (const auto problem = packNameProblem(*o.nameTemplate, o.program.has_value()); problem.isNotEmpty())
            return "bad --name " + quoted(*o.nameTemplate) + ": " + problem;
    return {};
}

juce::String checkOutputs(const RenderOptions& o)
{
    // No two outputs of one render may be the same file.
    const auto files = singleOutputs(o).all();
    // Compares each pair once. Empty file objects stand for standard output and are not paths, so
    // they never clash. Stems are covered too: "--wav take.wav --stems --midi take-drums.wav" is
    // refused.
    for (int a = 0; a < files.size(); ++a)
        for (int b = a + 1; b < files.size(); ++b)
            if (files[a] == files[b] && files[a] != juce::File())
                return "two outputs name the same file " + quoted(files[a].getFullPathName())
                       + (o.stems ? " (the stems are named <wav>-drums.wav and so on)" : "");

    if (o.outDir)
    {
        if (const auto problem = folderToCreateProblem(*o.outDir); problem.isNotEmpty())
            return "bad --out-dir " + quoted(o.outDir->getFullPathName()) + ": " + problem;
        const auto manifest = o.outDir->getChildFile(manifestFileName(o));
        // A folder that does not exist yet has no manifest to replace, and renderPack creates the
        // folder later, so this problem counts only once the folder is there.
        if (const auto problem = vlkexport::replaceProblem(manifest); problem.isNotEmpty() && o.outDir->isDirectory())
            return "bad --out-dir " + quoted(o.outDir->getFullPathName()) + ": its manifest "
                   + quoted(manifest.getFileName()) + " " + problem;
    }
    const auto out = singleOutputs(o);
    for (const auto& file : out.all())
    {
        if (file == juce::File())
            continue;
        // Whatever is not one of the two MIDI files came from --wav, stems included. The check for
        // equal names above ensures that a file matches one option at most.
        const juce::String option = out.midi && file == *out.midi               ? "--midi"
                                    : out.midiTracks && file == *out.midiTracks ? "--midi-tracks"
                                                                                : "--wav";
        if (const auto problem = outputProblem(option, file); problem.isNotEmpty())
            return problem;
        juce::File resolved;
        // For a link the folder that matters is the one holding its target: if out.wav points to
        // /music/a.wav, /music must be writable.
        vlkexport::followLinks(file, resolved);
        if (const auto problem = unwritableFolderProblem(resolved.getParentDirectory()); problem.isNotEmpty())
            return "bad " + option + " " + quoted(file.getFullPathName()) + ": " + problem;
    }
    return {};
}

} // namespace

ParseResult parseArguments(const juce::StringArray& args)
{
    ParseResult result;
    RenderOptions& o = result.options;
    // Returns a copy of `result` that still holds the options read so far, so a caller must look
    // at `error` before using them.
    auto fail = [&result](const juce::String& message) {
        result.error = message;
        return result;
    };

    // --help wins wherever it stands, whatever else is wrong.
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h" || arg.startsWith("--help="))
        {
            o.action = RenderOptions::Action::Help;
            return result;
        }

    std::vector<std::string> tokens;
    if (const auto problem = splitInlineValues(args, tokens); problem.isNotEmpty())
        return fail(problem);
    if (const auto problem = readOptions(tokens, o); problem.isNotEmpty())
        return fail(problem);
    // Listing and the version need nothing to render or write, so they return before the checks
    // that demand both. A malformed argument beside them has already failed.
    if (o.action != RenderOptions::Action::Render)
        return result;

    if (const auto problem = checkCombination(o); problem.isNotEmpty())
        return fail(problem);
    if (const auto problem = checkOutputs(o); problem.isNotEmpty())
        return fail(problem);

    // An empty file object means "-", which has no name to judge. --midi-tracks cannot be "-", so
    // its check below needs no such test.
    if (o.wav && *o.wav != juce::File())
        if (const auto warning = extensionWarning("--wav", *o.wav, true); warning.isNotEmpty())
            result.warnings.add(warning);
    if (o.midi && *o.midi != juce::File())
        if (const auto warning = extensionWarning("--midi", *o.midi, false); warning.isNotEmpty())
            result.warnings.add(warning);
    if (o.midiTracks)
        if (const auto warning = extensionWarning("--midi-tracks", *o.midiTracks, false); warning.isNotEmpty())
            result.warnings.add(warning);

    // A worker is not asked again, since the pack it belongs to passed this point in the parent
    // process.
    if (o.seeds && ! o.worker && ! o.yes)
        if (const auto estimate = estimatePack(o); needsConfirmation(estimate))
            return fail("this pack is " + estimateText(estimate) + " (more than " + juce::String(kLargePackLoops)
                        + " loops or " + juce::String(kLargePackBytes / 1.0e9, 0) + " GB); add --yes to render it");
    return result;
}

} // namespace vlkrender
