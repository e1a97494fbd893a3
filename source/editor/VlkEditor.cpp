/*
 * Builds and wires the plug-in window: creates the controls, places them in one fixed coordinate
 * space and turns clicks into commands or processor calls. Controls tied to host parameters go
 * through attachments, while the action buttons post commands and the timer tick shows what the
 * engine made of them. Resizing changes only the transform on the content component, which holds
 * the controls and paints the background. A language switch rewrites captions in place and
 * rebuilds an open overlay. The constructor's order matters: controls first, then texts, then
 * size, then the timer.
 */
#include "editor/VlkEditor.h"

#include "editor/links/Links.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/text/Texts.h"
#include "editor/widgets/Knob.h"
#include "export/ExportNaming.h"
#include "plugin/ParamTable.h"
#include "plugin/Presets.h"
#include "plugin/VlkProcessor.h"

// One count for all windows in the process, raised in the constructor and lowered in the
// destructor.
std::atomic<int> VlkEditor::live { 0 };

namespace
{
// Item id = index + 1, as the parameter attachments expect for choices.
void fillChoices(juce::ComboBox& box, const char* paramId)
{
    const int row = vlk::paramIndex(paramId);
    // An id missing from the parameter table leaves the box empty.
    if (row < 0)
        return;
    const auto& def = vlk::kParams[row];
    for (int i = 0; i < def.numChoices; ++i)
        box.addItem(def.choices[i], i + 1);
}
} // namespace

// The three views must exist before anything sets the window's size, because resized() runs
// layOut, which dereferences them. applyLanguage renames items in the melody and keys boxes, so it
// has to follow buildRitual and buildLive.
VlkEditor::VlkEditor(VlkProcessor& p)
    : juce::AudioProcessorEditor(p), dragMidi(p, false), dragWav(p, true),
      scenes(
          content,
          [this](int i, bool store) { post(store ? vlk::CommandKind::StoreScene : vlk::CommandKind::QueueScene, i); }),
      bank(p.parameters, content), processor(p), tooltips(this, 700)
{
    ++live;
    // With the host stopped and not processing, the window still opens on the
    // pattern and the engine's state as they are.
    processor.runEngineWhileAudioIdle();
    setLookAndFeel(&lookAndFeel);
    // Content paints through this pointer: the status line and the choice of title both need it.
    content.editor = this;
    addAndMakeVisible(content);
    content.setBounds(0, 0, kWidth, kHeight);

    buildTopBar();
    buildRitual();

    eyeView = std::make_unique<EyeView>(p);
    gridView = std::make_unique<GridView>(p);
    padView = std::make_unique<PadView>(p);
    content.addAndMakeVisible(*eyeView);
    content.addAndMakeVisible(*gridView);
    content.addAndMakeVisible(*padView);

    buildLive();
    applyLanguage();
    // Runs after applyLanguage on purpose: it sets the two-language tooltips of the help and
    // donate buttons, which applyLanguage would overwrite.
    buildFooter();
    if (! makesSound())
        disableSoundControls();

    setResizable(true, true);
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    // With the window held to the content's proportions, the single scale computed in resized()
    // fills it without a leftover strip.
    getConstrainer()->setFixedAspectRatio(static_cast<double>(kWidth) / kHeight);
    setSize(kWidth, kHeight);
    layOut();
    // One tick by hand fills the status line and toggle states now instead of one timer interval
    // later.
    timerCallback();
    startTimer(kRefreshMs);
}

VlkEditor::~VlkEditor()
{
    // The timer stops first so that no tick meets a half-destroyed window. The overlays go next,
    // and the look-and-feel is detached before the member it points to is destroyed.
    stopTimer();
    help.reset();
    midiOut.reset();
    setLookAndFeel(nullptr);
    --live;
}

