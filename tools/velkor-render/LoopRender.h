#pragma once
// One loop from start to files: a processor brought into the state the
// options describe, the files it goes to, and what was written.

#include "LoopOutputs.h"
#include "RenderOptions.h"

#include <optional>

namespace vlkrender
{

struct LoopResult
{
    enum class Status
    {
        Written,
        Skipped,    // --skip-existing and the manifest vouches for every file
        NotSettled, // the processor did not settle in time; nothing written
        WriteFailed // `failedFile` could not be written, for `failure`
    };
    Status status = Status::Written;
    juce::File failedFile;
    juce::String failure;
    LoopOutputs outputs;

    // What was rendered, read back from the processor once it settled.
    std::optional<int> seed; // the generation seed: given, or the program's own; none for an unseeded summon
    std::optional<int> program;
    juce::String programName, styleA, styleB, feel, key;
    int styleIndexA = 0, styleIndexB = 0, keyIndex = 0, feelIndex = 0;
    int patternFeel = 0; // the feel the summon (or the program) chose, before --feel or --set
    float fusion = 0.0f, chaos = 0.0f;
    double bpm = 0.0;          // the tempo the files are written at
    int steps = 0;             // loop length in sixteenth notes
    double seconds = 0.0;      // length of the WAV (all its loops), or of one loop of the MIDI file
    std::optional<float> peak; // the mix's peak level, 1 = full scale; none without a rendered WAV
    juce::String code;         // the groove code of what was rendered
};

// Renders the loop of a single render (`packSeed` empty: --wav and --midi)
// or of one seed of a pack (written into --out-dir under the pack's names).
// Every file is checked before the audio is rendered.
LoopResult renderOneLoop(const RenderOptions& options, std::optional<long long> packSeed);

} // namespace vlkrender
