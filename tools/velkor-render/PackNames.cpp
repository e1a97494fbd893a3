/*
 * Checks name templates and fills them in. Both jobs run the same scanner, scanTemplate, which
 * splits a template into plain text and field names and hands them to callbacks: packNameProblem
 * judges the pieces, packLoopName joins them. packLoopName reports no errors, so a template should
 * pass packNameProblem first. A new field has to be added to both packNameFields and fieldValue.
 */
#include "PackNames.h"

#include "Vocabulary.h"

#include "engine/Styles.h"

#include <charconv>

namespace vlkrender
{

namespace
{

// Longest template text: with its fields filled in and ".wav", "-drums" and
// the temporary file's additions, a name stays well below the file system's 255 bytes.
constexpr int kMaxTemplateLength = 120;

juce::String styleTags(int a, int b)
{
    const juce::String tagA = vlk::styleAt(a).shortName;
    // Equal styles give one tag, different ones both tags with a plus sign between them.
    return a == b ? tagA : tagA + "+" + vlk::styleAt(b).shortName;
}

juce::String numberText(float v)
{
    char text[32];
    // Without a format, to_chars writes the shortest digits that read back as the same float, and
    // ignores the locale. Widening to double first would turn 0.1 into 0.10000000149011612. It
    // adds no terminating zero, hence the explicit length.
    const auto end = std::to_chars(text, text + sizeof(text), v).ptr;
    return juce::String(text, static_cast<size_t>(end - text));
}

juce::String fieldValue(const juce::String& field, const LoopNameFields& f)
{
    if (field == "what")
        return f.program ? "P" + juce::String(*f.program) + "-" + programShortName(*f.program)
                         : styleTags(f.styleA, f.styleB);
    if (field == "program")
        return f.program ? juce::String(*f.program) : juce::String();
    if (field == "programName")
        return f.program ? programShortName(*f.program) : juce::String();
    if (field == "styles")
        return styleTags(f.styleA, f.styleB);
    if (field == "styleA")
        return vlk::styleAt(f.styleA).shortName;
    if (field == "styleB")
        return vlk::styleAt(f.styleB).shortName;
    if (field == "key")
        return vlk::kKeyNames[vlk::keyIndex(f.key)];
    if (field == "feel")
        return vlk::kMoodNames[vlk::moodIndex(f.feel)];
    if (field == "bpm")
        return tempoText(f.bpm);
    if (field == "seed")
        return juce::String(f.seed);
    if (field == "fusion")
        return numberText(f.fusion);
    if (field == "chaos")
        return numberText(f.chaos);
    // An unknown field adds nothing to the name; packNameProblem is what reports it.
    return {};
}

// Calls `literal` with each run of plain text and `field` with each {field}
// name; false when a brace is left open or closed without opening.
template <typename Literal, typename Field>
bool scanTemplate(const juce::String& text, Literal literal, Field field)
{
    // For "a{key}b" the first round passes on "a" and "key" and moves i to 6, and the second
    // passes on "b". Plain text may be empty, as when a template starts with a field. Pieces found
    // before a bad brace have already been handed over when false is returned.
    int i = 0;
    while (i < text.length())
    {
        const int open = text.indexOfChar(i, '{');
        const int close = text.indexOfChar(i, '}');
        if (open < 0)
        {
            if (close >= 0)
                return false;
            literal(text.substring(i));
            return true;
        }
        // A closing brace ahead of the next opening one has no partner.
        if (close >= 0 && close < open)
            return false;
        // The field runs to the first closing brace, so "{a{b}" yields the field "a{b", which
        // packNameProblem then rejects as unknown.
        const int end = text.indexOfChar(open, '}');
        if (end < 0)
            return false;
        literal(text.substring(i, open));
        field(text.substring(open + 1, end));
        i = end + 1;
    }
    return true;
}

} // namespace

juce::StringArray packNameFields()
{
    return { "what", "program", "programName", "styles", "styleA", "styleB",
             "key",  "feel",    "bpm",         "seed",   "fusion", "chaos" };
}

juce::String packNameProblem(const juce::String& nameTemplate, bool withProgram)
{
    const auto fields = packNameFields();
    juce::String problem;
    bool hasSeed = false;
    const bool balanced = scanTemplate(
        nameTemplate,
        [&](const juce::String& text) {
            // Stops at the first bad character, so the message names the one that comes first in
            // the template.
            for (auto p = text.getCharPointer(); ! p.isEmpty() && problem.isEmpty(); ++p)
                if (*p == '/' || *p == '\\' || *p < 0x20 || *p == 0x7f)
                    problem = "a file name cannot hold "
                              + (*p < 0x20 || *p == 0x7f ? juce::String("control characters")
                                                         : "'" + juce::String::charToString(*p) + "'");
        },
        [&](const juce::String& field) {
            // The first problem is kept. Leaving before hasSeed is updated does no harm, because a
            // problem is returned before hasSeed is looked at.
            if (problem.isNotEmpty())
                return;
            if (! fields.contains(field))
            {
                const auto nearest = closestName(field, fields);
                problem = "unknown field {" + field + "}"
                          + (nearest.isNotEmpty() ? " (did you mean {" + nearest + "}?)" : juce::String())
                          + "; fields are {" + fields.joinIntoString("} {") + "}";
            }
            else if (! withProgram && (field == "program" || field == "programName"))
                problem = "{" + field + "} needs --program; a style render has none";
            hasSeed = hasSeed || field == "seed";
        });
    // Braces come first, since an unbalanced template is only partly scanned and what was noted
    // about its fields is incomplete.
    if (! balanced)
        return "a brace is not closed or not opened; fields are written {seed}";
    if (problem.isNotEmpty())
        return problem;
    if (nameTemplate.length() > kMaxTemplateLength)
        return "it is longer than " + juce::String(kMaxTemplateLength) + " characters";
    // The seed is the field that tells the loops of one run apart even when all else is equal.
    if (! hasSeed)
        return "every loop of a pack needs a name of its own: put {seed} in it";
    return {};
}

juce::String packLoopName(const juce::String& nameTemplate, const LoopNameFields& fields)
{
    juce::String name;
    scanTemplate(
        nameTemplate, [&](const juce::String& text) { name += text; },
        [&](const juce::String& field) { name += fieldValue(field, fields); });
    return name;
}

juce::String tempoText(double bpm)
{
    // Shortest exact digits, as in numberText but for a double: 170.0 becomes 170.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), bpm).ptr;
    return juce::String(text, static_cast<size_t>(end - text));
}

} // namespace vlkrender
