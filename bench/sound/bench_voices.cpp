// Per-voice and mix-bus cost at 48 kHz, rendered the way the engine renders
// (runs of at most 256 samples, split where notes start and end), reported as
// a real-time factor ("xRealTime": seconds of audio rendered per second of CPU).

#include "sound/AcidVoice.h"
#include "sound/BassVoice.h"
#include "sound/DrumVoice.h"
#include "sound/LeadSynth.h"
#include "sound/MixBus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace
{

constexpr float kRate = 48000.0f;
constexpr int kChunk = 4800;     // samples rendered per benchmark iteration
constexpr int kSixteenth = 6000; // one sixteenth note at 120 bpm and 48 kHz
constexpr int kRun = 256;        // the engine's longest run

// Renders kChunk samples per iteration in runs that end at each of `marks`
// (sample offsets within every `period`), calling `event(clock)` there, and
// reports the real-time factor.
void renderTimeline(benchmark::State& state, int period, std::initializer_list<int> marks,
                    const std::function<void(long long)>& event, const std::function<void(float*, int)>& run)
{
    const std::vector<int> at(marks);
    static float out[kChunk];
    long long clock = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kChunk;)
        {
            const int pos = static_cast<int>(clock % period);
            if (std::find(at.begin(), at.end(), pos) != at.end())
                event(clock);
            int next = period - pos;
            for (int m : at)
                if (m > pos)
                    next = std::min(next, m - pos);
            const int n = std::min({ kRun, next, kChunk - i });
            run(out + i, n);
            i += n;
            clock += n;
        }
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(clock) / kRate, benchmark::Counter::kIsRate);
}

// Every voice and the bus, prepared at kRate and mixed the way the engine mixes them.
struct Band
{
    vlk::DrumVoice drums[8];
    vlk::AcidVoice acid;
    vlk::BassVoice bass;
    vlk::LeadSynth lead;
    vlk::MixBus bus;
    vlk::BusControl ctl;
    float drumRun[kRun], acidRun[kRun], bassRun[kRun], leadRun[kRun], right[kRun];

    Band()
    {
        acid.prepare(kRate);
        bass.prepare(kRate);
        lead.prepare(kRate);
        bus.prepare(kRate);
    }

    void run(float* out, int n, const vlk::Params& p)
    {
        std::fill(drumRun, drumRun + n, 0.0f);
        for (auto& d : drums)
            d.render<vlk::FastMaths>(drumRun, n, p.drum);
        acid.render<vlk::FastMaths>(acidRun, n, p.acid);
        bass.render<vlk::FastMaths>(bassRun, n, p.bass);
        lead.render<vlk::FastMaths>(leadRun, n, p.lead);
        const vlk::MixBlock in { drumRun, acidRun, bassRun, leadRun, false };
        bus.renderBlock<vlk::FastMaths>(in, n, p, 120.0f, ctl, out, right);
    }
};

// One drum lane, retriggered whenever it has died away, so it is always ringing.
void BM_DrumLane(benchmark::State& state)
{
    const int lane = static_cast<int>(state.range(0));
    vlk::DrumParams p;
    vlk::DrumVoice voice;
    renderTimeline(
        state, kRun, { 0 },
        [&](long long) {
            if (! voice.active)
                voice.trigger(lane, 1.0f, p, kRate, 0.0f);
        },
        [&](float* out, int n) {
            std::fill(out, out + n, 0.0f);
            voice.render<vlk::FastMaths>(out, n, p);
        });
}
BENCHMARK(BM_DrumLane)->DenseRange(0, 7)->ArgName("lane");

// A sixteenth-note line with accents and slides, gates closing like the sequencer's.
void BM_AcidVoice(benchmark::State& state)
{
    vlk::AcidParams p;
    vlk::AcidVoice voice;
    voice.prepare(kRate);
    int step = 0;
    renderTimeline(
        state, kSixteenth, { 0, 3300 },
        [&](long long clock) {
            if (clock % kSixteenth == 0)
            {
                voice.noteOn(55.0f * static_cast<float>(1 + step % 3), step % 4 == 1, step % 3 == 0, p);
                ++step;
            }
            else
            {
                voice.closeGate();
            }
        },
        [&](float* out, int n) { voice.render<vlk::FastMaths>(out, n, p); });
}
BENCHMARK(BM_AcidVoice);

void BM_BassVoice(benchmark::State& state)
{
    vlk::BassParams p;
    p.bassMode = static_cast<int>(state.range(0));
    vlk::BassVoice voice;
    voice.prepare(kRate);
    int step = 0;
    renderTimeline(
        state, kSixteenth, { 0, 4800 },
        [&](long long clock) {
            if (clock % kSixteenth == 0)
            {
                voice.noteOn(41.2f * static_cast<float>(1 + step % 2), step % 4 == 3, 0.8f, p);
                ++step;
            }
            else
            {
                voice.closeGate();
            }
        },
        [&](float* out, int n) { voice.render<vlk::FastMaths>(out, n, p); });
}
BENCHMARK(BM_BassVoice)->DenseRange(0, 4)->ArgName("mode");

