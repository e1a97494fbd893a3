// Engine commands: every request from the editor or the program-change path
// runs here, on the audio thread, at the start of a block.

#include "engine/Engine.h"

#include <algorithm>
#include <cstring>

namespace vlk
{

namespace
{
// The variant drawn in exec picks both the switch case and the text here, so these three tables
// follow the case order of the dice commands; a new case needs a text at the same place and a
// larger modulus.
const char* const kDrumDiceText[5] = { "NEW GROOVE", "BREAK CHOP", "ROLLS", "GHOSTS", "HATS" };
const char* const kAcidDiceText[5] = { "NEW LINE", "NOTES", "ACCENTS", "SLIDES", "OCTAVES" };
const char* const kLeadDiceText[3] = { "NEW MELODY", "NEW CHORDS", "NEW BASS" };
const char* const kTryText[3] = { "TRY 1", "TRY 2", "TRY 3" };
// One text for each scene, indexed by the scene number. The display hands on the pointer rather
// than a copy, so message texts need static storage like these literals.
const char* const kQueueText[kNumScenes] = { "NEXT BAR: A", "NEXT BAR: B", "NEXT BAR: C", "NEXT BAR: D",
                                             "NEXT BAR: E", "NEXT BAR: F", "NEXT BAR: G", "NEXT BAR: H" };
const char* const kStoreText[kNumScenes] = { "STORED A", "STORED B", "STORED C", "STORED D",
                                             "STORED E", "STORED F", "STORED G", "STORED H" };

// Degrees far beyond the note range all clamp to the same note; bounding
// them keeps the degree arithmetic clear of overflow.
constexpr int kMaxEditDegree = 256;

bool isFunkyMood(int mood) noexcept
{
    return mood == 2 || mood == 8;
}
} // namespace

// Call this before changing the pattern, as it saves the current one. The history is a ring:
// historyWrite is the next slot to fill, and once historyCount reaches kHistorySize each push
// overwrites the oldest entry.
void Engine::pushHistory(std::int32_t ticket) noexcept
{
    std::memcpy(&history[historyWrite], &pattern, sizeof(Pattern));
    // A paste, or the redo of one, stores its ticket beside the pattern, so that Undo can tell
    // that parameters have to go back as well.
    historyTicket[historyWrite] = ticket;
    historyWrite = (historyWrite + 1) % kHistorySize;
    historyCount = std::min(historyCount + 1, kHistorySize);
    // The redo pattern continues from the state that was undone to; after another change it would
    // no longer fit, so it is dropped.
    redoReady = false;
}

// Writes a new pattern straight over the current one and pushes no history; callers that want an
// undo entry push it first.
void Engine::summonNow() noexcept
{
    recipe.known = true;
    // The generator state has to be taken before gen.summon draws from it, or the recipe would
    // describe the state after the summon instead of the one that led to it.
    recipe.genState = gen.state;
    recipe.seedCounter = seedCounter;
    recipe.styleA = params.styleA;
    recipe.styleB = params.styleB;
    recipe.key = params.key;
    recipe.fusion = params.fusion;
    recipe.chaos = params.chaos;

    const SummonChoice choice = gen.summon(pattern, params);
    summonMoodStyle.store(choice.moodStyle, std::memory_order_relaxed);
    summonLeadStyle.store(choice.leadStyle, std::memory_order_relaxed);
    // The release store comes last, so a thread that sees the flag with an acquire load also sees
    // both styles stored above.
    summonPending.store(true, std::memory_order_release);
}

void Engine::exec(const Command& c) noexcept
{
    // Every command reseeds first, so its result depends only on the seed
    // counter, its kind and the parameters.
    if (c.kind == static_cast<std::int32_t>(CommandKind::Summon) && c.a != 0)
        seedCounter = c.a;
    // The addition is done unsigned because a signed overflow at 2147483647 would be undefined.
    // The step also applies to a seed given by Summon: a = 41 reseeds with 42.
    seedCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(seedCounter) + 1u);
    gen.reseed(seedCounter, c.kind);

