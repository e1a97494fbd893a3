#pragma once
// Writes a file through a hidden temporary sibling that replaces the target
// only when everything was written, so a failed or interrupted export never
// leaves a half-written file under the target's name.

#include <juce_core/juce_core.h>

#include <functional>

namespace vlkexport
{

// Calls `write` with a temporary file next to `target`; when it returns true
// the temporary file is renamed onto the target. Returns true when the target
// now holds the new content. The temporary file is removed in every case.
bool writeThroughTemporary(const juce::File& target, const std::function<bool(const juce::File& temporary)>& write);

} // namespace vlkexport
