#pragma once
// The two kinds of render the tool does, each returning the exit status.

#include "RenderOptions.h"

namespace vlkrender
{

// One loop to --wav and/or --midi.
int renderSingle(const RenderOptions& options);

// A loop pack: every seed of --seeds into --out-dir, --jobs at a time. `args`
// are the tool's own arguments, handed on to the worker processes.
int renderPack(const RenderOptions& options, const juce::StringArray& args);

} // namespace vlkrender
