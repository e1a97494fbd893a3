#include "Listing.h"

#include "engine/Styles.h"
#include "plugin/ParamTable.h"
#include "plugin/VlkProcessor.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace vlkrender
{

namespace
{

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

std::string rangeAndDefault(const vlk::ParamDef& row)
{
    switch (row.kind)
    {
        case vlk::ParamKind::Float:
            return plain(row.min) + " to " + plain(row.max) + ", default " + plain(row.def);
        case vlk::ParamKind::Choice:
        {
            const int def = static_cast<int>(row.def);
            return "choice, default " + std::to_string(def) + " (" + row.choices[def] + "): " + numberedChoices(row);
        }
        case vlk::ParamKind::Bool:
            return std::string("on or off (1 or 0), default ") + (row.def > 0.5f ? "on" : "off");
    }
    return {};
}

} // namespace

void printList(std::ostream& out, VlkProcessor& processor)
{
    out << "Programs (--program N):\n";
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        out << "  " << std::setw(2) << i << "  " << processor.getProgramName(i) << "\n";

    out << "\nStyles (--style-a, --style-b: index, short tag or name; tempo range):\n";
    for (int i = 0; i < vlk::kNumStyles; ++i)
    {
        const auto& s = vlk::kStyles[i];
        out << "  " << std::setw(2) << i << "  " << std::left << std::setw(7) << s.shortName << std::setw(15) << s.name
            << std::right << s.bpmMin << "-" << s.bpmMax << " bpm\n";
    }

    out << "\nFeels (--set mood=N or NAME):\n";
    for (int i = 0; i < vlk::kNumMoods; ++i)
        out << "  " << i << "  " << vlk::kMoodNames[i] << "\n";

    out << "\nKeys (--key NAME):\n ";
    for (int i = 0; i < vlk::kNumKeys; ++i)
        out << " " << vlk::kKeyNames[i];
    out << "\n";

    out << "\nParameters (--set id=value, in the parameter's own units; choices by index or name):\n";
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