void VlkEditor::buildTopBar()
{
    presetBox.clear(juce::dontSendNotification);
    const char* lastBank = nullptr;
    for (int i = 0; i < vlk::kNumPresets; ++i)
    {
        const auto& row = vlk::kPresets[i];
        // A heading appears whenever the bank name differs from the previous row's, so presets of
        // one bank must be neighbours in the table or their heading repeats. Headings use no item
        // id, which keeps id = program + 1.
        if (lastBank == nullptr || juce::String(row.bank) != juce::String(lastBank))
            presetBox.addSectionHeading(row.bank);
        lastBank = row.bank;
        presetBox.addItem(row.name, i + 1);
    }
    // Quiet, so that opening a window does not load the current program again over the user's
    // changes.
    presetBox.setSelectedId(processor.getCurrentProgram() + 1, juce::dontSendNotification);
    presetBox.onChange = [this] {
        const int id = presetBox.getSelectedId();
        // Id 0 means nothing is selected; other ids are one above the program number.
        if (id >= 1)
        {
            notice.clear();
            processor.setCurrentProgram(id - 1);
        }
    };
    for (auto* c :
         std::initializer_list<juce::Component*> { &presetBox, &previousPreset, &nextPreset, &undo, &redo, &play })
        content.addAndMakeVisible(c);
    // Going back is a step of kNumPresets - 1 forward, which keeps the sum in stepProgram from
    // going negative: from program 0 it wraps to the last, from program 3 it gives 2.
    previousPreset.onClick = [this] { stepProgram(vlk::kNumPresets - 1); };
    nextPreset.onClick = [this] { stepProgram(1); };
    undo.onClick = [this] { post(vlk::CommandKind::Undo); };
    redo.onClick = [this] { post(vlk::CommandKind::Redo); };
    // The click flips the button at once and onClick then posts the command; timerCallback sets
    // the button again when the engine's playing state changes.
    play.setClickingTogglesState(true);
    play.setTooltip(lang::kTexts.playTip.get());
    // A window opened while the engine plays shows it playing.
    play.setToggleState(processor.display().playing(), juce::dontSendNotification);
    play.onClick = [this] { post(vlk::CommandKind::PlayStop); };

    const bool es = lang::es();
    dragMidi.setTooltip(lang::kTexts.dragMidiTip.in(es));
    dragWav.setTooltip(lang::kTexts.dragWavTip.in(es));
    content.addAndMakeVisible(dragMidi);
    content.addAndMakeVisible(dragWav);
}

void VlkEditor::buildRitual()
{
    // The items go in before the attachments are made, because an attachment selects the
    // parameter's current value as it is created and would find nothing in an empty box.
    fillChoices(styleA, "styleA");
    fillChoices(styleB, "styleB");
    fillChoices(feel, "mood");
    fillChoices(key, "key");
    for (auto* box : { &styleA, &styleB, &feel, &key })
        content.addAndMakeVisible(box);
    auto& state = processor.parameters;
    styleAAttachment = std::make_unique<ComboAttachment>(state, "styleA", styleA);
    styleBAttachment = std::make_unique<ComboAttachment>(state, "styleB", styleB);
    feelAttachment = std::make_unique<ComboAttachment>(state, "mood", feel);
    keyAttachment = std::make_unique<ComboAttachment>(state, "key", key);

    vlkui::styleKnob(fusion, 70);
    vlkui::styleKnob(chaos, 70);
    content.addAndMakeVisible(fusion);
    content.addAndMakeVisible(chaos);
    fusionAttachment = std::make_unique<SliderAttachment>(state, "fusion", fusion);
    chaosAttachment = std::make_unique<SliderAttachment>(state, "chaos", chaos);

    summon.getProperties().set(vlkui::kBigProperty, true);
    for (auto* b : { &summon, &diceDrums, &diceAcid, &diceMelody, &newSound, &diceAll })
        content.addAndMakeVisible(b);
    // These clicks only queue a command; the pattern and sound are not touched from here.
    summon.onClick = [this] { post(vlk::CommandKind::Summon); };
    diceDrums.onClick = [this] { post(vlk::CommandKind::DiceDrums); };
    diceAcid.onClick = [this] { post(vlk::CommandKind::DiceAcid); };
    diceMelody.onClick = [this] { post(vlk::CommandKind::DiceLead); };
    newSound.onClick = [this] { post(vlk::CommandKind::NewSound); };
    diceAll.onClick = [this] { post(vlk::CommandKind::AllDice); };

    // The shape has no attachment. It lives in this box alone, starts afresh with each window and
    // reaches the engine only as the argument of the Melody command: the second item, id 2, is
    // sent as 1.
    for (int i = 0; i < lang::kNumMelodyShapes; ++i)
        melodyShape.addItem(lang::kTexts.melodyShapes[i].get(), i + 1);
    melodyShape.setSelectedId(kMelodyShapeHook, juce::dontSendNotification);
    content.addAndMakeVisible(melodyShape);
    content.addAndMakeVisible(makeMelody);
    makeMelody.onClick = [this] {
        if (melodyShape.getSelectedId() >= 1)
            post(vlk::CommandKind::Melody, melodyShape.getSelectedId() - 1);
    };
}

