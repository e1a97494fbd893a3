#pragma once
// Every text the window shows in English and Spanish, in one table. Parameter,
// style, feel, key and preset names and the engine's status messages stay
// English and are not here; the views keep their own texts beside this table.

#include "editor/text/Language.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace lang
{

// One text in both languages, as UTF-8.
struct Pair
{
    const char* en;
    const char* sp;

    // The text in the language now in use.
    juce::String get() const { return in(es()); }
    juce::String in(bool spanish) const { return juce::String::fromUTF8(spanish ? sp : en); }
};

constexpr int kNumMelodyShapes = 8;
constexpr int kNumBanks = 8;
constexpr int kNumHelpRows = 8;
// What can be wrong with a pasted groove code, in the order of
// vlk::code::Problem after None.
constexpr int kNumCodeProblems = 8;

struct Texts
{
    // top bar
    Pair undo, redo, play, playTip;
    // drag-out buttons: their faces and tooltips
    Pair dragMidi, dragWav, dragMidiTip, dragWavTip;
    // ritual panel
    Pair summon, diceDrums, diceAcid, diceMelody, newSound, diceAll, makeMelody;
    Pair melodyShapes[kNumMelodyShapes];
    Pair fusionCaption, chaosCaption;
    // live panel
    Pair sceneTip, nextPhrases, keep, keysPlayCaption, scaleLock, keysTranspose;
    Pair keysPlayTargets[4];
    Pair keyLabHint;
    // sound panel
    Pair soundPanel;
    Pair bankNames[kNumBanks];
    // footer
    Pair languageButton, languageTip, helpTip, donateTip, helpTipFirst, donateTipFirst, donateButton;
    // help panel
    Pair helpTitle, manualButton, sourceButton, helpDonateButton, helpClose, helpNote;
    Pair helpNames[kNumHelpRows];
    Pair helpLines[kNumHelpRows];
    // MIDI OUT panel and its footer button
    Pair midiOut, midiOutTip, midiOutNote, midiOutChannelOff, followHost, followHostNote;
    // the MIDI edition's SOUND panel
    Pair noSoundNote;
    // the stand-alone application
    Pair noAudioDevice;
    // groove codes: the two footer buttons, their tooltips, and what the
    // status line says after each
    Pair copyCode, pasteCode, copyCodeTip, pasteCodeTip;
    Pair codeCopied, codePasted, codeBusy;
    Pair codeProblems[kNumCodeProblems];
};

extern const Texts kTexts;

// Texts the two languages share.
inline constexpr const char* kTitle = "VELKOR";
inline constexpr const char* kMidiEditionTitle = "VELKOR MIDI";
inline constexpr const char* kTagline = "ACID  \xc2\xb7  BREAKS  \xc2\xb7  RITUALS  \xc2\xb7  WARPED FUNK";
inline constexpr const char* kRitualPanel = "RITUAL";
inline constexpr const char* kLivePanel = "LIVE";

// Every pair of the table, in declaration order, for checks that must see
// every text. A text added to Texts is added to this list in Texts.cpp too.
const std::vector<const Pair*>& allPairs();

} // namespace lang
