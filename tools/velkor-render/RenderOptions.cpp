#include "RenderOptions.h"

#include "LoopOutputs.h"
#include "OutputFolders.h"

#include "engine/Styles.h"
#include "plugin/ParamTable.h"
#include "plugin/code/GrooveCode.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vlkrender
{

namespace
{

constexpr int kMaxSeed = std::numeric_limits<int>::max();

std::optional<double> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const char* begin = trimmed.toRawUTF8();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE || ! std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(const juce::String& text)
{
    const auto v = parseNumber(text);
    if (! v || *v != std::floor(*v) || std::fabs(*v) > 1.0e15)
        return std::nullopt;
    return static_cast<long long>(*v);
}

juce::String joined(const char* const* names, int count)
{
    juce::StringArray list;
    for (int i = 0; i < count; ++i)
        list.add(names[i]);
    return list.joinIntoString(", ");
}

juce::String quoted(const juce::String& s)
{
    return "'" + s + "'";
}

int choiceIndex(const vlk::ParamDef& row, const juce::String& text)
{
    for (int i = 0; i < row.numChoices; ++i)
        if (text.trim().equalsIgnoreCase(row.choices[i]))
            return i;
    if (const auto n = parseInteger(text))
        if (*n >= 0 && *n < row.numChoices)
            return static_cast<int>(*n);
    return -1;
}

std::optional<float> parameterValue(const vlk::ParamDef& row, const juce::String& text, juce::String& accepted)
{
    switch (row.kind)
    {
        case vlk::ParamKind::Float:
        {
            accepted = "a number from " + juce::String(row.min) + " to " + juce::String(row.max);
            const auto v = parseNumber(text);
            if (v && *v >= row.min && *v <= row.max)
                return static_cast<float>(*v);
            return std::nullopt;
        }
        case vlk::ParamKind::Choice:
        {
            accepted = "0 to " + juce::String(row.numChoices - 1) + " or one of " + joined(row.choices, row.numChoices);
            const int i = choiceIndex(row, text);
            if (i >= 0)
                return static_cast<float>(i);
            return std::nullopt;
        }
        case vlk::ParamKind::Bool:
        {
            accepted = "0, 1, on, off, true or false";
            const auto t = text.trim().toLowerCase();
            if (t == "1" || t == "on" || t == "true")
                return 1.0f;
            if (t == "0" || t == "off" || t == "false")
                return 0.0f;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

juce::String parameterIds()
{
    juce::StringArray ids;
    for (const auto& row : vlk::kParams)
        ids.add(row.id);
    return ids.joinIntoString(", ");
}

juce::String styleNamesList()
{
    juce::StringArray names;
    for (const auto& s : vlk::kStyles)
        names.add(juce::String(s.shortName) + " (" + s.name + ")");
    return names.joinIntoString(", ");
}

// A file the tool will create: it must not be a folder, and its folder must exist.
juce::String checkOutputFile(const juce::String& option, const juce::String& path, juce::File& file)
{
    if (path.trim().isEmpty())
        return option + " needs a file name";
    file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (file.isDirectory())
        return "bad " + option + " " + quoted(path) + ": it is a folder; give a file name";
    if (! file.getParentDirectory().isDirectory())
        return "bad " + option + " " + quoted(path) + ": the folder "
               + quoted(file.getParentDirectory().getFullPathName()) + " does not exist";
    return {};
}

} // namespace

int styleIndexForName(const juce::String& name)
{
    const auto t = name.trim();
    for (int i = 0; i < vlk::kNumStyles; ++i)
        if (t.equalsIgnoreCase(vlk::kStyles[i].name) || t.equalsIgnoreCase(vlk::kStyles[i].shortName))
            return i;
    if (const auto n = parseInteger(t))
        if (*n >= 0 && *n < vlk::kNumStyles)
            return static_cast<int>(*n);
    return -1;
}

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

// Every option the tool takes, and whether it takes a value.
struct KnownOption
{
    const char* name;
    bool takesValue;
};

constexpr KnownOption kKnownOptions[] = {
    // what to render
    { "--program", true },
    { "--code", true },
    { "--style-a", true },
    { "--style-b", true },
    { "--fusion", true },
    { "--chaos", true },
    { "--seed", true },
    { "--key", true },
    { "--set", true },
    { "--bpm", true },
    // where to write
    { "--wav", true },
    { "--midi", true },
    { "--loops", true },
    { "--rate", true },
    { "--bits", true },
    { "--stems", false },
    { "--seeds", true },
    { "--out-dir", true },
    // how
    { "--jobs", true },
    { "--skip-existing", false },
    { "--quiet", false },
    { "--json", false },
    { "--print-code", false },
    // other
    { "--list", false },
    { "--help", false },
    { "--version", false },
};

const KnownOption* findOption(const juce::String& name)
{
    for (const auto& known : kKnownOptions)
        if (name == known.name)
            return &known;
    return nullptr;
}

juce::String sampleRateList()
{
    juce::StringArray list;
    for (int rate : kSampleRates)
        list.add(juce::String(rate));
    return list.joinIntoString(", ");
}

} // namespace

juce::StringArray optionNames()
{
    juce::StringArray names;
    for (const auto& known : kKnownOptions)
        names.add(known.name);
    return names;
}

ParseResult parseArguments(const juce::StringArray& args, int numPrograms)
{
    ParseResult result;
    RenderOptions& o = result.options;
    auto fail = [&result](const juce::String& message) {
        result.error = message;
        return result;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        juce::String option = args[i];
        std::optional<juce::String> inlineValue;
        if (option.startsWith("--") && option.contains("="))
        {
            inlineValue = option.fromFirstOccurrenceOf("=", false, false);
            option = option.upToFirstOccurrenceOf("=", false, false);
        }
        if (option == "-h")
            option = "--help";

        const KnownOption* known = findOption(option);
        if (known == nullptr)
            return fail("unknown option " + quoted(args[i]) + " (see --help)");

        if (! known->takesValue)
        {
            if (inlineValue)
                return fail(option + " takes no value");
            if (option == "--help")
            {
                o.action = RenderOptions::Action::Help;
                return result;
            }
            if (option == "--version")
            {
                o.action = RenderOptions::Action::Version;
                return result;
            }
            if (option == "--list")
                o.action = RenderOptions::Action::List;
            else if (option == "--stems")
                o.stems = true;
            else if (option == "--quiet")
                o.quiet = true;
            else if (option == "--json")
                o.json = true;
            else if (option == "--print-code")
                o.printCode = true;
            else if (option == "--skip-existing")
                o.skipExisting = true;
            continue;
        }

        juce::String value;
        if (inlineValue)
            value = *inlineValue;
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return fail(option + " needs a value (see --help)");

        if (option == "--program")
        {
            const auto n = parseInteger(value);
            if (! n || *n < 0 || *n >= numPrograms)
                return fail("bad --program " + quoted(value) + ": accepted values are 0 to "
                            + juce::String(numPrograms - 1) + " (see --list)");
            o.program = static_cast<int>(*n);
        }
        else if (option == "--code")
        {
            vlk::code::Groove groove;
            const auto problem = vlk::code::decode(value.toStdString(), groove);
            if (problem != vlk::code::Problem::None)
                return fail("bad --code: " + juce::String(vlk::code::describe(problem)));
            o.code = value;
        }
        else if (option == "--style-a" || option == "--style-b")
        {
            const int s = styleIndexForName(value);
            if (s < 0)
                return fail("bad " + option + " " + quoted(value) + ": accepted values are 0 to 14 or "
                            + styleNamesList());
            (option == "--style-a" ? o.styleA : o.styleB) = s;
        }
        else if (option == "--fusion" || option == "--chaos")
        {
            const auto v = parseNumber(value);
            if (! v || *v < 0.0 || *v > 1.0)
                return fail("bad " + option + " " + quoted(value) + ": accepted values are numbers from 0 to 1");
            (option == "--fusion" ? o.fusion : o.chaos) = static_cast<float>(*v);
        }
        else if (option == "--seed")
        {
            const auto n = parseInteger(value);
            if (! n || *n < 1 || *n > kMaxSeed)
                return fail("bad --seed " + quoted(value) + ": accepted values are whole numbers from 1 to "
                            + juce::String(kMaxSeed));
            o.seed = static_cast<int>(*n);
        }
        else if (option == "--key")
        {
            int found = -1;
            for (int k = 0; k < vlk::kNumKeys; ++k)
                if (value.trim().equalsIgnoreCase(vlk::kKeyNames[k]))
                    found = k;
            if (found < 0)
                return fail("bad --key " + quoted(value) + ": accepted values are "
                            + joined(vlk::kKeyNames, vlk::kNumKeys));
            o.key = found;
        }
        else if (option == "--set")
        {
            if (! value.contains("="))
                return fail("bad --set " + quoted(value) + ": write id=value, with id one of " + parameterIds());
            const auto id = value.upToFirstOccurrenceOf("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf("=", false, false);
            const int row = vlk::paramIndex(id.toRawUTF8());
            if (row < 0)
                return fail("bad --set " + quoted(value) + ": unknown parameter " + quoted(id) + "; accepted ids are "
                            + parameterIds());
            juce::String accepted;
            const auto v = parameterValue(vlk::kParams[row], text, accepted);
            if (! v)
                return fail("bad --set " + quoted(value) + ": " + id + " accepts " + accepted);
            o.settings.push_back({ row, *v });
        }
        else if (option == "--bpm")
        {
            const auto v = parseNumber(value);
            if (! v || *v < kMinBpm || *v > kMaxBpm)
                return fail("bad --bpm " + quoted(value) + ": accepted values are numbers from " + juce::String(kMinBpm)
                            + " to " + juce::String(kMaxBpm));
            o.bpm = *v;
        }
        else if (option == "--wav" || option == "--midi")
        {
            juce::File file;
            const auto problem = checkOutputFile(option, value, file);
            if (problem.isNotEmpty())
                return fail(problem);
            (option == "--wav" ? o.wav : o.midi) = file;
        }
        else if (option == "--loops")
        {
            const auto n = parseInteger(value);
            if (! n || *n < 1 || *n > kMaxLoops)
                return fail("bad --loops " + quoted(value) + ": accepted values are whole numbers from 1 to "
                            + juce::String(kMaxLoops));
            o.loops = static_cast<int>(*n);
        }
        else if (option == "--rate")
        {
            const auto n = parseInteger(value);
            const bool listed =
                n && std::find(std::begin(kSampleRates), std::end(kSampleRates), *n) != std::end(kSampleRates);
            if (! listed)
                return fail("bad --rate " + quoted(value) + ": accepted values are " + sampleRateList());
            o.sampleRate = static_cast<int>(*n);
        }
        else if (option == "--bits")
        {
            const auto t = value.trim().toLowerCase();
            if (t == "16")
                o.bits = BitDepth::Int16;
            else if (t == "24")
                o.bits = BitDepth::Int24;
            else if (t == "32f")
                o.bits = BitDepth::Float32;
            else
                return fail("bad --bits " + quoted(value)
                            + ": accepted values are 16 (dithered), 24 and 32f (floating point)");
        }
        else if (option == "--seeds")
        {
            const auto first = parseInteger(value.upToFirstOccurrenceOf("..", false, false));
            const auto last = parseInteger(value.fromFirstOccurrenceOf("..", false, false));
            if (! value.contains("..") || ! first || ! last || *first < 1 || *last > kMaxSeed || *first > *last)
                return fail("bad --seeds " + quoted(value)
                            + ": write A..B with whole numbers 1 <= A <= B <= " + juce::String(kMaxSeed));
            o.seeds = SeedRange { static_cast<int>(*first), static_cast<int>(*last) };
        }
        else if (option == "--out-dir")
        {
            if (value.trim().isEmpty())
                return fail("--out-dir needs a folder name");
            const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile(value);
            if (dir.existsAsFile())
                return fail("bad --out-dir " + quoted(value) + ": it is a file; give a folder");
            o.outDir = dir;
        }
        else if (option == "--jobs")
        {
            const auto n = parseInteger(value);
            if (! n || *n < 1 || *n > kMaxJobs)
                return fail("bad --jobs " + quoted(value) + ": accepted values are whole numbers from 1 to "
                            + juce::String(kMaxJobs));
            o.jobs = static_cast<int>(*n);
        }
    }

    if (o.action != RenderOptions::Action::Render)
        return result;

    // How the pieces fit together.
    const bool styleMode = o.styleA || o.styleB || o.fusion || o.chaos;
    if (o.program && styleMode)
        return fail("give either --program N or --style-a/--style-b/--fusion/--chaos, not both");
    if (o.code && (o.program || styleMode))
        return fail("give either --code CODE or --program N or --style-a NAME, not more than one");
    if (o.code && (o.seed || o.seeds || o.key))
        return fail("--code plays the code's own pattern; it takes no --seed, --seeds or --key (--set still applies)");
    if (! o.program && ! o.styleA && ! o.code)
        return fail("nothing to render: give --program N, --style-a NAME or --code CODE (see --list)");
    if (o.seeds && o.seed)
        return fail("give either --seed S or --seeds A..B, not both");
    if (o.seeds && (o.wav || o.midi))
        return fail("--seeds writes into --out-dir; it does not take --wav or --midi");
    if (o.seeds && ! o.outDir)
        return fail("--seeds A..B needs --out-dir DIR");
    if (o.outDir && ! o.seeds)
        return fail("--out-dir DIR is for a loop pack; give --seeds A..B too");
    if (! o.seeds && ! o.wav && ! o.midi)
        return fail("nothing to write: give --wav FILE or --midi FILE (or both), or --seeds A..B --out-dir DIR");
    if (! o.writesWav())
    {
        const char* wavOnly = o.loops        ? "--loops"
                              : o.sampleRate ? "--rate"
                              : o.bits       ? "--bits"
                              : o.stems      ? "--stems"
                                             : nullptr;
        if (wavOnly != nullptr)
            return fail(juce::String(wavOnly) + " shapes the WAV; give --wav FILE too (--midi writes no audio)");
    }
    if (o.jobs && ! o.seeds)
        return fail("--jobs N is for a loop pack; give --seeds A..B too");

    // No two outputs of one render may be the same file.
    const auto files = singleOutputs(o).all();
    for (int a = 0; a < files.size(); ++a)
        for (int b = a + 1; b < files.size(); ++b)
            if (files[a] == files[b])
                return fail("two outputs name the same file " + quoted(files[a].getFullPathName())
                            + (o.stems ? " (the stems are named <wav>-drums.wav and so on)" : ""));

    // Last, the folders: each must take new files.
    if (o.outDir)
    {
        const auto problem = folderToCreateProblem(*o.outDir);
        if (problem.isNotEmpty())
            return fail("bad --out-dir " + quoted(o.outDir->getFullPathName()) + ": " + problem);
    }
    for (const auto& [option, file] : { std::pair<const char*, std::optional<juce::File>>("--wav", o.wav),
                                        std::pair<const char*, std::optional<juce::File>>("--midi", o.midi) })
    {
        if (! file)
            continue;
        const auto problem = unwritableFolderProblem(file->getParentDirectory());
        if (problem.isNotEmpty())
            return fail("bad " + juce::String(option) + " " + quoted(file->getFullPathName()) + ": " + problem);
    }
    return result;
}

} // namespace vlkrender
