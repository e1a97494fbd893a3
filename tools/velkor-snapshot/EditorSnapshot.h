#pragma once
// Renders the plug-in window to images without a host: a processor, some
// audio blocks so the engine has a pattern and a status, the window at a
// given size and language, optionally with the quick guide or the program
// menu open.

#include "plugin/VlkProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlksnap
{

struct Shot
{
    int width = 1200;
    int height = 760;
    bool spanish = false;
    bool helpOpen = false;
    bool programMenuOpen = false;
    bool midiOutOpen = false;
    bool midiEdition = false; // names the file only: the processor decides the edition
};

// Prepares the processor as a host does (48 kHz, 512-sample blocks), loads a
// program and lets it settle.
void prepareProcessor(VlkProcessor& processor, int program);

// Runs `blocks` audio blocks of 512 samples, letting the message loop run
// between them (the parameter mirror and the window's timer).
void playBlocks(VlkProcessor& processor, int blocks);

// The window of `processor` drawn as `shot` asks; drives `blocksBefore`
// audio blocks between opening the window and drawing it.
juce::Image renderEditor(VlkProcessor& processor, const Shot& shot, int blocksBefore = 0);

// "editor-en-1200x760.png", "editor-es-help-1200x760.png",
// "editor-midi-en-midiout-1200x760.png", "editor-en-menu-1200x760.png", ...
juce::String fileName(const Shot& shot);

} // namespace vlksnap
