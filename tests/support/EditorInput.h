#pragma once
// Drives the window's components the way a user does, and reads back what
// they asked of the engine. Header-only; for the window and view tests.

#include "plugin/VlkProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>
#include <vector>

namespace vlktest
{

// A left-button mouse event on `component` at `position` (its own coordinates),
// as JUCE hands one to mouseDown or mouseUp.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, position, now, 1, false);
}

// A press and release at one point.
inline void clickAt(juce::Component& component, juce::Point<float> position)
{
    component.mouseDown(mouseEventAt(component, position));
    component.mouseUp(mouseEventAt(component, position));
}

// The commands posted to the processor's engine and not yet run, in order.
// They are taken out of the ring without running, as if a block had dropped
// them; only while no audio block runs.
inline std::vector<vlk::Command> takePostedCommands(VlkProcessor& processor)
{
    auto& engine = processor.engine;
    std::vector<vlk::Command> commands;
    for (int r = engine.fifoRead.load(); r != engine.fifoWrite.load(); r = (r + 1) % vlk::Engine::kFifoSize)
        commands.push_back(engine.commandFifo[r]);
    engine.fifoRead.store(engine.fifoWrite.load());
    return commands;
}

// A command as (kind, a, b, c), which tests compare and print.
using CommandFields = std::tuple<int, int, int, int>;

inline CommandFields fields(const vlk::Command& c)
{
    return { c.kind, c.a, c.b, c.c };
}

inline CommandFields fields(vlk::CommandKind kind, int a = 0, int b = 0, int c = 0)
{
    return fields(vlk::Command::make(kind, a, b, c));
}

// The posted commands as fields, taken out of the ring as above.
inline std::vector<CommandFields> takePostedFields(VlkProcessor& processor)
{
    std::vector<CommandFields> out;
    for (const auto& c : takePostedCommands(processor))
        out.push_back(fields(c));
    return out;
}

} // namespace vlktest
