#pragma once
// The pattern model. These records are copied byte for byte into undo
// history, scenes, the saved plug-in state and exports, so their layout is
// fixed and checked at compile time.

#include <cstddef>
#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "Saved pattern images are little-endian; this platform is not."
#endif

namespace vlk
{

constexpr int kNumTracks = 4;
constexpr int kMaxSteps = 64;
constexpr int kMaxStepNotes = 4;
constexpr int kNumDrumLanes = 8;
constexpr int kNumScenes = 8;

enum TrackIndex : int
{
    kDrums = 0,
    kAcid = 1,
    kBass = 2,
    kLead = 3
};

// Track names; the keys-play targets use the same strings.
inline constexpr const char* kTrackNames[kNumTracks] = { "DRUMS", "ACID", "BASS", "LEAD" };
inline constexpr const char* const* kTargetNames = kTrackNames;

enum DrumLane : int
{
    kKick = 0,
    kSnare = 1,
    kClap = 2,
    kClosedHat = 3,
    kOpenHat = 4,
    kLowTom = 5,
    kRim = 6,
    kCowbell = 7
};

enum Gate : std::uint8_t
{
    kRest = 0,
    kNote = 1,
    kTie = 2
};

struct Step
{
    std::uint8_t noteCount = 0;
    std::uint8_t notes[kMaxStepNotes] = { 0, 0, 0, 0 };
    std::uint8_t gate = kRest;
    std::uint8_t accent = 0;
    std::uint8_t slide = 0;
    std::uint8_t velocity = 100;
    std::uint8_t probability = 100;
    std::uint8_t rolls = 1;
    std::uint8_t unused = 0;
    std::uint16_t lanes = 0;
    std::uint16_t accents = 0;

    // Notes a player may read: never more than the array holds, whatever a
    // restored image says.
    int usableNotes() const noexcept { return noteCount < kMaxStepNotes ? noteCount : kMaxStepNotes; }
};

struct Track
{
    std::int32_t length = 16;
    Step steps[kMaxSteps];

    // The played length: below 2 plays as 1, above 64 as 64.
    int playLength() const noexcept { return length < 2 ? 1 : (length > kMaxSteps ? kMaxSteps : length); }
};

struct Pattern
{
    Track tracks[kNumTracks];
    std::int32_t reserved0 = 9;
    std::int32_t reserved1 = 1;
    float bpm = 128.0f;
    float swing = 0.0f;
};

static_assert(sizeof(Step) == 16, "Step image is 16 bytes");
static_assert(offsetof(Step, noteCount) == 0 && offsetof(Step, notes) == 1 && offsetof(Step, gate) == 5
                  && offsetof(Step, accent) == 6 && offsetof(Step, slide) == 7 && offsetof(Step, velocity) == 8
                  && offsetof(Step, probability) == 9 && offsetof(Step, rolls) == 10 && offsetof(Step, lanes) == 12
                  && offsetof(Step, accents) == 14,
              "Step byte layout");
static_assert(sizeof(Track) == 1028 && offsetof(Track, steps) == 4, "Track image is 1028 bytes");
static_assert(sizeof(Pattern) == 4128, "Pattern image is 4128 bytes");
static_assert(offsetof(Pattern, tracks) == 0 && offsetof(Pattern, reserved0) == 4112
                  && offsetof(Pattern, reserved1) == 4116 && offsetof(Pattern, bpm) == 4120
                  && offsetof(Pattern, swing) == 4124,
              "Pattern byte layout");

constexpr std::size_t kPatternBytes = sizeof(Pattern);
constexpr std::size_t kScenesBytes = kPatternBytes * kNumScenes;

// Clamp a track length to the range a stored pattern may hold.
inline void limitTrackLength(Track& t) noexcept
{
    if (t.length < 1)
        t.length = 1;
    else if (t.length > kMaxSteps)
        t.length = kMaxSteps;
}

inline void limitTrackLengths(Pattern& p) noexcept
{
    for (auto& t : p.tracks)
        limitTrackLength(t);
}

// Non-negative remainder, for step indices and positions that may be negative.
inline int wrapIndex(long long value, int modulus) noexcept
{
    const long long r = value % modulus;
    return static_cast<int>(r < 0 ? r + modulus : r);
}

enum class CommandKind : std::int32_t
{
    Summon = 1,
    DiceDrums = 2,
    DiceAcid = 3,
    DiceLead = 4,
    NewSound = 5,
    AllDice = 6,
    Melody = 7,
    NextPhrases = 8,
    Try = 9,
    Keep = 10,
    Undo = 11,
    Redo = 12,
    QueueScene = 13,
    StoreScene = 14,
    EditStep = 19,
    PlayStop = 21,
    Pad = 22,
    // Takes the pattern the message thread handed over (a pasted groove
    // code); a = the paste's ticket, never 0.
    PasteGroove = 23
};

struct Command
{
    std::int32_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;

    static Command make(CommandKind k, int a_ = 0, int b_ = 0, int c_ = 0) noexcept
    {
        return { static_cast<std::int32_t>(k), a_, b_, c_ };
    }
};

static_assert(sizeof(Command) == 16, "Command is 16 bytes");

} // namespace vlk
