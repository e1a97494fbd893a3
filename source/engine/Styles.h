#pragma once
// The style recipes, drum templates, mood scales and keys that drive the
// pattern generator.

#include "core/Pattern.h"

namespace vlk
{

constexpr int kNumStyles = 15;
constexpr int kNumTemplates = 10;
constexpr int kNumMoods = 9;
constexpr int kNumKeys = 12;
constexpr int kTplRows = 5;
constexpr int kTplSteps = 32;

// Mood indices (the choices of the feel parameter), each with its own scale.
enum MoodIndex : int
{
    kMoodDark = 0,
    kMoodAcid = 1,
    kMoodFunky = 2,
    kMoodMelancholy = 3,
    kMoodDreamy = 4,
    kMoodAlien = 5,
    kMoodRave = 6,
    kMoodHypno = 7,
    kMoodSoul = 8
};

struct Style
{
    const char* shortName;
    const char* name;
    int bpmMin, bpmMax;
    float swing;
    int mood;
    int kit;
    int drumTpl;
    float chopAmount, ghostAmount, rollAmount, hatDensity;
    float acidDensity, acidSlides, acidAccents;
    int bassMode;
    int bassKind;
    int leadMode;
    int leadKind;
    float melodyDensity;
    float acidCut, acidRes, acidEnv, acidDec, acidDrive;
};

extern const Style kStyles[kNumStyles];

// Style names in table order (the choice texts of the two style parameters).
extern const char* const kStyleNames[kNumStyles];

// Ten templates of five 32-character rows: kick, snare, clap, closed hat, open hat.
extern const char* const kTpl[kNumTemplates][kTplRows];
inline constexpr int laneOf[8] = { 0, 1, 2, 3, 4, 0, 0, 0 };

// Semitone offsets from the key, each row ending with -1.
extern const int kScales[kNumMoods][8];
extern const char* const kMoodNames[kNumMoods];
extern const char* const kKeyNames[kNumKeys];

// Style index reduced into the table (a non-negative remainder).
const Style& styleAt(int index) noexcept;

// Mood and key reduced into their tables, whatever a caller hands in.
inline int moodIndex(int mood) noexcept
{
    return wrapIndex(mood, kNumMoods);
}
inline int keyIndex(int key) noexcept
{
    return wrapIndex(key, kNumKeys);
}

} // namespace vlk
