#pragma once
// Checks that the folders the tool writes into can take its files, before
// anything is rendered: a folder that cannot be written is a bad argument,
// not a failure half-way through a pack.

#include <juce_core/juce_core.h>

namespace vlkrender
{

// Why `folder`, which exists, cannot take a new file; empty when it can. The
// check creates and removes a hidden empty file, which is the only test that
// also holds for read-only file systems and for the super-user.
juce::String unwritableFolderProblem(const juce::File& folder);

// Why `folder`, which may not exist yet, cannot be created and written;
// empty when it can. A folder that would lie under a file, or whose nearest
// existing parent cannot be written, cannot.
juce::String folderToCreateProblem(const juce::File& folder);

} // namespace vlkrender
