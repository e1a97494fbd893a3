#pragma once
// The manifest of a pack folder: one JSON line per finished loop, appended as
// loops finish, naming its files with their SHA-256 hashes, the settings
// that made them and the loop's groove fields. A resumed pack skips a loop
// only when a line with the same settings names files whose hashes still
// match. A run writes its own manifest file (one per --shard), so several
// machines can share one folder, also over a network file system; readers
// take every manifest file of the folder together.

#include "LoopOutputs.h"
#include "RenderOptions.h"

#include <map>

namespace vlkrender
{

// "velkor-manifest.jsonl", or "velkor-manifest.shard-3-of-8.jsonl" for a shard.
juce::String manifestFileName(const RenderOptions& options);

// Everything that shapes the files of one seed's loop: the tool's version,
// what is rendered and how, and the names the files get.
juce::var loopSettings(const RenderOptions& options, long long seed);

// The same as one line of text, for comparing.
juce::String settingsKey(const juce::var& settings);

// A file's SHA-256 as 64 hex digits; empty when it cannot be read.
juce::String fileSha256(const juce::File& file);

// One manifest line: the settings, the loop's fields and every file with its hash.
juce::var manifestEntry(const juce::var& settings, const juce::var& loopFields, const LoopOutputs& outputs);

// The files a manifest entry names, in `folder`.
LoopOutputs entryOutputs(const juce::var& entry, const juce::File& folder);

// True when every file the entry names is in `folder` with the hash it names.
bool entryStillHolds(const juce::var& entry, const juce::File& folder);

// Every manifest file of a folder, read together: the latest entry for each settings.
class ManifestIndex
{
public:
    void load(const juce::File& folder);
    const juce::var* find(const juce::String& key) const;
    size_t size() const noexcept { return entries.size(); }

private:
    std::map<juce::String, juce::var> entries;
};

// Appends lines to this run's manifest file, each with one write.
class ManifestWriter
{
public:
    ManifestWriter() = default;
    ~ManifestWriter();
    ManifestWriter(const ManifestWriter&) = delete;
    ManifestWriter& operator=(const ManifestWriter&) = delete;

    juce::Result open(const juce::File& file);
    juce::Result append(const juce::var& entry);
    const juce::File& file() const noexcept { return path; }

private:
    juce::File path;
    int fd = -1;
};

// One JSON value on one line, text beyond ASCII written as UTF-8.
juce::String jsonLine(const juce::var& value);

} // namespace vlkrender
