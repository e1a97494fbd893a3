/*
 * Records the passing stereo signal into two ring lines and, once started, crossfades the output
 * to a loop of the audio just before the start. start only marks the loop; process does the
 * recording, the fading of mix and the playback. Recording goes on in either state, so a start
 * finds recent audio at once. Both lines move in step, which lets left.pos and left.size() stand
 * for the pair. prepare must run before process, which needs lines with cells to step through.
 */
#include "sound/fx/Stutter.h"

#include "sound/Primitives.h"

#include <algorithm>
#include <cmath>

namespace vlk::fx
{

void Stutter::prepare(float sampleRate)
{
    sr = sampleRate;
    // Four seconds of memory, 192000 cells a side at 48 kHz, which is also the longest loop.
    left.allocate(static_cast<std::size_t>(4.0f * sr));
    right.allocate(static_cast<std::size_t>(4.0f * sr));
    reset();
}

void Stutter::reset() noexcept
{
    clearAudio();
    loopStart = 0;
    offset = 0;
    loopLen = 32;
    on = false;
}

void Stutter::clearAudio() noexcept
{
    // Leaves on and the loop position alone, so a running loop fades in again from a mix of zero.
    left.clear();
    right.clear();
    mix = 0.0f;
}

void Stutter::start(float lengthBeats, float bpm) noexcept
{
    const int bufferLength = static_cast<int>(left.size());
    // Also keeps the remainder below from dividing by zero.
    if (bufferLength <= 0)
        return; // not prepared
    // One beat at 120 bpm and 48 kHz is 24000 samples. Tempos under 30 count as 30.
    int len = static_cast<int>(lengthBeats * 60.0f / std::max(30.0f, bpm) * sr);
    // A loop can never be longer than the audio the buffer remembers.
    len = std::min(std::max(32, len), bufferLength);
    loopLen = len;
    // Adding bufferLength keeps the left side of the remainder from going negative: pos 1000 with
    // len 24000 in 192000 cells gives 169000.
    loopStart = (static_cast<int>(left.pos) - len + bufferLength) % bufferLength;
    offset = 0;
    on = true;
}

void Stutter::process(float* outL, float* outR, int n) noexcept
{
    const int length = static_cast<int>(left.size());
    int write = static_cast<int>(left.pos);
    float written = 0.0f;
    if (! on && mix == 0.0f)
    {
        // Not looping and fully faded out (the mix stays exactly 0): only record.
        for (int i = 0; i < n;)
        {
            // Runs up to the end of the lines at most, so the inner loops need no wrap test.
            const int count = std::min(n - i, length - write);
            float* toL = left.data.data() + write;
            float* toR = right.data.data() + write;
            // four frames side by side: the same settle as one at a time
            simd::F4 written4(0.0f);
            int j = 0;
            for (; j + 4 <= count; j += 4)
            {
                const simd::F4 l = settle(simd::F4::load(outL + i + j));
                const simd::F4 r = settle(simd::F4::load(outR + i + j));
                l.store(toL + j);
                r.store(toR + j);
                written4 = simd::max(written4, simd::max(simd::abs(l), simd::abs(r)));
            }
            for (; j < count; ++j)
            {
                const float l = settle(outL[i + j]);
                const float r = settle(outR[i + j]);
                toL[j] = l;
                toR[j] = r;
                written = std::max(written, std::max(std::fabs(l), std::fabs(r)));
            }
            alignas(16) float w4[4];
            written4.store(w4);
            written = std::max(written, std::max(std::max(w4[0], w4[1]), std::max(w4[2], w4[3])));
            i += count;
            write += count;
            if (write == length)
                write = 0;
        }
        left.pos = right.pos = static_cast<std::size_t>(write);
        left.wrote(static_cast<std::size_t>(n), written == 0.0f);
        right.wrote(static_cast<std::size_t>(n), written == 0.0f);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // Read before the mix below changes the output, so the lines hold the incoming signal and
        // not the stutter itself.
        const float l = settle(outL[i]);
        const float r = settle(outR[i]);
        left.data[static_cast<std::size_t>(write)] = l;
        right.data[static_cast<std::size_t>(write)] = r;
        written = std::max(written, std::max(std::fabs(l), std::fabs(r)));
        if (++write == length)
            write = 0;
        // Moves 1 % of the way per sample, so a change of on makes no click: from 0 the mix is
        // about 0.63 after 100 samples. On the way down settle ends it at exactly 0, which the
        // record-only branch tests for.
        mix = settle(mix + 0.01f * ((on ? 1.0f : 0.0f) - mix));
        if (mix >= 0.001f)
        {
            // loopStart lies below length and offset below loopLen, itself at most length, so one
            // subtraction is enough.
            int readPos = loopStart + offset;
            if (readPos >= length)
                readPos -= length;
            if (++offset >= loopLen)
                offset = 0;
            // offset has already stepped on, so the first sample of a long loop plays at 1/64,
            // full level comes 63 samples later, and the last one, with offset back at 0, plays at
            // 0. This hides the seam.
            const float fade = std::min(1.0f, static_cast<float>(std::min(offset, loopLen - offset)) / 64.0f);
            outL[i] += mix * (left.data[static_cast<std::size_t>(readPos)] * fade - outL[i]);
            outR[i] += mix * (right.data[static_cast<std::size_t>(readPos)] * fade - outR[i]);
        }
    }
    left.pos = right.pos = static_cast<std::size_t>(write);
    left.wrote(static_cast<std::size_t>(n), written == 0.0f);
    right.wrote(static_cast<std::size_t>(n), written == 0.0f);
}

bool Stutter::silent() const noexcept
{
    // A loop that is on counts as sounding even over empty lines, because its offset and mix still
    // have to advance.
    return ! on && mix == 0.0f && left.silent() && right.silent();
}

void Stutter::skip(int n) noexcept
{
    // Only the lines move: while silent() holds there is no loop running and no mix left to fade.
    left.skip(static_cast<std::size_t>(n));
    right.skip(static_cast<std::size_t>(n));
}

bool Stutter::denormalFree() const noexcept
{
    auto clean = [](float x) { return x == 0.0f || ! (std::fabs(x) < FLT_MIN); };
    return std::all_of(left.data.begin(), left.data.end(), clean)
           && std::all_of(right.data.begin(), right.data.end(), clean) && clean(mix);
}

} // namespace vlk::fx
