// Renders one engine case for a fixed stretch of audio, for instruction
// counting: only measuredRender is counted, so setup and warm-up stay out.
//
//   valgrind --tool=callgrind --toggle-collect='*measuredRender*' \
//       build/bench/velkor_count_engine worst 2
//
// Cases: program:N (a factory program), worst, silent (stopped, tails died),
// lead:S (eight held lead voices of sound S, the synth alone), bass:S (the
// bass voice alone playing sound S).

#include "../EngineCases.h"

#include "sound/BassVoice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

__attribute__((noinline)) void measuredRender(vlk::Engine& e, int samples)
{
    vlkbench::render(e, samples);
}

// Eight notes at once every half second, stealing the previous eight, rendered
// the way the engine renders the lead (runs of 256 samples).
__attribute__((noinline)) float measuredLead(vlk::LeadSynth& synth, const vlk::LeadParams& p, int samples)
{
    float acc = 0.0f;
    static float out[256];
    for (int i = 0; i < samples; i += 256)
    {
        if (i % 24064 == 0)
        {
            synth.releaseAll();
            for (int n = 0; n < vlk::LeadSynth::kVoices; ++n)
                synth.noteOn(static_cast<float>(60 + 2 * n), 0.8f, p);
        }
        synth.render<vlk::FastMaths>(out, 256, p);
        acc += out[0];
    }
    return acc;
}

// An eighth-note line at 120 BPM, every other note slid, each note's gate
// closing after two thirds of the step, rendered in runs of 256 samples.
__attribute__((noinline)) float measuredBass(vlk::BassVoice& voice, const vlk::BassParams& p, int samples)
{
    float acc = 0.0f;
    static float out[256];
    constexpr int kStep = 12032;
    for (int i = 0; i < samples; i += 256)
    {
        const int step = i / kStep;
        if (i % kStep == 0)
            voice.noteOn(41.2f * static_cast<float>(1 + step % 3), step % 2 == 1, 0.8f, p);
        else if (i % kStep == kStep * 2 / 3 / 256 * 256 && step % 2 == 0)
            voice.closeGate();
        voice.render<vlk::FastMaths>(out, 256, p);
        acc += out[0];
    }
    return acc;
}

// One voice or synth on its own, prepared at the bench rate.
template <typename Sound, typename Params, typename Measured>
int measureAlone(const std::string& which, int samples, const Params& p, Measured measured)
{
    Sound sound;
    sound.prepare(vlkbench::kRate);
    const float acc = measured(sound, p, samples);
    std::printf("%s: %d samples (%g)\n", which.c_str(), samples, static_cast<double>(acc));
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: velkor_count_engine program:N|worst|silent|lead:S|bass:S [seconds]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string which = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const int samples = static_cast<int>(seconds * vlkbench::kRate) / vlkbench::kBlock * vlkbench::kBlock;

    if (which.rfind("lead:", 0) == 0)
    {
        vlk::LeadParams p;
        p.leadMode = std::atoi(which.c_str() + 5);
        return measureAlone<vlk::LeadSynth>(which, samples, p, measuredLead);
    }
    if (which.rfind("bass:", 0) == 0)
    {
        vlk::BassParams p;
        p.bassMode = std::atoi(which.c_str() + 5);
        return measureAlone<vlk::BassVoice>(which, samples, p, measuredBass);
    }

    std::unique_ptr<vlk::Engine> e;
    if (which.rfind("program:", 0) == 0)
        e = vlkbench::programEngine(std::atoi(which.c_str() + 8));
    else if (which == "worst")
        e = vlkbench::worstCaseEngine();
    else if (which == "silent")
        e = vlkbench::stoppedSilentEngine();
    else
        return usage();

    // One second at a time, refilling the held lead pool like the benchmark does.
    for (int done = 0; done < samples;)
    {
        const int len = std::min(samples - done, 48128);
        measuredRender(*e, len);
        done += len;
        if (which == "worst")
            vlkbench::keepLeadPoolFull(*e);
    }
    std::printf("%s: %d samples\n", which.c_str(), samples);
    return 0;
}
