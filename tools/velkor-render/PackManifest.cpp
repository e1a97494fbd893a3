/*
 * Writes and reads the JSON lines that record finished loops. On the way out, loopSettings and the
 * output files go through manifestEntry, which hashes the files, and ManifestWriter appends the
 * result as a line. On the way back, ManifestIndex parses the lines and files them under
 * settingsKey, so a loop is looked up by the text of its settings. entryStillHolds then hashes the
 * named files again. Both directions must therefore give the same key text for the same settings.
 */
#include "PackManifest.h"

#include "PackNames.h"

#include "core/Pattern.h"
#include "export/SafeWrite.h"
#include "plugin/ParamTable.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vlkrender
{

namespace
{

constexpr const char* kManifestStem = "velkor-manifest";

juce::var optionalNumber(const std::optional<int>& v)
{
    return v ? juce::var(*v) : juce::var();
}

// Goes through the number's short decimal text, so 0.3f is stored as 0.3 and not as the widened
// 0.300000011920929. An unset option becomes null.
juce::var optionalNumber(const std::optional<float>& v)
{
    return v ? juce::var(juce::String(*v).getDoubleValue()) : juce::var();
}

juce::var fileRecord(const juce::File& file, const juce::String& role)
{
    // The var takes a counted reference to the object, so nothing here deletes it.
    auto* record = new juce::DynamicObject();
    record->setProperty("file", file.getFileName());
    record->setProperty("role", role);
    record->setProperty("sha256", fileSha256(file));
    return juce::var(record);
}

// A name of a file in the folder itself: the manifest is text anybody may
// edit, and it must not lead the tool to files elsewhere.
bool isPlainFileName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf("/\\") && ! name.containsChar(0);
}

bool writeAll(int fd, const char* data, size_t size)
{
    // A write may take fewer bytes than it was given: if 60 of 100 go out, the next round sends
    // the other 40. A call interrupted by a signal is repeated, and other errors leave errno for
    // the caller's message.
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

juce::String manifestFileName(const RenderOptions& options)
{
    // A shard 1 of 1 covers the whole range, so it shares the plain name with a run that has no
    // shard.
    if (options.shard && options.shard->count > 1)
        return juce::String(kManifestStem) + ".shard-" + juce::String(options.shard->index) + "-of-"
               + juce::String(options.shard->count) + ".jsonl";
    return juce::String(kManifestStem) + ".jsonl";
}

// The properties keep the order in which they are set, and settingsKey compares the resulting
// text. Adding, renaming or reordering one here changes the key, and entries already on disk no
// longer match.
juce::var loopSettings(const RenderOptions& o, long long seed)
{
    auto* s = new juce::DynamicObject();
    s->setProperty("version", VELKOR_VERSION);
    s->setProperty("program", optionalNumber(o.program));
    s->setProperty("styleA", optionalNumber(o.styleA));
    s->setProperty("styleB", optionalNumber(o.styleB));
    s->setProperty("fusion", optionalNumber(o.fusion));
    s->setProperty("chaos", optionalNumber(o.chaos));
    s->setProperty("seed", seed);
    s->setProperty("key", optionalNumber(o.key));
    s->setProperty("feel", optionalNumber(o.feel));
    juce::Array<juce::var> settings;
    for (const auto& setting : o.settings)
    {
        juce::Array<juce::var> pair;
        pair.add(vlk::kParams[setting.row].id);
        pair.add(juce::String(setting.value).getDoubleValue());
        settings.add(pair);
    }
    s->setProperty("set", settings);
    s->setProperty("bpm", o.bpm ? juce::var(*o.bpm) : juce::var());
    s->setProperty("loops", o.loopCount());
    s->setProperty("sampleRate", o.wavSampleRate());
    s->setProperty("sampleFormat", bitDepthName(o.wavBits()));
    s->setProperty("stems", o.stems);
    s->setProperty("name", o.nameTemplate.value_or(kDefaultPackName));
    return juce::var(s);
}

juce::String settingsKey(const juce::var& settings)
{
    // The flag puts everything on one line. The text only serves as a map key; manifest lines go
    // through jsonLine.
    return juce::JSON::toString(settings, true);
}

juce::String fileSha256(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return {};
    return juce::SHA256(in).toHexString();
}

juce::var manifestEntry(const juce::var& settings, const juce::var& loopFields, const LoopOutputs& outputs)
{
    juce::Array<juce::var> files;
    if (outputs.wav)
        files.add(fileRecord(*outputs.wav, "wav"));
    // Stems must come in the order of vlk::kTrackNames, because the index alone decides which
    // track name becomes the role.
    for (size_t t = 0; t < outputs.stems.size(); ++t)
        files.add(fileRecord(outputs.stems[t], juce::String(vlk::kTrackNames[t]).toLowerCase()));
    if (outputs.midi)
        files.add(fileRecord(*outputs.midi, "midi"));

    auto* entry = new juce::DynamicObject();
    entry->setProperty("files", files);
    entry->setProperty("settings", settings);
    entry->setProperty("loop", loopFields);
    return juce::var(entry);
}

LoopOutputs entryOutputs(const juce::var& entry, const juce::File& folder)
{
    // Roles other than wav and midi count as stems and keep the order of the line. A name that is
    // not plain is dropped here, whereas entryStillHolds rejects the whole entry for it.
    LoopOutputs out;
    if (const auto* files = entry["files"].getArray())
        for (const auto& f : *files)
        {
            const auto name = f["file"].toString();
            if (! isPlainFileName(name))
                continue;
            const auto file = folder.getChildFile(name);
            const auto role = f["role"].toString();
            if (role == "wav")
                out.wav = file;
            else if (role == "midi")
                out.midi = file;
            else
                out.stems.push_back(file);
        }
    return out;
}

bool entryStillHolds(const juce::var& entry, const juce::File& folder)
{
    // An entry without files must fail here, since the loop below would check nothing and let it
    // pass.
    const auto* files = entry["files"].getArray();
    if (files == nullptr || files->isEmpty())
        return false;
    for (const auto& f : *files)
    {
        const auto name = f["file"].toString();
        if (! isPlainFileName(name))
            return false;
        const auto file = folder.getChildFile(name);
        if (! file.existsAsFile() || fileSha256(file) != f["sha256"].toString())
            return false;
    }
    return true;
}

void ManifestIndex::load(const juce::File& folder)
{
    // Sorting makes the result independent of the order in which the directory lists its files.
    // For equal settings the last line read wins: a later line in one file, or a line in the file
    // whose name sorts later, whatever their times. Entries from an earlier call are kept.
    auto files = folder.findChildFiles(juce::File::findFiles, false, juce::String(kManifestStem) + "*.jsonl");
    files.sort();
    for (const auto& file : files)
    {
        juce::StringArray lines;
        file.readLines(lines);
        for (const auto& line : lines)
        {
            juce::var entry;
            if (line.isEmpty() || juce::JSON::parse(line, entry).failed() || ! entry.isObject())
                continue; // a line cut short by an interrupted run
            const auto settings = entry["settings"];
            // The key is built anew from the parsed settings, so it has the same form as one made
            // from loopSettings.
            if (settings.isObject())
                entries[settingsKey(settings)] = entry;
        }
    }
}

const juce::var* ManifestIndex::find(const juce::String& key) const
{
    // The pointer leads into the map, so it must not outlive this index. Null means that no line
    // has these settings.
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

ManifestWriter::~ManifestWriter()
{
    if (fd >= 0)
        ::close(fd);
}

juce::Result ManifestWriter::open(const juce::File& file)
{
    path = file;
    const auto problem = vlkexport::replaceProblem(file);
    if (problem.isNotEmpty())
        return juce::Result::fail("the manifest " + file.getFullPathName() + " " + problem);
    // O_APPEND makes each write land at the current end of the file, even if another process has
    // made it longer. O_CLOEXEC keeps the descriptor out of programs this one starts.
    fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return juce::Result::fail("could not open the manifest " + file.getFullPathName() + ": "
                                  + vlkexport::plainReason(errno));
    // A line cut short by an interrupted run is closed, so the next one starts on a line of its own.
    if (file.getSize() > 0)
    {
        // The descriptor is write-only, so the last byte is read through a stream of its own. An
        // empty file has no last byte and needs no newline.
        juce::FileInputStream in(file);
        in.setPosition(file.getSize() - 1);
        if (in.readByte() != '\n' && ! writeAll(fd, "\n", 1))
            return juce::Result::fail("could not write the manifest " + file.getFullPathName() + ": "
                                      + vlkexport::plainReason(errno));
    }
    return juce::Result::ok();
}

juce::Result ManifestWriter::append(const juce::var& entry)
{
    // The newline belongs to the same buffer, so line and ending normally go out in one write.
    // Until open has succeeded, fd is -1 and append fails.
    const auto line = jsonLine(entry) + "\n";
    if (fd < 0 || ! writeAll(fd, line.toRawUTF8(), line.getNumBytesAsUTF8()))
        return juce::Result::fail("could not write the manifest " + path.getFullPathName() + ": "
                                  + vlkexport::plainReason(errno));
    return juce::Result::ok();
}

juce::String jsonLine(const juce::var& value)
{
    const auto text = juce::JSON::toString(value, true);
    if (! text.containsChar('\\'))
        return text;
    // Every backslash JUCE writes starts an escape. Two change: its "\a",
    // which JSON does not know, and the "\uXXXX" it writes for every
    // character beyond ASCII, which go back to UTF-8 (JSON's own form, and
    // JUCE's reader does not join the pairs it writes for characters beyond
    // 16 bits).
    const auto hexAt = [&text](int i) { return text.substring(i, i + 4).getHexValue32(); };
    // True only if a backslash, a u and four hex digits all fit before the end of the text, so
    // hexAt is not used on a cut-off escape.
    const auto isEscape = [&text](int i) {
        return i + 5 < text.length() && text[i] == '\\' && text[i + 1] == 'u'
               && text.substring(i + 2, i + 6).containsOnly("0123456789abcdefABCDEF");
    };
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8());
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] != '\\' || i + 1 >= text.length())
        {
            out += text[i];
            continue;
        }
        if (text[i + 1] == 'a')
        {
            out += "\\u0007";
            ++i;
            continue;
        }
        if (isEscape(i))
        {
            auto c = static_cast<juce::juce_wchar>(hexAt(i + 2));
            int used = 6;
            // A high surrogate followed by a low one is joined into one character: d83d and de00
            // give 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. Both escapes are then used up, 12
            // characters in all.
            if (c >= 0xd800 && c < 0xdc00 && isEscape(i + 6))
            {
                const auto low = static_cast<juce::juce_wchar>(hexAt(i + 8));
                if (low >= 0xdc00 && low < 0xe000)
                {
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    used = 12;
                }
            }
            // Control characters must stay escaped in JSON, and a surrogate without its partner
            // has no UTF-8 form. Both fall through and keep their escape.
            if (c >= 0x80 && (c < 0xd800 || c >= 0xe000))
            {
                out += juce::String::charToString(c);
                // One less than the length used, because the loop's own step adds the last one.
                i += used - 1;
                continue;
            }
        }
        // Copies the backslash together with the character after it. In an escaped backslash
        // followed by u0041, the second backslash is thus used up and cannot be taken for the
        // start of a new escape.
        out += text.substring(i, i + 2);
        ++i;
    }
    return out;
}

} // namespace vlkrender
