#pragma once
// The plug-in window: one 1200 x 760 layout in content units, scaled as a
// whole with the window. Generator controls on the left (RITUAL), the eye and
// the pattern grid in the centre, the performance controls on the right
// (LIVE), eight bank knobs below (SOUND), the preset menu and transport on
// top and the language, help and donation buttons in the footer.
//
// The window reads the engine only through the processor's display view and
// acts on it through commands, the program interface, the parameters and the
// KEYS TRANSPOSE switch.

#include "editor/look/LnF.h"
#include "editor/panels/HelpPanel.h"
#include "editor/panels/MidiOutPanel.h"
#include "editor/views/EyeView.h"
#include "editor/views/GridView.h"
#include "editor/views/PadView.h"
#include "editor/widgets/DragMidiButton.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/KnobBank.h"
#include "editor/widgets/SceneRow.h"
#include "core/Pattern.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class VlkProcessor;

class VlkEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget, public juce::Timer
{
public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 760;
    static constexpr int kMinWidth = 720, kMinHeight = 456;
    static constexpr int kMaxWidth = 2400, kMaxHeight = 1520;
    static constexpr int kRefreshMs = 33;
    static constexpr int kMelodyShapeHook = 6;

    explicit VlkEditor(VlkProcessor& p);
    ~VlkEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;
    // The eye, the grid and the pads, which the timer repaints every tick.
    std::array<juce::Component*, 3> liveViews() const noexcept
    {
        return { eyeView.get(), gridView.get(), padView.get() };
    }

    // Binds the SOUND knobs to bank b (0..7).
    void showBank(int bank);
    // Sets every text held by a component in the language now in use.
    void applyLanguage();
    // Opens the quick guide unless it is open.
    void showHelp();
    // Opens the MIDI OUT panel unless it is open.
    void showMidiOut();

    // The scale of the content: min(width / 1200, height / 760).
    float contentScale() const noexcept { return scale; }
    const juce::String& statusText() const noexcept { return status; }
    HelpPanel* helpPanel() const noexcept { return help.get(); }
    MidiOutPanel* midiOutPanel() const noexcept { return midiOut.get(); }
    // False in the MIDI edition, whose window leaves the sound alone.
    bool makesSound() const noexcept;
    int currentBank() const noexcept { return bank.currentBank(); }

    // Editors alive in this process (a leak check for hosts that open and
    // close the window many times).
    static int liveCount() noexcept { return live.load(); }

    // Everything visible is a child of the content, which paints the
    // background, panels, captions and status line.
    class Content : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
        VlkEditor* editor = nullptr;

    private:
        // Above this pixel scale the background is painted directly instead
        // of from a cached image (which would pass 11 MB).
        static constexpr float kMaxCachedScale = 2.0f;
        void paintBackground(juce::Graphics& g, bool spanish) const;
        juce::Image background;
        float backgroundScale = 0.0f;
        bool backgroundSpanish = false;
    };

    // ---- controls, public so that tests and the snapshot tool can drive them
    vlkui::LnF lookAndFeel;
    Content content;

    juce::ComboBox presetBox;
    juce::TextButton previousPreset { "<" }, nextPreset { ">" }, undo, redo, play;
    DragMidiButton dragMidi, dragWav;

    juce::ComboBox styleA, styleB, feel, key;
    vlkui::Knob fusion, chaos;
    juce::TextButton summon, diceDrums, diceAcid, diceMelody, newSound, diceAll;
    juce::ComboBox melodyShape;
    juce::TextButton makeMelody;

    // The three live views.
    std::unique_ptr<EyeView> eyeView;
    std::unique_ptr<GridView> gridView;
    std::unique_ptr<PadView> padView;

    SceneRow scenes;
    juce::TextButton nextPhrases, try1 { "1" }, try2 { "2" }, try3 { "3" }, keep;
    juce::ComboBox keysPlay;
    juce::ToggleButton scaleLock, keysTranspose;

    KnobBank bank;

    juce::TextButton helpButton { "?" }, donateButton, languageButton, midiOutButton;
    // Groove codes: the groove playing now to the system clipboard, and the
    // clipboard's code into the engine.
    juce::TextButton copyCode, pasteCode;

    // Shows `text` in the status line for a few seconds, or until the engine
    // has something new to say.
    void showNotice(const juce::String& text);
    void copyGrooveCode();
    void pasteGrooveCode();

private:
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void buildTopBar();
    void buildRitual();
    void buildLive();
    void buildFooter();
    void layOut();
    void post(vlk::CommandKind kind, int a = 0);
    void stepProgram(int delta);
    void toggleLanguage();
    // The MIDI edition makes no sound: what only shapes the sound is disabled.
    void disableSoundControls();
    template <typename Panel, typename... Args>
    void showOverlay(std::unique_ptr<Panel> VlkEditor::*slot, Args&... args);

    VlkProcessor& processor;
    std::unique_ptr<ComboAttachment> styleAAttachment, styleBAttachment, feelAttachment, keyAttachment;
    std::unique_ptr<SliderAttachment> fusionAttachment, chaosAttachment;
    std::unique_ptr<ComboAttachment> keysPlayAttachment;
    std::unique_ptr<ButtonAttachment> scaleLockAttachment;
    std::unique_ptr<HelpPanel> help;
    std::unique_ptr<MidiOutPanel> midiOut;
    bool enginePlaying = false; // the engine's transport as the window last saw it
    juce::TooltipWindow tooltips;
    juce::String status;
    juce::String notice;
    juce::uint32 noticeEnds = 0;               // millisecond counter
    const char* noticeEngineMessage = nullptr; // what the engine said when the notice began
    float scale = 1.0f;

    static std::atomic<int> live;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VlkEditor)
};
