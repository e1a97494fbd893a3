/*
 * Turns names typed by a user into table indexes, and offers the nearest known name when a lookup
 * fails. Style, program, feel and choice lookups compare names in the folded form made by
 * foldedName, then fall back to reading the text as an index. Keys are parsed letter by letter,
 * and parameter ids only ignore letter case. Failed lookups return -1, and the name lists built
 * here have the form that didYouMean takes as its candidates.
 */
#include "Vocabulary.h"

#include "OptionValues.h"

#include "engine/Styles.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"

#include <algorithm>
#include <vector>

namespace vlkrender
{

namespace
{

// Edits (insert, delete, replace, swap two neighbours) from a to b.
int editDistance(const juce::String& a, const juce::String& b)
{
    // The table is one flat array of n + 1 rows by m + 1 columns; d(i, j) holds the distance
    // between the first i characters of a and the first j of b. Row 0 and column 0 stand for an
    // empty prefix, which costs one edit per character.
    const auto n = static_cast<size_t>(a.length()), m = static_cast<size_t>(b.length());
    std::vector<int> table((n + 1) * (m + 1));
    const auto d = [&table, m](size_t i, size_t j) -> int& { return table[i * (m + 1) + j]; };
    const auto at = [](const juce::String& s, size_t i) { return s[static_cast<int>(i)]; };
    for (size_t i = 0; i <= n; ++i)
        d(i, 0) = static_cast<int>(i);
    for (size_t j = 0; j <= m; ++j)
        d(0, j) = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
        {
            const int cost = at(a, i - 1) == at(b, j - 1) ? 0 : 1;
            d(i, j) = std::min({ d(i - 1, j) + 1, d(i, j - 1) + 1, d(i - 1, j - 1) + cost });
            // Swapped neighbours count as one edit, so "ab" to "ba" costs 1 where two replacements
            // would cost 2.
            if (i > 1 && j > 1 && at(a, i - 1) == at(b, j - 2) && at(a, i - 2) == at(b, j - 1))
                d(i, j) = std::min(d(i, j), d(i - 2, j - 2) + 1);
        }
    return d(n, m);
}

bool sameName(const juce::String& typed, const char* name)
{
    // Text without letters or digits folds to nothing and is refused, or it would match any name
    // that also folds to nothing.
    const auto folded = foldedName(typed);
    return folded.isNotEmpty() && folded == foldedName(name);
}

// A whole number within [0, count); -1 otherwise.
int indexFromNumber(const juce::String& text, int count)
{
    // The range is checked before the cast, so a large number cannot wrap into a valid index.
    const auto n = parseInteger(text);
    return n && *n >= 0 && *n < count ? static_cast<int>(*n) : -1;
}

} // namespace

juce::String foldedName(const juce::String& name)
{
    juce::String folded;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isLetterOrDigit(*p))
            folded += juce::CharacterFunctions::toLowerCase(*p);
    return folded;
}

