/*
 * Finds out whether a folder can take files by creating one there, and words the outcome as text
 * in which an empty string means no problem. A folder that exists is probed itself. For one still
 * to be made, the nearest folder above it is probed instead.
 */
#include "OutputFolders.h"

#include <unistd.h>

namespace vlkrender
{

namespace
{

juce::String quoted(const juce::File& f)
{
    return "'" + f.getFullPathName() + "'";
}

} // namespace

juce::String unwritableFolderProblem(const juce::File& folder)
{
    // Named apart from every other process's probe, also on other machines
    // writing into the same shared folder.
    const auto probe = folder.getChildFile(".velkor-render-check-" + juce::String(static_cast<int>(::getpid())) + "-"
                                           + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
    const bool created = probe.create().wasOk() && probe.existsAsFile();
    if (created)
        probe.deleteFile();
    return created ? juce::String() : "the folder " + quoted(folder) + " cannot be written";
}

juce::String folderToCreateProblem(const juce::File& folder)
{
    if (folder.existsAsFile())
        return quoted(folder) + " is a file; give a folder";
    if (folder.isDirectory())
        return unwritableFolderProblem(folder);

    // Climbs to the nearest ancestor that exists. The root is its own parent, which ends the
    // climb: with only /a present, /a/b/c stops at /a, and the probe goes there.
    auto parent = folder.getParentDirectory();
    while (! parent.exists() && parent != parent.getParentDirectory())
        parent = parent.getParentDirectory();
    if (parent.existsAsFile())
        return "it would lie under the file " + quoted(parent);
    if (! parent.isDirectory())
        return "no folder above it exists";
    if (unwritableFolderProblem(parent).isNotEmpty())
        return "it cannot be created in " + quoted(parent);
    return {};
}

} // namespace vlkrender
