// Every factory program, loaded as a host loads it and played for two
// seconds: the output is finite, never above the limiter's ceiling, and
// audible. A new program is covered by being in the table.

#include "ProcessorDriver.h"
#include "ProcessorState.h"

#include "plugin/Presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vlktest;

namespace
{
constexpr double kRate = 48000.0;
constexpr float kCeiling = 0.89f; // the limiter's output ceiling

struct Heard
{
    bool finite = true;
    float peak = 0.0f;
    double rms = 0.0;
};

Heard listen(const juce::AudioBuffer<float>& audio, int from)
{
    Heard h;
    double sum = 0.0;
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float x = audio.getSample(ch, i);
            h.finite = h.finite && std::isfinite(x);
            h.peak = std::max(h.peak, std::fabs(x));
            if (i >= from)
            {
                sum += static_cast<double>(x) * x;
                ++count;
            }
        }
    h.rms = count > 0 ? std::sqrt(sum / count) : 0.0;
    return h;
}
} // namespace

TEST(ProgramAudio, EveryProgramPlaysFiniteBoundedAndAudible)
{
    // A few processors at a time share one wait for the delayed program lists.
    constexpr int kBatch = 6;
    for (int first = 0; first < vlk::kNumPresets; first += kBatch)
    {
        std::vector<std::unique_ptr<VlkProcessor>> owned;
        std::vector<VlkProcessor*> batch;
        for (int i = first; i < std::min(first + kBatch, vlk::kNumPresets); ++i)
        {
            owned.push_back(std::make_unique<VlkProcessor>());
            prepare(*owned.back(), kRate, 512);
            batch.push_back(owned.back().get());
        }
        for (size_t k = 0; k < batch.size(); ++k)
            loadProgramAndSettle({ batch[k] }, first + static_cast<int>(k));

        for (size_t k = 0; k < batch.size(); ++k)
        {
            const int program = first + static_cast<int>(k);
            VlkProcessor& p = *batch[k];
            p.postCommand(vlk::Command::make(vlk::CommandKind::PlayStop));
            const auto audio = render(p, static_cast<int>(2 * kRate), 512);
            const Heard h = listen(audio, static_cast<int>(kRate));
            SCOPED_TRACE(p.getProgramName(program).toStdString());
            EXPECT_TRUE(h.finite);
            EXPECT_LE(h.peak, kCeiling * 1.00001f);
            EXPECT_GT(h.rms, 0.005) << "the second second is nearly silent";
        }
    }
}