void VlkEditor::buildLive()
{
    for (auto* b : { &nextPhrases, &try1, &try2, &try3, &keep })
        content.addAndMakeVisible(b);
    nextPhrases.onClick = [this] { post(vlk::CommandKind::NextPhrases); };
    // The zero-based argument is the same index timerCallback compares with audition.tryIndex to
    // light one of the three buttons.
    try1.onClick = [this] { post(vlk::CommandKind::Try, 0); };
    try2.onClick = [this] { post(vlk::CommandKind::Try, 1); };
    try3.onClick = [this] { post(vlk::CommandKind::Try, 2); };
    keep.onClick = [this] { post(vlk::CommandKind::Keep); };

    // These items come from the translated texts instead of the parameter's own choice list, so
    // their order must match the choices of "playTarget": value 3 selects the fourth item, id 4.
    for (int i = 0; i < 4; ++i)
        keysPlay.addItem(lang::kTexts.keysPlayTargets[i].get(), i + 1);
    content.addAndMakeVisible(keysPlay);
    keysPlayAttachment = std::make_unique<ComboAttachment>(processor.parameters, "playTarget", keysPlay);
    content.addAndMakeVisible(scaleLock);
    if (processor.parameters.getParameter("scaleLock") != nullptr)
        scaleLockAttachment = std::make_unique<ButtonAttachment>(processor.parameters, "scaleLock", scaleLock);
    content.addAndMakeVisible(keysTranspose);
    // No attachment keeps this switch in step, so its state is read once from the display when the
    // window is built and written back on each click.
    keysTranspose.setToggleState(processor.display().keysTranspose(), juce::dontSendNotification);
    keysTranspose.onClick = [this] { processor.setKeysTranspose(keysTranspose.getToggleState()); };
}

void VlkEditor::buildFooter()
{
    donateButton.setButtonText(lang::kTexts.donateButton.get());
    content.addAndMakeVisible(helpButton);
    // Added without being shown; the test on the donation page below decides whether it appears.
    content.addChildComponent(donateButton);
    content.addAndMakeVisible(languageButton);
    // No donation address in this build: no donate button.
    donateButton.setVisible(! links::donationPage().isEmpty());
    content.addAndMakeVisible(copyCode);
    content.addAndMakeVisible(pasteCode);
    copyCode.onClick = [this] { copyGrooveCode(); };
    pasteCode.onClick = [this] { pasteGrooveCode(); };
    helpButton.onClick = [this] { showHelp(); };
    donateButton.onClick = [] { links::open(links::donationPage()); };
    languageButton.onClick = [this] { toggleLanguage(); };
    content.addAndMakeVisible(midiOutButton);
    midiOutButton.onClick = [this] { showMidiOut(); };
    // Until the first switch these two speak both languages.
    helpButton.setTooltip(lang::kTexts.helpTipFirst.get());
    donateButton.setTooltip(lang::kTexts.donateTipFirst.get());
}

