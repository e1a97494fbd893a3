#pragma once
// Drives a real engine the way a host does: blocks of samples, an optional
// host transport, commands posted between blocks, and a per-sample hook for
// tests that watch the clock's state as it runs.

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vlktest
{

// One note event with the engine sample it fell on since the driver began.
struct TimedNote
{
    std::int64_t sample;
    int part;
    int note;
    int velocity; // 0: the note ends
};

struct HostTransport
{
    bool playing = false;
    double beats = 0.0; // position at the start of the next rendered sample
    double bpm = 0.0;   // 0: no host tempo
};

class EngineDriver
{
public:
    explicit EngineDriver(float sampleRate = 48000.0f) : engine(std::make_unique<vlk::Engine>())
    {
        engine->prepare(sampleRate);
    }

    vlk::Engine& operator*() { return *engine; }
    vlk::Engine* operator->() { return engine.get(); }
    vlk::Engine& get() { return *engine; }

    // Posts a command and runs an empty block so it executes now.
    void command(const vlk::Command& c)
    {
        engine->post(c);
        flush();
    }
    void command(vlk::CommandKind k, int a = 0, int b = 0, int c = 0) { command(vlk::Command::make(k, a, b, c)); }

    // An empty block: executes waiting commands without advancing time.
    void flush()
    {
        float l = 0.0f, r = 0.0f;
        engine->process(&l, &r, 0, host.playing, host.beats, host.bpm);
        collectNotes();
    }

    // Starts the engine's own transport (it may already run).
    void play()
    {
        if (! engine->playing)
            command(vlk::CommandKind::PlayStop);
    }
    void stop()
    {
        if (engine->playing)
            command(vlk::CommandKind::PlayStop);
    }

    // Renders n samples in blocks; the host position advances with the host tempo.
    void render(int n, int blockSize = 256)
    {
        for (int done = 0; done < n;)
        {
            const int len = std::min(blockSize, n - done);
            block(len);
            done += len;
        }
    }

    // Renders n samples one per block, calling `each(sampleIndex)` after each one.
    void renderEach(int n, const std::function<void(int)>& each)
    {
        for (int i = 0; i < n; ++i)
        {
            block(1);
            each(i);
        }
    }

    // Samples per beat at the tempo the engine used in its last block.
    double samplesPerBeat() const { return engine->sampleRate * 60.0 / engine->bpm; }

    HostTransport host;
    std::vector<float> left, right; // everything rendered so far
    std::vector<TimedNote> notes;   // every note event reported so far
    std::int64_t samples = 0;       // samples rendered so far
    // Keep the rendered sound (the default); a soundless engine gives none.
    bool keepSound = true;

    // Live keys as the processor hands them over: before a block, on its first sample.
    void keyOn(int channel, int note, int velocity)
    {
        engine->keyOn(channel, note, velocity);
        collectNotes();
    }
    void keyOff(int channel, int note)
    {
        engine->keyOff(channel, note);
        collectNotes();
    }

private:
    // What was reported since the last collection; calls made on the engine
    // between blocks report on the next block's first sample.
    void collectNotes()
    {
        for (const auto& e : engine->noteOut)
            notes.push_back({ samples + e.sample, e.part, e.note, e.velocity });
        engine->noteOut.clear();
    }

    void block(int len)
    {
        if (engine->soundless && ! keepSound)
        {
            engine->process(nullptr, nullptr, len, host.playing, host.beats, host.bpm);
        }
        else
        {
            scratchL.assign(static_cast<size_t>(len), 0.0f);
            scratchR.assign(static_cast<size_t>(len), 0.0f);
            engine->process(scratchL.data(), scratchR.data(), len, host.playing, host.beats, host.bpm);
        }
        collectNotes();
        samples += len;
        if (keepSound)
        {
            left.insert(left.end(), scratchL.begin(), scratchL.end());
            right.insert(right.end(), scratchR.begin(), scratchR.end());
        }
        if (host.playing && host.bpm > 1.0)
            host.beats += len * host.bpm / 60.0 / engine->sampleRate;
    }

    std::unique_ptr<vlk::Engine> engine;
    std::vector<float> scratchL, scratchR;
};

// A step with a note (or drum hits) for hand-built fixtures.
inline vlk::Step noteStep(int note, int velocity = 100)
{
    vlk::Step s;
    s.gate = vlk::kNote;
    s.noteCount = 1;
    s.notes[0] = static_cast<std::uint8_t>(note);
    s.velocity = static_cast<std::uint8_t>(velocity);
    return s;
}

// A chord of up to four notes on one step.
inline vlk::Step chordStep(std::initializer_list<int> notes, int velocity = 100)
{
    vlk::Step s = noteStep(notes.size() > 0 ? *notes.begin() : 60, velocity);
    int k = 0;
    for (int n : notes)
        if (k < vlk::kMaxStepNotes)
            s.notes[k++] = static_cast<std::uint8_t>(n);
    s.noteCount = static_cast<std::uint8_t>(k);
    return s;
}

inline vlk::Step drumStep(std::uint16_t lanes, int velocity = 100, int rolls = 1)
{
    vlk::Step s;
    s.gate = vlk::kNote;
    s.lanes = lanes;
    s.velocity = static_cast<std::uint8_t>(velocity);
    s.rolls = static_cast<std::uint8_t>(rolls);
    return s;
}

// A pattern of empty tracks of the given length at a fixed tempo, no swing.
inline vlk::Pattern emptyPattern(int length = 16, float bpm = 120.0f)
{
    vlk::Pattern p;
    for (auto& t : p.tracks)
        t.length = length;
    p.bpm = bpm;
    p.swing = 0.0f;
    return p;
}

inline bool samePattern(const vlk::Pattern& a, const vlk::Pattern& b)
{
    return std::memcmp(&a, &b, sizeof(vlk::Pattern)) == 0;
}

} // namespace vlktest
