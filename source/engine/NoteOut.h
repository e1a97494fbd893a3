#pragma once
// The notes the voices play, as events for a MIDI output. The engine reports
// every note it starts and ends, at the sample where that happens; the events
// of one host block gather in a fixed buffer that the processor turns into
// the host's MIDI output after the block.
//
// Each part's stream is kept well formed whatever the voices do: a note that
// sounds is ended before it starts again, only notes that were started are
// ended, and a full buffer refuses new notes but always has room for the
// ends of the ones that sound.
//
// While the STUTTER pad holds, the sound is a loop of its own last stretch;
// the notes of that stretch are then looped the same way in place of what
// the voices play.
//
// Audio thread only (or the thread that drives a private engine); nothing
// here allocates.

#include "core/Pattern.h"

#include <cstdint>

namespace vlk
{

struct NoteEvent
{
    std::int32_t sample;   // from the start of the host block
    std::uint8_t part;     // DRUMS, ACID, BASS, LEAD
    std::uint8_t note;     // 0..127
    std::uint8_t velocity; // 1..127 for a note start, 0 for its end
};

class NoteOut
{
public:
    static constexpr int kCapacity = 2048; // events of one block
    static constexpr int kMaxSounding = kNumTracks * 128;
    static constexpr int kHistoryCapacity = 2048; // recent events a stutter loop is cut from
    static constexpr int kLoopCapacity = 1024;    // events one stutter loop holds

    // ---- the block's events ---------------------------------------------
    // Starts a host block: no events, and the next report lands on its first sample.
    void clear() noexcept;
    const NoteEvent* begin() const noexcept { return events; }
    const NoteEvent* end() const noexcept { return events + count; }
    int size() const noexcept { return count; }
    // Note starts refused since construction because a block was full.
    std::int64_t refused() const noexcept { return refusedStarts; }

    // ---- reports ----------------------------------------------------------
    // The sample, within the current process call, of the reports that follow.
    void at(int sampleInCall) noexcept { offset = sampleInCall; }
    // A voice starts or ends a note. Notes outside 0..127 are not sent;
    // velocities are held to 1..127.
    void start(int part, int note, int velocity) noexcept;
    void end(int part, int note) noexcept;
    // Ends every note that sounds (the transport stopped, the position jumped);
    // a running stutter loop is what is heard and keeps going.
    void endAll() noexcept;
    bool sounding(int part, int note) const noexcept;
    int numSounding() const noexcept { return soundingCount; }

    // A process call of n samples is done: later reports of the same block
    // come after it.
    void advance(int numSamples) noexcept;

    // ---- the stutter loop -----------------------------------------------------
    // Loops the last `loopSamples` samples of notes from the current sample on.
    void startLoop(int loopSamples) noexcept;
    void stopLoop() noexcept;
    bool looping() const noexcept { return loopOn; }
    // Sends the loop's notes that fall into the current process call.
    void playLoop(int numSamples) noexcept;

private:
    struct Past
    {
        std::int64_t time;
        std::uint8_t part, note, velocity; // velocity of the note, also on its end
        bool starts;
    };
    struct LoopNote
    {
        std::int32_t at; // samples from the loop's start
        std::uint8_t part, note, velocity;
        bool starts;
    };

    void send(int part, int note, int velocity) noexcept; // velocity 0: end
    void remember(int part, int note, int velocity, bool starts) noexcept;
    std::int64_t now() const noexcept { return clock + offset; }
    // The sample within the block; a caller that never clears (a private
    // engine rendering a file) gets events it does not read, kept in range.
    std::int32_t sampleNow() const noexcept
    {
        const std::int64_t s = blockBase + offset;
        return static_cast<std::int32_t>(s < INT32_MAX ? s : INT32_MAX);
    }

    NoteEvent events[kCapacity];
    int count = 0;
    std::int64_t blockBase = 0; // samples of the block before the current call
    std::int32_t offset = 0;
    std::int64_t clock = 0; // samples the engine has run, at the start of the current call
    std::int64_t refusedStarts = 0;

    std::uint8_t soundingVelocity[kNumTracks][128] = {}; // 0: not sounding
    int soundingCount = 0;

    Past history[kHistoryCapacity];
    int historyNext = 0, historySize = 0;

    LoopNote loop[kLoopCapacity];
    int loopSize = 0;
    LoopNote carried[kMaxSounding]; // notes that sounded into the loop's start
    int carriedSize = 0;
    bool loopOn = false;
    std::int64_t loopStart = 0;
    std::int32_t loopLength = 1;
    int loopCursor = 0;
};

} // namespace vlk
