#pragma once
// The groove engine: parameters, pattern, scenes, history, the command ring,
// the step clock, the pads and every voice. One per processor (and one, built
// for a moment, per audio-loop export).
//
// Threads: the thread that runs the engine owns everything here: the audio
// thread, or the message thread while the processor holds the engine in its
// place (no audio runs, or a dropped file's swap). The message thread posts
// commands through the ring, reads the display, and copies the pattern data
// only while the audio callback cannot run the engine.

#include "engine/Display.h"
#include "engine/Gen.h"
#include "engine/NoteOut.h"
#include "engine/PatternHandOver.h"
#include "engine/SummonRecipe.h"
#include "core/Params.h"
#include "core/Pattern.h"
#include "sound/AcidVoice.h"
#include "sound/BassVoice.h"
#include "sound/DrumVoice.h"
#include "sound/LeadSynth.h"
#include "sound/MixBus.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vlk
{

struct LeadOff
{
    double beat;
    float note;
};

class Engine
{
public:
    static constexpr int kFifoSize = 64;
    static constexpr int kHistorySize = 16;
    static constexpr int kNumPads = Display::kNumPads;
    static constexpr int kNumCandidates = 3;
    // Pending lead releases are kept in a list reserved up front; see scheduleLeadOff.
    static constexpr std::size_t kLeadOffCapacity = 1024;

    static constexpr const char* kPadNames[kNumPads] = { "MUTE DRUMS", "MUTE ACID", "MUTE BASS",  "MUTE LEAD",
                                                         "FILL",       "STUTTER",   "BUILD/DROP", "NEXT PHRASE" };

    // The status message of a pasted groove.
    static constexpr const char* kPastedMessage = "PASTED";

    Engine();

    // ---- message thread -------------------------------------------------
    // Posts a command into the ring; returns false (and drops it) when 63 wait.
    bool post(const Command& c) noexcept;
    // Drops every waiting command. Only while the consumer cannot run (the
    // processor's callback lock held): it moves the consumer's index.
    void discardPendingCommands() noexcept { fifoRead.store(fifoWrite.load()); }
    bool hasPendingCommands() const noexcept { return fifoRead.load() != fifoWrite.load(); }
    // Offers a pasted pattern to the next PasteGroove command; false while the
    // audio thread is copying the previous one out (try again).
    bool offerPaste(const PatternHandOver::Item& item) noexcept { return pasteHandOver.offer(item); }
    // The editor's KEYS TRANSPOSE switch. Stored at once; the audio thread
    // takes it into params at its next block (applySwitches).
    void setKeysTranspose(bool on) noexcept { keysTransposeRequest.store(on ? 1 : 0); }
    // The read-only view of the engine for the window (see Display.h).
    const Display& displayView() const noexcept { return display; }

    // ---- audio thread (or the thread that drives a private engine) ------
    void prepare(float rate);
    // The commands posted so far are the ones the next process() runs; later
    // ones wait for the block after. The processor marks them before it reads
    // the host parameters into params, so a command runs with every parameter
    // its poster set before posting it. Without a mark, process() runs all.
    void markCommandsToRun() noexcept { commandsToRun = fifoWrite.load(std::memory_order_acquire); }
    // What process() does before it renders, without rendering: the editor's
    // switches, the first pattern if none was made yet, the waiting commands
    // and the tempo in use (the host's last, else the pattern's); then
    // publishes the display. For the processor while no audio runs.
    void runPendingWork(double hostBpm) noexcept;
    // Publishes the display now, pattern included.
    void publishView() noexcept;
    void process(float* left, float* right, int numSamples, bool hostPlaying, double hostBeats,
                 double hostBpm) noexcept;
    void exec(const Command& c) noexcept;
    // Takes the editor's pending switches into params; process() calls it,
    // and the processor calls it before it dispatches a block's live MIDI.
    void applySwitches() noexcept;
    void summonNow() noexcept;
    void pad(int index, bool down) noexcept;
    // One frame of every voice and the bus, without the step clock.
    void renderSample(float& left, float& right) noexcept;

    // Live keys (MIDI note and controller input), called before a block renders.
    void keyOn(int channel, int note, int velocity) noexcept;
    void keyOff(int channel, int note) noexcept;
    void allKeysOff() noexcept; // controllers 120 and 123
    void setPitchBend(int value14) noexcept;

    // The transport as PLAY leaves it; for a caller that follows a host's play and stop.
    void setPlaying(bool on) noexcept { playing = on; }

    // Voice helpers shared by the step clock and the live keys. The MIDI
    // velocity is what the note goes out with (1..127).
    void triggerDrum(int lane, float velocity, float pitchOffset, int midiVelocity) noexcept;
    float acidHz(int note) const noexcept;
    float bassHz(int note) const noexcept;

    // ---- state, in record order -----------------------------------------
    Params params;
    Pattern pattern;
    Pattern scenes[kNumScenes];
    bool sceneUsed[kNumScenes] = {};
    Track candidates[kNumCandidates];
    std::int32_t tryIndex = -1;
    bool candidatesReady = false;
    bool mute[kNumTracks] = {};
    std::atomic<std::int32_t> playStep { 0 };
    std::atomic<float> energy { 0.0f };
    std::atomic<float> peak { 0.0f };
    std::atomic<std::int32_t> queuedScene { -1 };
    std::atomic<std::int32_t> currentScene { 0 };
    bool playing = false;
    std::atomic<const char*> message { "SUMMONED" };
    Gen gen;
    std::int32_t seedCounter = 1;
    float bend = 0.0f;
    bool padHeld[kNumPads] = {};
    Command commandFifo[kFifoSize] = {};
    std::atomic<std::int32_t> fifoWrite { 0 };
    std::atomic<std::int32_t> fifoRead { 0 };
    float sampleRate = 48000.0f;
    float bpm = 120.0f;
    bool summonedOnce = false;
    bool wasPlaying = false;
    double ownBeats = 0.0;

    DrumVoice drums[kNumDrumLanes];
    AcidVoice acid;
    BassVoice bass;
    LeadSynth lead;
    MixBus bus;

    std::int64_t lastStep = -1;
    std::int32_t transpose = 0;
    std::int32_t heldKeys = 0;
    std::uint8_t keyNoteMap[128] = {};
    bool fill = false;
    bool build = false;
    float buildTime = 0.0f;
    float drop = 0.0f;
    double lastStepBeat = 0.0;
    std::int32_t rollsLeft[kNumTracks] = {};
    double rollNext[kNumTracks] = {};
    double rollStep[kNumTracks] = {};
    bool acidGate = false;
    bool bassGate = false;
    double acidOff = 1e18;
    double bassOff = 1e18;
    std::vector<LeadOff> leadOffs;
    Pattern history[kHistorySize];
    std::int32_t historyWrite = 0;
    std::int32_t historyCount = 0;
    Pattern redoPattern;
    bool redoReady = false;
    std::atomic<std::int32_t> soundRequest { 0 };
    std::atomic<const Style*> summonMoodStyle { nullptr };
    std::atomic<const Style*> summonLeadStyle { nullptr };
    std::atomic<bool> summonPending { false };
    // The ticket (argument b) of the last summon that carried one: a program
    // load tags its seeded summon, and its own settings wait until the
    // parameter mirror has taken this summon. Stored after summonPending.
    std::atomic<std::int32_t> summonTicket { 0 };
    Step lastSteps[kNumTracks];
    bool prevAcidSlide = false;

    // What the last summon read, so that a groove code can carry the recipe
    // instead of the pattern. Whoever uses it checks that the recipe still
    // gives the pattern: edits, dice and undo do not clear it.
    SummonRecipe recipe;
    // Pasted grooves. The ticket of the paste whose snapshot each history slot
    // (and the redo pattern) holds, 0 for every other snapshot; undoing or
    // redoing a paste asks the processor, through pasteParams, to set the
    // parameters from before (a negative ticket) or after (a positive ticket)
    // that paste. Only the newest request counts.
    PatternHandOver pasteHandOver;
    std::int32_t historyTicket[kHistorySize] = {};
    std::int32_t redoTicket = 0;
    std::atomic<std::int32_t> pasteParams { 0 };

    Display display;
    std::atomic<std::int32_t> keysTransposeRequest { -1 }; // -1 none, else 0 / 1
    std::int32_t samplesSincePatternPublish = 0;
    bool patternPublished = false;
    std::int32_t gatedSteps = 0; // notes in the first 16 steps of the tracks, counted when the pattern is published
    bool commandsRan = false;
    std::int32_t commandsToRun = -1; // the ring's write index marked for the next block; -1 none
    static constexpr std::int32_t kPatternPublishInterval = 256;

    // Renders with the library's maths in every voice and effect instead of the
    // fast approximations: the reference the tests compare the engine against.
    bool exactMaths = false;

    // Every note the voices start and end, for a MIDI output (NoteOut.h). The
    // caller clears it before a block and reads it after.
    NoteOut noteOut;
    // Runs the clock, the pads and the keys and reports their notes, but
    // computes no sound: the edition that only plays other instruments.
    // process() then takes null channel pointers.
    bool soundless = false;
    // The notes the acid and bass gates hold (-1: none), and the beat at which
    // each drum lane's note ends.
    int acidNote = -1, bassNote = -1;
    static constexpr double kNever = 1e18;
    double drumOff[kNumDrumLanes] = { kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever };
    // The drum note each held key started, to end it at the key's release (0: none).
    std::uint8_t keyDrumNote[128] = {};

private:
    void drainCommands() noexcept;
    void summonFirstPattern() noexcept;
    void pushHistory(std::int32_t ticket = 0) noexcept;
    void pasteGroove(std::int32_t ticket) noexcept;
    void setMessage(const char* text) noexcept { message.exchange(text); }

    // step clock
    void stepCheck(double position) noexcept;
    void startStep(std::int64_t t, double position) noexcept;
    void playTrackStep(int track, const Step& s, bool nextIsTie, double stepStart) noexcept;
    void runRolls(double position) noexcept;
    void runReleases(double position) noexcept;
    void onTransportStop() noexcept;
    void endNotesOnJump() noexcept;

    // Voice starts and gate closes, each reported to noteOut as it happens.
    void startAcid(int note, bool legato, bool accent, int midiVelocity) noexcept;
    void startBass(int note, bool legato, float velocity, int midiVelocity) noexcept;
    void closeAcid() noexcept;
    void closeBass() noexcept;
    void startLead(int note, float velocity, int midiVelocity) noexcept;
    void endLead(float note) noexcept;
    // A monophonic voice moved to `note`: a glide overlaps the old note with the new one.
    void reportMono(int part, int& current, int note, int midiVelocity, bool glides) noexcept;
    void scheduleDrumOff(int lane, double beat) noexcept;
    void endKeyDrumNote(int key) noexcept;
    // `started` holds the notes of the step being played: the eviction of a
    // full list never releases one of them.
    void scheduleLeadOff(double beat, float note, const float* started, int numStarted) noexcept;
    void releasePendingLeadOffs() noexcept;
    Step fillStep(int u) const noexcept;
    Step buildStep(int u) const noexcept;
    void publishEnergy(bool wasRunning, float blockPeak) noexcept;
    void publishDisplay(int numSamples, bool patternNow) noexcept;

    // The voices and the bus render in runs between the step clock's events.
    double nextClockBeat(double position) const noexcept;
    void renderSpan(float* left, float* right, int n, bool advanceBuild) noexcept;
    template <typename M>
    void renderRun(float* left, float* right, int n, bool advanceBuild) noexcept;
    static constexpr int kRun = MixBus::kMaxBlock;
    float drumRun[kRun] = {}, acidRun[kRun] = {}, bassRun[kRun] = {}, leadRun[kRun] = {};
    float buildSeconds = 0.0f; // the build time one sample adds
};

} // namespace vlk