    // These refer to the live pattern, so the generators edit what is playing in place, and each
    // case has to push history before it calls them.
    Track& drumsTrack = pattern.tracks[kDrums];
    Track& acidTrack = pattern.tracks[kAcid];
    Track& bassTrack = pattern.tracks[kBass];
    Track& leadTrack = pattern.tracks[kLead];
    const int mood = params.mood;
    const int key = params.key;

    switch (static_cast<CommandKind>(c.kind))
    {
        case CommandKind::Summon:
            pushHistory();
            // A program's summon replaces the whole sound: a NEW SOUND decided
            // before it belongs to the sound the program replaces.
            if (c.b != 0)
                soundRequest.store(0);
            // The pattern and its styles are written before the ticket's release store, so whoever
            // acquires the ticket finds this summon's choices in place.
            summonNow();
            if (c.b != 0)
                summonTicket.store(c.b, std::memory_order_release);
            setMessage("SUMMONED");
            break;

        case CommandKind::DiceDrums:
        {
            pushHistory();
            const int variant = static_cast<int>(gen.next() % 5u);
            switch (variant)
            {
                case 0:
                    gen.drums(drumsTrack, styleAt(params.styleA), styleAt(params.styleB), params.fusion, params.chaos);
                    break;
                case 1:
                    gen.breakChop(drumsTrack, 0.6f);
                    break;
                case 2:
                    gen.dice_rolls(drumsTrack);
                    break;
                case 3:
                    gen.dice_ghosts(drumsTrack);
                    break;
                default:
                    gen.dice_hats(drumsTrack);
                    break;
            }
            setMessage(kDrumDiceText[variant]);
            break;
        }

        case CommandKind::DiceAcid:
        {
            pushHistory();
            const int variant = static_cast<int>(gen.next() % 5u);
            switch (variant)
            {
                case 0:
                    gen.acid(acidTrack, mood, key, 0.6f, 0.3f, 0.35f, params.chaos);
                    break;
                case 1:
                    gen.dice_acidNotes(acidTrack, mood, key);
                    break;
                case 2:
                    gen.dice_accents(acidTrack);
                    break;
                case 3:
                    gen.dice_slides(acidTrack);
                    break;
                default:
                    gen.dice_octaves(acidTrack);
                    break;
            }
            setMessage(kAcidDiceText[variant]);
            break;
        }

        case CommandKind::DiceLead:
        {
            pushHistory();
            const int variant = static_cast<int>(gen.next() % 3u);
            if (variant == 0)
            {
                const int shape = static_cast<int>(gen.next() % 8u);
                gen.melody(leadTrack, mood, key, shape, params.density);
            }
            else if (variant == 1)
            {
                const float u = gen.uniform();
                gen.chords(leadTrack, mood, key, u < 0.5f, isFunkyMood(mood));
            }
            else
            {
                // This variant of the lead dice rewrites the bass track and leaves the lead alone;
                // the drum track goes in as an input.
                gen.bass(bassTrack, styleAt(params.styleA).bassKind, mood, key, drumsTrack);
            }
            setMessage(kLeadDiceText[variant]);
            break;
        }

        case CommandKind::NewSound:
        {
            // The hundreds tell the kinds of sound apart, and 0 stays free to mean no request.
            // With r = 17 the four cases give 3, 102, 203 and 317.
            const std::uint32_t selector = gen.next() % 4u;
            const std::uint32_t r = gen.next();
            std::int32_t code = 0;
            switch (selector)
            {
                case 0:
                    code = static_cast<std::int32_t>(r % 5u + 1u);
                    break; // drum kit
                case 1:
                    code = static_cast<std::int32_t>(r % 5u + 100u);
                    break; // bass sound
                case 2:
                    code = static_cast<std::int32_t>(r % 7u + 200u);
                    break; // lead sound
                default:
                    code = static_cast<std::int32_t>(r % 100u + 300u);
                    break; // acid setting
            }
            // There is room for one request only, so a newer one replaces a code that has not been
            // taken yet.
            soundRequest.exchange(code);
            setMessage("NEW SOUND");
            break;
        }

        case CommandKind::AllDice:
            pushHistory();
            // Each nested exec steps the counter and reseeds with its own kind, so one AllDice
            // moves the counter by four: from 10 to 11 for itself, then 12, 13 and 14 for the
            // dice.
            exec(Command::make(CommandKind::DiceDrums));
            exec(Command::make(CommandKind::DiceAcid));
            exec(Command::make(CommandKind::DiceLead));
            // Set after the nested commands, because each of them leaves its own dice text as the
            // message.
            setMessage("ALL DICE");
            break;

        case CommandKind::Melody:
            pushHistory();
            gen.melody(leadTrack, mood, key, c.a, params.density);
            setMessage("MELODY");
            break;

        case CommandKind::NextPhrases:
            gen.nextPhrase(leadTrack, candidates, mood, key);
            // From here startStep plays the chosen candidate in place of the lead track. The
            // pattern's own lead is replaced only by Keep.
            candidatesReady = true;
            tryIndex = 0;
            setMessage("3 NEXT PHRASES");
            break;

        case CommandKind::Try:
            if (candidatesReady && c.a >= 0 && c.a < kNumCandidates)
            {
                tryIndex = c.a;
                setMessage(kTryText[c.a]);
            }
            break;

        case CommandKind::Keep:
            if (candidatesReady && tryIndex >= 0 && tryIndex < kNumCandidates)
            {
                pushHistory();
                std::memcpy(&leadTrack, &candidates[tryIndex], sizeof(Track));
                // With the audition over, startStep reads the lead track again, which now holds
                // the kept phrase.
                candidatesReady = false;
                tryIndex = -1;
                setMessage("KEPT");
            }
            break;

        case CommandKind::Undo:
            if (historyCount >= 1)
            {
                // The current pattern is saved before the history entry overwrites it. There is a
                // single redo slot, so after several undos only the last can be redone.
                std::memcpy(&redoPattern, &pattern, sizeof(Pattern));
                redoReady = true;
                // Adding kHistorySize before the subtraction keeps the index from going negative:
                // from slot 0 it steps back to the last slot.
                historyWrite = (historyWrite + kHistorySize - 1) % kHistorySize;
                historyCount -= 1;
                std::memcpy(&pattern, &history[historyWrite], sizeof(Pattern));
                redoTicket = historyTicket[historyWrite];
                // The sign gives the direction: undoing a paste with ticket 7 sends -7, while the
                // paste itself and its redo send 7.
                if (redoTicket != 0)
                    pasteParams.store(-redoTicket, std::memory_order_release);
                setMessage("UNDO");
            }
            break;

        case CommandKind::Redo:
            if (redoReady)
            {
                const std::int32_t ticket = redoTicket;
                // The entry gets the same ticket, so a later Undo can send the parameters back
                // again. The push also clears redoReady, so a second Redo does nothing until
                // another Undo.
                pushHistory(ticket);
                std::memcpy(&pattern, &redoPattern, sizeof(Pattern));
                if (ticket != 0)
                    pasteParams.store(ticket, std::memory_order_release);
                setMessage("REDO");
            }
            break;

        case CommandKind::QueueScene:
            if (c.a >= 0 && c.a < kNumScenes)
            {
                // startStep switches only to scenes in use, so an empty one is first filled with
                // the current pattern; otherwise the queued switch would never happen.
                if (! sceneUsed[c.a])
                {
                    std::memcpy(&scenes[c.a], &pattern, sizeof(Pattern));
                    sceneUsed[c.a] = true;
                }
                // startStep takes this up at the next step that is a multiple of 16. Queueing
                // another scene before then replaces the choice.
                queuedScene.exchange(c.a);
                setMessage(kQueueText[c.a]);
            }
            break;

        case CommandKind::StoreScene:
            if (c.a >= 0 && c.a < kNumScenes)
            {
                std::memcpy(&scenes[c.a], &pattern, sizeof(Pattern));
                sceneUsed[c.a] = true;
                // The playing pattern and the stored scene are now identical, so the scene counts
                // as current without a switch.
                currentScene.exchange(c.a);
                setMessage(kStoreText[c.a]);
            }
            break;

        case CommandKind::EditStep:
        {
            // Both range checks come before the push, so a rejected edit leaves no undo entry and
            // does not discard a waiting redo.
            if (c.a < 0 || c.a >= kNumTracks)
                break;
            if (c.a == kDrums && (c.c < 0 || c.c >= kNumDrumLanes))
                break; // no such drum lane

            pushHistory();
            Step& s = pattern.tracks[c.a].steps[wrapIndex(c.b, kMaxSteps)];
            if (c.a == kDrums)
            {
                // The exclusive or toggles one lane: with lanes 0 and 2 set (5), editing lane 2
                // leaves 1, and editing lane 0 then leaves 0, which turns the step into a rest.
                s.lanes = static_cast<std::uint16_t>(s.lanes ^ (1u << c.c));
                s.gate = s.lanes != 0 ? kNote : kRest;
            }
            else if (s.gate == kNote)
            {
                s.gate = kRest;
            }
            else
            {
                static constexpr int octaveOf[kNumTracks] = { 0, 2, 1, 4 };
                const int degree = std::clamp(c.c, -kMaxEditDegree, kMaxEditDegree);
                const int n = degNote(mood, key, degree, octaveOf[c.a]);
                // A rest or a tie becomes a single plain note. Its probability and rolls are not
                // reset, so they keep their earlier values.
                s.noteCount = 1;
                s.notes[0] = static_cast<std::uint8_t>(clampNote(n));
                s.gate = kNote;
                s.accent = 0;
                s.slide = 0;
                s.velocity = 100;
            }
            break;
        }

        case CommandKind::PlayStop:
            // process reads the flag after the commands have run, so the change takes effect in
            // the same block; a stop then ends the sounding notes through onTransportStop.
            playing = ! playing;
            break;

        case CommandKind::Pad:
            pad(c.a, c.b != 0);
            break;

        case CommandKind::PasteGroove:
            // Undo and Redo read ticket 0 as "no paste", so a paste may not carry it.
            if (c.a != 0)
                pasteGroove(c.a);
            break;

        default:
            break; // unknown kinds only reseed
    }
}

void Engine::pasteGroove(std::int32_t ticket) noexcept
{
    const PatternHandOver::Item* item = pasteHandOver.beginTake();
    if (item == nullptr)
        return; // nothing waits: a later paste's command took it already

    // Pushed only once an item is in hand, so a command that finds nothing leaves the history and
    // a waiting redo as they were.
    pushHistory(ticket);
    std::memcpy(&pattern, &item->pattern, sizeof(Pattern));
    recipe = item->recipe;
    // The item is given back only after both the pattern and the recipe have been copied out of
    // it.
    pasteHandOver.endTake();

    // The pasted groove is what plays from now on: an audition of phrases
    // made from the old lead ends, a scene switch asked for before the paste
    // is called off, and sound choices decided before it (a summon's, a NEW
    // SOUND's) are not mirrored over the pasted parameters.
    candidatesReady = false;
    tryIndex = -1;
    queuedScene.exchange(-1);
    summonPending.store(false);
    soundRequest.store(0);
    // Stored after the older requests are cleared, so a thread that acquires the ticket does not
    // still find the ones from before the paste.
    pasteParams.store(ticket, std::memory_order_release);
    setMessage(kPastedMessage);
}

} // namespace vlk