juce::String closestName(const juce::String& typed, const juce::StringArray& candidates)
{
    const auto folded = foldedName(typed);
    if (folded.isEmpty())
        return {};
    // The tolerance grows with the length typed: up to 4 characters allow 1 edit, 5 to 7 allow 2,
    // and "drillnbass" with 10 allows (10 + 1) / 3 = 3.
    const int allowed = std::max(1, (folded.length() + 1) / 3);
    juce::String best;
    // Starting one above the tolerance lets the strict comparison below accept a candidate exactly
    // at the limit. Among equally close candidates the first in the list wins.
    int bestDistance = allowed + 1;
    for (const auto& c : candidates)
    {
        const int d = editDistance(folded, foldedName(c));
        if (d < bestDistance)
        {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

// The result starts with a space, so it can be appended directly to a message whether or not it is
// empty.
juce::String didYouMean(const juce::String& typed, const juce::StringArray& candidates)
{
    const auto best = closestName(typed, candidates);
    return best.isEmpty() ? juce::String() : " (did you mean '" + best + "'?)";
}

int styleIndexForName(const juce::String& name)
{
    // Names go before numbers, so a name made of digits would win over the index with the same
    // digits.
    for (int i = 0; i < vlk::kNumStyles; ++i)
        if (sameName(name, vlk::kStyles[i].name) || sameName(name, vlk::kStyles[i].shortName))
            return i;
    return indexFromNumber(name, vlk::kNumStyles);
}

juce::StringArray styleNames()
{
    juce::StringArray names;
    for (const auto& s : vlk::kStyles)
        names.addArray({ s.name, s.shortName });
    return names;
}

int programIndexForName(const juce::String& name)
{
    for (int i = 0; i < vlk::kNumPresets; ++i)
    {
        const auto& p = vlk::kPresets[i];
        // Folding drops the slash and spaces of "bank / name", so it equals the bank and name
        // simply joined.
        if (sameName(name, p.name) || foldedName(name) == foldedName(juce::String(p.bank) + p.name))
            return i;
    }
    return indexFromNumber(name, vlk::kNumPresets);
}

juce::StringArray programNames()
{
    juce::StringArray names;
    for (const auto& p : vlk::kPresets)
        names.add(p.name);
    return names;
}

int keyIndexForName(const juce::String& name)
{
    // The Unicode sharp and flat signs become single ASCII characters first, so the length limit
    // of two covers every accepted spelling.
    auto t = name.trim()
                 .replace(juce::CharPointer_UTF8("\xe2\x99\xaf"), "#")
                 .replace(juce::CharPointer_UTF8("\xe2\x99\xad"), "b");
    if (t.isEmpty() || t.length() > 2)
        return -1;
    // Semitones above C, indexed by the distance of the letter from A.
    static constexpr int kNaturals[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    const auto letter = juce::CharacterFunctions::toUpperCase(t[0]);
    if (letter < 'A' || letter > 'G')
        return -1;
    int key = kNaturals[letter - 'A'];
    if (t.length() == 2)
    {
        if (t[1] == '#')
            ++key;
        else if (t[1] == 'b' || t[1] == 'B')
            --key;
        else
            return -1;
    }
    // Adding the key count before the remainder keeps it from going negative: Cb gives -1 and
    // wraps to 11, while B# gives 12 and wraps to 0.
    return (key + vlk::kNumKeys) % vlk::kNumKeys;
}

int feelIndexForName(const juce::String& name)
{
    for (int i = 0; i < vlk::kNumMoods; ++i)
        if (sameName(name, vlk::kMoodNames[i]))
            return i;
    return indexFromNumber(name, vlk::kNumMoods);
}

int parameterRowForId(const juce::String& id)
{
    const auto t = id.trim();
    if (t.equalsIgnoreCase("feel"))
        return vlk::paramIndex("mood");
    for (int i = 0; i < vlk::kNumParams; ++i)
        if (t.equalsIgnoreCase(vlk::kParams[i].id))
            return i;
    return -1;
}

juce::StringArray parameterIds()
{
    juce::StringArray ids;
    for (const auto& row : vlk::kParams)
        ids.add(row.id);
    ids.add("feel");
    return ids;
}

int choiceIndexForName(const vlk::ParamDef& row, const juce::String& name)
{
    // The second comparison catches choices written only in signs, which sameName refuses because
    // they fold to nothing.
    for (int i = 0; i < row.numChoices; ++i)
        if (sameName(name, row.choices[i]) || name.trim().equalsIgnoreCase(row.choices[i]))
            return i;
    return indexFromNumber(name, row.numChoices);
}

juce::StringArray choiceNames(const vlk::ParamDef& row)
{
    juce::StringArray names;
    for (int i = 0; i < row.numChoices; ++i)
        names.add(row.choices[i]);
    return names;
}

// `program` must be a valid index into the preset table; it is not checked here.
juce::String programShortName(int program)
{
    const juce::String name(vlk::kPresets[program].name); // outlives the pointer walking it
    juce::String shortName;
    bool wordStart = true;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Characters beyond ASCII also end a word, which keeps the result plain ASCII.
        if (! juce::CharacterFunctions::isLetterOrDigit(c) || c > 127)
        {
            wordStart = true;
            continue;
        }
        // Only the first letter of a word is raised; the others keep their case, so capitals
        // inside a word survive.
        shortName += wordStart ? juce::CharacterFunctions::toUpperCase(c) : c;
        wordStart = false;
    }
    return shortName;
}

} // namespace vlkrender
