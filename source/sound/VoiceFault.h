#pragma once
// What becomes of a monophonic voice (acid, bass) whose state or output
// stopped being finite.

namespace vlk
{

// A fresh voice in its place, silent (parked) until its next note, keeping its
// sample rate and tap and counting the fault.
template <typename Voice>
void resetMonoVoiceAfterFault(Voice& v) noexcept
{
    Voice fresh;
    fresh.sampleRate = v.sampleRate;
    fresh.tap = v.tap;
    fresh.faults = v.faults + 1;
    fresh.parked = true;
    v = fresh;
}

} // namespace vlk
