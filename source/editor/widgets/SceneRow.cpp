/*
 * Builds the lettered scene buttons inside a parent and reports their clicks, with the scene's
 * index, through one callback. A click does not change the lighting; refresh() sets it from the
 * engine's display.
 */
#include "editor/widgets/SceneRow.h"

#include "engine/Display.h"

SceneRow::SceneRow(juce::Component& parent, std::function<void(int, bool)> onScene)
{
    for (int i = 0; i < kNumScenes; ++i)
    {
        auto& b = buttons[static_cast<size_t>(i)];
        b.setButtonText(juce::String::charToString(static_cast<juce::juce_wchar>('A' + i)));
        // Each button keeps its own copy of the callback, which is called unchecked and so must
        // not be empty.
        b.onClickWithModifiers = [onScene, i](const juce::ModifierKeys& mods) { onScene(i, mods.isShiftDown()); };
        parent.addAndMakeVisible(b);
    }
    layout();
}

void SceneRow::layout()
{
    for (int i = 0; i < kNumScenes; ++i)
        button(i).setBounds(922 + 31 * i, 252, 29, 28);
}

void SceneRow::setTooltip(const juce::String& tip)
{
    for (auto& b : buttons)
        b.setTooltip(tip);
}

void SceneRow::refresh(const vlk::Display& display)
{
    const int current = display.currentScene();
    for (int i = 0; i < kNumScenes; ++i)
    {
        auto& b = button(i);
        b.setToggleState(current == i, juce::dontSendNotification);
        // The current scene keeps full opacity even when it is empty.
        b.setAlpha(display.sceneUsed(i) || current == i ? 1.0f : kEmptyAlpha);
    }
}
