/*
 * Keeps the process's language in one bool, which flag() fills from the settings file on first
 * use. es(), toggle(), reload() and use() all work on that same bool, so a change made through one
 * editor shows in the next es() of another.
 */
#include "editor/text/Language.h"

#include <juce_data_structures/juce_data_structures.h>

namespace lang
{

namespace
{
constexpr const char* kKey = "lang";

bool readSetting()
{
    // An unreadable or malformed file reads as empty: English.
    juce::PropertiesFile props(file(), juce::PropertiesFile::Options());
    return props.getValue(kKey) == "es";
}

bool& flag()
{
    static bool spanish = readSetting();
    return spanish;
}
} // namespace

juce::File file()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Quorvan")
        .getChildFile("Velkor.settings");
}

bool es()
{
    return flag();
}

bool toggle()
{
    // On a first call flag() reads the file before the flip, so a stored "es" becomes English.
    bool& spanish = flag();
    spanish = ! spanish;
    juce::PropertiesFile props(file(), juce::PropertiesFile::Options());
    props.setValue(kKey, spanish ? "es" : "en");
    props.saveIfNeeded();
    return spanish;
}

bool reload()
{
    return flag() = readSetting();
}

void use(bool spanish)
{
    flag() = spanish;
}

} // namespace lang
