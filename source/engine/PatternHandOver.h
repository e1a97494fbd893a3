#pragma once
// Hands one pattern from the message thread to the audio thread without
// either of them waiting for the other. The message thread offers a pattern
// and then posts the command that takes it; the audio thread takes it while
// it runs that command. An offer made while the previous one still waits
// replaces it: only the newest is ever taken. While the audio thread copies
// a pattern out (a few microseconds) an offer is refused rather than waited
// for, and the caller may try again.

#include "engine/SummonRecipe.h"
#include "core/Pattern.h"

#include <atomic>

namespace vlk
{

class PatternHandOver
{
public:
    struct Item
    {
        Pattern pattern;
        SummonRecipe recipe; // the summon that made `pattern`, when one did
    };

    // ---- message thread --------------------------------------------------
    bool offer(const Item& item) noexcept
    {
        int s = state.load(std::memory_order_acquire);
        if (s == kReading || ! state.compare_exchange_strong(s, kWriting, std::memory_order_acquire))
            return false;
        slot = item;
        state.store(kFull, std::memory_order_release);
        return true;
    }

    bool isWaiting() const noexcept { return state.load(std::memory_order_acquire) == kFull; }

    // ---- audio thread ----------------------------------------------------
    // The waiting item, or null when there is none (or an offer is being
    // written right now: its own command takes it). Every non-null result
    // must be followed by endTake().
    const Item* beginTake() noexcept
    {
        int expected = kFull;
        if (! state.compare_exchange_strong(expected, kReading, std::memory_order_acquire))
            return nullptr;
        return &slot;
    }

    void endTake() noexcept { state.store(kEmpty, std::memory_order_release); }

    // Drops a waiting item. Only while the audio thread cannot run.
    void discard() noexcept
    {
        int expected = kFull;
        state.compare_exchange_strong(expected, kEmpty);
    }

private:
    enum : int
    {
        kEmpty,
        kWriting,
        kFull,
        kReading
    };
    std::atomic<int> state { kEmpty };
    Item slot;
};

} // namespace vlk
