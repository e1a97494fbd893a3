// The sixteenth-note step clock: swing, bar-line scene switches, the pad and
// audition substitutions, mutes and drop, ties, rests, probability, rolls and
// the scheduled note releases.

#include "engine/Engine.h"

#include "core/MidiNotes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlk
{

namespace
{
// Gate lengths in beats after the step's start.
constexpr double kAcidGate = 0.1375, kAcidLongGate = 0.2625;
constexpr double kBassGate = 0.2, kBassLongGate = 0.2625;
constexpr double kLeadGate = 0.225, kLeadTiedGate = 0.25;
// A tie step moves the release to this long after the tie's own start.
constexpr double kAcidTieHold = 0.1375, kBassTieHold = 0.225, kLeadTieHold = 0.2375;

// How long a drum hit's note lasts: half a step, or half the time to the
// next hit of a roll.
double drumNoteBeats(int rolls) noexcept
{
    return 0.125 / (rolls > 1 ? rolls : 1);
}

// Step number of a position in beats. Positions far outside any song are
// held to a range where the conversion to an integer stays defined.
std::int64_t stepNumber(double position) noexcept
{
    const double s = std::floor(position * 4.0);
    constexpr double limit = 1.0e15;
    return static_cast<std::int64_t>(s > limit ? limit : (s < -limit ? -limit : s));
}
} // namespace

void Engine::stepCheck(double position) noexcept
{
    if (! std::isfinite(position))
        return;

    const std::int64_t t = stepNumber(position);
    if (t == lastStep)
        return;

    const float sw = std::max(pattern.swing, params.swing) * 0.33f;
    if ((t & 1) != 0 && position * 4.0 - static_cast<double>(t) < static_cast<double>(sw))
        return; // an odd step waits for its swing delay

    startStep(t, position);
}

Step Engine::fillStep(int u) const noexcept
{
    Step s;
    s.gate = kNote;
    s.lanes = static_cast<std::uint16_t>((1u << ((u % 2 == 0) ? kSnare : kLowTom)) | (u % 4 == 0 ? 1u << kKick : 0u));
    s.velocity = 110;
    s.probability = 100;
    s.rolls = u >= 12 ? 3 : 1;
    s.accents = 0;
    return s;
}

Step Engine::buildStep(int u) const noexcept
{
    Step s;
    s.gate = kNote;
    s.lanes = static_cast<std::uint16_t>((1u << kSnare) | (u % 4 == 0 ? 1u << kKick : 0u));
    const float v = std::min(127.0f, 70.0f + 12.0f * buildTime);
    s.velocity = static_cast<std::uint8_t>(v);
    s.probability = 100;
    s.rolls = buildTime < 2.0f ? 1 : (buildTime < 4.0f ? 2 : 4);
    s.accents = 0;
    return s;
}

void Engine::startStep(std::int64_t t, double position) noexcept
{
    lastStep = t;
    const int u = wrapIndex(t, 16);

    if (u == 0)
    {
        const std::int32_t q = queuedScene.load();
        if (q >= 0 && q < kNumScenes && sceneUsed[q])
        {
            std::memcpy(&pattern, &scenes[q], sizeof(Pattern));
            currentScene.exchange(q);
            queuedScene.exchange(-1);
        }
    }

    lastStepBeat = position;

    for (int w = 0; w < kNumTracks; ++w)
    {
        const Track& track = pattern.tracks[w];
        const int len = track.playLength();
        const int i = wrapIndex(t, len);
        Step s = track.steps[i];

        if (w == kDrums)
        {
            if (build)
                s = buildStep(u);
            else if (fill)
                s = fillStep(u);
        }
        else if (w == kLead && candidatesReady && tryIndex >= 0 && tryIndex < kNumCandidates)
        {
            const Track& cand = candidates[tryIndex];
            s = cand.steps[wrapIndex(i, cand.playLength())];
        }

        if (mute[w] || (drop > 0.5f && w != kLead))
        {
            if (w == kAcid && s.gate != kTie)
            {
                closeAcid();
                acidGate = false;
            }
            continue;
        }

        if (s.gate == kTie)
        {
            if (w == kAcid)
                acidOff = position + kAcidTieHold;
            else if (w == kBass)
                bassOff = position + kBassTieHold;
            else if (w == kLead)
                for (auto& off : leadOffs)
                    off.beat = std::max(off.beat, position + kLeadTieHold);
        }
        else if (s.gate == kRest)
        {
            if (w == kAcid)
            {
                closeAcid();
                acidGate = false;
            }
            else if (w == kBass)
            {
                closeBass();
                bassGate = false;
            }
        }
        else if (s.gate == kNote)
        {
            const bool nextIsTie = track.steps[(i + 1) % len].gate == kTie;
            playTrackStep(w, s, nextIsTie, position);
        }
    }

    playStep.exchange(wrapIndex(t, 64));
}

void Engine::playTrackStep(int w, const Step& s, bool nextIsTie, double stepStart) noexcept
{
    if (s.probability <= 99)
    {
        const std::uint32_t r = gen.next();
        if (r % 100u >= s.probability)
            return; // skipped: no sound and no release either
    }

    lastSteps[w] = s;
    const float v = static_cast<float>(s.velocity) / 127.0f;
    const int midiVelocity = s.accent != 0 ? kAccentVelocity : s.velocity;

    switch (w)
    {
        case kDrums:
            for (int n = 0; n < kNumDrumLanes; ++n)
            {
                if ((s.lanes >> n) & 1u)
                {
                    const float x = gen.uniform();
                    const bool accented = ((s.accents >> n) & 1u) != 0;
                    const float vel = accented ? 1.0f : v * 0.85f;
                    triggerDrum(n, vel, (x - 0.5f) * 0.02f, accented ? kAccentVelocity : s.velocity);
                    scheduleDrumOff(n, stepStart + drumNoteBeats(s.rolls));
                }
            }
            break;

        case kAcid:
        {
            const bool previousSlide = prevAcidSlide;
            prevAcidSlide = s.slide != 0;
            startAcid(s.notes[0] + transpose, previousSlide, s.accent != 0, midiVelocity);
            acidGate = true;
            acidOff = stepStart + ((s.slide != 0 || nextIsTie) ? kAcidLongGate : kAcidGate);
            break;
        }

        case kBass:
            startBass(s.notes[0] + transpose, s.slide != 0, v, midiVelocity);
            bassGate = true;
            bassOff = stepStart + ((s.slide != 0 || nextIsTie) ? kBassLongGate : kBassGate);
            break;

        case kLead:
        {
            const double off = stepStart + (nextIsTie ? kLeadTiedGate : kLeadGate);
            const int count = s.usableNotes();
            float started[kMaxStepNotes] = {};
            for (int k = 0; k < count; ++k)
            {
                started[k] = static_cast<float>(s.notes[k] + transpose);
                startLead(s.notes[k] + transpose, v, midiVelocity);
            }
            for (int k = 0; k < count; ++k)
                scheduleLeadOff(off, started[k], started, count);
            break;
        }

        default:
            break;
    }

    if (s.rolls > 1)
    {
        rollsLeft[w] = s.rolls - 1;
        rollStep[w] = 0.25 / s.rolls;
        rollNext[w] = stepStart + 0.25 / s.rolls;
    }
}

void Engine::scheduleLeadOff(double beat, float note, const float* started, int numStarted) noexcept
{
    if (leadOffs.size() < leadOffs.capacity())
    {
        leadOffs.push_back({ beat, note });
        return;
    }
    // Only entries left over from stopped timelines can fill the reserved
    // list; those lie furthest ahead. Let the furthest one go rather than
    // allocate here -- but a note of this very step stays held: the new
    // entry releases that pitch in time.
    auto furthest = std::max_element(leadOffs.begin(), leadOffs.end(),
                                     [](const LeadOff& a, const LeadOff& b) { return a.beat < b.beat; });
    if (std::find(started, started + numStarted, furthest->note) == started + numStarted)
        endLead(furthest->note);
    *furthest = { beat, note };
}

// The host jumped back (a loop, a relocation): releases scheduled on the
// timeline it left would only fire once the position passes them again, so
// they fire now.
void Engine::releasePendingLeadOffs() noexcept
{
    for (const auto& off : leadOffs)
        endLead(off.note);
    leadOffs.clear();
}

void Engine::runRolls(double position) noexcept
{
    for (int w = 0; w < kNumTracks; ++w)
    {
        if (rollsLeft[w] <= 0 || position < rollNext[w])
            continue;

        --rollsLeft[w];
        rollNext[w] += rollStep[w];

        if (w == kDrums)
        {
            const Step& s = lastSteps[kDrums];
            const float vel = static_cast<float>(s.velocity) / 127.0f * 0.8f;
            const int midiVelocity = static_cast<int>(std::lround(s.velocity * 0.8));
            for (int n = 0; n < kNumDrumLanes; ++n)
                if ((s.lanes >> n) & 1u)
                {
                    triggerDrum(n, vel, 0.0f, midiVelocity);
                    scheduleDrumOff(n, position + drumNoteBeats(s.rolls));
                }
        }
        else if (w == kAcid)
        {
            const Step& s = lastSteps[kAcid];
            startAcid(s.notes[0] + transpose, false, s.accent != 0, s.accent != 0 ? kAccentVelocity : s.velocity);
        }
        // Bass and lead rolls only count down.
    }
}

void Engine::runReleases(double position) noexcept
{
    if (acidGate && position >= acidOff)
    {
        closeAcid();
        acidGate = false;
    }
    if (bassGate && position >= bassOff)
    {
        closeBass();
        bassGate = false;
    }
    for (int lane = 0; lane < kNumDrumLanes; ++lane)
        if (position >= drumOff[lane])
        {
            noteOut.end(kDrums, kGmDrumNotes[lane]);
            drumOff[lane] = kNever;
        }
    for (std::size_t i = 0; i < leadOffs.size();)
    {
        if (leadOffs[i].beat <= position)
        {
            endLead(leadOffs[i].note);
            leadOffs[i] = leadOffs.back();
            leadOffs.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

} // namespace vlk
