// Lead melodies, chord parts, bass lines and the three candidate next phrases.

#include "engine/Gen.h"
#include "core/Constants.h"

#include <cmath>

namespace vlk
{

namespace
{
// Fills 32-step lead, chord and bass tracks with generated notes, and derives three variations
// from an existing lead. Each generator clears its track, picks scale degrees by random draw and
// turns them into notes with degreePitch, on top of the key and a register for the part. The draws
// come from the generator's shared random state, so adding, removing or reordering one changes
// everything that follows for the same seed. The bass also reads the kick lane, so the drum track
// must be filled before it.
constexpr int kTwoBars = 32;
constexpr int kLeadRegister = 48;
constexpr int kChordRegister = 36;
constexpr int kBassRegister = 12;

// Chord roots (scale degrees) of the four slots, one row per progression.
constexpr int kProgressions[4][4] = { { 0, 5, 3, 4 }, { 0, 3, 5, 4 }, { 0, 6, 5, 4 }, { 0, 2, 3, 0 } };
constexpr int kArpeggio[4] = { 0, 2, 4, 7 };
// Stab positions within an eight-step slot, wrapped into the slot.
constexpr int kStabPositions[4] = { 0 % 8, 3 % 8, 6 % 8, 11 % 8 };
// One character per step, read by step number, so it must stay kTwoBars characters long; anything
// but 'x' places no note.
constexpr const char* kFunkRhythm = "x..x..x.x.x..x.xx..x..x.x..x.x.x";

// The summon recipe passes these as plain numbers: a draw from 0 to 7, or its own constant 4 for
// the arpeggio, so the values must stay in step with it. The last two only set the density and
// then share the random walk.
enum Shape : int
{
    kWave = 0,
    kRise = 1,
    kFall = 2,
    kQuestionAnswer = 3,
    kArpeggioShape = 4,
    kHook = 5,
    kFewNotes = 6,
    kBusy = 7
};

// Turns the step into a single note whatever it held before, a tie included. The pitch is clamped
// but the velocity is not, so callers must pass one that fits a byte.
void placeNote(Step& s, int note, int velocity, bool accent, bool slide) noexcept
{
    s.noteCount = 1;
    s.notes[0] = static_cast<std::uint8_t>(clampNote(note));
    s.gate = kNote;
    s.accent = accent ? 1 : 0;
    s.slide = slide ? 1 : 0;
    s.velocity = static_cast<std::uint8_t>(velocity);
}

std::uint8_t noteByte(int note) noexcept
{
    return static_cast<std::uint8_t>(clampNote(note));
}

// The last step with a note among the first `steps`, or -1.
int lastNoteStep(const Track& t, int steps) noexcept
{
    for (int s = steps - 1; s >= 0; --s)
        if (t.steps[s].gate == kNote)
            return s;
    return -1;
}
} // namespace

void Gen::melody(Track& t, int mood, int key, int shape, float density)
{
    const int length = scaleLength(mood);
    const int base = keyIndex(key) + kLeadRegister;
    clearTrack(t, kTwoBars);

    if (shape == kBusy)
        density = 0.75f;
    else if (shape == kFewNotes)
        density = 0.2f;

    // Drawn for every shape, though only the hook reads it, so the later draws start from the same
    // point whichever shape is chosen.
    int motif[8];
    for (int& m : motif)
        m = static_cast<int>(next() % static_cast<std::uint32_t>(length + 1));

    // Beats are likelier to get a note than the steps between: density 0.2 gives 0.45 against
    // 0.14, and 0.75 gives 1.0 against 0.525.
    const float pStrong = 0.25f + density;
    const float pWeak = 0.7f * density;
    int walk = 0;

    for (int s = 0; s < kTwoBars; ++s)
    {
        Step& st = t.steps[s];
        const float g = static_cast<float>(s) / static_cast<float>(kTwoBars);
        if (chance(s % 4 == 0 ? pStrong : pWeak))
        {
            int degree = 0;
            switch (shape)
            {
                case kWave: // two arcs over the phrase
                    // With a seven-note scale the sine swings by 5 degrees around 2: step 4 gives
                    // 7 and step 12 gives -3.
                    degree =
                        static_cast<int>(std::lround(0.7f * static_cast<float>(length) * std::sin(kTwoPi * (2.0f * g))))
                        + 2;
                    break;
                case kRise:
                    // Climbs about one and a half octaves: with seven notes, from 0 or 1 at step 0
                    // to 10 or 11 at step 31.
                    degree = static_cast<int>(1.5f * static_cast<float>(length) * g) + static_cast<int>(next() & 1u);
                    break;
                case kFall:
                    degree = static_cast<int>(1.5f * static_cast<float>(length) * (1.0f - g))
                             + static_cast<int>(next() & 1u) - 1;
                    break;
                case kQuestionAnswer:
                    // The first bar climbs 2, 3, 4, 5 in pairs of steps, twice over; the second
                    // falls from 6 to 1, one degree every three steps. The random bit may add one
                    // degree.
                    degree = (s <= 15 ? ((s / 2) % 4) + 2 : 6 - (s - 16) / 3) + static_cast<int>(next() & 1u);
                    break;
                case kArpeggioShape:
                    // Bit 8 is set in the second half of each bar, which lifts the figure by two
                    // degrees to 2, 4, 6, 9.
                    degree = kArpeggio[s % 4] + ((s & 8) != 0 ? 2 : 0);
                    break;
                case kHook:
                    // The motif repeats every eight steps; the last two steps of the third and
                    // fourth passes sit one degree higher for variation.
                    degree = motif[s % 8] + ((s == 22 || s == 23 || s == 30 || s == 31) ? 1 : 0);
                    break;
                default: // a random walk, kept near the phrase's register
                    // Moves by -2 to 2 degrees, and only on steps that get a note, so rests do not
                    // make the line drift.
                    walk += static_cast<int>(next() % 5u) - 2;
                    if (walk > length + 3)
                        walk = length + 3;
                    if (walk < -2)
                        walk = -2;
                    degree = walk;
                    break;
            }
            placeNote(st, base + degreePitch(mood, degree), s % 4 == 0 ? 105 : 85, false, false);
        }
        else if (s > 0 && t.steps[s - 1].gate != kRest && chance(0.5f))
        {
            // A tie needs a note or another tie right before it, so none ever follows a rest.
            st.gate = kTie;
        }
    }

    // Resolve the phrase: the last note of the final eight steps goes to the
    // root an octave up or to the fifth degree.
    for (int s = kTwoBars - 1; s >= kTwoBars - 8; --s)
    {
        if (t.steps[s].gate != kNote)
            continue;
        const int degree = chance(0.6f) ? length : 4;
        // Only the pitch changes; the step keeps its velocity and gate. A phrase with no note in
        // its last eight steps is left unresolved.
        t.steps[s].notes[0] = static_cast<std::uint8_t>(base + degreePitch(mood, degree));
        break;
    }
}

void Gen::chords(Track& t, int mood, int key, bool stabs, bool sevenths)
{
    const int length = scaleLength(mood);
    const int base = keyIndex(key) + kChordRegister;
    clearTrack(t, kTwoBars);

    const int row = static_cast<int>(next() & 3u);
    for (int c = 0; c < 4; ++c)
    {
        // Wraps the root for short scales: with five notes, degree 5 becomes 0 and 6 becomes 1.
        const int root = kProgressions[row][c] % length;
        const int hits = stabs ? static_cast<int>(next() % 3u) + 2 : 1;
        for (int k = 0; k < hits; ++k)
        {
            // Stabs fall on steps 0, 3 and 6 of the slot. A fourth hit wraps to step 3 and
            // rewrites the same chord there, so it adds no new onset.
            const int at = 8 * c + (stabs ? kStabPositions[k] : 0);
            Step& st = t.steps[at];
            // Every second scale degree from the root is stacked, which keeps the chord inside the
            // mood's scale.
            st.notes[0] = noteByte(base + degreePitch(mood, root));
            st.notes[1] = noteByte(base + degreePitch(mood, root + 2));
            st.notes[2] = noteByte(base + degreePitch(mood, root + 4));
            if (sevenths)
                st.notes[3] = noteByte(base + degreePitch(mood, root + 6));
            st.noteCount = sevenths ? 4 : 3;
            st.gate = kNote;
        }
        if (! stabs)
            for (int i = 1; i < 8; ++i)
                t.steps[8 * c + i].gate = kTie;
    }
}

void Gen::bass(Track& t, int kind, int mood, int key, const Track& drums)
{
    const int length = scaleLength(mood);
    const int base = keyIndex(key) + kBassRegister;

    // Read the kicks before clearing: the caller may hand in one track twice.
    const int drumSteps = drums.playLength();
    bool kick[kMaxSteps] = {};
    for (int i = 0; i < drumSteps; ++i)
        kick[i] = (drums.steps[i].lanes & (1u << kKick)) != 0;

    // Segment roots (scale degrees), one per eight steps.
    int roots[4] = { 0, 0, 0, 0 };
    roots[2] = chance(0.5f) ? 5 : 3;
    if (roots[2] >= length)
        roots[2] -= length;
    // Either the fifth degree or the last one below the octave, both of which lead back to the
    // root when the pattern repeats.
    roots[3] = chance(0.5f) ? 4 : length - 1;

    clearTrack(t, kTwoBars);

    for (int s = 0; s < kTwoBars; ++s)
    {
        Step& st = t.steps[s];
        const int degree = roots[s / 8];
        const int rootNote = base + degreePitch(mood, degree);
        switch (kind)
        {
            case 0: // follows the kick
            {
                bool placed = false;
                // Beats get a note even without a kick. The modulo repeats a shorter drum track
                // under the bass, so with 16 drum steps, step 18 reads kick 2; it needs a play
                // length above zero.
                if (s % 4 == 0 || (kick[s % drumSteps] && chance(0.5f)))
                {
                    placeNote(st, rootNote, 100, false, false);
                    placed = true;
                }
                if (! placed && s > 0 && t.steps[s - 1].gate != kRest && chance(0.6f))
                    st.gate = kTie;
                break;
            }
            case 1: // offbeats
                if (s % 4 == 2)
                    placeNote(st, chance(0.2f) ? rootNote + 12 : rootNote, 100, false, false);
                break;
            case 2: // funk rhythm with approach notes
            {
                if (kFunkRhythm[s] == 'x')
                {
                    int n = chance(0.25f) ? rootNote + 12 : rootNote;
                    // This replaces the pitch chosen above, so an octave jump drawn there is lost.
                    if (chance(0.15f))
                        n = base + degreePitch(mood, degree + (chance(0.5f) ? 2 : 4));
                    // Drawn into locals first because C++ leaves the evaluation order of function
                    // arguments open, and a seed must give the same notes everywhere.
                    const bool loud = chance(0.3f);
                    const bool accent = chance(0.25f);
                    const bool slide = chance(0.35f);
                    placeNote(st, n, loud ? 120 : 95, accent, slide);
                    // The tie is provisional: if the rhythm has a hit on the next step, placeNote
                    // overwrites it.
                    if (s != kTwoBars - 1 && chance(0.4f))
                        t.steps[s + 1].gate = kTie;
                }
                // May replace a hit or tie on the last step of a segment with a quieter sliding
                // note, a semitone either side of the segment's root.
                if (s % 8 == 7 && chance(0.5f))
                    placeNote(st, chance(0.5f) ? rootNote + 1 : rootNote - 1, 80, false, true);
                break;
            }
            case 3: // held roots
                if (s % 8 == 0)
                    placeNote(st, rootNote, 100, false, false);
                else if (s % 8 == 7)
                    st.gate = chance(0.5f) ? kRest : kTie;
                else
                    st.gate = kTie;
                break;
            case 4: // busy
            {
                // Drawn on beats too, where the result is not needed, so each step starts with the
                // same draw.
                const bool lucky = chance(0.55f);
                if (s % 4 != 0 && ! lucky)
                    break;
                const int offset = chance(0.6f) ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(length));
                int n = base + degreePitch(mood, degree + offset);
                if (chance(0.2f))
                    n += 12;
                const bool accent = chance(0.2f);
                const bool slide = chance(0.25f);
                placeNote(st, n, 100, accent, slide);
                break;
            }
            default:
                break;
        }
    }
}

