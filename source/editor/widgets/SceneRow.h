#pragma once
// The eight scene buttons "A" to "H": a click queues the scene for the next
// bar, a shift-click stores the current pattern in it. The row lights the
// current scene and fades the empty ones.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vlk
{
class Display;
}

class SceneRow
{
public:
    static constexpr int kNumScenes = 8;
    static constexpr float kEmptyAlpha = 0.55f;

    // `onScene(index, store)` runs for every click; store is true with shift held.
    SceneRow(juce::Component& parent, std::function<void(int, bool)> onScene);

    void layout();
    void setTooltip(const juce::String& tip);
    // Lights the current scene and fades the scenes that hold nothing.
    void refresh(const vlk::Display& display);

    juce::TextButton& button(int i) { return buttons[static_cast<size_t>(i)]; }

private:
    // A text button that passes the click's modifier keys on.
    struct SceneButton : juce::TextButton
    {
        std::function<void(const juce::ModifierKeys&)> onClickWithModifiers;
        using juce::TextButton::clicked;
        void clicked(const juce::ModifierKeys& mods) override
        {
            if (onClickWithModifiers)
                onClickWithModifiers(mods);
        }
    };

    std::array<SceneButton, kNumScenes> buttons;

    JUCE_DECLARE_NON_COPYABLE(SceneRow)
};
