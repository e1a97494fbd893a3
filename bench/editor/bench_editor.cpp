// What the window costs the host's message thread: one full repaint of the
// window, and one 33 ms tick, at the normal and the largest size. Repaints go
// into an opaque RGB image, as an opaque window's backing store is on Linux.

#include "editor/VlkEditor.h"
#include "plugin/VlkProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct Window
{
    VlkProcessor processor;
    std::unique_ptr<VlkEditor> editor;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;

    explicit Window(int width)
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        processor.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
        block();
        editor.reset(dynamic_cast<VlkEditor*>(processor.createEditor()));
        editor->setSize(width, width * VlkEditor::kHeight / VlkEditor::kWidth);
    }

    void block()
    {
        const juce::ScopedLock lock(processor.getCallbackLock());
        processor.processBlock(buffer, midi);
    }
};

void fullRepaint(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    juce::Image image(juce::Image::RGB, w.editor->getWidth(), w.editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        w.editor->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(600, 380));
    }
    state.SetLabel(juce::String(w.editor->getWidth()).toStdString() + " x "
                   + juce::String(w.editor->getHeight()).toStdString());
}

void fullRepaintWithHelp(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    w.editor->showHelp();
    juce::Image image(juce::Image::RGB, w.editor->getWidth(), w.editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        w.editor->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(600, 380));
    }
}

// A tick while the engine plays: an audio block runs between ticks (not
// timed), so the scene, try and status reads see fresh values.
void timerTick(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        w.block();
        state.ResumeTiming();
        w.editor->timerCallback();
    }
}

// A tick whose status text changes every time, so it also asks for the
// status line to be repainted.
void timerTickNewStatus(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        w.processor.postCommand(vlk::Command::make((++n & 1) ? vlk::CommandKind::Undo : vlk::CommandKind::Redo));
        w.block();
        state.ResumeTiming();
        w.editor->timerCallback();
    }
}
// What each tick asks to be drawn again: the three live views' areas (with
// the places the views will fill), painted as the window would, clipped.
void tickRepaint(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    juce::Image image(juce::Image::RGB, w.editor->getWidth(), w.editor->getHeight(), true);
    juce::RectangleList<int> dirty;
    for (auto* view : w.editor->liveViews())
        dirty.add(w.editor->getLocalArea(view, view->getLocalBounds()));
    for (auto _ : state)
    {
        state.PauseTiming();
        w.block();
        state.ResumeTiming();
        w.editor->timerCallback();
        juce::Graphics g(image);
        g.reduceClipRegion(dirty);
        w.editor->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(600, 380));
    }
}
} // namespace

BENCHMARK(fullRepaint)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRepaintWithHelp)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);
// The ticks run an untimed audio block each, so their counts are fixed:
// left to itself the library would run hundreds of thousands of blocks.
BENCHMARK(timerTick)->Arg(1200)->Arg(2400)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(timerTickNewStatus)->Arg(1200)->Arg(2400)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickRepaint)->Arg(1200)->Arg(2400)->Iterations(2000)->Unit(benchmark::kMillisecond);
