/*
 * Prints the plug-in's tables of programs, styles, feels, keys and parameters, either as aligned
 * text or as one JSON object. Both printers read the same style, feel, key and parameter tables,
 * and ask the processor for the program names a host would show. The text form goes through
 * plain() and rangeAndDefault(), the JSON form through object(), choiceArray() and decimal(),
 * which build juce::var trees that are written out in one go at the end. A field added to one form
 * has to be added to the other by hand.
 */
#include "Listing.h"

#include "PackManifest.h"

#include "engine/Styles.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"
#include "plugin/VlkProcessor.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace vlkrender
{

namespace
{

// The classic locale keeps the decimal point a dot whatever the global locale is. Default stream
// precision gives six significant digits, so 0.15f prints as 0.15.
std::string plain(float v)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << v;
    return out.str();
}

// "0 GRIT 909, 1 DEEP 808, ..."
std::string numberedChoices(const vlk::ParamDef& row)
{
    std::string text;
    for (int i = 0; i < row.numChoices; ++i)
        text += (i > 0 ? ", " : "") + std::to_string(i) + " " + row.choices[i];
    return text;
}

// The text depends on the kind: a float shows its limits, a choice its numbered names, a switch on
// or off.
std::string rangeAndDefault(const vlk::ParamDef& row)
{
    switch (row.kind)
    {
        case vlk::ParamKind::Float:
            return plain(row.min) + " to " + plain(row.max) + ", default " + plain(row.def);
        case vlk::ParamKind::Choice:
        {
            // The default of a choice is stored as a float index into its names, so it must lie
            // between 0 and numChoices - 1.
            const int def = static_cast<int>(row.def);
            return "choice, default " + std::to_string(def) + " (" + row.choices[def] + "): " + numberedChoices(row);
        }
        case vlk::ParamKind::Bool:
            return std::string("on or off (1 or 0), default ") + (row.def > 0.5f ? "on" : "off");
    }
    // Reached only if the kind holds a value outside the enumeration; the row then prints without
    // a range.
    return {};
}

// An Array of var converts to a var on return, so the result can be nested in object() directly.
juce::var choiceArray(const char* const* names, int count)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < count; ++i)
        list.add(names[i]);
    return list;
}

const char* kindName(vlk::ParamKind kind)
{
    switch (kind)
    {
        case vlk::ParamKind::Choice:
            return "choice";
        case vlk::ParamKind::Bool:
            return "switch";
        case vlk::ParamKind::Float:
            // Float shares the return below with a kind that has no case of its own.
            break;
    }
    return "number";
}

// A float from the tables as the decimal it is written as (0.15, not 0.15000000596).
juce::var decimal(float v)
{
    // Going through text drops the digits that widening the float straight to double would expose.
    return juce::String(v).getDoubleValue();
}

// Properties keep the order they are listed in, which is also their order in the JSON.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        o->setProperty(name, value);
    // DynamicObject is reference counted; the var takes hold of it here and frees it with the last
    // reference, so nothing deletes it by hand.
    return juce::var(o);
}

} // namespace

void printListJson(std::ostream& out, VlkProcessor& processor)
{
    juce::Array<juce::var> programs, styles, parameters;
    for (int i = 0; i < vlk::kNumPresets; ++i)
    {
        const auto& p = vlk::kPresets[i];
        // Styles are given by name rather than index, to be matched with the "name" entries of the
        // styles array.
        programs.add(object({ { "number", i },
                              { "name", p.name },
                              { "bank", p.bank },
                              { "hostName", processor.getProgramName(i) },
                              { "styleA", vlk::styleAt(p.styleA).name },
                              { "styleB", vlk::styleAt(p.styleB).name },
                              { "fusion", decimal(p.fusion) },
                              { "chaos", decimal(p.chaos) },
                              { "seed", static_cast<int>(p.seed) } }));
    }
    for (int i = 0; i < vlk::kNumStyles; ++i)
    {
        const auto& s = vlk::kStyles[i];
        styles.add(object({ { "index", i },
                            { "name", s.name },
                            { "shortName", s.shortName },
                            { "bpmMin", s.bpmMin },
                            { "bpmMax", s.bpmMax },
                            { "feel", vlk::kMoodNames[vlk::moodIndex(s.mood)] } }));
    }
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& row = vlk::kParams[i];
        // The bank comes from the row's position: integer division puts the first kParamsPerBank
        // rows in bank 0, the next in bank 1. Reordering the table therefore moves parameters
        // between banks. A row without choices gets a null "choices", so the key is present in
        // each entry.
        parameters.add(
            object({ { "id", row.id },
                     { "name", row.name },
                     { "bank", vlk::kBankNames[i / vlk::kParamsPerBank] },
                     { "kind", kindName(row.kind) },
                     { "min", decimal(row.min) },
                     { "max", decimal(row.max) },
                     { "default", decimal(row.def) },
                     { "choices", row.numChoices > 0 ? choiceArray(row.choices, row.numChoices) : juce::var() } }));
    }
    out << jsonLine(object({ { "programs", programs },
                             { "styles", styles },
                             { "feels", choiceArray(vlk::kMoodNames, vlk::kNumMoods) },
                             { "keys", choiceArray(vlk::kKeyNames, vlk::kNumKeys) },
                             { "parameters", parameters } }))
        << "\n";
}

void printList(std::ostream& out, VlkProcessor& processor)
{
    out << "Programs (--program N or NAME):\n";
    // setw applies to the next output only, so it is repeated for each number; two places keep 9
    // and 10 aligned.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        out << "  " << std::setw(2) << i << "  " << processor.getProgramName(i) << "\n";

    out << "\nStyles (--style-a, --style-b: index, short tag or name; tempo range):\n";
    for (int i = 0; i < vlk::kNumStyles; ++i)
    {
        const auto& s = vlk::kStyles[i];
        // std::left stays in force until changed, so std::right is set again before the tempo
        // range; otherwise the next row's index would be left-aligned. A name longer than its
        // width is not cut, it pushes the rest of the row along.
        out << "  " << std::setw(2) << i << "  " << std::left << std::setw(7) << s.shortName << std::setw(15) << s.name
            << std::right << s.bpmMin << "-" << s.bpmMax << " bpm\n";
    }

    out << "\nFeels (--feel NAME, or --set feel=N or NAME; the parameter's id is mood):\n";
    for (int i = 0; i < vlk::kNumMoods; ++i)
        out << "  " << i << "  " << vlk::kMoodNames[i] << "\n";

    out << "\nKeys (--key NAME; flats as well: Db Eb Gb Ab Bb):\n ";
    for (int i = 0; i < vlk::kNumKeys; ++i)
        out << " " << vlk::kKeyNames[i];
    out << "\n";

    out << "\nParameters (--set id=value, in the parameter's own units; choices by index or name):\n";
    // Rows are printed bank by bank, so kNumParams has to be a multiple of kParamsPerBank: the
    // division rounds down, and a last partial bank would not be listed.
    for (int bank = 0; bank < vlk::kNumParams / vlk::kParamsPerBank; ++bank)
    {
        out << "  " << vlk::kBankNames[bank] << "\n";
        for (int i = bank * vlk::kParamsPerBank; i < (bank + 1) * vlk::kParamsPerBank; ++i)
        {
            const auto& row = vlk::kParams[i];
            out << "    " << std::left << std::setw(12) << row.id << std::setw(14) << row.name << std::right
                << rangeAndDefault(row) << "\n";
        }
    }
}

} // namespace vlkrender
