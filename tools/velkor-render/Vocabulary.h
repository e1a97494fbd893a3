#pragma once
// The names the tool understands, each in the forms musicians type them:
// styles, programs, keys, feels, parameter ids and choices. Names match in
// any letter case and with or without spaces and punctuation ("drill n
// bass", "DRILL-N-BASS"); a name that matches nothing gets the nearest one
// offered ("did you mean ...").

#include <juce_core/juce_core.h>

namespace vlk
{
struct ParamDef;
}

namespace vlkrender
{

// Letters and digits only, in lower case: "Drill N Bass" gives "drillnbass".
juce::String foldedName(const juce::String& name);

// The candidate a typo most likely meant, or empty when none is close.
juce::String closestName(const juce::String& typed, const juce::StringArray& candidates);

// " (did you mean 'X'?)" for the closest candidate, or empty.
juce::String didYouMean(const juce::String& typed, const juce::StringArray& candidates);

// Style index for its full name, short tag or index (0..14); -1 when unknown.
int styleIndexForName(const juce::String& name);
juce::StringArray styleNames(); // full names and short tags

// Program number for a number, a program's name, or "bank / name"; -1 when unknown.
int programIndexForName(const juce::String& name);
juce::StringArray programNames();

// Key index (0 = C .. 11 = B) for C, C#, Db, ..., with # or b (also the signs
// themselves); -1 when unknown.
int keyIndexForName(const juce::String& name);

// Feel (mood) index for its name or number; -1 when unknown.
int feelIndexForName(const juce::String& name);

// Row of the parameter table for an id in any letter case, "feel" included
// as the name users see for `mood`; -1 when unknown.
int parameterRowForId(const juce::String& id);
juce::StringArray parameterIds();

// Choice index for a choice's name or index; -1 when unknown.
int choiceIndexForName(const vlk::ParamDef& row, const juce::String& name);
juce::StringArray choiceNames(const vlk::ParamDef& row);

// A short form of a program's name for file names: its words joined, letters
// and digits only ("Dark Amen Rollers" gives "DarkAmenRollers").
juce::String programShortName(int program);

} // namespace vlkrender
