#pragma once
// What the window may read of a running engine, published by the thread that
// runs the engine (the audio thread at the end of every block, or the message
// thread while no audio runs) and read without a lock on the writer's side.
//
// Scalars and flags are atomics, so a reader never sees a torn value; the
// flags that belong together (the audition's ready flag and candidate among
// them) share one word, so a reader sees them as one block left them. The
// pattern goes through a three-slot mailbox: the writer fills a slot it owns
// and swaps it into the middle; the reader swaps the middle slot out when it
// is newer. Each side only ever touches its own slot, so a copy handed to the
// reader is always one whole pattern as it was at the end of some block.

#include "core/Pattern.h"
#include "engine/SummonRecipe.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vlk
{

class Display
{
public:
    // ---- message thread: the read-only view -----------------------------
    const char* message() const noexcept { return messageText.load(std::memory_order_relaxed); }
    int currentScene() const noexcept { return scene.load(std::memory_order_relaxed); }
    int queuedScene() const noexcept { return queued.load(std::memory_order_relaxed); }
    bool sceneUsed(int i) const noexcept { return flag(kSceneUsedBit, i, kNumScenes); }
    bool candidatesReady() const noexcept { return audition().ready; }
    int tryIndex() const noexcept { return audition().tryIndex; }
    // The next-phrase audition: whether candidates are ready and which one
    // plays (-1 none), read together from one block.
    struct Audition
    {
        bool ready = false;
        int tryIndex = -1;
    };
    Audition audition() const noexcept
    {
        const std::uint32_t bits = flags.load(std::memory_order_relaxed);
        return { ((bits >> kCandidatesBit) & 1u) != 0, static_cast<int>((bits >> kTryBits) & kTryMask) - 1 };
    }
    float bpm() const noexcept { return tempo.load(std::memory_order_relaxed); }
    bool playing() const noexcept { return flag(kPlayingBit, 0, 1); }
    int playStep() const noexcept { return step.load(std::memory_order_relaxed); }
    float energy() const noexcept { return energyLevel.load(std::memory_order_relaxed); }
    float peak() const noexcept { return peakLevel.load(std::memory_order_relaxed); }
    bool muted(int track) const noexcept { return flag(kMuteBit, track, kNumTracks); }
    bool padHeld(int pad) const noexcept { return flag(kPadBit, pad, kNumPads); }
    bool keysTranspose() const noexcept { return flag(kKeysTransposeBit, 0, 1); }

    // True once a pattern has been published.
    bool hasPattern() const noexcept { return published.load(std::memory_order_acquire); }

    // Copies the newest published pattern into `out` (and, when asked, the
    // summon it came from). Returns false, leaving both untouched, until a
    // pattern has been published. Readers on several threads take turns; the
    // writer never waits for them.
    bool readPattern(Pattern& out, SummonRecipe* recipe = nullptr) const noexcept
    {
        const std::lock_guard<std::mutex> turn(readers);
        if ((middle.load(std::memory_order_acquire) & kFresh) != 0)
        {
            readSlot = middle.exchange(readSlot, std::memory_order_acq_rel) & kSlotMask;
            hasRead = true;
        }
        if (! hasRead)
            return false;
        out = slots[readSlot].pattern;
        if (recipe != nullptr)
            *recipe = slots[readSlot].recipe;
        return true;
    }

    // ---- the thread that runs the engine: publishing ----------------------
    // One writer at a time: the audio thread, or the message thread while it
    // holds the engine in the audio thread's place.
    struct Snapshot
    {
        const char* message = nullptr;
        int currentScene = 0;
        int queuedScene = -1;
        int tryIndex = -1;
        float bpm = 120.0f;
        int playStep = 0;
        float energy = 0.0f;
        float peak = 0.0f;
        bool playing = false;
        bool candidatesReady = false;
        bool keysTranspose = false;
        const bool* sceneUsed = nullptr; // kNumScenes flags
        const bool* mute = nullptr;      // kNumTracks flags
        const bool* padHeld = nullptr;   // kNumPads flags
    };

    void publish(const Snapshot& s) noexcept
    {
        messageText.store(s.message, std::memory_order_relaxed);
        scene.store(s.currentScene, std::memory_order_relaxed);
        queued.store(s.queuedScene, std::memory_order_relaxed);
        tempo.store(s.bpm, std::memory_order_relaxed);
        step.store(s.playStep, std::memory_order_relaxed);
        energyLevel.store(s.energy, std::memory_order_relaxed);
        peakLevel.store(s.peak, std::memory_order_relaxed);

        std::uint32_t bits = 0;
        for (int i = 0; i < kNumScenes; ++i)
            bits |= (s.sceneUsed != nullptr && s.sceneUsed[i]) ? (1u << (kSceneUsedBit + i)) : 0u;
        for (int i = 0; i < kNumTracks; ++i)
            bits |= (s.mute != nullptr && s.mute[i]) ? (1u << (kMuteBit + i)) : 0u;
        for (int i = 0; i < kNumPads; ++i)
            bits |= (s.padHeld != nullptr && s.padHeld[i]) ? (1u << (kPadBit + i)) : 0u;
        bits |= s.playing ? (1u << kPlayingBit) : 0u;
        bits |= s.candidatesReady ? (1u << kCandidatesBit) : 0u;
        const bool validTry = s.tryIndex >= -1 && s.tryIndex < static_cast<int>(kTryMask);
        bits |= static_cast<std::uint32_t>(validTry ? s.tryIndex + 1 : 0) << kTryBits;
        bits |= s.keysTranspose ? (1u << kKeysTransposeBit) : 0u;
        flags.store(bits, std::memory_order_relaxed);
    }

    void publishPattern(const Pattern& p, const SummonRecipe& recipe = {}) noexcept
    {
        slots[writeSlot].pattern = p;
        slots[writeSlot].recipe = recipe;
        writeSlot = middle.exchange(writeSlot | kFresh, std::memory_order_acq_rel) & kSlotMask;
        published.store(true, std::memory_order_release);
    }

    static constexpr int kNumPads = 8;

private:
    static constexpr int kSceneUsedBit = 0; // 8 bits
    static constexpr int kMuteBit = 8;      // 4 bits
    static constexpr int kPadBit = 12;      // 8 bits
    static constexpr int kPlayingBit = 20;
    static constexpr int kCandidatesBit = 21;
    static constexpr int kKeysTransposeBit = 22;
    static constexpr int kTryBits = 23; // 2 bits: the candidate playing + 1, 0 for none
    static constexpr std::uint32_t kTryMask = 3u;

    static constexpr std::uint32_t kFresh = 4u;
    static constexpr std::uint32_t kSlotMask = 3u;

    bool flag(int firstBit, int i, int count) const noexcept
    {
        if (i < 0 || i >= count)
            return false;
        return (flags.load(std::memory_order_relaxed) >> (firstBit + i)) & 1u;
    }

    std::atomic<const char*> messageText { nullptr };
    std::atomic<int> scene { 0 };
    std::atomic<int> queued { -1 };
    std::atomic<float> tempo { 120.0f };
    std::atomic<int> step { 0 };
    std::atomic<float> energyLevel { 0.0f };
    std::atomic<float> peakLevel { 0.0f };
    std::atomic<std::uint32_t> flags { 0 };

    struct Published
    {
        Pattern pattern;
        SummonRecipe recipe;
    };
    Published slots[3]; // slot ownership moves through `middle`
    mutable std::atomic<std::uint32_t> middle { 1 };
    std::uint32_t writeSlot = 0;        // the writer only
    mutable std::uint32_t readSlot = 2; // readers only, in turn
    mutable bool hasRead = false;       // readers only, in turn
    mutable std::mutex readers;         // taken by readers only
    std::atomic<bool> published { false };
};

} // namespace vlk
