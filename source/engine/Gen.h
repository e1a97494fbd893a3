#pragma once
// The pattern generator: one xorshift state and the generators that draw from
// it in a fixed order, so that a seed reproduces a pattern exactly.

#include "core/Pattern.h"
#include "core/Random.h"
#include "engine/Styles.h"

#include <cstdint>

namespace vlk
{

struct Params;

// The styles a summon chose, for the processor's parameter mirror.
struct SummonChoice
{
    const Style* moodStyle = nullptr; // M: feel, kit, bass sound, acid sound, swing
    const Style* leadStyle = nullptr; // L: lead sound
};

struct Gen
{
    // The state of a generator nobody has reseeded yet (a new engine's).
    static constexpr std::uint32_t kStartState = 0x2545F491u;

    std::uint32_t state = kStartState;

    std::uint32_t next() noexcept { return xorshift32(state); }
    float uniform() noexcept { return uniform01(state); }
    // "With probability p": take the branch when p > u.
    bool chance(float p) noexcept { return p > uniform(); }

    // Reseed as every engine command does before it runs.
    void reseed(std::int32_t seedCounter, std::int32_t kind) noexcept { state = seededState(seedCounter, kind); }
    // The state reseed() sets.
    static std::uint32_t seededState(std::int32_t seedCounter, std::int32_t kind) noexcept;

    // The summon recipe: sets params.mood, the pattern's bpm and swing and all four tracks.
    SummonChoice summon(Pattern& pattern, Params& params);

    void drums(Track& t, const Style& a, const Style& b, float fusion, float chaos);
    void breakChop(Track& t, float amount);
    void dice_rolls(Track& t);
    void dice_ghosts(Track& t);
    void dice_hats(Track& t);

    void acid(Track& t, int mood, int key, float density, float slides, float accents, float chaos);
    void dice_acidNotes(Track& t, int mood, int key);
    void dice_accents(Track& t);
    void dice_slides(Track& t);
    void dice_octaves(Track& t);

    void melody(Track& t, int mood, int key, int shape, float density);
    void chords(Track& t, int mood, int key, bool stabs, bool sevenths);
    void bass(Track& t, int kind, int mood, int key, const Track& drums);
    void nextPhrase(const Track& lead, Track* tries, int mood, int key);
};

// Number of notes in a mood's scale (5, 6 or 7).
int scaleLength(int mood) noexcept;
// Semitones above the key of scale degree n (any integer) of a mood.
int degreePitch(int mood, int degree) noexcept;
// key + pitch of degree + 12 * octave (not clamped).
int degNote(int mood, int key, int degree, int octave) noexcept;
// The nearest note in the mood's scale; equal distances resolve downwards.
int snapToScale(int note, int mood, int key) noexcept;
// Clamp to the MIDI range the generators use, 12 .. 120.
inline int clampNote(int n) noexcept
{
    return n < 12 ? 12 : (n > 120 ? 120 : n);
}

// The empty step and a cleared track.
void clearTrack(Track& t, int length) noexcept;

} // namespace vlk