// Coordinates are in the unscaled kWidth by kHeight space and do not depend on the window's size.
// They pair with the panels and captions in paintBackground: the top bar, right-hand panel and
// footer all end at x 1180 (1118 + 62, 910 + 270, 1148 + 32).
void VlkEditor::layOut()
{
    presetBox.setBounds(480, 22, 300, 30);
    previousPreset.setBounds(448, 22, 30, 30);
    nextPreset.setBounds(782, 22, 30, 30);
    undo.setBounds(826, 22, 64, 30);
    redo.setBounds(894, 22, 64, 30);
    play.setBounds(966, 22, 76, 30);
    dragMidi.setBounds(1050, 22, 64, 30);
    dragWav.setBounds(1118, 22, 62, 30);

    styleA.setBounds(34, 108, 242, 28);
    styleB.setBounds(34, 142, 242, 28);
    fusion.setBounds(40, 190, 100, 88);
    chaos.setBounds(170, 190, 100, 88);
    feel.setBounds(34, 282, 150, 28);
    key.setBounds(190, 282, 86, 28);
    summon.setBounds(34, 318, 242, 48);
    diceDrums.setBounds(34, 374, 78, 30);
    diceAcid.setBounds(116, 374, 78, 30);
    diceMelody.setBounds(198, 374, 78, 30);
    newSound.setBounds(34, 408, 118, 30);
    diceAll.setBounds(158, 408, 118, 30);
    melodyShape.setBounds(34, 448, 130, 30);
    makeMelody.setBounds(168, 448, 108, 30);

    eyeView->setBounds(300, 66, 600, 200);
    gridView->setBounds(300, 270, 600, 226);
    padView->setBounds(918, 104, 254, 140);

    scenes.layout();
    nextPhrases.setBounds(922, 290, 80, 30);
    try1.setBounds(1006, 290, 36, 30);
    try2.setBounds(1046, 290, 36, 30);
    try3.setBounds(1086, 290, 36, 30);
    keep.setBounds(1124, 290, 48, 30);
    keysPlay.setBounds(922, 338, 250, 28);
    scaleLock.setBounds(922, 370, 120, 26);
    keysTranspose.setBounds(1046, 370, 130, 26);

    bank.layout();

    copyCode.setBounds(20, 720, 112, 20);
    pasteCode.setBounds(136, 720, 112, 20);
    midiOutButton.setBounds(252, 720, 96, 20);
    languageButton.setBounds(1080, 720, 34, 20);
    helpButton.setBounds(1118, 720, 26, 20);
    donateButton.setBounds(1148, 720, 32, 20);

    // Overlays exist only while open, so their slots may be empty here.
    if (help != nullptr)
        help->setBounds(0, 0, kWidth, kHeight);
    if (midiOut != nullptr)
        midiOut->setBounds(0, 0, kWidth, kHeight);
}

// getBoundsInParent includes the content's transform, so the area left out is the scaled one.
void VlkEditor::paint(juce::Graphics& g)
{
    // Only the strip the scaled content may leave uncovered.
    g.excludeClipRegion(content.getBoundsInParent());
    g.fillAll(vlkui::BG);
}

void VlkEditor::resized()
{
    // The smaller ratio keeps the whole content visible: 1.2 in width and 1.0 in height gives 1.0,
    // with a strip left at the right.
    scale = std::min(static_cast<float>(getWidth()) / kWidth, static_cast<float>(getHeight()) / kHeight);
    content.setTransform(juce::AffineTransform::scale(scale));
    layOut();
}

void VlkEditor::showBank(int b)
{
    bank.show(b);
}

void VlkEditor::applyLanguage()
{
    const bool es = lang::es();
    const auto& t = lang::kTexts;

    languageButton.setButtonText(t.languageButton.in(es));
    languageButton.setTooltip(t.languageTip.in(es));
    helpButton.setTooltip(t.helpTip.in(es));
    donateButton.setTooltip(t.donateTip.in(es));
    midiOutButton.setButtonText(t.midiOut.in(es));
    midiOutButton.setTooltip(t.midiOutTip.in(es));

    const std::pair<juce::Button*, const lang::Pair*> buttons[] = {
        { &undo, &t.undo },
        { &redo, &t.redo },
        { &play, &t.play },
        { &summon, &t.summon },
        { &diceDrums, &t.diceDrums },
        { &diceAcid, &t.diceAcid },
        { &diceMelody, &t.diceMelody },
        { &newSound, &t.newSound },
        { &diceAll, &t.diceAll },
        { &makeMelody, &t.makeMelody },
        { &nextPhrases, &t.nextPhrases },
        { &keep, &t.keep },
        { &scaleLock, &t.scaleLock },
        { &keysTranspose, &t.keysTranspose },
        { &copyCode, &t.copyCode },
        { &pasteCode, &t.pasteCode },
    };
    for (const auto& [button, text] : buttons)
        button->setButtonText(text->in(es));
    copyCode.setTooltip(t.copyCodeTip.in(es));
    pasteCode.setTooltip(t.pasteCodeTip.in(es));

    // A combo box only counts its item as selected while it shows that
    // item's text, so each renamed box selects its item again, quietly.
    const int shape = melodyShape.getSelectedId();
    for (int i = 0; i < lang::kNumMelodyShapes; ++i)
        melodyShape.changeItemText(i + 1, t.melodyShapes[i].in(es));
    melodyShape.setSelectedId(shape, juce::dontSendNotification);
    const int target = keysPlay.getSelectedId();
    for (int i = 0; i < 4; ++i)
        keysPlay.changeItemText(i + 1, t.keysPlayTargets[i].in(es));
    // A loud selection here would reach the attachment and count as a change of the host
    // parameter.
    keysPlay.setSelectedId(target, juce::dontSendNotification);
    bank.applyLanguage();
    scenes.setTooltip(t.sceneTip.in(es));

    if (help != nullptr)
    {
        // The slot has to be emptied first, since showOverlay returns at once when it is filled.
        help.reset();
        showHelp();
    }
    if (midiOut != nullptr)
    {
        midiOut.reset();
        showMidiOut();
    }

    // The next paint sees that the language differs from the cached image's and draws the
    // background again.
    content.repaint();
    repaint();
    for (auto* child : content.getChildren())
        child->repaint();
}

