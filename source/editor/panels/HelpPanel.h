#pragma once
// The quick guide: a veil over the whole window with a box of eight one-line
// sections in the window's language, links to the manual, the source and the
// donation page, and a close button. A click on the veil closes it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class HelpPanel : public juce::Component
{
public:
    static constexpr int kBoxWidth = 680;
    static constexpr int kBoxHeight = 470;

    explicit HelpPanel(std::function<void()> onClose);
    ~HelpPanel() override;

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The box, centred in the panel.
    juce::Rectangle<int> box() const;

    juce::TextButton& manualButton() { return manual; }
    juce::TextButton& sourceButton() { return source; }
    juce::TextButton& closeButton() { return close; }
    juce::TextButton& donateButton() { return donate; }

private:
    std::function<void()> onClose;
    juce::TextButton manual, source, close, donate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HelpPanel)
};
