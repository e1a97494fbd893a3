// The window's view of the engine: what a block publishes, and that a pattern
// read while the audio thread keeps publishing is always one whole pattern.

#include "EngineDriver.h"
#include "engine/Display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using vlk::CommandKind;
using vlktest::EngineDriver;

TEST(Display, NothingToReadBeforeTheFirstBlock)
{
    EngineDriver e;
    vlk::Pattern out = vlktest::emptyPattern(7, 99.0f);
    const vlk::Pattern before = out;
    EXPECT_FALSE(e->displayView().readPattern(out));
    EXPECT_TRUE(vlktest::samePattern(out, before));
}

TEST(Display, ABlockPublishesWhatTheEngineHolds)
{
    EngineDriver e;
    e.command(CommandKind::StoreScene, 2);
    e.command(CommandKind::Pad, 1, 1); // MUTE ACID
    e.command(CommandKind::Pad, 4, 1); // FILL, held
    e.command(CommandKind::NextPhrases);
    e.command(CommandKind::Try, 1);
    e.play();
    e.render(2048);

    const vlk::Display& d = e->displayView();
    vlk::Pattern shown;
    ASSERT_TRUE(d.readPattern(shown));
    EXPECT_TRUE(vlktest::samePattern(shown, e->pattern));
    EXPECT_EQ(d.currentScene(), e->currentScene.load());
    EXPECT_EQ(d.currentScene(), 2);
    for (int i = 0; i < vlk::kNumScenes; ++i)
        EXPECT_EQ(d.sceneUsed(i), e->sceneUsed[i]) << i;
    EXPECT_TRUE(d.sceneUsed(2));
    EXPECT_TRUE(d.muted(1));
    EXPECT_FALSE(d.muted(0));
    for (int i = 0; i < vlk::Engine::kNumPads; ++i)
        EXPECT_EQ(d.padHeld(i), e->padHeld[i]) << i;
    EXPECT_TRUE(d.padHeld(4));
    EXPECT_TRUE(d.candidatesReady());
    EXPECT_EQ(d.tryIndex(), 1);
    EXPECT_TRUE(d.playing());
    EXPECT_FLOAT_EQ(d.bpm(), e->bpm);
    EXPECT_EQ(d.playStep(), e->playStep.load());
    EXPECT_STREQ(d.message(), e->message.load());
    // Out-of-range indices read as off instead of reading past the flags.
    EXPECT_FALSE(d.muted(-1));
    EXPECT_FALSE(d.padHeld(8));
    EXPECT_FALSE(d.sceneUsed(99));
}

TEST(Display, ACommandIsShownAfterAnEmptyBlock)
{
    EngineDriver e;
    e.render(512);
    e.command(CommandKind::EditStep, vlk::kDrums, 5, vlk::kCowbell); // a zero-sample block runs it
    vlk::Pattern shown;
    ASSERT_TRUE(e->displayView().readPattern(shown));
    EXPECT_TRUE(vlktest::samePattern(shown, e->pattern));
}

TEST(Display, KeysTransposeSwitchReachesTheEngineAtTheNextBlock)
{
    EngineDriver e;
    e->setKeysTranspose(true);
    EXPECT_FALSE(e->params.keysTranspose); // not before the audio thread runs
    e.flush();
    EXPECT_TRUE(e->params.keysTranspose);
    EXPECT_TRUE(e->displayView().keysTranspose());

    // Without a new request the engine keeps what it has.
    e->params.keysTranspose = false;
    e.flush();
    EXPECT_FALSE(e->params.keysTranspose);
}

TEST(Display, APatternReadWhilePublishingIsNeverTorn)
{
    // Every published pattern is uniform (all bytes equal to its number); a
    // copy that mixed two publications would hold two different bytes.
    auto display = std::make_unique<vlk::Display>();
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::atomic<int> torn { 0 };

    std::thread reader([&] {
        vlk::Pattern out;
        while (! done.load())
        {
            if (! display->readPattern(out))
                continue;
            const auto* bytes = reinterpret_cast<const unsigned char*>(&out);
            for (std::size_t i = 1; i < sizeof(out); ++i)
                if (bytes[i] != bytes[0])
                {
                    torn.fetch_add(1);
                    break;
                }
            reads.fetch_add(1);
        }
    });

    vlk::Pattern p;
    for (int k = 0; k < 200000 || reads.load() < 1000; ++k)
    {
        std::memset(static_cast<void*>(&p), k & 0xFF, sizeof(p));
        display->publishPattern(p);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

TEST(Display, TheAuditionCarriesEveryCandidateAndNoneForAnythingElse)
{
    const std::pair<int, int> cases[] = { { -1, -1 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, -1 }, { -7, -1 } };
    auto display = std::make_unique<vlk::Display>();
    for (const auto& [stored, shown] : cases)
        for (const bool ready : { false, true })
        {
            vlk::Display::Snapshot s;
            s.candidatesReady = ready;
            s.tryIndex = stored;
            display->publish(s);
            EXPECT_EQ(display->audition().ready, ready) << stored;
            EXPECT_EQ(display->audition().tryIndex, shown) << stored;
            EXPECT_EQ(display->tryIndex(), shown) << stored;
            EXPECT_EQ(display->candidatesReady(), ready) << stored;
        }
}

TEST(Display, TheAuditionIsReadAsOneBlockLeftIt)
{
    // Blocks alternate between an audition of candidate 2 and none; a reader
    // that saw the ready flag of one and the candidate of the other would
    // show "TRYING NEXT 0" or light no button while auditioning.
    auto display = std::make_unique<vlk::Display>();
    std::atomic<bool> done { false };
    std::atomic<long> reads { 0 }, mixed { 0 };

    std::thread reader([&] {
        while (! done.load())
        {
            const auto a = display->audition();
            if (a.ready != (a.tryIndex >= 0))
                mixed.fetch_add(1);
            reads.fetch_add(1);
        }
    });

    vlk::Display::Snapshot auditioning, none;
    auditioning.candidatesReady = true;
    auditioning.tryIndex = 1;
    for (long k = 0; k < 400000 || reads.load() < 100000; ++k)
        display->publish((k & 1) != 0 ? auditioning : none);
    done.store(true);
    reader.join();
    EXPECT_EQ(mixed.load(), 0) << reads.load();
}
