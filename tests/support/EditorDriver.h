#pragma once
// Opens the plug-in window on a real processor and drives it the way a user
// does: clicks delivered through the message loop, mouse gestures, the timer.
// Reads back what the window posted from the engine's command ring.
// Header-only; shared by the editor tests, benchmarks and tools.

#include "ProcessorDriver.h"

#include "editor/VlkEditor.h"
#include "plugin/VlkProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vlktest
{

// A processor prepared like a host does it, with its window open.
struct OpenEditor
{
    std::unique_ptr<VlkProcessor> processor;
    std::unique_ptr<VlkEditor> editor;

    explicit OpenEditor(bool prepareAudio = true, const vlk::Edition& edition = vlk::kInstrumentEdition)
    {
        processor = std::make_unique<VlkProcessor>(edition);
        if (prepareAudio)
        {
            prepare(*processor);
            settle();
        }
        open();
    }

    ~OpenEditor() { editor.reset(); }

    // Plays blocks and runs the message loop until the first summon's sounds
    // have reached the host parameters and nothing else is on its way.
    void settle()
    {
        for (int i = 0; i < 200; ++i)
        {
            render(*processor, 512, 512);
            runMessageLoop(5);
            if (processor->isSettled())
                break;
        }
    }

    void open() { editor.reset(dynamic_cast<VlkEditor*>(processor->createEditor())); }

    // Runs one audio block and then the editor's tick.
    void blockAndTick(int samples = 512)
    {
        render(*processor, samples, samples);
        editor->timerCallback();
    }
};

// Lets the message loop deliver what is waiting (button clicks arrive as
// posted messages).
inline void settleMessages(int ms = 30)
{
    runMessageLoop(ms);
}

// Clicks a button as a user would: JUCE delivers the click through the
// message loop, with the given modifier keys held.
inline void click(juce::Button& button, juce::ModifierKeys mods = {})
{
    const auto before = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods;
    button.triggerClick();
    settleMessages();
    juce::ModifierKeys::currentModifiers = before;
}

// The ring's write index; a command posted after this reading lands at it.
inline int ringWrite(const VlkProcessor& p)
{
    return p.engine.fifoWrite.load();
}

inline int postedSince(const VlkProcessor& p, int write)
{
    return (ringWrite(p) - write + vlk::Engine::kFifoSize) % vlk::Engine::kFifoSize;
}

inline vlk::Command postedAt(const VlkProcessor& p, int write)
{
    return p.engine.commandFifo[write % vlk::Engine::kFifoSize];
}

// A synthetic mouse event on `target`, pressed at `down` and now at `now`.
inline juce::MouseEvent mouseEvent(juce::Component& target, juce::Point<float> down, juce::Point<float> now,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto t = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), now, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &target, &target, t, down, t, 1,
                            down.getDistanceFrom(now) > 0.0f);
}

// The window drawn into an image at its present size.
inline juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

} // namespace vlktest
