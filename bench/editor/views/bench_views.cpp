// Paint cost of the three live views at window scale 1 and 2, on a processor
// playing a factory program. The window repaints all three every 33 ms.

#include "editor/look/Palette.h"
#include "editor/views/EyeView.h"
#include "editor/views/GridView.h"
#include "editor/views/PadView.h"
#include "editor/views/ViewSnapshots.h"
#include "plugin/VlkProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr int kBlock = 512;

// One processor for all benchmarks: program 0, playing for a few seconds.
VlkProcessor& playingProcessor()
{
    static std::unique_ptr<VlkProcessor> processor = [] {
        auto p = std::make_unique<VlkProcessor>();
        p->setRateAndBufferSizeDetails(48000.0, kBlock);
        p->prepareToPlay(48000.0, kBlock);
        p->setCurrentProgram(0);
        p->postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        for (int i = 0; i < 300; ++i)
        {
            buffer.clear();
            p->processBlock(buffer, midi);
        }
        return p;
    }();
    return *processor;
}

// Paints `view` into a target of its size times the scale, as the window's
// transform does, `paint` being the per-frame call.
template <typename Paint>
void paintLoop(benchmark::State& state, juce::Component& view, Paint&& paint)
{
    const float scale = static_cast<float>(state.range(0));
    juce::Image target(juce::Image::ARGB, juce::roundToInt(view.getWidth() * scale),
                       juce::roundToInt(view.getHeight() * scale), true, juce::SoftwareImageType());
    // The window's background under the view, painted once: the loop times the view alone.
    juce::Graphics(target).fillAll(vlkui::BG);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        g.addTransform(juce::AffineTransform::scale(scale));
        paint(g);
        benchmark::ClobberMemory();
    }
}

void BM_GridPaint(benchmark::State& state)
{
    GridView view(playingProcessor());
    view.setBounds(0, 0, vlkui::kGridViewWidth, vlkui::kGridViewHeight);
    paintLoop(state, view, [&](juce::Graphics& g) { view.paint(g); });
}

void BM_PadPaint(benchmark::State& state)
{
    PadView view(playingProcessor());
    view.setBounds(0, 0, vlkui::kPadViewWidth, vlkui::kPadViewHeight);
    paintLoop(state, view, [&](juce::Graphics& g) { view.paint(g); });
}

// The eye at a given energy and peak; time moves on a 33 ms frame each paint.
void eyeAt(benchmark::State& state, float energy, float peak)
{
    EyeView view(playingProcessor());
    view.setBounds(0, 0, vlkui::kEyeViewWidth, vlkui::kEyeViewHeight);
    view.setRandomSeed(1);
    double t = 100.0;
    paintLoop(state, view, [&](juce::Graphics& g) {
        view.paintFrame(g, energy, peak, t);
        t += 0.033;
    });
}

void BM_EyePaintCalm(benchmark::State& state)
{
    eyeAt(state, 0.08f, 0.0f);
}
void BM_EyePaintWild(benchmark::State& state)
{
    eyeAt(state, 1.0f, 0.9f);
}

// The eye as the window paints it: the engine's own energy and peak.
void BM_EyePaintPlaying(benchmark::State& state)
{
    EyeView view(playingProcessor());
    view.setBounds(0, 0, vlkui::kEyeViewWidth, vlkui::kEyeViewHeight);
    paintLoop(state, view, [&](juce::Graphics& g) { view.paint(g); });
}

} // namespace

BENCHMARK(BM_GridPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PadPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EyePaintCalm)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EyePaintWild)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EyePaintPlaying)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
