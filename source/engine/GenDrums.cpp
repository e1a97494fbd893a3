// Drum track generation from the style templates, and the four drum dice.

#include "engine/Gen.h"

namespace vlk
{

namespace
{
// A length in steps, not bars.
constexpr int kDrumBars = 32;
constexpr int kClosedHatRow = 3;
constexpr int kToyBoxKit = 4;
// No caller asks for more than a dozen slice copies; an absurd amount must
// still finish quickly.
constexpr int kMaxSliceCopies = 64;

constexpr std::uint16_t laneBit(int lane) noexcept
{
    return static_cast<std::uint16_t>(1u << lane);
}

// Linear: from 0.2 to 0.6 at fusion 0.25 gives 0.3.
float blend(float a, float b, float fusion) noexcept
{
    return a + (b - a) * fusion;
}

// Amount 0.5 scales to 4 and gives 5 copies, while 0 still gives 1. Large values return before the
// cast, because converting an out-of-range float to int is undefined.
int sliceCopies(float amount) noexcept
{
    const float scaled = 8.0f * amount;
    if (! (scaled > -1.0f)) // also rejects NaN
        return 0;
    if (scaled >= static_cast<float>(kMaxSliceCopies - 1))
        return kMaxSliceCopies;
    return static_cast<int>(scaled) + 1;
}

// Adds the lane to whatever the step already plays and leaves the velocity to the caller.
void hit(Step& s, int lane) noexcept
{
    s.gate = kNote;
    s.lanes = static_cast<std::uint16_t>(s.lanes | laneBit(lane));
}
} // namespace

void Gen::drums(Track& t, const Style& a, const Style& b, float fusion, float chaos)
{
    clearTrack(t, kDrumBars);

    // The template comes whole from one style, while the amounts below are mixed from both.
    const Style& tplStyle = chance(fusion) ? b : a;
    const char* const* rows = kTpl[wrapIndex(tplStyle.drumTpl, kNumTemplates)];

    const float ghost = blend(a.ghostAmount, b.ghostAmount, fusion);
    const float keepGhost = 0.4f + 0.6f * ghost;
    const float keepHat = 0.35f + 0.65f * blend(a.hatDensity, b.hatDensity, fusion);

    for (int r = 0; r < kTplRows; ++r)
    {
        const int lane = laneOf[r];
        for (int s = 0; s < kTplSteps; ++s)
        {
            const char c = rows[r][s];
            if (c != 'x' && c != 'X' && c != 'g')
                continue;
            // A ghost in the closed hat row must pass this test and the next: with both amounts at
            // 0.5 it survives with 0.7 times 0.675, about 0.47.
            if (c == 'g' && ! chance(keepGhost))
                continue;
            if (r == kClosedHatRow && ! chance(keepHat))
                continue;
            Step& st = t.steps[s];
            hit(st, lane);
            if (c == 'X')
                st.accents = static_cast<std::uint16_t>(st.accents | laneBit(lane));
            // Velocity belongs to the step, not the lane, so the last row that hits a step decides
            // it for all its lanes.
            st.velocity = c == 'g' ? 45 : 100;
        }
    }

    // Extra percussion: rim shots and toms with the ghost amount, cowbell on the toy kit.
    for (int s = 0; s < kDrumBars; ++s)
    {
        Step& st = t.steps[s];
        if (chance(0.12f * ghost))
        {
            hit(st, kRim);
            // Caps the whole step at 60, including the drums already on it; a ghost at 45 stays at
            // 45.
            if (st.velocity > 60)
                st.velocity = 60;
        }
        if (chance(0.05f * ghost))
            hit(st, kLowTom);
        // The kit is tested first, so other kits use up no random number here.
        if (tplStyle.kit == kToyBoxKit && chance(0.06f))
            hit(st, kCowbell);
    }

    // With both chop amounts at 0.5, chaos 0 gives 0.15 and two slice copies; chaos 1 gives 0.65
    // and six. The threshold matters because breakChop makes at least one copy even for a tiny
    // amount.
    const float chop = blend(a.chopAmount, b.chopAmount, fusion) * (0.3f + chaos);
    if (chop > 0.05f)
        breakChop(t, chop);

    const float pRoll = (0.4f + chaos) * blend(a.rollAmount, b.rollAmount, fusion) * 0.18f;
    for (int s = 0; s < kDrumBars; ++s)
    {
        Step& st = t.steps[s];
        // The remainder plus 2 gives 2, 3 or 4.
        if (st.gate != kRest && chance(pRoll))
            st.rolls = static_cast<std::uint8_t>(next() % 3u + 2u);
    }

    // Ending fill: a rising snare run over the last four steps.
    if (chance(0.3f + 0.5f * chaos))
    {
        // Runs after the chop, so the fill stays at the end of the track. Velocities are 60, 75,
        // 90 and 105, and they replace those of any drums already on these steps.
        for (int i = 0; i < 4; ++i)
        {
            Step& st = t.steps[28 + i];
            hit(st, kSnare);
            st.velocity = static_cast<std::uint8_t>(60 + 15 * i);
            if (chance(chaos))
                st.rolls = 2;
        }
    }
}

void Gen::breakChop(Track& t, float amount)
{
    // Slices are always read from the track as it was, never from the part
    // already rearranged.
    Step source[kMaxSteps];
    for (int i = 0; i < kMaxSteps; ++i)
        source[i] = t.steps[i];

    const int length = t.playLength();
    const int copies = sliceCopies(amount);
    for (int i = 0; i < copies; ++i)
    {
        const int n = chance(0.5f) ? 2 : 4;
        // A track shorter than the slice has no slots; both positions then stay 0, which avoids a
        // remainder by zero, and the copy below wraps round the track.
        const int slots = length / n;
        int dst = 0;
        int src = 0;
        if (slots >= 1)
        {
            dst = static_cast<int>(next() % static_cast<std::uint32_t>(slots)) * n;
            src = static_cast<int>(next() % static_cast<std::uint32_t>(slots)) * n;
        }
        const bool reversed = chance(0.3f * amount);
        for (int k = 0; k < n; ++k)
        {
            // Reversing a slice of 4 from step 8 reads 11, 10, 9, 8. Whole steps move, with their
            // velocity, accents and rolls.
            const int from = reversed ? src + n - 1 - k : src + k;
            t.steps[(dst + k) % length] = source[from % length];
        }
    }
}

void Gen::dice_rolls(Track& t)
{
    const int length = t.playLength();
    for (int s = 0; s < length; ++s)
    {
        Step& st = t.steps[s];
        // Steps that miss the chance keep the rolls they had.
        if (st.gate != kRest && chance(0.18f))
            st.rolls = static_cast<std::uint8_t>(next() % 3u + 2u);
    }
}

void Gen::dice_ghosts(Track& t)
{
    const int length = t.playLength();
    for (int s = 0; s < length; ++s)
    {
        Step& st = t.steps[s];
        if (! chance(0.15f))
            continue;
        // Read before the hit is added: a step with a kick keeps its velocity, since lowering it
        // would quieten the kick too.
        const bool hadKick = (st.lanes & laneBit(kKick)) != 0;
        hit(st, chance(0.6f) ? kSnare : kRim);
        if (! hadKick)
            st.velocity = 40;
    }
}

void Gen::dice_hats(Track& t)
{
    const int length = t.playLength();
    for (int s = 0; s < length; ++s)
    {
        Step& st = t.steps[s];
        // Old hats are cleared first, so repeated use redraws them instead of piling them up; the
        // other lanes stay.
        st.lanes = static_cast<std::uint16_t>(st.lanes & ~laneBit(kClosedHat));
        const float keep = s % 2 == 0 ? 0.85f : 0.4f;
        if (chance(keep))
            hit(st, kClosedHat);
    }
}

} // namespace vlk
