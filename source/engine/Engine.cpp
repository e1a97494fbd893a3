#include "engine/Engine.h"

#include "core/Denormals.h"
#include "core/MidiNotes.h"
#include "sound/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlk
{

namespace
{
// The largest |x| of a block (0 for none); a NaN counts as nothing, as in std::max.
float peakOf(const float* x, int n) noexcept
{
    simd::F4 peak4(0.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        peak4 = simd::max(simd::abs(simd::F4::load(x + i)), peak4);
    alignas(16) float lanes[4];
    peak4.store(lanes);
    float peak = 0.0f;
    for (float v : lanes)
        peak = std::max(peak, v);
    for (; i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// The start of a channel's run of samples, or null for a channel that is not there.
float* at(float* channel, int offset) noexcept
{
    return channel != nullptr ? channel + offset : nullptr;
}
} // namespace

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
    const std::int32_t end = commandsToRun >= 0 ? commandsToRun : fifoWrite.load();
    commandsToRun = -1;
    if (fifoRead.load() != end)
        commandsRan = true;
    for (std::int32_t r = fifoRead.load(); r != end; r = fifoRead.load())
    {
        const Command c = commandFifo[r];
        fifoRead.exchange((r + 1) % kFifoSize);
        exec(c);
    }
}

void Engine::summonFirstPattern() noexcept
{
    if (! summonedOnce)
    {
        summonNow();
        summonedOnce = true;
    }
}

void Engine::publishView() noexcept
{
    publishDisplay(0, true);
}

void Engine::prepare(float rate)
{
    sampleRate = rate;
    acid.prepare(rate);
    bass.prepare(rate);
    lead.prepare(rate);
    bus.prepare(rate);
    summonFirstPattern();
}

namespace
{
// A host position this far from where the last block ended is a jump (a loop
// or a relocation), not the rounding of a host tempo or a tempo ramp inside a
// block.
constexpr double kHostJumpBeats = 1.0 / 16.0;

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

void Engine::runPendingWork(double hostBpm) noexcept
{
    applySwitches();
    summonFirstPattern();
    drainCommands();
    bpm = tempoInUse(hostBpm, pattern.bpm);
    publishView();
}

void Engine::process(float* left, float* right, int numSamples, bool hostPlaying, double hostBeats,
                     double hostBpm) noexcept
{
    ScopedFlushDenormals flush;

    noteOut.at(0);
    applySwitches();
    drainCommands();

    bpm = tempoInUse(hostBpm, pattern.bpm);
    const double beatsPerSample = static_cast<double>(bpm) / 60.0 / static_cast<double>(sampleRate);
    buildSeconds = static_cast<float>(1.0 / static_cast<double>(sampleRate));

    const bool p = playing;
    const bool followsHost = hostPlaying && p && std::isfinite(hostBeats);
    double position = followsHost ? hostBeats : ownBeats;
    if (followsHost && hostBeats < ownBeats - kHostJumpBeats)
        releasePendingLeadOffs();
    if (followsHost && wasPlaying && std::fabs(hostBeats - ownBeats) > kHostJumpBeats)
        endNotesOnJump();
    float blockPeak = 0.0f;

    if (numSamples >= 1)
    {
        if (p)
        {
            // The clock acts sample by sample; the voices and the bus render the
            // runs of samples between the clock's events.
            wasPlaying = true;
            int runStart = 0;
            double clockDue = -std::numeric_limits<double>::infinity(); // always at a block's first sample
            for (int i = 0; i < numSamples; ++i)
            {
                if (position >= clockDue)
                {
                    renderSpan(at(left, runStart), at(right, runStart), i - runStart, true);
                    runStart = i;
                    noteOut.at(i);
                    stepCheck(position);
                    runRolls(position);
                    runReleases(position);
                    clockDue = nextClockBeat(position);
                }
                position += beatsPerSample;
            }
            renderSpan(at(left, runStart), at(right, runStart), numSamples - runStart, true);
        }
        else
        {
            if (wasPlaying)
                onTransportStop();
            wasPlaying = false;
            renderSpan(left, right, numSamples, false);
        }
        if (left != nullptr)
            blockPeak = peakOf(left, numSamples);
    }
    noteOut.playLoop(numSamples);
    noteOut.advance(numSamples);

    if (playing)
        ownBeats = position;
    if (! p)
        ownBeats = 0.0;

    peak.exchange(blockPeak);
    publishEnergy(p, blockPeak);
    publishDisplay(numSamples, false);
}

double Engine::nextClockBeat(double position) const noexcept
{
    // The earliest position at which stepCheck, runRolls or runReleases can act.
    // Coming early only splits a run; coming late would move an event, so the
    // step boundary keeps a small margin for rounding.
    double due = std::numeric_limits<double>::infinity();

    const float swing = std::max(pattern.swing, params.swing) * 0.33f;
    const double sw = swing > 0.0f ? static_cast<double>(swing) : 0.0; // 0 also for NaN: no delay
    const double s = std::floor(position * 4.0);
    if (std::isfinite(s))
    {
        const double t = std::min(std::max(s, -1.0e15), 1.0e15);
        // The step that starts next: this one if it has not started yet, else the
        // one after. An odd step waits for its swing delay, but never past the
        // step after it.
        const double next = static_cast<std::int64_t>(t) != lastStep ? t : t + 1.0;
        double start = next == t ? position : next / 4.0;
        if (std::fmod(next, 2.0) != 0.0)
            start = std::max(start, std::min((next + sw) / 4.0, (next + 1.0) / 4.0));
        due = start - (1.0e-9 + std::fabs(start) * 1.0e-12);
    }

    for (int w = 0; w < kNumTracks; ++w)
        if (rollsLeft[w] > 0)
            due = std::min(due, rollNext[w]);
    if (acidGate)
        due = std::min(due, acidOff);
    if (bassGate)
        due = std::min(due, bassOff);
    for (const LeadOff& off : leadOffs)
        due = std::min(due, off.beat);
    for (const double off : drumOff)
        due = std::min(due, off);
    return due;
}

void Engine::renderSpan(float* left, float* right, int n, bool advanceBuild) noexcept
{
    if (soundless || left == nullptr || right == nullptr)
    {
        // No sound, but the build and the drop move on as they do under the sound.
        BusControl ctl { build, buildTime, drop, advanceBuild ? buildSeconds : 0.0f };
        bus.advanceControl(n, params, bpm, ctl);
        buildTime = ctl.buildTime;
        drop = ctl.drop;
        if (left != nullptr)
            std::fill(left, left + n, 0.0f);
        if (right != nullptr)
            std::fill(right, right + n, 0.0f);
        return;
    }
    for (int done = 0; done < n;)
    {
        const int run = std::min(kRun, n - done);
        if (exactMaths)
            renderRun<ExactMaths>(left + done, right + done, run, advanceBuild);
        else
            renderRun<FastMaths>(left + done, right + done, run, advanceBuild);
        done += run;
    }
}

template <typename M>
void Engine::renderRun(float* left, float* right, int n, bool advanceBuild) noexcept
{
    bool sounding = false;

    std::fill(drumRun, drumRun + n, 0.0f);
    for (auto& d : drums)
        if (d.active)
        {
            d.render<M>(drumRun, n, params.drum);
            sounding = true;
        }

    sounding = sounding || ! acid.parked || ! bass.parked;
    acid.render<M>(acidRun, n, params.acid);
    bass.render<M>(bassRun, n, params.bass);

    if (lead.anyActive())
    {
        lead.render<M>(leadRun, n, params.lead);
        sounding = true;
    }
    else
    {
        std::fill(leadRun, leadRun + n, 0.0f);
    }

    BusControl ctl { build, buildTime, drop, advanceBuild ? buildSeconds : 0.0f };
    const MixBlock sources { drumRun, acidRun, bassRun, leadRun, ! sounding };
    bus.renderBlock<M>(sources, n, params, bpm, ctl, left, right);
    buildTime = ctl.buildTime;
    drop = ctl.drop;
}

void Engine::applySwitches() noexcept
{
    const std::int32_t keys = keysTransposeRequest.exchange(-1);
    if (keys >= 0)
        params.keysTranspose = keys != 0;
}

void Engine::publishDisplay(int numSamples, bool patternNow) noexcept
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
    if (samplesSincePatternPublish >= kPatternPublishInterval || ! patternPublished || commandsRan || patternNow)
    {
        display.publishPattern(pattern, recipe);
        // The energy's count of notes follows the same copy, not a scan every block.
        gatedSteps = 0;
        for (const auto& track : pattern.tracks)
            for (int k = 0; k < 16; ++k)
                gatedSteps += track.steps[k].gate == kNote ? 1 : 0;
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
        target = params.acid.acidRes * 0.1f + params.acid.acidDrive * 0.12f + clamp01(blockPeak * 1.2f) * 0.3f
                 + clamp01((bpm - 95.0f) / 85.0f) * 0.28f + clamp01(static_cast<float>(gatedSteps) / 40.0f) * 0.2f
                 + (build ? 0.3f : 0.0f);
    }
    const float e = energy.load();
    energy.exchange(e + (target - e) * 0.05f);
}

void Engine::onTransportStop() noexcept
{
    closeAcid();
    closeBass();
    lead.releaseAll();
    noteOut.endAll();
    std::fill(std::begin(drumOff), std::end(drumOff), kNever);
    lastStep = -1;
}

// The sound carries on through a jump as the clock's releases and next steps
// decide; a receiver of the notes must not be left holding any of them.
void Engine::endNotesOnJump() noexcept
{
    noteOut.endAll();
    std::fill(std::begin(drumOff), std::end(drumOff), kNever);
}

void Engine::renderSample(float& left, float& right) noexcept
{
    renderSpan(&left, &right, 1, false);
}

void Engine::triggerDrum(int lane, float velocity, float pitchOffset, int midiVelocity) noexcept
{
    if (lane < 0 || lane >= kNumDrumLanes)
        return;
    drums[lane].trigger(lane, velocity, params.drum, sampleRate, pitchOffset);
    if (lane == kClosedHat)
    {
        drums[kOpenHat].active = false; // the closed hat chokes a ringing open hat
        noteOut.end(kDrums, kGmDrumNotes[kOpenHat]);
        drumOff[kOpenHat] = kNever;
    }
    noteOut.start(kDrums, kGmDrumNotes[lane], midiVelocity);
}

void Engine::scheduleDrumOff(int lane, double beat) noexcept
{
    if (lane >= 0 && lane < kNumDrumLanes)
        drumOff[lane] = beat;
}

void Engine::startAcid(int note, bool legato, bool accent, int midiVelocity) noexcept
{
    const bool glides = legato && acid.gateOpen();
    acid.noteOn(acidHz(note), legato, accent, params.acid);
    reportMono(kAcid, acidNote, note, midiVelocity, glides);
}

void Engine::startBass(int note, bool legato, float velocity, int midiVelocity) noexcept
{
    const bool glides = legato && bass.gateOpen();
    bass.noteOn(bassHz(note), legato, velocity, params.bass);
    reportMono(kBass, bassNote, note, midiVelocity, glides);
}

void Engine::reportMono(int part, int& current, int note, int midiVelocity, bool glides) noexcept
{
    if (glides)
    {
        // A slide: the new note starts before the old one ends, as a
        // monophonic synth's legato expects. Onto the same pitch nothing restarts.
        if (note != current)
        {
            noteOut.start(part, note, midiVelocity);
            noteOut.end(part, current);
        }
    }
    else
    {
        noteOut.end(part, current);
        noteOut.start(part, note, midiVelocity);
    }
    current = note;
}

void Engine::closeAcid() noexcept
{
    acid.closeGate();
    noteOut.end(kAcid, acidNote);
    acidNote = -1;
}

void Engine::closeBass() noexcept
{
    bass.closeGate();
    noteOut.end(kBass, bassNote);
    bassNote = -1;
}

void Engine::startLead(int note, float velocity, int midiVelocity) noexcept
{
    lead.noteOn(static_cast<float>(note), velocity, params.lead);
    noteOut.start(kLead, note, midiVelocity);
}

void Engine::endLead(float note) noexcept
{
    lead.noteOff(note);
    noteOut.end(kLead, static_cast<int>(std::lround(note)));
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
