#pragma once
// Writes a file through a hidden temporary sibling that replaces the target
// only when everything was written, so a failed or interrupted export never
// leaves a half-written file under the target's name. Only regular files are
// ever replaced: a symbolic link is followed and the file it points to is
// replaced (the link stays), and a folder, device, named pipe or socket is
// refused, as is a file that may not be written. A replaced file keeps its
// permissions.

#include <juce_core/juce_core.h>

#include <functional>

namespace vlkexport
{

// `target` with every symbolic link on its last component followed, also a
// link to a file that does not exist yet; `target` itself when it is no link.
// Fails for a loop of links.
juce::Result followLinks(const juce::File& target, juce::File& resolved);

// Why a new file may not take the place of `target` (after following links),
// in a few plain words: "is a folder", "is a device", "is a named pipe", "is
// a socket", "is read-only", "belongs to another user", "its folder does not
// exist", "its folder cannot be written"; empty when it may.
juce::String replaceProblem(const juce::File& target);

// A system error number in the plain words the messages use ("no space left
// on the device", "is a folder", ...).
juce::String plainReason(int errorNumber);

// The same for the message of a failed JUCE file stream (the system's text).
juce::String plainReason(const juce::String& systemMessage);

// Calls `write` with a temporary file next to the file `target` names (links
// followed); when it succeeds the temporary file is renamed onto it, with the
// permissions the old file had. Fails, with the reason, when `target` may not
// be replaced or the writing or the rename failed. The temporary file is
// removed in every case.
juce::Result writeThroughTemporary(const juce::File& target,
                                   const std::function<juce::Result(const juce::File& temporary)>& write);

} // namespace vlkexport
