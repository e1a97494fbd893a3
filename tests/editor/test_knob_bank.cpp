// The SOUND tabs rebind the same eight knobs to another bank of parameters.

#include "EditorDriver.h"

#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

namespace
{
// Reads the value in the parameter's own units, not scaled to 0..1. The id must exist, because an
// unknown one gives a null pointer that is dereferenced here.
float plain(VlkProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue(id)->load();
}
} // namespace

TEST(EditorKnobBank, EveryTabRelabelsAndRebindsTheKnobs)
{
    vlktest::OpenEditor w;
    auto& bank = w.editor->bank;
    // Counts down because the window opens on bank 0: starting at 7 makes every click a real
    // change of bank, bank 0 included.
    for (int b = 7; b >= 0; --b)
    {
        vlktest::click(bank.tab(b));
        ASSERT_EQ(w.editor->currentBank(), b);
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(bank.tab(t).getToggleState(), t == b) << "tab " << t;
        for (int i = 0; i < 8; ++i)
        {
            // The table holds the banks one after another, eight rows each, so knob 0 of tab 5 is
            // row 40.
            const auto& row = vlk::kParams[8 * b + i];
            EXPECT_EQ(bank.label(i).getText(), juce::String(row.name).toUpperCase()) << row.id;
            EXPECT_DOUBLE_EQ(bank.knob(i).getMinimum(), row.min) << row.id;
            EXPECT_DOUBLE_EQ(bank.knob(i).getMaximum(), row.max) << row.id;
            EXPECT_DOUBLE_EQ(bank.knob(i).getDoubleClickReturnValue(), row.def) << row.id;
        }
    }
}

TEST(EditorKnobBank, FxTabShowsTheEchoAndCrushKnobs)
{
    vlktest::OpenEditor w;
    vlktest::click(w.editor->bank.tab(5));
    const char* labels[] = { "ECHO HEADS",  "ECHO TIME",   "ECHO REPEATS", "TAPE WOW",
                             "REVERB SIZE", "REVERB DAMP", "BIT CRUSH",    "RATE CRUSH" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w.editor->bank.label(i).getText(), labels[i]);
    EXPECT_DOUBLE_EQ(w.editor->bank.knob(0).getDoubleClickReturnValue(), 7.0);
}

TEST(EditorKnobBank, AKnobDrivesOnlyTheParameterOfTheBankShown)
{
    vlktest::OpenEditor w;
    auto& knob = w.editor->bank.knob(1); // drive, then drum pitch
    const float driveBefore = plain(*w.processor, "drive");
    const float pitchBefore = plain(*w.processor, "drumPitch");

    // Switching banks leaves every parameter of the old bank as it was.
    std::vector<float> bank0;
    // Taken before the switch. Rebinding gives the knobs new ranges and values, and an attachment
    // left over from the old bank could write those into its parameters.
    for (int i = 0; i < 8; ++i)
        bank0.push_back(plain(*w.processor, vlk::kParams[i].id));
    vlktest::click(w.editor->bank.tab(2));
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(plain(*w.processor, vlk::kParams[i].id), bank0[static_cast<size_t>(i)]) << vlk::kParams[i].id;

    // Knob 1 of bank 2 is row 17, drumPitch. The synchronous notification makes the attachment
    // write before this call returns, so the parameter can be read straight away.
    knob.setValue(knob.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plain(*w.processor, "drumPitch"), static_cast<float>(knob.getMaximum()));
    EXPECT_FLOAT_EQ(plain(*w.processor, "drive"), driveBefore) << "a second attachment still writes drive";
    // Had the pitch already stood at its maximum, the check against the maximum would have proved
    // nothing.
    EXPECT_NE(plain(*w.processor, "drumPitch"), pitchBefore);

    // Host automation of the old parameter no longer moves the knob.
    const double shown = knob.getValue();
    w.processor->setParameterNotifying("drive", 0.9f);
    vlktest::settleMessages(); // attachments follow parameters asynchronously
    EXPECT_DOUBLE_EQ(knob.getValue(), shown);
}

TEST(EditorKnobBank, DoubleClickValueAndChoiceParametersStepOnTheKnob)
{
    vlktest::OpenEditor w;
    vlktest::click(w.editor->bank.tab(5)); // FX: echoHeads is a choice of 8
    auto& heads = w.editor->bank.knob(0);
    EXPECT_DOUBLE_EQ(heads.getInterval(), 1.0);
    // Between two choices on purpose: with an interval of 1 the knob snaps 2.4 to 2 before the
    // parameter gets it.
    heads.setValue(2.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plain(*w.processor, "echoHeads"), 2.0f);
    EXPECT_TRUE(heads.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(heads.getDoubleClickReturnValue(), 7.0);
}
