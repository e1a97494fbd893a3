/*
 * Turns a pattern into MIDI tracks and writes them to disk. Steps become pairs of note-on and
 * note-off in a flat list of timed events, 24 ticks to a step, and sequenceOf then orders that
 * list and builds the track. patternToSequence gathers all parts in one list, while
 * patternToPartsFile makes a list for each part; both go through addPart, so the notes come out
 * the same.
 */
#include "export/MidiExport.h"

#include "export/ExportNaming.h"
#include "export/SafeWrite.h"

#include <algorithm>
#include <vector>

namespace vlkexport
{

namespace
{

int limitVelocity(int v) noexcept
{
    return std::min(v, 127);
}

// Events are gathered with their tick and then ordered stably by tick, so
// events of one tick keep the order they were generated in (tempo, name,
// then drums, acid, bass, lead; each note-on before its note-off).
struct TimedEvent
{
    int tick;
    juce::MidiMessage message;
};

void addNote(std::vector<TimedEvent>& events, int channel, int note, int velocity, int onTick, int offTick)
{
    events.push_back({ onTick, juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity)) });
    events.push_back({ offTick, juce::MidiMessage::noteOff(channel, note, static_cast<juce::uint8>(0)) });
}

void addDrumTrack(std::vector<TimedEvent>& events, const vlk::Track& track, int channel)
{
    const int length = track.playLength();
    for (int k = 0; k < length; ++k)
    {
        const vlk::Step& s = track.steps[k];
        // Skipping a step with no rolls also protects the division by rolls below.
        if (s.gate != vlk::kNote || s.rolls == 0)
            continue;

        const int rolls = s.rolls;
        const int half = (kTicksPerStep / rolls) / 2;
        // A hit lasts half the gap between rolls, but at least 2 ticks: 1 roll gives 12, 4 rolls
        // give 3, and 8 rolls would give 1 and are raised to 2.
        const int duration = half >= 3 ? half : 2;

        for (int lane = 0; lane < vlk::kNumDrumLanes; ++lane)
        {
            if ((s.lanes & (1u << lane)) == 0)
                continue;
            // Accents are held per lane, so one step can have an accented kick and a plain hat.
            const int velocity = limitVelocity((s.accents & (1u << lane)) != 0 ? vlk::kAccentVelocity : s.velocity);
            for (int r = 0; r < rolls; ++r)
            {
                // Multiplying before dividing spreads the remainder over the step: 5 rolls start
                // at 0, 4, 9, 14 and 19 ticks.
                const int on = kTicksPerStep * k + (kTicksPerStep * r) / rolls;
                addNote(events, channel, kGmDrumNotes[lane], velocity, on, on + duration);
            }
        }
    }
}

void addMelodicTrack(std::vector<TimedEvent>& events, const vlk::Track& track, int channel)
{
    const int length = track.playLength();
    for (int k = 0; k < length; ++k)
    {
        const vlk::Step& s = track.steps[k];
        if (s.gate != vlk::kNote)
            continue;

        // The note lasts up to the first later step that does not hold it.
        int end = k + 1;
        // Stops at the played length, so a tie on the last step does not carry on into the first.
        while (end < length && track.steps[end].gate == vlk::kTie)
            ++end;

        const int on = kTicksPerStep * k;
        // A slide runs 2 ticks into the next step so the two notes overlap; other notes stop 4
        // ticks early to leave a gap. A one-step note at tick 0 ends at 26 or 20.
        const int off = s.slide != 0 ? kTicksPerStep * end + 2 : kTicksPerStep * end - 4;
        const int velocity = limitVelocity(s.accent != 0 ? vlk::kAccentVelocity : s.velocity);
        // A step with no usable notes still writes its first note slot.
        const int count = std::max(s.usableNotes(), 1);

        for (int i = 0; i < count; ++i)
            addNote(events, channel, s.notes[i] & 0x7f, velocity, on, off);
    }
}

void addPart(std::vector<TimedEvent>& events, const vlk::Pattern& pattern, int part, int channel)
{
    if (part == vlk::kDrums)
        addDrumTrack(events, pattern.tracks[part], channel);
    else
        addMelodicTrack(events, pattern.tracks[part], channel);
}

juce::MidiMessageSequence sequenceOf(std::vector<TimedEvent>& events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.tick < b.tick; });

    // Appended in tick order, each event lands after every event of its tick.
    // No note-pair matching here: it would insert an extra note-off wherever a
    // sliding note overlaps the next note of the same pitch.
    juce::MidiMessageSequence sequence;
    for (auto& e : events)
        sequence.addEvent(e.message.withTimeStamp(static_cast<double>(e.tick)));
    return sequence;
}

} // namespace

int tempoMicroseconds(double patternBpm) noexcept
{
    // At 120 bpm this is 500000. The limits in exportTempo rule out division by zero, and the
    // slowest tempo, 40, gives 1500000, which fits the three bytes of a MIDI tempo event.
    return static_cast<int>(60000000.0 / exportTempo(patternBpm));
}

juce::MidiMessageSequence patternToSequence(const vlk::Pattern& pattern)
{
    std::vector<TimedEvent> events;
    events.push_back({ 0, juce::MidiMessage::tempoMetaEvent(tempoMicroseconds(pattern.bpm)) });
    // Meta event type 3 is the track name.
    events.push_back({ 0, juce::MidiMessage::textMetaEvent(3, "Velkor") });
    for (int part = 0; part < vlk::kNumTracks; ++part)
        addPart(events, pattern, part, kExportChannel);
    return sequenceOf(events);
}

juce::MidiFile patternToPartsFile(const vlk::Pattern& pattern, const std::array<int, vlk::kNumTracks>& channels)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote(kTicksPerQuarter);
    for (int part = 0; part < vlk::kNumTracks; ++part)
    {
        std::vector<TimedEvent> events;
        // A format 1 file keeps its tempo in the first track, and that tempo holds for the others.
        if (part == 0)
            events.push_back({ 0, juce::MidiMessage::tempoMetaEvent(tempoMicroseconds(pattern.bpm)) });
        events.push_back({ 0, juce::MidiMessage::textMetaEvent(3, vlk::kTrackNames[part]) });
        const int channel = channels[static_cast<size_t>(part)];
        if (channel >= 1 && channel <= vlk::kNumMidiChannels)
            addPart(events, pattern, part, channel);
        // Added even when the part has no channel, so track n is always part n.
        file.addTrack(sequenceOf(events));
    }
    return file;
}

juce::MidiFile patternToMidiFile(const vlk::Pattern& pattern)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote(kTicksPerQuarter);
    file.addTrack(patternToSequence(pattern));
    return file;
}

juce::Result writeMidiFile(const juce::MidiFile& file, const juce::File& target)
{
    return writeThroughTemporary(target, [&file](const juce::File& temporary) {
        juce::FileOutputStream out(temporary, 16384);
        const bool written = out.openedOk() && file.writeTo(out, 1);
        // The stream buffers its output, so a full disk may show only at the flush; the status is
        // therefore read afterwards. The stream closes when the lambda returns, before
        // writeThroughTemporary goes on with the temporary file.
        out.flush();
        if (written && out.getStatus().wasOk())
            return juce::Result::ok();
        return juce::Result::fail(plainReason(out.getStatus().getErrorMessage()));
    });
}

} // namespace vlkexport
