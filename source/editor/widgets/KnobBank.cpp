/*
 * Shows one bank of the parameter table at a time on a shared set of knobs, through slider
 * attachments that show() replaces at each bank change. A tab click leads to show(), but show()
 * moves no tab, so code that changes the bank itself also sets the tab's toggle. Once
 * showNotesOnly() has set its flag, each later show() disables and fades the knobs that do not
 * shape notes.
 */
#include "editor/widgets/KnobBank.h"

#include "editor/look/Fonts.h"
#include "editor/widgets/Knob.h"
#include "plugin/Edition.h"
#include "plugin/ParamTable.h"

KnobBank::KnobBank(juce::AudioProcessorValueTreeState& s, juce::Component& parent) : state(s)
{
    for (int i = 0; i < lang::kNumBanks; ++i)
    {
        auto& t = tab(i);
        t.setRadioGroupId(kTabRadioGroup);
        t.setClickingTogglesState(true);
        t.onClick = [this, i] { show(i); };
        parent.addAndMakeVisible(t);
    }
    for (int i = 0; i < kNumKnobs; ++i)
    {
        vlkui::styleKnob(knob(i), 110);
        knob(i).setDoubleClickReturnValue(true, 0.0);
        parent.addAndMakeVisible(knob(i));
        label(i).setJustificationType(juce::Justification::centred);
        label(i).setFont(vlkui::Fonts::get().text(16.0f, true));
        parent.addAndMakeVisible(label(i));
    }
    tab(0).setToggleState(true, juce::dontSendNotification);
    show(0);
    applyLanguage();
    layout();
}

KnobBank::~KnobBank()
{
    // An attachment refers to its knob, so the bindings are dropped while the knobs still exist.
    for (auto& a : attachments)
        a.reset();
}

void KnobBank::show(int b)
{
    // An index out of range leaves the present bank and its bindings in place.
    if (b < 0 || b >= lang::kNumBanks)
        return;
    bank = b;
    for (int i = 0; i < kNumKnobs; ++i)
    {
        // The table is flat, bank after bank: with eight parameters per bank, knob 3 of bank 2 is
        // row 19.
        const auto& row = vlk::kParams[b * vlk::kParamsPerBank + i];
        // The old binding goes first: binding the new parameter resets the
        // knob's range and value, which the old one would write back to its
        // own parameter.
        attachments[static_cast<size_t>(i)].reset();
        attachments[static_cast<size_t>(i)] =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(state, row.id, knob(i));
        label(i).setText(juce::String(row.name).toUpperCase(), juce::dontSendNotification);
        // A double-click, or a single click with Alt held, returns the knob to this parameter's
        // default.
        knob(i).setDoubleClickReturnValue(true, static_cast<double>(row.def), juce::ModifierKeys::altModifier);
        const bool usable = ! onlyNotes || vlk::shapesNotes(row.id);
        knob(i).setEnabled(usable);
        knob(i).setAlpha(usable ? 1.0f : kDisabledAlpha);
        label(i).setAlpha(usable ? 1.0f : kDisabledAlpha);
    }
}

namespace
{
// One parameter that shapes notes is enough to keep the whole page reachable.
bool pageShapesNotes(int b)
{
    for (int i = 0; i < vlk::kParamsPerBank; ++i)
        if (vlk::shapesNotes(vlk::kParams[b * vlk::kParamsPerBank + i].id))
            return true;
    return false;
}
} // namespace

void KnobBank::showNotesOnly()
{
    onlyNotes = true;
    int first = -1;
    for (int i = 0; i < lang::kNumBanks; ++i)
    {
        const bool usable = pageShapesNotes(i);
        tab(i).setEnabled(usable);
        tab(i).setAlpha(usable ? 1.0f : kDisabledAlpha);
        if (usable && first < 0)
            first = i;
    }
    if (first < 0)
        return;
    tab(first).setToggleState(true, juce::dontSendNotification);
    // Needed even if this bank is already on show, because show() is what applies the restriction
    // to the knobs.
    show(first);
}

void KnobBank::applyLanguage()
{
    for (int i = 0; i < lang::kNumBanks; ++i)
        tab(i).setButtonText(juce::String(i + 1) + " " + lang::kTexts.bankNames[i].get());
}

void KnobBank::layout()
{
    for (int i = 0; i < lang::kNumBanks; ++i)
        tab(i).setBounds(110 + 132 * i, 514, 128, 26);
    for (int i = 0; i < kNumKnobs; ++i)
    {
        // Label and knob share a centre line: for column 0 that is 26 + 70 = 36 + 60 = 96. The
        // last label ends at 1160.
        label(i).setBounds(26 + 142 * i, 544, 140, 20);
        knob(i).setBounds(36 + 142 * i, 566, 120, 112);
    }
}
