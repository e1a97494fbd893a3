#pragma once
// The window's language, shared by every editor of the process: English or
// Spanish, remembered in a small settings file of the user's.

#include <juce_core/juce_core.h>

namespace lang
{

// True for Spanish. Read from the settings file on the first call.
bool es();
// The settings file: <application data>/Quorvan/Velkor.settings.
juce::File file();
// Flips the language and saves the choice ("lang" = "es" or "en"); a failed
// save leaves the switch in place until the process ends. Returns the new flag.
bool toggle();
// Reads the settings file again (as the first call of es() does) and returns
// the flag. The window never calls it; tests and tools do.
bool reload();
// Sets the flag for this process only, without writing the settings file
// (the snapshot tool renders both languages this way).
void use(bool spanish);

} // namespace lang
