#pragma once
// The machine-readable line --json prints for every loop: one JSON object on
// one line, with what was rendered and the paths of the files written.

#include "LoopRender.h"
#include "RenderOptions.h"

#include <string>

namespace vlkrender
{

// The object for one loop, without a line end. Fields that do not apply
// (no program, no WAV, a silent loop's peak) are null.
std::string loopSummaryJson(const LoopResult& result, const RenderOptions& options);

// `text` as a JSON string literal, quotes included: quotes, backslashes and
// control characters escaped, everything else kept as UTF-8.
std::string jsonString(const juce::String& text);

} // namespace vlkrender
