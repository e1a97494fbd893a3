#pragma once
// The pages the window opens in the system browser: the user manual, which
// ships inside the plug-in and is written to the user's application-data
// folder when first opened, and the source and donation pages, whose
// addresses are build settings (empty unless the build names them).

#include <juce_core/juce_core.h>

#include <functional>

namespace links
{

// A build's address as a URL when it is a plain http(s) address, else an
// empty URL: anything else (a file, a command scheme, stray quotes) is never
// opened.
juce::URL webAddress(const juce::String& text);

// The address of the source page, or an empty URL when the build gives none
// or gives one that is not a plain http(s) address.
juce::URL sourcePage();
// The same for the donation page.
juce::URL donationPage();

// Where the manual in the given language is written:
// <application data>/Quorvan/Velkor/manual-en.html or manual-es.html.
juce::File manualFile(bool spanish);
// Writes the embedded manual to manualFile() unless an identical copy is
// already there (through a temporary file and a rename, so a half-written page
// never replaces a whole one). Returns the file, or a default File when it
// could not be written.
juce::File writeManual(bool spanish);

// Opens the manual in the window's current language. False when it could
// not be written or opened.
bool openManual();
// Opens a page; an empty URL does nothing and returns false.
bool open(const juce::URL& page);

// What opens a page; the default launches the system browser. Tests put a
// recorder here so no browser starts.
using Opener = std::function<bool(const juce::URL&)>;
void setOpener(Opener opener);

} // namespace links
