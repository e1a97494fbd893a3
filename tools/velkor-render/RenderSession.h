#pragma once
// Drives a real VlkProcessor the way a host does: prepare at 48 kHz, load a
// program (or styles), run blocks so the engine executes the summon, run the
// message loop past the parameter mirror and the program's delayed settings,
// then run blocks again so the engine holds the final values.

#include "RenderOptions.h"
#include "plugin/VlkProcessor.h"

#include <memory>
#include <optional>

namespace vlkrender
{

// A processor brought into the state the options describe, generated with
// `seed` when given (otherwise the program's own seed, or none).
std::unique_ptr<VlkProcessor> makeRenderedProcessor(const RenderOptions& options, std::optional<int> seed);

// Runs the message loop on this thread for about `ms` milliseconds.
void runMessageLoop(int ms);

// The loop-pack file stem for the processor's current pattern.
juce::String loopPackName(VlkProcessor& processor, int seed);

} // namespace vlkrender
