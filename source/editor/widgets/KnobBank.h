#pragma once
// The SOUND panel's eight tabs and eight knobs: a tab shows one bank of eight
// parameters on the same knobs, rebinding each knob to its new parameter.

#include "editor/text/Texts.h"
#include "editor/widgets/Knob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class KnobBank
{
public:
    static constexpr int kNumKnobs = 8;
    static constexpr int kTabRadioGroup = 77;
    static constexpr float kDisabledAlpha = 0.3f;

    // Adds the tabs, labels and knobs to `parent` and shows bank 0.
    KnobBank(juce::AudioProcessorValueTreeState& state, juce::Component& parent);
    ~KnobBank();

    // Binds the knobs and labels to bank b (0..7); the tabs are not touched.
    void show(int bank);
    int currentBank() const noexcept { return bank; }
    // Tab texts in the language now in use.
    void applyLanguage();
    // From now on only what changes the notes can be turned: tabs of pages
    // that only shape the sound, and such knobs, stay disabled; shows the
    // first page that changes the notes.
    void showNotesOnly();
    bool notesOnly() const noexcept { return onlyNotes; }
    // Places tabs, labels and knobs (content units).
    void layout();

    juce::TextButton& tab(int i) { return tabs[static_cast<size_t>(i)]; }
    juce::Slider& knob(int i) { return knobs[static_cast<size_t>(i)]; }
    juce::Label& label(int i) { return labels[static_cast<size_t>(i)]; }

private:
    juce::AudioProcessorValueTreeState& state;
    std::array<juce::TextButton, lang::kNumBanks> tabs;
    std::array<vlkui::Knob, kNumKnobs> knobs;
    std::array<juce::Label, kNumKnobs> labels;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, kNumKnobs> attachments;
    int bank = 0;
    bool onlyNotes = false;

    JUCE_DECLARE_NON_COPYABLE(KnobBank)
};
