// What the window does on its 33 ms tick and how its buttons reach the
// engine: commands through the processor's ring, programs through the
// processor's program interface, groove codes through the system clipboard.

#include "editor/VlkEditor.h"

#include "editor/text/Texts.h"
#include "plugin/Presets.h"
#include "plugin/VlkProcessor.h"

#include <cmath>
#include <cstring>

void VlkEditor::post(vlk::CommandKind kind, int a)
{
    // A full ring drops the command; that click does nothing.
    processor.postCommand(vlk::Command::make(kind, a));
    // What the engine says about this click matters more than an older notice.
    notice.clear();
}

void VlkEditor::stepProgram(int delta)
{
    const int p = processor.getCurrentProgram();
    notice.clear();
    processor.setCurrentProgram((p + delta) % vlk::kNumPresets);
    presetBox.setSelectedId(processor.getCurrentProgram() + 1, juce::dontSendNotification);
}

namespace
{
constexpr juce::uint32 kNoticeMs = 3000;
static_assert(static_cast<int>(vlk::code::Problem::Damaged) == lang::kNumCodeProblems,
              "one text for every problem a pasted code can have");

// "<message>  ·  <bpm> BPM", the tempo truncated toward zero.
juce::String statusLine(const vlk::Display& d)
{
    const char* message = d.message();
    const float bpm = d.bpm();
    const long long tempo = std::isfinite(bpm) ? static_cast<long long>(bpm) : 0;
    return juce::String::fromUTF8(message != nullptr ? message : "") + juce::String::fromUTF8("  \xc2\xb7  ")
           + juce::String(tempo) + " BPM";
}
} // namespace

void VlkEditor::timerCallback()
{
    for (auto* view : liveViews())
        if (view != nullptr)
            view->repaint();

    const auto& d = processor.display();
    scenes.refresh(d);

    // The transport also moves without a click (FOLLOW HOST): show where it went.
    if (d.playing() != enginePlaying)
    {
        enginePlaying = d.playing();
        play.setToggleState(enginePlaying, juce::dontSendNotification);
    }
    if (midiOut != nullptr)
        midiOut->refresh();

    const auto audition = d.audition();
    juce::TextButton* tries[] = { &try1, &try2, &try3 };
    for (int k = 0; k < 3; ++k)
        tries[k]->setToggleState(audition.ready && audition.tryIndex == k, juce::dontSendNotification);

    // A notice gives way to the engine's next message (a pad played from a
    // controller, say), except the one its own paste brings.
    if (notice.isNotEmpty())
    {
        const char* message = d.message();
        // Compared by its text: the same literal need not have one address in every library.
        if (message != nullptr && std::strcmp(message, vlk::Engine::kPastedMessage) == 0)
            noticeEngineMessage = message;
        if (juce::Time::getMillisecondCounter() >= noticeEnds || message != noticeEngineMessage)
            notice.clear();
    }
    auto line = notice.isNotEmpty() ? notice : statusLine(d);
    if (line != status)
    {
        status = std::move(line);
        content.repaint(juce::Rectangle<int>(700, 716, 500, 30).getIntersection(content.getLocalBounds()));
    }

    const int programId = processor.getCurrentProgram() + 1;
    if (presetBox.getSelectedId() != programId)
        presetBox.setSelectedId(programId, juce::dontSendNotification);
}

void VlkEditor::showNotice(const juce::String& text)
{
    notice = text;
    noticeEnds = juce::Time::getMillisecondCounter() + kNoticeMs;
    noticeEngineMessage = processor.display().message();
    timerCallback();
}

void VlkEditor::copyGrooveCode()
{
    juce::SystemClipboard::copyTextToClipboard(processor.grooveCode());
    showNotice(lang::kTexts.codeCopied.get());
}

void VlkEditor::pasteGrooveCode()
{
    const auto result = processor.applyGrooveCode(juce::SystemClipboard::getTextFromClipboard());
    const auto& t = lang::kTexts;
    if (result.problem != vlk::code::Problem::None)
        showNotice(t.codeProblems[static_cast<int>(result.problem) - 1].get());
    else
        showNotice(result.applied ? t.codePasted.get() : t.codeBusy.get());
}
