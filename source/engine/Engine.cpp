#include "engine/Engine.h"

#include "core/Denormals.h"

#include <algorithm>
#include <cmath>

namespace vlk
{

Engine::Engine()
{
    // Lead releases are appended on the audio thread; reserving here keeps
    // normal playing free of allocation.
    leadOffs.reserve(kLeadOffCapacity);
}

bool Engine::post(const Command& c) noexcept
{
    const std::int32_t w = fifoWrite.load();
    const std::int32_t n = (w + 1) % kFifoSize;
    if (n == fifoRead.load())
        return false; // ring full: the command is lost
    commandFifo[w] = c;
    fifoWrite.exchange(n);
    return true;
}

void Engine::drainCommands() noexcept
{
    if (fifoRead.load() != fifoWrite.load())
        commandsRan = true;
    for (std::int32_t r = fifoRead.load(); r != fifoWrite.load(); r = fifoRead.load())
    {
        const Command c = commandFifo[r];
        fifoRead.exchange((r + 1) % kFifoSize);
        exec(c);
    }
}

void Engine::prepare(float rate)
{
    sampleRate = rate;
    acid.prepare(rate);
    bass.prepare(rate);
    lead.prepare(rate);
    bus.prepare(rate);

    if (! summonedOnce)
    {
        summonNow();
        summonedOnce = true;
    }
}

namespace
{
// The tempo in use: the host's when it gives one, else the pattern's own.
// A restored pattern may hold any float; keep the clock arithmetic finite.
float tempoInUse(double hostBpm, float patternBpm) noexcept
{
    double t = hostBpm > 1.0 ? hostBpm : static_cast<double>(patternBpm);
    if (! std::isfinite(t) || t <= 0.0)
        t = 120.0;
    return static_cast<float>(std::min(t, 999.0));
}
} // namespace

void Engine::process(float* left, float* right, int numSamples, bool hostPlaying, double hostBeats,
                     double hostBpm) noexcept
{
    ScopedFlushDenormals flush;

    applySwitches();
    drainCommands();

    bpm = tempoInUse(hostBpm, pattern.bpm);
    const double beatsPerSample = static_cast<double>(bpm) / 60.0 / static_cast<double>(sampleRate);
    const double secondsPerSample = 1.0 / static_cast<double>(sampleRate);

    const bool p = playing;
    double position = (hostPlaying && p && std::isfinite(hostBeats)) ? hostBeats : ownBeats;
    float blockPeak = 0.0f;

    if (numSamples >= 1)
    {
        if (p)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                stepCheck(position);
                runRolls(position);
                runReleases(position);
                if (build)
                    buildTime += static_cast<float>(secondsPerSample);
                wasPlaying = true;
                position += beatsPerSample;

                float l = 0.0f, r = 0.0f;
                renderSample(l, r);
                left[i] = l;
                right[i] = r;
                blockPeak = std::max(blockPeak, std::fabs(l));
            }
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                if (wasPlaying)
                    onTransportStop();
                wasPlaying = false;

                float l = 0.0f, r = 0.0f;
                renderSample(l, r);
                left[i] = l;
                right[i] = r;
                blockPeak = std::max(blockPeak, std::fabs(l));
            }
        }
    }

    if (playing)
        ownBeats = position;
    if (! p)
        ownBeats = 0.0;

    peak.exchange(blockPeak);
    publishEnergy(p, blockPeak);
    publishDisplay(numSamples);
}

void Engine::applySwitches() noexcept
{
    const std::int32_t keys = keysTransposeRequest.exchange(-1);
    if (keys >= 0)
        params.keysTranspose = keys != 0;
}

void Engine::publishDisplay(int numSamples) noexcept
{
    Display::Snapshot s;
    s.message = message.load();
    s.currentScene = currentScene.load();
    s.queuedScene = queuedScene.load();
    s.tryIndex = tryIndex;
    s.bpm = bpm;
    s.playStep = playStep.load();
    s.energy = energy.load();
    s.peak = peak.load();
    s.playing = playing;
    s.candidatesReady = candidatesReady;
    s.keysTranspose = params.keysTranspose;
    s.sceneUsed = sceneUsed;
    s.mute = mute;
    s.padHeld = padHeld;
    display.publish(s);

    // The pattern is a 4 KB copy: hand one over every 256 samples at most
    // (and on the first block), which is far more often than a window redraws.
    samplesSincePatternPublish += numSamples > 0 ? numSamples : 0;
    // A block that ran commands publishes at once, so the window shows an
    // edit, a dice roll or an undo on its next frame.
    if (samplesSincePatternPublish >= kPatternPublishInterval || ! patternPublished || commandsRan)
    {
        display.publishPattern(pattern);
        samplesSincePatternPublish = 0;
        patternPublished = true;
        commandsRan = false;
    }
}

void Engine::publishEnergy(bool wasRunning, float blockPeak) noexcept
{
    auto clamp01 = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };

    float target = 0.08f;
    if (wasRunning)
    {
        int gated = 0;
        for (const auto& track : pattern.tracks)
            for (int k = 0; k < 16; ++k)
                gated += track.steps[k].gate == kNote ? 1 : 0;

        target = params.acid.acidRes * 0.1f + params.acid.acidDrive * 0.12f + clamp01(blockPeak * 1.2f) * 0.3f
                 + clamp01((bpm - 95.0f) / 85.0f) * 0.28f + clamp01(static_cast<float>(gated) / 40.0f) * 0.2f
                 + (build ? 0.3f : 0.0f);
    }
    const float e = energy.load();
    energy.exchange(e + (target - e) * 0.05f);
}

void Engine::onTransportStop() noexcept
{
    acid.closeGate();
    bass.closeGate();
    lead.releaseAll();
    lastStep = -1;
}

void Engine::renderSample(float& left, float& right) noexcept
{
    MixSources src;
    float drumSum = 0.0f;
    for (auto& d : drums)
        drumSum += d.tick(params.drum);
    src.drumSum = drumSum;
    src.acid = acid.tick(params.acid);
    src.bass = bass.tick(params.bass);
    src.leadSum = lead.tick(params.lead);

    BusControl ctl { build, buildTime, drop };
    bus.render(src, params, bpm, ctl, left, right);
    drop = ctl.drop;
}

void Engine::triggerDrum(int lane, float velocity, float pitchOffset) noexcept
{
    if (lane < 0 || lane >= kNumDrumLanes)
        return;
    drums[lane].trigger(lane, velocity, params.drum, sampleRate, pitchOffset);
    if (lane == kClosedHat)
        drums[kOpenHat].active = false; // the closed hat chokes a ringing open hat
}

float Engine::acidHz(int note) const noexcept
{
    return 440.0f * std::exp2((params.acid.acidTune * 12.0f + static_cast<float>(note) - 69.0f) / 12.0f);
}

float Engine::bassHz(int note) const noexcept
{
    return 440.0f * std::exp2((params.bass.bassTune * 12.0f + static_cast<float>(note) - 69.0f) / 12.0f);
}

} // namespace vlk