void Gen::nextPhrase(const Track& lead, Track* tries, int mood, int key)
{
    if (tries == nullptr)
        return;

    // Work from a copy: a caller may pass the lead itself as one of the tries.
    const Track phrase = lead;
    const int steps = phrase.playLength();
    const int k = keyIndex(key);

    int lo = 0;
    int hi = 0;
    bool any = false;
    for (int j = 0; j < steps; ++j)
    {
        const Step& st = phrase.steps[j];
        if (st.gate != kNote)
            continue;
        const int n = st.notes[0];
        // The first note found sets both bounds; until then lo and hi hold no pitch.
        lo = any && lo < n ? lo : n;
        hi = any && hi > n ? hi : n;
        any = true;
    }
    if (! any)
        lo = hi = k + kLeadRegister;

    // Each try starts as a full copy, so the edits below only change pitches and the rhythm, ties
    // and accents carry over.
    for (int i = 0; i < 3; ++i)
        tries[i] = phrase;

    // Subtracting a note from the axis mirrors it: with lo 48 and hi 59 the axis is 106, so 48
    // becomes 58 and 59 becomes 47 before snapping.
    const int axis = 2 * ((lo + hi) / 2);
    // Closes in the lower register when the middle of the range lies below note 60.
    const int finalNote = lo + hi < 120 ? k + kChordRegister : k + kLeadRegister;
    // The climb in try 3 counts from here: over 32 steps it adds nothing at steps 16 to 18 and 5
    // semitones by step 31, before snapping.
    const int half = steps / 2;

    for (int j = 0; j < steps; ++j)
    {
        const Step& st = phrase.steps[j];
        if (st.gate != kNote)
            continue;
        const int n = st.notes[0];
        // 1: the phrase mirrored around its centre.
        tries[0].steps[j].notes[0] = noteByte(snapToScale(axis - n, mood, k));
        // 2: some notes nudged a step up or down.
        if (chance(0.35f))
            tries[1].steps[j].notes[0] = noteByte(snapToScale(chance(0.5f) ? n + 2 : n - 2, mood, k));
        // 3: the second half climbs.
        if (j >= half)
            tries[2].steps[j].notes[0] = noteByte(snapToScale(n + (j - half) / 3, mood, k));
    }

    // 3 also fills some rests of its last quarter with a note above the phrase.
    for (int j = 3 * steps / 4; j < steps; ++j)
    {
        // Only true rests are filled; ties stay, so held notes are not cut.
        Step& st = tries[2].steps[j];
        if (st.gate == kRest && chance(0.5f))
            placeNote(st, snapToScale(hi + 2, mood, k), 90, false, false);
    }

    // Endings: 1 and 2 close on the root, 3 stays open on the fifth scale note above it.
    const int m = moodIndex(mood);
    const int endings[3] = { finalNote, finalNote, finalNote + kScales[m][4] };
    for (int i = 0; i < 3; ++i)
    {
        // Searched per try and after the fill, since try 3 may now end on a later step than the
        // others.
        const int last = lastNoteStep(tries[i], steps);
        if (last >= 0)
            tries[i].steps[last].notes[0] = noteByte(endings[i]);
    }
}

} // namespace vlk
