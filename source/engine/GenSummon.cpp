// Seeding, the summon recipe that composes a whole pattern from two styles,
// and the cleared track every generator starts from.

#include "engine/Gen.h"
#include "core/Params.h"

#include <cmath>

namespace vlk
{

namespace
{
constexpr std::uint32_t kSeedMultiplier = 0x9E3779B9u;

// Interpolation between two style fields by the fusion amount.
float blend(float a, float b, float fusion) noexcept
{
    return a + (b - a) * fusion;
}

enum LeadKind : int
{
    kLeadMelody = 0,
    kLeadHeldChords = 1,
    kLeadArpeggio = 2,
    kLeadStabs = 3
};

constexpr int kArpeggioShape = 4;
constexpr float kArpeggioDensity = 0.9f;
} // namespace

void clearTrack(Track& t, int length) noexcept
{
    for (Step& s : t.steps)
        s = Step {};
    t.length = length;
}

std::uint32_t Gen::seededState(std::int32_t seedCounter, std::int32_t kind) noexcept
{
    const std::uint32_t s =
        (static_cast<std::uint32_t>(seedCounter) * kSeedMultiplier) ^ static_cast<std::uint32_t>(kind);
    // xorshift never leaves zero, so zero is replaced.
    return s != 0 ? s : 1u;
}

SummonChoice Gen::summon(Pattern& pattern, Params& params)
{
    const Style& a = styleAt(params.styleA);
    const Style& b = styleAt(params.styleB);
    const float fusion = params.fusion;
    const float chaos = params.chaos;
    const int key = params.key;

    // Each style-dependent choice comes from B with probability fusion.
    auto pick = [&]() -> const Style& { return chance(fusion) ? b : a; };

    const Style& feel = pick();
    params.mood = feel.mood;
    const int mood = feel.mood;

    // Worked in double so that the largest draw cannot round up onto the top
    // of the range: the tempo always lies in [lo, hi).
    const double lo = blend(static_cast<float>(a.bpmMin), static_cast<float>(b.bpmMin), fusion);
    const double hi = blend(static_cast<float>(a.bpmMax), static_cast<float>(b.bpmMax), fusion);
    const double u = uniform();
    pattern.bpm = static_cast<float>(std::trunc(lo + (hi - lo) * u));
    pattern.swing = blend(a.swing, b.swing, fusion);

    Track& drumTrack = pattern.tracks[kDrums];
    drums(drumTrack, a, b, fusion, chaos);

    acid(pattern.tracks[kAcid], mood, key, blend(a.acidDensity, b.acidDensity, fusion),
         blend(a.acidSlides, b.acidSlides, fusion), blend(a.acidAccents, b.acidAccents, fusion), chaos);

    const Style& bassStyle = pick();
    bass(pattern.tracks[kBass], bassStyle.bassKind, mood, key, drumTrack);

    const Style& leadStyle = pick();
    Track& leadTrack = pattern.tracks[kLead];
    switch (leadStyle.leadKind)
    {
        case kLeadStabs:
            chords(leadTrack, mood, key, true, false);
            break;
        case kLeadArpeggio:
            melody(leadTrack, mood, key, kArpeggioShape, kArpeggioDensity);
            break;
        case kLeadHeldChords:
            chords(leadTrack, mood, key, false, mood == kMoodFunky || mood == kMoodSoul);
            break;
        default:
        {
            const int shape = static_cast<int>(next() % 8u);
            melody(leadTrack, mood, key, shape, leadStyle.melodyDensity);
            break;
        }
    }

    return { &feel, &leadStyle };
}

} // namespace vlk
