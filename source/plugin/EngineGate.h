#pragma once
// Who runs the engine at this moment: nobody, the audio callback, or the
// message thread in its place. The audio callback never waits for the gate:
// when the message thread holds it (a dropped file's swap, or the work of an
// audio thread that is not running), the block comes out silent instead. The
// message thread waits for a block to end, which takes at most one block.

#include <atomic>
#include <cstdint>
#include <thread>

namespace vlk
{

class EngineGate
{
public:
    // Audio thread: takes the gate unless the message thread holds it.
    bool tryEnterAudio() noexcept { return tryEnter(kAudio); }

    // Any other thread: takes the gate as soon as it is free.
    void enterMessage() noexcept
    {
        while (! tryEnter(kMessage))
            std::this_thread::yield();
    }

    void leave() noexcept { owner.store(kFree, std::memory_order_release); }

    // The audio side's hold for the length of a block, when it got the gate.
    class AudioHold
    {
    public:
        explicit AudioHold(EngineGate& g) noexcept : gate(g), in(g.tryEnterAudio()) {}
        ~AudioHold()
        {
            if (in)
                gate.leave();
        }
        AudioHold(const AudioHold&) = delete;
        AudioHold& operator=(const AudioHold&) = delete;

        bool entered() const noexcept { return in; }

    private:
        EngineGate& gate;
        const bool in;
    };

    // The message side's hold, for as short a time as the work allows.
    class MessageHold
    {
    public:
        explicit MessageHold(EngineGate& g) noexcept : gate(g) { gate.enterMessage(); }
        ~MessageHold() { gate.leave(); }
        MessageHold(const MessageHold&) = delete;
        MessageHold& operator=(const MessageHold&) = delete;

    private:
        EngineGate& gate;
    };

private:
    static constexpr std::uint32_t kFree = 0, kAudio = 1, kMessage = 2;

    bool tryEnter(std::uint32_t who) noexcept
    {
        std::uint32_t expected = kFree;
        return owner.compare_exchange_strong(expected, who, std::memory_order_acquire, std::memory_order_relaxed);
    }

    std::atomic<std::uint32_t> owner { kFree };
};

} // namespace vlk