void VlkEditor::toggleLanguage()
{
    // The switch comes first because applyLanguage reads the current language.
    lang::toggle();
    applyLanguage();
}

// A panel over the whole content, held in `slot`; its close action empties
// the slot once the click that asked for it has finished.
template <typename Panel, typename... Args>
void VlkEditor::showOverlay(std::unique_ptr<Panel> VlkEditor::*slot, Args&... args)
{
    auto& panel = this->*slot;
    // Asking again while the panel is open does nothing.
    if (panel != nullptr)
        return;
    // Becomes null when the window is deleted, so a close still waiting in the message queue then
    // finds no editor and does nothing.
    juce::Component::SafePointer<VlkEditor> self(this);
    // Resetting the slot directly would delete the panel inside its own click handler. The queued
    // lambda holds its own copies of self and slot, so it does not depend on the panel's stored
    // callback.
    panel = std::make_unique<Panel>(args..., [self, slot] {
        juce::MessageManager::callAsync([self, slot] {
            if (auto* editor = self.getComponent())
                (editor->*slot).reset();
        });
    });
    content.addAndMakeVisible(*panel);
    // Needed here because layOut places an overlay only if it is already open when layOut runs.
    panel->setBounds(0, 0, kWidth, kHeight);
    panel->toFront(true);
}

void VlkEditor::showHelp()
{
    showOverlay(&VlkEditor::help);
}

void VlkEditor::showMidiOut()
{
    showOverlay(&VlkEditor::midiOut, processor);
}

bool VlkEditor::makesSound() const noexcept
{
    return processor.getEdition().makesSound;
}

void VlkEditor::disableSoundControls()
{
    // Disabled controls ignore clicks, and the shared alpha makes them look like the dimmed knobs.
    // Nothing here turns them back on; the constructor calls this once.
    for (auto* c : std::initializer_list<juce::Component*> { &newSound, &dragWav })
    {
        c->setEnabled(false);
        c->setAlpha(KnobBank::kDisabledAlpha);
    }
    bank.showNotesOnly();
}

bool VlkEditor::isInterestedInFileDrag(const juce::StringArray& files)
{
    // One acceptable file is enough to take the whole drag; filesDropped applies the same test
    // again to skip the others.
    for (const auto& f : files)
        if (vlkexport::isMidiFileName(f) && juce::File::isAbsolutePath(f))
            return true;
    return false;
}

void VlkEditor::filesDropped(const juce::StringArray& files, int, int)
{
    for (const auto& f : files)
    {
        // Only whole paths to MIDI files; the drop position plays no part.
        if (! vlkexport::isMidiFileName(f) || ! juce::File::isAbsolutePath(f))
            continue;
        // juce::File expects an absolute path, hence the test above. Only the first match is
        // imported: dropping a.wav, b.mid and c.mid loads b.mid.
        processor.importMidiFile(juce::File(f));
        repaint();
        return;
    }
}
