#include "LoopSummary.h"

#include "core/Pattern.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace vlkrender
{

namespace
{

std::string number(double v, int precision = 6)
{
    if (! std::isfinite(v))
        return "null";
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << v;
    return out.str();
}

std::string path(const std::optional<juce::File>& file)
{
    return file ? jsonString(file->getFullPathName()) : "null";
}

// Appends "key":value pairs to one object.
class JsonObject
{
public:
    JsonObject& raw(const char* key, const std::string& value)
    {
        text += (text.size() > 1 ? "," : "");
        text += "\"";
        text += key;
        text += "\":";
        text += value;
        return *this;
    }
    JsonObject& string(const char* key, const juce::String& value) { return raw(key, jsonString(value)); }
    JsonObject& num(const char* key, double value) { return raw(key, number(value)); }
    JsonObject& integer(const char* key, std::optional<long long> value)
    {
        return raw(key, value ? std::to_string(*value) : "null");
    }
    std::string close() const { return text + "}"; }

private:
    std::string text = "{";
};

} // namespace

std::string jsonString(const juce::String& text)
{
    std::string out = "\"";
    for (const char* p = text.toRawUTF8(); *p != '\0'; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string loopSummaryJson(const LoopResult& r, const RenderOptions& options)
{
    const bool wav = r.outputs.wav.has_value();
    std::string peakDbfs = "null";
    if (r.peak && *r.peak > 0.0f)
        peakDbfs = number(20.0 * std::log10(static_cast<double>(*r.peak)), 4);

    std::string stems = "null";
    if (! r.outputs.stems.empty())
    {
        JsonObject s;
        for (int t = 0; t < vlk::kNumTracks && t < static_cast<int>(r.outputs.stems.size()); ++t)
            s.raw(juce::String(vlk::kTrackNames[t]).toLowerCase().toRawUTF8(),
                  path(r.outputs.stems[static_cast<size_t>(t)]));
        stems = s.close();
    }
    const std::string files =
        JsonObject().raw("wav", path(r.outputs.wav)).raw("midi", path(r.outputs.midi)).raw("stems", stems).close();

    JsonObject o;
    o.integer("seed", r.seed ? std::optional<long long>(*r.seed) : std::nullopt)
        .integer("program", r.program ? std::optional<long long>(*r.program) : std::nullopt)
        .raw("programName", r.program ? jsonString(r.programName) : "null")
        .string("styleA", r.styleA)
        .string("styleB", r.styleB)
        .num("fusion", r.fusion)
        .num("chaos", r.chaos)
        .string("feel", r.feel)
        .string("key", r.key)
        .num("bpm", r.bpm)
        .integer("steps", r.steps)
        .integer("loops", wav ? std::optional<long long>(options.loopCount()) : std::nullopt)
        .num("seconds", r.seconds)
        .integer("sampleRate", wav ? std::optional<long long>(options.wavSampleRate()) : std::nullopt)
        .raw("bits", wav ? jsonString(bitDepthName(options.wavBits())) : "null")
        .raw("peakDbfs", peakDbfs)
        .raw("skipped", r.status == LoopResult::Status::Skipped ? "true" : "false")
        .raw("files", files)
        .string("code", r.code);
    return o.close();
}

} // namespace vlkrender
