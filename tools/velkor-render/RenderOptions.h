#pragma once
// Command-line options of velkor-render and their checking. Every check runs
// before anything is rendered or written, so bad input leaves no file behind.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vlkrender
{

// One --set: a row of the parameter table and a plain value in its own units.
struct ParameterSetting
{
    int row = 0;
    float value = 0.0f;
};

struct SeedRange
{
    int first = 1;
    int last = 1;

    long long count() const noexcept { return static_cast<long long>(last) - first + 1; }
};

// --shard K/N: this run renders the K-th of N fixed, disjoint shares of the seeds.
struct Shard
{
    int index = 1; // 1 .. count
    int count = 1;
};

// The WAV sample formats the tool offers, by their --bits names.
enum class BitDepth
{
    Int16,
    Int24,
    Float32
};

struct RenderOptions
{
    enum class Action
    {
        Render,
        List,
        Help,
        Version
    };
    Action action = Action::Render;

    // What to render: a factory program, two styles with fusion and chaos,
    // or a groove code (checked here, read again by the render).
    std::optional<int> program;
    std::optional<juce::String> code;
    std::optional<int> styleA, styleB;
    std::optional<float> fusion, chaos;
    std::optional<int> seed;
    std::optional<int> key;
    std::optional<int> feel;
    std::vector<ParameterSetting> settings;
    std::optional<double> bpm; // as a host tempo: the loop and the MIDI file take it

    // Where to write. A file of "-" is standard output: `wav` or `midi` is
    // then an empty file object and `standardOutput` says which.
    std::optional<juce::File> wav, midi;
    // The pattern as one MIDI track per part (a file, never standard output).
    std::optional<juce::File> midiTracks;
    enum class StandardOutput
    {
        None,
        Wav,
        Midi
    };
    StandardOutput standardOutput = StandardOutput::None;
    std::optional<int> loops;
    std::optional<int> sampleRate;
    std::optional<BitDepth> bits;
    bool stems = false;
    std::optional<SeedRange> seeds;
    std::optional<juce::File> outDir;
    std::optional<juce::String> nameTemplate;

    // How.
    std::optional<int> jobs;
    std::optional<Shard> shard;
    bool quiet = false;
    bool json = false;
    bool printCode = false; // each loop's groove code on standard output (in the JSON line with --json)
    bool skipExisting = false;
    bool yes = false;
    bool worker = false; // a pack's worker process: one seed, reported to the parent

    bool writesWav() const noexcept { return wav.has_value() || seeds.has_value(); }
    bool writesMidi() const noexcept { return midi.has_value() || seeds.has_value(); }
    int loopCount() const noexcept { return loops.value_or(1); }
    int wavSampleRate() const noexcept { return sampleRate.value_or(48000); }
    BitDepth wavBits() const noexcept { return bits.value_or(BitDepth::Int24); }
};

struct ParseResult
{
    RenderOptions options;
    juce::String error;         // one line naming the bad argument and what is accepted; empty when fine
    juce::StringArray warnings; // lines to print before rendering (a --wav named .mid, ...)
};

constexpr int kMaxLoops = 64;
constexpr int kMaxJobs = 256;
constexpr double kMinBpm = 40.0;
constexpr double kMaxBpm = 999.0;
inline constexpr int kSampleRates[] = { 44100, 48000, 88200, 96000 };

// The --bits name of a sample format ("16", "24", "32f") and its bits per sample.
const char* bitDepthName(BitDepth bits) noexcept;
int bitsPerSample(BitDepth bits) noexcept;

// Parses the arguments (without the program name). --help wins wherever it
// stands. A later option replaces an earlier one of the same name (--set
// adds up). The output files and folders are checked last: each must take
// the files it is given.
ParseResult parseArguments(const juce::StringArray& args);

// Every option the tool takes ("--program", ...), as --help lists them.
juce::StringArray optionNames();

// The --help text.
juce::String helpText();

} // namespace vlkrender
