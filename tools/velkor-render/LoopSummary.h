#pragma once
// What the tool says about a finished loop: the JSON object --json prints
// for it (one line each), and the one line a single render shows on a
// terminal.

#include "LoopRender.h"
#include "RenderOptions.h"

namespace vlkrender
{

// One field of a loop's JSON object: every field has one JSON type (or null
// where it does not apply). A new field is one more row of the table.
struct SummaryField
{
    const char* name;
    juce::var (*value)(const LoopResult& result, const RenderOptions& options);
};

// The loop's own fields, in table order, without "skipped" and "files": what
// the pack's manifest keeps of it.
juce::var loopFields(const LoopResult& result, const RenderOptions& options);

// The whole object for --json: the loop's fields, "skipped" and "files".
juce::var loopSummary(const juce::var& fields, bool skipped, const LoopOutputs& outputs);
juce::var loopSummary(const LoopResult& result, const RenderOptions& options);

// "loop.wav (+4 stems) and loop.mid: 170 bpm, key A, 2 bars, peak -0.8 dBFS".
juce::String loopSummaryLine(const LoopResult& result, const RenderOptions& options);

} // namespace vlkrender
