#include "engine/NoteOut.h"

#include <algorithm>

namespace vlk
{

namespace
{
bool validPart(int part) noexcept
{
    return part >= 0 && part < kNumTracks;
}

bool validNote(int note) noexcept
{
    return note >= 0 && note <= 127;
}
} // namespace

void NoteOut::clear() noexcept
{
    count = 0;
    blockBase = 0;
    offset = 0;
}

void NoteOut::advance(int numSamples) noexcept
{
    const int n = std::max(0, numSamples);
    blockBase += n;
    clock += n;
    offset = 0;
}

bool NoteOut::sounding(int part, int note) const noexcept
{
    return validPart(part) && validNote(note) && soundingVelocity[part][note] != 0;
}

void NoteOut::start(int part, int note, int velocity) noexcept
{
    if (! loopOn)
        send(part, note, std::clamp(velocity, 1, 127));
}

void NoteOut::end(int part, int note) noexcept
{
    if (! loopOn)
        send(part, note, 0);
}

void NoteOut::endAll() noexcept
{
    if (loopOn || soundingCount == 0)
        return;
    for (int part = 0; part < kNumTracks; ++part)
        for (int note = 0; note < 128; ++note)
            if (soundingVelocity[part][note] != 0)
                send(part, note, 0);
}

void NoteOut::send(int part, int note, int velocity) noexcept
{
    if (! validPart(part) || ! validNote(note))
        return;

    std::uint8_t& sounds = soundingVelocity[part][note];
    if (velocity == 0)
    {
        if (sounds == 0)
            return; // never started, or already ended
        if (count >= kCapacity)
            return; // cannot happen: starts keep room for every end (below)
        events[count++] = { sampleNow(), static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(note), 0 };
        remember(part, note, sounds, false);
        sounds = 0;
        --soundingCount;
        return;
    }

    if (sounds != 0)
        send(part, note, 0); // a note that sounds ends before it starts again

    // Starts stop short of the end of the buffer by as many events as notes
    // can sound at once: once they stop, the ends that may still follow are
    // at most the notes sounding then.
    if (count >= kCapacity - kMaxSounding)
    {
        ++refusedStarts;
        return;
    }
    events[count++] = { sampleNow(), static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(note),
                        static_cast<std::uint8_t>(velocity) };
    remember(part, note, velocity, true);
    sounds = static_cast<std::uint8_t>(velocity);
    ++soundingCount;
}

void NoteOut::remember(int part, int note, int velocity, bool starts) noexcept
{
    history[historyNext] = { now(), static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(note),
                             static_cast<std::uint8_t>(velocity), starts };
    historyNext = (historyNext + 1) % kHistoryCapacity;
    historySize = std::min(historySize + 1, kHistoryCapacity);
}

void NoteOut::startLoop(int loopSamples) noexcept
{
    if (loopOn)
        stopLoop();

    loopLength = std::max(1, loopSamples);
    loopStart = now();
    const std::int64_t from = loopStart - loopLength;

    // The recent events that fall into the loop, oldest first.
    int first = historySize;
    for (int k = 0; k < historySize; ++k)
    {
        const Past& p = history[(historyNext - 1 - k + kHistoryCapacity) % kHistoryCapacity];
        if (p.time < from)
            break;
        first = k;
    }
    const int inWindow = first == historySize ? 0 : first + 1;

    // What sounded when the loop's stretch began: what sounds now, taken back
    // over the stretch's events.
    std::uint8_t before[kNumTracks][128];
    std::copy(&soundingVelocity[0][0], &soundingVelocity[0][0] + kMaxSounding, &before[0][0]);
    for (int k = 0; k < inWindow; ++k)
    {
        const Past& p = history[(historyNext - 1 - k + kHistoryCapacity) % kHistoryCapacity];
        before[p.part][p.note] = p.starts ? 0 : p.velocity;
    }

    carriedSize = 0;
    for (int part = 0; part < kNumTracks; ++part)
        for (int note = 0; note < 128; ++note)
            if (before[part][note] != 0)
                carried[carriedSize++] = { 0, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(note),
                                           before[part][note], true };

    loopSize = 0;
    for (int k = std::min(inWindow, kLoopCapacity) - 1; k >= 0; --k)
    {
        const Past& p = history[(historyNext - 1 - k + kHistoryCapacity) % kHistoryCapacity];
        loop[loopSize++] = { static_cast<std::int32_t>(p.time - from), p.part, p.note, p.velocity, p.starts };
    }

    // From here on the loop is what is heard.
    endAll();
    loopOn = true;
    loopCursor = 0;
}

void NoteOut::stopLoop() noexcept
{
    if (! loopOn)
        return;
    loopOn = false;
    endAll();
}

void NoteOut::playLoop(int numSamples) noexcept
{
    if (! loopOn)
        return;

    for (int i = static_cast<int>(std::clamp<std::int64_t>(loopStart - clock, 0, numSamples)); i < numSamples;)
    {
        const std::int64_t k = clock + i - loopStart;
        const auto position = static_cast<std::int32_t>(k % loopLength);
        offset = i;
        if (position == 0)
        {
            // The loop starts again: what it left sounding ends, what sounded
            // into its start sounds again.
            if (k > 0)
                for (int part = 0; part < kNumTracks; ++part)
                    for (int note = 0; soundingCount > 0 && note < 128; ++note)
                        send(part, note, 0);
            for (int c = 0; c < carriedSize; ++c)
                send(carried[c].part, carried[c].note, carried[c].velocity);
            loopCursor = 0;
        }
        for (; loopCursor < loopSize && loop[loopCursor].at <= position; ++loopCursor)
            if (loop[loopCursor].at == position)
                send(loop[loopCursor].part, loop[loopCursor].note,
                     loop[loopCursor].starts ? loop[loopCursor].velocity : 0);

        const std::int32_t next = loopCursor < loopSize ? loop[loopCursor].at : loopLength;
        i += std::max(1, next - position);
    }
    offset = 0;
}

} // namespace vlk
