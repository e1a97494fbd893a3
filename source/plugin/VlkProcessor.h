#pragma once
// The plug-in's audio processor: host parameters, one engine, the timer that
// mirrors engine decisions back to host parameters, programs, state, and the
// export and import entry points.

#include "engine/Engine.h"
#include "plugin/Edition.h"
#include "plugin/EngineGate.h"
#include "plugin/MidiOutput.h"
#include "plugin/ParamTable.h"
#include "plugin/code/GrooveCode.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VlkProcessor : public juce::AudioProcessor,
                     public juce::Timer,
                     private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit VlkProcessor(const vlk::Edition& edition = vlk::kInstrumentEdition);
    ~VlkProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // ---- audio ----------------------------------------------------------
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Bypassed: silence, the notes that sound end, and nothing comes through.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    // ---- fixed answers --------------------------------------------------
    const juce::String getName() const override { return edition.name; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return ! edition.makesSound; }
    double getTailLengthSeconds() const override { return edition.makesSound ? 4.0 : 0.0; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // ---- factory programs -----------------------------------------------
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    // ---- saved state ----------------------------------------------------
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // ---- parameter mirror -----------------------------------------------
    void timerCallback() override;

    // ---- export and import (message thread) -----------------------------
    juce::File writeMidiFile();
    juce::File writeWavLoop();
    static juce::File tempDir();
    juce::String baseName();
    void importMidiFile(const juce::File& file);

    // Writers with an explicit target; `loops` repeats the seamless loop.
    // They write to a temporary sibling and rename, so a failed write leaves
    // no partial file behind. Return false when nothing was written.
    bool writeMidiFileTo(const juce::File& target);
    bool writeWavLoopTo(const juce::File& target, int loops = 1);

    // A loop written with other choices than the drag-out's (the command-line
    // renderer); the defaults give the same file as writeWavLoopTo.
    struct WavLoopOptions
    {
        double tempo = 0.0;          // above 1: rendered as if the host played at this tempo
        double sampleRate = 48000.0; // 8 kHz to 384 kHz
        int bitsPerSample = 24;      // 16 (TPDF-dithered), 24, or 32 (floating point)
        unsigned mutedTracks = 0;    // bit t mutes track t: a stem of the other tracks
        int loops = 1;
        bool loopMarkers = false; // loop points, tempo, beats and root key for samplers and DAWs
    };
    // Fails, with the reason, when nothing was written (also for a rate or bit
    // depth not listed above). `peak`, when given, receives the loop's peak
    // level (1 = full scale).
    juce::Result writeWavLoopTo(const juce::File& target, const WavLoopOptions& options, float* peak = nullptr);
    // The MIDI file with `tempo` (above 1) written as its tempo instead of the pattern's.
    juce::Result writeMidiFileTo(const juce::File& target, double tempo);
    // The pattern as a format-1 file of one track per part, each on the channel
    // the MIDI output gives it; `tempo` as above.
    juce::Result writeMidiTracksTo(const juce::File& target, double tempo = 0.0);

    // A consistent copy of what the exports read: the host parameters and the
    // pattern the window shows. Neither waits for the audio thread nor makes
    // it wait.
    struct ExportSnapshot
    {
        vlk::Params params;
        vlk::Pattern pattern;
        double hostBpm = 0.0;
    };
    ExportSnapshot takeExportSnapshot();

    // ---- the engine while no audio runs -----------------------------------
    // True while audio blocks come in, as far as another thread can tell: a
    // block began within the last second (or four block lengths, when blocks
    // are longer). False before the first block and after releaseResources.
    bool audioIsRunning() const noexcept;
    // When no audio runs, does on this (the message) thread what the next
    // block would do before it renders (the first pattern, the waiting
    // commands) and publishes the window's view of the engine, so a host that
    // does not process while stopped still shows the pattern and every edit.
    // Returns false, doing nothing, while audio runs, off the message thread
    // and in an offline render.
    bool runEngineWhileAudioIdle();

    // ---- groove codes (message thread) -----------------------------------
    // The code of the groove playing now: the pattern and every parameter.
    juce::String grooveCode();

    struct PasteResult
    {
        vlk::code::Problem problem = vlk::code::Problem::None;
        // False with no problem: the engine could not take the groove now
        // (its command queue is full); nothing changed.
        bool applied = false;
    };
    // Plays the groove of a code from the next block: its pattern (one step
    // that UNDO takes back, with the parameters) and every parameter. A code
    // that cannot be read changes nothing and says why.
    PasteResult applyGrooveCode(const juce::String& text);

    // ---- message-thread helpers -----------------------------------------
    // What the window reads of the engine: published by the audio thread at
    // the end of every block, safe to read on the message thread.
    const vlk::Display& display() const noexcept { return engine.displayView(); }
    // True when nothing that changes parameters or the pattern is still on its
    // way: no command waits in the engine's ring, no summon or NEW SOUND waits
    // for the parameter mirror, no paste (or its undo or redo) waits for its
    // parameters, and no program load or program settings list waits for the
    // timer. A renderer drives blocks and the message loop until
    // this holds before it records.
    bool isSettled() const noexcept;
    // The editor's KEYS TRANSPOSE switch; the next block applies it.
    void setKeysTranspose(bool on) noexcept { engine.setKeysTranspose(on); }
    // Posts a command into the engine's ring; false when the ring was full.
    bool postCommand(const vlk::Command& c) noexcept { return engine.post(c); }
    // Sets a host parameter by id to a plain value, notifying the host. A missing id is skipped.
    void setParameterNotifying(const char* id, float plainValue);
    // Sets row `index` so that the engine reads exactly `plainValue` (bit for
    // bit, where the parameter can hold it), notifying the host.
    void setParameterExactly(int index, float plainValue);
    float parameterValue(int index) const noexcept { return paramValues[static_cast<size_t>(index)]->load(); }
    // How often the audio thread has copied the host parameters into the
    // engine: once after each change, never in a block when nothing changed.
    std::int64_t parameterApplications() const noexcept { return parameterApplyCount; }

    // ---- MIDI output -----------------------------------------------------
    // The channels of the parts and FOLLOW HOST (message thread; saved with the state).
    vlk::MidiOutSettings midiOutSettings() const noexcept { return midiOut.settings(); }
    void setMidiOutSettings(const vlk::MidiOutSettings& s) noexcept { midiOut.apply(s); }
    const vlk::Edition& getEdition() const noexcept { return edition; }

    // ---- state, in record order -----------------------------------------
    const vlk::Edition& edition;
    juce::AudioProcessorValueTreeState parameters;
    vlk::Engine engine;
    std::atomic<double> hostBpm { 0.0 }; // last host tempo; written by the audio thread, read by exports
    std::atomic<int> currentProgram { 0 };
    // A program change asked for off the message thread, loaded by the next timer tick; -1 none.
    std::atomic<int> pendingProgram { -1 };
    // Bumped by every program load and state restore (never 0). A load tags
    // its summon with it, and its own settings list waits for the mirror of
    // that summon.
    std::atomic<int> programGeneration { 0 };
    // The generation whose settings list waits for its summon's mirror; 0 none.
    std::atomic<int> programListPending { 0 };
    int programListIndex = 0; // the program whose list waits; under requestLock
    // The parameters before and after each of the last pastes, by ticket, for
    // the engine's requests when a paste is undone or redone; under requestLock.
    struct PastedParameters
    {
        int ticket = 0;
        std::array<float, vlk::kNumParams> before {}, after {};
    };
    std::array<PastedParameters, vlk::Engine::kHistorySize> pastedParameters {};
    int nextPasted = 0;
    int lastPasteTicket = 0;
    std::array<std::atomic<float>*, vlk::kNumParams> paramValues {};
    float modWheel = 0.0f; // the thread that holds the engine gate
    // Who runs the engine now: the audio callback, or the message thread in its place.
    vlk::EngineGate engineGate;
    // When the last block began and how long it lasts, in nanoseconds of the
    // steady clock; 0 for no block since construction or releaseResources.
    std::atomic<std::int64_t> lastBlockStartNs { 0 };
    std::atomic<std::int64_t> lastBlockLengthNs { 0 };

private:
    // Any thread that changes a host parameter bumps paramChanges; the next
    // block copies all of them into the engine.
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    static BusesProperties busesOf(const vlk::Edition& edition);
    void applyParameters() noexcept;
    // The host parameters, the mod wheel, pitch bend and the window's switches
    // into the engine, as every block does before it renders.
    void applyBlockPreamble() noexcept;
    void noteBlockStart(int numSamples) noexcept;
    void loadProgram(int index);
    int nextProgramGeneration() noexcept;
    void applyProgramList(int index);
    void mirrorSummon();
    void applySoundRequest();
    void applyPastedParameters();
    void forgetPastes() noexcept;
    void handleMidi(const juce::uint8* data, int numBytes) noexcept;
    void renderMono(juce::AudioBuffer<float>& buffer, bool playing, double ppq, double tempo) noexcept;
    void followHost(bool hostPlaying) noexcept;

    std::vector<float> monoScratch;

    std::atomic<std::uint32_t> paramChanges { 1 };
    std::uint32_t appliedParamChanges = 0; // audio thread (and prepare, under the callback lock)
    std::int64_t parameterApplyCount = 0;
    float hostAcidCut = 0.35f; // the acid cut-off the parameters ask for, before the mod wheel
    vlk::MidiOutput midiOut;
    bool hostWasPlaying = false; // audio thread: the host's play at the last block, for FOLLOW HOST

    // Serialises the work that turns requests into parameters, pattern and
    // program: the timer's tick, program loads, state save and restore, and
    // the MIDI import. Hosts may call the state functions on a thread of
    // their own while the timer runs on the message thread (LV2 on Linux
    // does); without this a restore could land between the timer taking a
    // summon or a deferred program and writing it. Never taken on the audio
    // thread.
    juce::CriticalSection requestLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VlkProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VlkProcessor)
};
