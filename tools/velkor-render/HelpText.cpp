/*
 * Builds the --help text and the list of option names from the entries optionTable() returns, so a
 * new entry in an existing group shows up in both without an edit here. helpText() joins
 * hand-broken prose with one generated block per option group; optionLines() makes such a block
 * and has wrapped() break the help strings to fit the right-hand column. Hidden options are left
 * out of both results.
 */
#include "OptionTable.h"

namespace vlkrender
{

namespace
{

// Help strings start at this column, which leaves 80 - 22 = 58 characters for their text.
constexpr int kOptionColumn = 22;
constexpr int kLineWidth = 80;

// The words of `text` in lines of at most `width` characters.
juce::StringArray wrapped(const juce::String& text, int width)
{
    juce::StringArray words, lines;
    // No quote characters are given, so a quoted phrase may break across lines; runs of spaces
    // yield empty tokens, which the next line drops.
    words.addTokens(text, " ", "");
    words.removeEmptyStrings();
    juce::String line;
    for (const auto& word : words)
    {
        // The 1 is the joining space: at width 58 a line of 50 characters takes a word of 7 but
        // not one of 8. A word longer than the width gets a line of its own, unbroken, and the
        // test for an empty line keeps a blank line from going before it.
        if (line.isNotEmpty() && line.length() + 1 + word.length() > width)
        {
            lines.add(line);
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    if (line.isNotEmpty())
        lines.add(line);
    return lines;
}

juce::String optionLines(OptionGroup group)
{
    juce::String text;
    for (const auto& option : optionTable())
    {
        if (option.group != group || option.hidden)
            continue;
        auto head = "  " + juce::String(option.name)
                    + (option.valueName != nullptr ? " " + juce::String(option.valueName) : "");
        // "  --seed S" has 10 characters and is padded to 22. A head of 22 or more would leave no
        // gap before the help, so it keeps its own line and the help starts on the next, indented
        // to the column.
        head = head.length() < kOptionColumn ? head.paddedRight(' ', kOptionColumn)
                                             : head + "\n" + juce::String::repeatedString(" ", kOptionColumn);
        const auto lines = wrapped(option.help, kLineWidth - kOptionColumn);
        text += head + lines.joinIntoString("\n" + juce::String::repeatedString(" ", kOptionColumn)) + "\n";
    }
    return text;
}

} // namespace

juce::StringArray optionNames()
{
    juce::StringArray names;
    for (const auto& option : optionTable())
        if (! option.hidden)
            names.add(option.name);
    return names;
}

// A group appears only through its own optionLines() call here. The later literals open with a
// line break, which makes the blank line after each block.
juce::String helpText()
{
    return juce::String(R"(velkor-render: renders Velkor patterns to seamless WAV loops and MIDI files,
with the plug-in's own engine, programs and exporters.

Usage:
  velkor-render WHAT [options] --wav FILE [--midi FILE]   a loop and MIDI file
  velkor-render WHAT [options] --midi FILE                the MIDI file alone
  velkor-render WHAT [options] --midi-tracks FILE         a track per part
  velkor-render WHAT [options] --seeds A..B --out-dir DIR a loop pack
  velkor-render --list [--json] | --help | --version
WHAT is --program N|NAME, or
        --style-a NAME [--style-b NAME] [--fusion F] [--chaos F], or
        --code CODE.
One of --wav, --midi and --midi-tracks is enough; give more for more files.

What to render:
)") + optionLines(OptionGroup::What)
           + R"(
  Seeds: without --seed a program generates from its own seed, as in a host, and
  a style render as a freshly loaded Velkor does on its first SUMMON with these
  settings; either way the same loop every time. --seed S picks another pattern
  from the same settings; --seeds A..B renders one per seed.

  Tempo and length: a summon picks the pattern's tempo within its styles' tempo
  ranges (see --list); without --bpm the loop plays at that tempo. The loop is
  as long as the pattern's longest track (16 to 64 sixteenth notes).

Where to write:
)" + optionLines(OptionGroup::Where)
           + R"(
How:
)" + optionLines(OptionGroup::How)
           + R"(
Other:
)" + optionLines(OptionGroup::Other)
           + R"(
A pack reports its progress on standard error: loops done, time elapsed and
time left, on one line rewritten in a terminal, one line per loop otherwise.
A single render prints one line about its loop when standard error is a
terminal.

Exit status: 0 when every file was written; 2 for a bad argument, a groove code
that cannot be read included (a one-line error names it; nothing is written);
1 when a file could not be written (the error says why) or the settings did not
settle. Files are written through a temporary file, so an existing file is
replaced only by a complete new one, and keeps its permissions.

The manual: man velkor-render.
)";
}

} // namespace vlkrender
