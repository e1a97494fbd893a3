/*
 * Reads the text of option values into numbers and parameter values, returning no value when the
 * text does not fit. parseNumber does the strict reading, and parseInteger and the float
 * parameters build on it.
 */
#include "OptionValues.h"

#include "Vocabulary.h"

#include "plugin/ParamTable.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vlkrender
{

juce::String quoted(const juce::String& text)
{
    return "'" + text + "'";
}

std::optional<double> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const char* begin = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtod sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    // Refuses text without a number, leftovers as in "12abc", overflow as in "1e999", and the
    // words inf and nan, which strtod itself accepts.
    if (end == begin || *end != '\0' || errno == ERANGE || ! std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(const juce::String& text)
{
    const auto v = parseNumber(text);
    // Up to 1e15 a double holds whole numbers exactly, so the cast is exact. "1e3" passes as 1000;
    // "2.5" does not.
    if (! v || *v != std::floor(*v) || std::fabs(*v) > 1.0e15)
        return std::nullopt;
    return static_cast<long long>(*v);
}

std::optional<float> parameterValue(const vlk::ParamDef& row, const juce::String& text, juce::String& accepted)
{
    // `accepted` is filled before the text is tested, so the caller can word its error. A choice
    // is returned as its index, a switch as 0 or 1.
    switch (row.kind)
    {
        case vlk::ParamKind::Float:
        {
            accepted = "a number from " + juce::String(row.min) + " to " + juce::String(row.max);
            const auto v = parseNumber(text);
            if (v && *v >= row.min && *v <= row.max)
                return static_cast<float>(*v);
            return std::nullopt;
        }
        case vlk::ParamKind::Choice:
        {
            const auto names = choiceNames(row);
            accepted = "0 to " + juce::String(row.numChoices - 1) + " or one of " + names.joinIntoString(", ")
                       + didYouMean(text, names);
            const bool isKey = juce::String(row.id) == "key";
            const int i = isKey ? keyIndexForName(text) : choiceIndexForName(row, text);
            if (i >= 0)
                return static_cast<float>(i);
            // A key that keyIndexForName does not know gets a second try as an ordinary choice.
            if (isKey)
                if (const int n = choiceIndexForName(row, text); n >= 0)
                    return static_cast<float>(n);
            return std::nullopt;
        }
        case vlk::ParamKind::Bool:
        {
            accepted = "0, 1, on, off, true or false";
            const auto t = text.trim().toLowerCase();
            if (t == "1" || t == "on" || t == "true")
                return 1.0f;
            if (t == "0" || t == "off" || t == "false")
                return 0.0f;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace vlkrender