// Eight notes at once every half second, stealing the voices of the previous eight.
void restrikeCluster(vlk::LeadSynth& synth, const vlk::LeadParams& p)
{
    synth.releaseAll();
    for (int n = 0; n < vlk::LeadSynth::kVoices; ++n)
        synth.noteOn(static_cast<float>(60 + 2 * n), 0.8f, p);
}

// Eight held lead voices.
void BM_LeadSynth(benchmark::State& state)
{
    vlk::LeadParams p;
    p.leadMode = static_cast<int>(state.range(0));
    vlk::LeadSynth synth;
    synth.prepare(kRate);
    renderTimeline(
        state, 24000, { 0 }, [&](long long) { restrikeCluster(synth, p); },
        [&](float* out, int n) { synth.render<vlk::FastMaths>(out, n, p); });
}
BENCHMARK(BM_LeadSynth)->DenseRange(0, 6)->ArgName("sound");

// The bus at its most expensive: all three echo heads, reverb, DJ filter, both crushers.
void BM_MixBus(benchmark::State& state)
{
    vlk::Params p;
    p.echoHeads = 7;
    p.filter = -0.5f;
    p.crushBits = 0.5f;
    p.crushRate = 0.5f;
    vlk::MixBus bus;
    bus.prepare(kRate);
    vlk::BusControl ctl;
    std::uint32_t noise = 1u;
    float drum[kRun], acid[kRun], bass[kRun], lead[kRun], right[kRun];
    renderTimeline(
        state, kRun, { 0 }, [](long long) {},
        [&](float* out, int n) {
            for (int i = 0; i < n; ++i)
            {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                const float s = static_cast<float>(noise >> 8) * (1.0f / 16777216.0f) - 0.5f;
                drum[i] = s;
                acid[i] = 0.5f * s;
                bass[i] = 0.25f * s;
                lead[i] = 0.125f * s;
            }
            const vlk::MixBlock in { drum, acid, bass, lead, false };
            bus.renderBlock<vlk::FastMaths>(in, n, p, 120.0f, ctl, out, right);
        });
}
BENCHMARK(BM_MixBus);

// The worst case: all eight drums ringing, acid, bass, all eight lead voices and
// the bus with every effect. Arg: lead sound.
void BM_AllVoicesAndBus(benchmark::State& state)
{
    vlk::Params p;
    p.lead.leadMode = static_cast<int>(state.range(0));
    p.filter = 0.3f;
    p.crushBits = 0.5f;
    p.crushRate = 0.5f;
    Band band;
    renderTimeline(
        state, 24000, { 0, 6000, 12000, 18000 },
        [&](long long clock) {
            band.acid.noteOn(110.0f, false, true, p.acid);
            band.bass.noteOn(55.0f, false, 0.9f, p.bass);
            if (clock % 24000 == 0)
                restrikeCluster(band.lead, p.lead);
            for (int lane = 0; lane < 8; ++lane)
                if (! band.drums[lane].active)
                    band.drums[lane].trigger(lane, 0.9f, p.drum, kRate, 0.0f);
        },
        [&](float* out, int n) { band.run(out, n, p); });
}
BENCHMARK(BM_AllVoicesAndBus)->DenseRange(0, 6)->ArgName("sound");

// A typical groove at 120 bpm with the default parameters: kick on the beats, snare
// on two and four, closed hats on the eighths, sixteenth acid, eighth-note bass, a
// one-note-per-beat lead melody, and the bus. Arg: lead sound.
void BM_TypicalGroove(benchmark::State& state)
{
    vlk::Params p;
    p.lead.leadMode = static_cast<int>(state.range(0));
    Band band;
    renderTimeline(
        state, kSixteenth, { 0, 3300 },
        [&](long long clock) {
            if (clock % kSixteenth != 0)
            {
                band.acid.closeGate();
                band.bass.closeGate();
                return;
            }
            const long long s = clock / kSixteenth;
            if (s % 4 == 0)
                band.drums[0].trigger(0, 1.0f, p.drum, kRate, 0.0f);
            if (s % 8 == 4)
                band.drums[1].trigger(1, 0.9f, p.drum, kRate, 0.0f);
            if (s % 2 == 0)
            {
                band.drums[3].trigger(3, 0.6f, p.drum, kRate, 0.0f);
                band.drums[4].active = false;
                band.bass.noteOn(55.0f, false, 0.8f, p.bass);
            }
            band.acid.noteOn(110.0f * static_cast<float>(1 + s % 3), s % 4 == 2, s % 5 == 0, p.acid);
            if (s % 4 == 0)
            {
                band.lead.noteOff(static_cast<float>(60 + (s / 4 - 1) % 5));
                band.lead.noteOn(static_cast<float>(60 + (s / 4) % 5), 0.8f, p.lead);
            }
        },
        [&](float* out, int n) { band.run(out, n, p); });
}
BENCHMARK(BM_TypicalGroove)->DenseRange(0, 6)->ArgName("sound");

} // namespace
