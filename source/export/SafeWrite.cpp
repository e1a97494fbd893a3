#include "export/SafeWrite.h"

namespace vlkexport
{

bool writeThroughTemporary(const juce::File& target, const std::function<bool(const juce::File&)>& write)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    if (! write(temporary.getFile()))
        return false; // the temporary file goes with `temporary`

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace vlkexport
