#include "editor/text/Language.h"

#include <juce_data_structures/juce_data_structures.h>

namespace lang
{

namespace
{
constexpr const char* kKey = "lang";

bool& flag()
{
    static bool spanish = [] {
        juce::PropertiesFile props(file(), juce::PropertiesFile::Options());
        return props.getValue(kKey) == "es";
    }();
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
    bool& spanish = flag();
    spanish = ! spanish;
    juce::PropertiesFile props(file(), juce::PropertiesFile::Options());
    props.setValue(kKey, spanish ? "es" : "en");
    props.saveIfNeeded();
    return spanish;
}

} // namespace lang
