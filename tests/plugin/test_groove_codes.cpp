// Groove codes through the processor, as the window and the command line use
// them: a code copied from one Velkor and pasted into another plays the same
// loop sample for sample; a paste is one step UNDO takes back, sound and
// pattern; a bad code changes nothing; and nothing decided before a paste
// lands on top of it.

#include "AllocationCounter.h"
#include "CodeSupport.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"
#include "WavSupport.h"

#include "export/WavExport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace vlktest;

namespace
{

// The settle call lets the work that preparing starts finish, so a test begins from a steady
// state. EXPECT is used here because ASSERT needs a function that returns void.
std::unique_ptr<VlkProcessor> freshProcessor()
{
    auto p = std::make_unique<VlkProcessor>();
    prepare(*p);
    EXPECT_TRUE(settle(*p));
    return p;
}

// The seamless loop the WAV drag-out would give, rendered on a private engine
// after one more block has taken the parameters into the engine.
juce::AudioBuffer<float> loopOf(VlkProcessor& p)
{
    render(p, 64, 64);
    const auto s = p.takeExportSnapshot();
    // Host tempo and pattern tempo both go to loopTempo, so two loops can match in length only if
    // these agree on both processors.
    return vlkexport::renderLoop(s.params, s.pattern, vlkexport::loopTempo(s.hostBpm, s.pattern.bpm));
}

// Compares bytes, not values: 0.0f and -0.0f count as different, and a last-bit rounding
// difference fails. A code must carry each parameter exactly, so no tolerance is allowed.
bool sameBits(const std::array<float, vlk::kNumParams>& a, const std::array<float, vlk::kNumParams>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

// For codes that must be accepted. A failed ASSERT leaves this helper but not the calling test,
// which goes on to its own checks. Without the settle, the pasted parameters might not be in place
// when the caller compares them.
void paste(VlkProcessor& p, const juce::String& code)
{
    const auto result = p.applyGrooveCode(code);
    ASSERT_EQ(result.problem, Problem::None);
    ASSERT_TRUE(result.applied);
    ASSERT_TRUE(settle(p));
}

} // namespace

// Each maker shapes a source processor, whose code is then pasted into a target holding another
// program. Parameters, pattern image, rendered audio and the code copied back must all agree.
TEST(GrooveCodePaste, AGroovePastedIntoAnotherVelkorPlaysTheSameLoopSampleForSample)
{
    const struct
    {
        const char* what;
        std::function<void(VlkProcessor&)> make;
        // Whether the code should decode with a known recipe, which must also keep it under 80
        // characters. Turned knobs leave this true; a pattern edited by hand or rolled makes it
        // false.
        bool recipe;
    } makers[] = {
        { "a new Velkor's first pattern", [](VlkProcessor&) {}, true },
        { "a factory program", [](VlkProcessor& p) { loadProgramAndSettle({ &p }, 27); }, true },
        { "a program with knobs turned",
          [](VlkProcessor& p) {
              loadProgramAndSettle({ &p }, 9);
              // Values a dragged knob leaves, and ranges whose host round trip is not exact.
              setParameter(p, "drumPitch", 3.5f);
              setParameter(p, "echoTime", 0.51234f);
              setParameter(p, "filter", -0.37f);
              setParameter(p, "kit", 3.0f);
              setParameter(p, "scaleLock", 0.0f);
              setParameter(p, "master", 0.66f);
              setParameter(p, "key", 4.0f);
          },
          true },
        { "an edited and rolled pattern",
          [](VlkProcessor& p) {
              loadProgramAndSettle({ &p }, 14);
              p.postCommand(vlk::Command::make(vlk::CommandKind::EditStep, 1, 6, 3));
              p.postCommand(vlk::Command::make(vlk::CommandKind::DiceDrums));
              p.postCommand(vlk::Command::make(vlk::CommandKind::DiceAcid));
              // The edit and the two rolls are only posted above; they must have run before
              // grooveCode() reads the pattern.
              ASSERT_TRUE(settle(p));
          },
          false },
    };

    for (const auto& maker : makers)
    {
        SCOPED_TRACE(maker.what);
        auto source = freshProcessor();
        maker.make(*source);
        const juce::String code = source->grooveCode();

        vlk::code::Groove decoded;
        // Decoded separately because the recipe flag is read from the decoded groove, while
        // paste() checks only the problem and the applied flag.
        ASSERT_EQ(vlk::code::decode(code.toStdString(), decoded), Problem::None);
        EXPECT_EQ(decoded.recipe.known, maker.recipe) << code;
        if (maker.recipe)
            EXPECT_LT(code.length(), 80) << code;

        auto target = freshProcessor();
        loadProgramAndSettle({ target.get() }, 33); // something else entirely first
        paste(*target, code);

        EXPECT_TRUE(sameBits(parameterValues(*target), parameterValues(*source)));
        EXPECT_EQ(patternImage(target->engine.pattern), patternImage(source->engine.pattern));
        // loopOf renders a block on the processor it is given, so the state comparisons come
        // first.
        const auto loop = loopOf(*target);
        EXPECT_GT(loop.getNumSamples(), 0);
        EXPECT_TRUE(sameAudio(loop, loopOf(*source)));
        // And it copies as the very same code.
        EXPECT_EQ(target->grooveCode(), code);
    }
}

TEST(GrooveCodePaste, UndoTakesThePasteBackWholeAndRedoBringsItAgain)
{
    auto source = freshProcessor();
    loadProgramAndSettle({ source.get() }, 30);
    setParameter(*source, "drive", 0.81f);
    const juce::String code = source->grooveCode();
    // The reference for parameters and pattern only. Scenes are compared with the target's own
    // earlier state, because a paste must leave them alone.
    const auto pasted = observe(*source);

    auto p = freshProcessor();
    loadProgramAndSettle({ p.get() }, 5);
    // Gives the target a stored scene of its own, so the scene checks below have something to
    // lose.
    p->postCommand(vlk::Command::make(vlk::CommandKind::StoreScene, 2));
    ASSERT_TRUE(settle(*p));
    const auto before = observe(*p);
    // Read after everything has settled, so the one extra entry expected later can come only from
    // the paste.
    const int historyBefore = p->engine.historyCount;

    paste(*p, code);
    auto now = observe(*p);
    EXPECT_TRUE(sameBits(now.params, pasted.params));
    EXPECT_EQ(now.pattern, pasted.pattern);
    EXPECT_EQ(now.scenes, before.scenes);
    EXPECT_EQ(now.sceneUsed, before.sceneUsed);
    EXPECT_EQ(p->engine.historyCount, historyBefore + 1);
    EXPECT_STREQ(p->display().message(), "PASTED");

    // Undo, redo, undo: the state goes to before, to pasted and back to before. Ending on an undo
    // matters, as the next Undo below then steps past the paste.
    for (const bool undo : { true, false, true })
    {
        p->postCommand(vlk::Command::make(undo ? vlk::CommandKind::Undo : vlk::CommandKind::Redo));
        ASSERT_TRUE(settle(*p));
        now = observe(*p);
        const auto& expected = undo ? before : pasted;
        EXPECT_TRUE(sameBits(now.params, expected.params)) << (undo ? "undo" : "redo");
        EXPECT_EQ(now.pattern, expected.pattern) << (undo ? "undo" : "redo");
        EXPECT_EQ(now.scenes, before.scenes);
    }

    // Undo past the paste, to what came before it: the parameters stay.
    const auto params = observe(*p).params;
    p->postCommand(vlk::Command::make(vlk::CommandKind::Undo));
    ASSERT_TRUE(settle(*p));
    EXPECT_TRUE(sameBits(observe(*p).params, params));
}

TEST(GrooveCodePaste, ABadCodeChangesNothingAndSaysWhy)
{
    auto source = freshProcessor();
    // A valid code from which most cases are cut, so each carries one kind of damage. Its first
    // five characters are the "VLK1-" prefix, which is why the version case keeps substr(5).
    const std::string code = source->grooveCode().toStdString();

    auto p = freshProcessor();
    loadProgramAndSettle({ p.get() }, 18);
    const auto before = observe(*p);
    const int historyBefore = p->engine.historyCount;

    const struct
    {
        // In the altered case, index 8 is the fourth character after the prefix. It becomes x, or
        // y if it was x already, so the text really changes yet keeps a legal character.
        std::string text;
        Problem problem;
    } cases[] = {
        { "", Problem::Empty },
        { "a groove I liked", Problem::NotACode },
        { "VLK9-" + code.substr(5), Problem::NewerVersion },
        { code.substr(0, code.size() - 2), Problem::CutShort },
        { code.substr(0, 8) + (code[8] == 'x' ? "y" : "x") + code.substr(9), Problem::Altered },
        { code.substr(0, 10) + "!" + code.substr(11), Problem::BadCharacter },
    };
    for (const auto& c : cases)
    {
        const auto result = p->applyGrooveCode(juce::String::fromUTF8(c.text.c_str()));
        EXPECT_EQ(result.problem, c.problem) << c.text;
        EXPECT_FALSE(result.applied);
        // Checked before anything settles, so a command queued by a refused code is caught even if
        // running it would leave no trace.
        EXPECT_FALSE(p->engine.hasPendingCommands());
    }
    // All cases hit the same processor with no reset. Settling now gives any delayed effect time
    // to land before the comparison.
    ASSERT_TRUE(settle(*p));
    EXPECT_TRUE(observe(*p) == before);
    EXPECT_EQ(p->engine.historyCount, historyBefore);
}

// Each case leaves a choice unfinished, then pastes. The pasted parameters and pattern must win
// over whatever was still on its way.
TEST(GrooveCodePaste, SoundChosenBeforeThePasteDoesNotLandOnIt)
{
    auto source = freshProcessor();
    loadProgramAndSettle({ source.get() }, 22);
    const juce::String code = source->grooveCode();
    const auto pasted = parameterValues(*source);

    const struct
    {
        const char* what;
        std::function<void(VlkProcessor&)> before;
    } cases[] = {
        { "a summon the mirror has not taken",
          [](VlkProcessor& p) {
              p.postCommand(vlk::Command::make(vlk::CommandKind::Summon));
              // The block lets the engine run the summon, but no message loop runs here, so its
              // sound has yet to reach the parameters.
              render(p, 64, 64);
          } },
        { "a NEW SOUND not yet applied",
          [](VlkProcessor& p) {
              p.postCommand(vlk::Command::make(vlk::CommandKind::NewSound));
              render(p, 64, 64);
          } },
        { "a summon still waiting in the queue",
          [](VlkProcessor& p) { p.postCommand(vlk::Command::make(vlk::CommandKind::Summon)); } },
        { "a program loaded a moment before", [](VlkProcessor& p) { p.setCurrentProgram(31); } },
        { "an audition and a queued scene",
          [](VlkProcessor& p) {
              p.postCommand(vlk::Command::make(vlk::CommandKind::NextPhrases));
              p.postCommand(vlk::Command::make(vlk::CommandKind::QueueScene, 4));
              render(p, 64, 64);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto p = freshProcessor();
        // Nothing may settle between this call and the paste, or the pending choice would land
        // first and the case would prove nothing.
        c.before(*p);
        paste(*p, code);
        // Long enough for a program's own list to have landed, had it not been dropped.
        runMessageLoop(200);
        ASSERT_TRUE(settle(*p));
        EXPECT_TRUE(sameBits(parameterValues(*p), pasted));
        EXPECT_EQ(patternImage(p->engine.pattern), patternImage(source->engine.pattern));
        EXPECT_FALSE(p->display().candidatesReady());
        // -1 means that no scene is queued, so the scene 4 request must be gone too.
        EXPECT_EQ(p->display().queuedScene(), -1);
    }

    // A summon pressed after the paste is the later choice, and its sound wins.
    auto p = freshProcessor();
    paste(*p, code);
    p->postCommand(vlk::Command::make(vlk::CommandKind::Summon));
    ASSERT_TRUE(settle(*p));
    // Read after the settle, so these are the styles the later summon picked, and the mirror lists
    // the parameter values that belong to them.
    const auto mirror = vlk::summonMirror(p->engine.summonMoodStyle.load(), p->engine.summonLeadStyle.load());
    // An empty mirror would let the loop below pass without comparing anything.
    ASSERT_GT(mirror.count, 0);
    for (int i = 0; i < mirror.count; ++i)
        EXPECT_EQ(parameterValue(*p, mirror.params[static_cast<size_t>(i)].id),
                  mirror.params[static_cast<size_t>(i)].value)
            << mirror.params[static_cast<size_t>(i)].id;
}

TEST(GrooveCodeDecode, ReadingAnyCodeAllocatesNothing)
{
    // Where allocations are not counted, a count of zero would prove nothing, so the test skips.
    if (! allocationCountingWorks())
        GTEST_SKIP() << "the sanitizer build counts no allocations";
    std::mt19937 rng(7u);
    const std::string longest = vlk::code::encode(noiseGroove(rng));
    const std::string recipe = vlk::code::encode(programGroove(3));
    // Allocated once, outside the counted scope, and reused for each text.
    auto g = std::make_unique<vlk::code::Groove>();
    for (const std::string& text :
         { longest, recipe, longest.substr(0, 900), "VLK1-" + std::string(9000, 'z'), std::string("nonsense") })
    {
        // Counting is scoped to one pass, so building the list of texts is left out. The decode
        // result is ignored, since refused texts must be free of allocations too.
        CountAllocations count;
        vlk::code::decode(text, *g);
        EXPECT_EQ(count.count(), 0) << text.substr(0, 40);
    }
}
