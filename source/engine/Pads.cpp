// The eight performance pads: four mutes, FILL, STUTTER, BUILD/DROP and NEXT PHRASE.

#include "engine/Engine.h"

namespace vlk
{

void Engine::pad(int index, bool down) noexcept
{
    if (index < 0 || index >= kNumPads)
        return;

    if (index <= 3)
    {
        if (down)
            mute[index] = ! mute[index];
        return; // mutes are toggles, not held pads
    }

    switch (index)
    {
        case 4:
            fill = down;
            break;

        case 5:
            if (down)
            {
                bus.startStutter(params.stutLen, bpm);
                // The notes loop with the sound: the same stretch, the same length.
                if (bus.stutterOn())
                    noteOut.startLoop(bus.stutterLoopLength());
            }
            else
            {
                bus.stopStutter();
                noteOut.stopLoop();
            }
            break;

        case 6:
            if (down)
            {
                build = true;
                buildTime = 0.0f;
            }
            else if (build)
            {
                build = false;
                drop = 1.0f;
            }
            break;

        default: // NEXT PHRASE
            if (down)
            {
                if (candidatesReady)
                {
                    tryIndex = (tryIndex + 1) % kNumCandidates;
                    if (tryIndex < 0)
                        tryIndex = 0;
                }
                else
                {
                    gen.nextPhrase(pattern.tracks[kLead], candidates, params.mood, params.key);
                    candidatesReady = true;
                    tryIndex = 0;
                    setMessage("3 NEXT PHRASES");
                }
            }
            break;
    }

    padHeld[index] = down;
}

} // namespace vlk
