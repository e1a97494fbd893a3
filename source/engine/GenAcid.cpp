// The one-bar acid line and its four dice.

#include "engine/Gen.h"

namespace vlk
{

namespace
{
constexpr int kAcidSteps = 16;
constexpr int kAcidRegister = 24; // the line is rooted two octaves above the key's lowest note

// Leaves accent and slide alone; Gen::acid sets those two after this call.
void placeNote(Step& s, int note) noexcept
{
    s.gate = kNote;
    s.noteCount = 1;
    s.notes[0] = static_cast<std::uint8_t>(clampNote(note));
    s.velocity = 100;
}
} // namespace

// Draws happen in a fixed order, and some only when an earlier one succeeds or fails, so adding,
// removing or moving a chance() or next() call changes the line a seed gives.
void Gen::acid(Track& t, int mood, int key, float density, float slides, float accents, float chaos)
{
    const int length = scaleLength(mood);
    const int root = keyIndex(key) + kAcidRegister;
    clearTrack(t, kAcidSteps);

    // A four-degree motif, each degree covering two neighbouring steps.
    int motif[4];
    // Degree 0 comes up at least 45% of the time; otherwise the range is -1 to length, so a 5-note
    // scale gives -1 to 5.
    for (int& m : motif)
        m = chance(0.45f) ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(length + 2)) - 1;

    const float pUp = 0.18f + 0.2f * chaos;
    for (int s = 0; s < kAcidSteps; ++s)
    {
        Step& st = t.steps[s];
        // Quarter steps are favoured: density 0.8 gives chances of 0.92 there, 0.76 on the other
        // even steps and 0.64 on odd ones.
        const float weight = s % 4 == 0 ? 1.15f : (s % 2 == 0 ? 0.95f : 0.8f);
        if (chance(weight * density))
        {
            // Steps 0 and 1 share motif[0], and steps 8 and 9 use it again, so the motif repeats
            // every half bar.
            const int degree = chance(0.55f) ? motif[(s / 2) % 4]
                                             : static_cast<int>(next() % static_cast<std::uint32_t>(length + 3)) - 1;
            int octave = 0;
            if (chance(pUp))
                octave = 1;
            else if (chance(0.08f))
                octave = -1;
            placeNote(st, root + degreePitch(mood, degree) + 12 * octave);
            st.accent = chance(accents) ? 1 : 0;
            st.slide = chance(slides) ? 1 : 0;
        }
        else if (s > 0 && t.steps[s - 1].gate != kRest && chance(0.25f))
        {
            st.gate = kTie;
        }
    }

    // The line always starts on a note.
    if (t.steps[0].gate == kRest)
        placeNote(t.steps[0], root);
}

// Replaced notes lose any octave shift, since the new pitch is built from the root alone; accent,
// slide and length stay.
void Gen::dice_acidNotes(Track& t, int mood, int key)
{
    const int length = scaleLength(mood);
    const int root = keyIndex(key) + kAcidRegister;
    const int steps = t.playLength();
    for (int s = 0; s < steps; ++s)
    {
        Step& st = t.steps[s];
        if (st.gate != kNote || ! chance(0.4f))
            continue;
        const int degree = static_cast<int>(next() % static_cast<std::uint32_t>(length + 2)) - 1;
        st.notes[0] = static_cast<std::uint8_t>(clampNote(root + degreePitch(mood, degree)));
    }
}

// Every note is redrawn, so existing accents can disappear too.
void Gen::dice_accents(Track& t)
{
    const int steps = t.playLength();
    for (int s = 0; s < steps; ++s)
        if (t.steps[s].gate == kNote)
            t.steps[s].accent = chance(0.3f) ? 1 : 0;
}

void Gen::dice_slides(Track& t)
{
    const int steps = t.playLength();
    for (int s = 0; s < steps; ++s)
        if (t.steps[s].gate == kNote)
            t.steps[s].slide = chance(0.3f) ? 1 : 0;
}

void Gen::dice_octaves(Track& t)
{
    const int steps = t.playLength();
    for (int s = 0; s < steps; ++s)
    {
        Step& st = t.steps[s];
        if (st.gate != kNote || ! chance(0.25f))
            continue;
        // Computed as int so that the limits apply before the value is narrowed: 80 moved up is 92
        // and is stored as 84.
        const int moved = chance(0.7f) ? st.notes[0] + 12 : st.notes[0] - 12;
        st.notes[0] = static_cast<std::uint8_t>(moved < 24 ? 24 : (moved > 84 ? 84 : moved));
    }
}

} // namespace vlk
