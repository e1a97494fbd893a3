#pragma once
// Helpers shared by the generator tests: stepping the xorshift source
// forwards and backwards, counting draws, scale membership, and a compact
// text form of a track for golden patterns.

#include "engine/Gen.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace vlktest
{

inline std::uint32_t advanced(std::uint32_t state, int draws)
{
    for (int i = 0; i < draws; ++i)
        vlk::xorshift32(state);
    return state;
}

// The state whose next draw yields `x` (xorshift32 is a bijection).
inline std::uint32_t previousState(std::uint32_t x)
{
    x ^= (x << 5) ^ (x << 10) ^ (x << 15) ^ (x << 20) ^ (x << 25) ^ (x << 30); // undo x ^= x << 5
    x ^= x >> 17;                                                              // undo x ^= x >> 17
    x ^= (x << 13) ^ (x << 26);                                                // undo x ^= x << 13
    return x;
}

inline std::uint32_t stateBefore(std::uint32_t target, int draws)
{
    for (int i = 0; i < draws; ++i)
        target = previousState(target);
    return target;
}

// Number of draws that lead from `from` to `to`, or -1 when more than `limit`.
inline int drawsBetween(std::uint32_t from, std::uint32_t to, int limit = 100000)
{
    for (int n = 0; n <= limit; ++n)
    {
        if (from == to)
            return n;
        vlk::xorshift32(from);
    }
    return -1;
}

// A state from which the next uniform draw is exactly `u24` / 2^24.
inline std::uint32_t stateDrawing(std::uint32_t u24)
{
    return previousState((u24 << 8) | 0x5Au);
}

inline bool noteInScale(int note, int mood, int key)
{
    const int pc = ((note - key) % 12 + 12) % 12;
    for (int i = 0; i < 8 && vlk::kScales[mood][i] >= 0; ++i)
        if (vlk::kScales[mood][i] == pc)
            return true;
    return false;
}

// One step as text: "." a rest, "~" a tie, "x" a note with nothing to play;
// otherwise its drum lanes as letters (k kick, s snare, c clap, h closed
// hat, o open hat, t tom, r rim, b cowbell; upper case when accented) and
// its notes separated by commas, then "!" accent, "/" slide, ":v" a velocity
// other than 100, "*r" rolls other than 1, "%p" a probability other than 100.
// A rest or tie that carries anything else shows it after its sign.
inline std::string stepText(const vlk::Step& s)
{
    std::string t;
    if (s.gate == vlk::kRest)
        t = ".";
    else if (s.gate == vlk::kTie)
        t = "~";
    else if (s.gate != vlk::kNote)
        t = "?" + std::to_string(s.gate);
    static const char lanes[] = "kschotrb";
    for (int l = 0; l < vlk::kNumDrumLanes; ++l)
        if ((s.lanes >> l) & 1u)
            t += static_cast<char>(((s.accents >> l) & 1u) ? lanes[l] - 'a' + 'A' : lanes[l]);
    for (int k = 0; k < s.noteCount && k < vlk::kMaxStepNotes; ++k)
        t += (k > 0 ? "," : "") + std::to_string(s.notes[k]);
    if (s.gate == vlk::kNote && t.empty())
        t = "x";
    if (s.accent != 0)
        t += "!";
    if (s.slide != 0)
        t += "/";
    if (s.velocity != 100)
        t += ":" + std::to_string(s.velocity);
    if (s.rolls != 1)
        t += "*" + std::to_string(s.rolls);
    if (s.probability != 100)
        t += "%" + std::to_string(s.probability);
    if ((s.accents & ~s.lanes) != 0 || s.noteCount > vlk::kMaxStepNotes || s.unused != 0)
        t += "?";
    return t;
}

// A track as text: its length, then one token per played step. Steps beyond
// the length are listed after "|" only when they are not empty.
inline std::string trackText(const vlk::Track& track)
{
    std::string t = std::to_string(track.length) + ":";
    const int played = track.playLength();
    for (int i = 0; i < played; ++i)
        t += " " + stepText(track.steps[i]);
    const vlk::Step empty;
    std::string beyond;
    for (int i = played; i < vlk::kMaxSteps; ++i)
        if (std::memcmp(&track.steps[i], &empty, sizeof(vlk::Step)) != 0)
            beyond += " " + std::to_string(i) + "=" + stepText(track.steps[i]);
    return beyond.empty() ? t : t + " |" + beyond;
}

} // namespace vlktest
