// Generator timings. Every one of these runs on the audio thread at the start
// of a block, so each should stay far below a block's length (aim: < 50 us).

#include "engine/Gen.h"
#include "core/Params.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
using namespace vlk;

// One generator with the pattern and default params it works on. The constructor summons once, so
// a benchmark that reworks a single track starts from a summoned pattern rather than an empty one.
struct Fixture
{
    Pattern pattern;
    Params params;
    Gen gen;
    // Also the last seed used: the constructor seeds with 1 and reseed increments first, so timed
    // iterations get 2, 3, 4 and so on, the same sequence in every benchmark.
    std::int32_t counter = 1;

    Fixture()
    {
        gen.reseed(counter, 1);
        gen.summon(pattern, params);
    }

    // Reseed as a command would, so every iteration sees fresh randomness.
    void reseed(int kind) { gen.reseed(++counter, kind); }
};

void BM_Summon(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        // Reseeding sits inside the timed loop, so its cost is part of every figure here.
        f.reseed(1);
        benchmark::DoNotOptimize(f.gen.summon(f.pattern, f.params));
        benchmark::ClobberMemory();
    }
}

// One fixture serves the whole run and is not restored between iterations, so op works on the
// tracks its previous call left behind. Op is a template parameter, which lets the lambda be
// inlined instead of adding an indirect call to the timing.
template <typename Op>
void runOnPattern(benchmark::State& state, int kind, Op op)
{
    Fixture f;
    for (auto _ : state)
    {
        f.reseed(kind);
        op(f);
        benchmark::ClobberMemory();
    }
}

void BM_DrumsNew(benchmark::State& s)
{
    runOnPattern(s, 2, [](Fixture& f) {
        f.gen.drums(f.pattern.tracks[kDrums], styleAt(f.params.styleA), styleAt(f.params.styleB), f.params.fusion,
                    f.params.chaos);
    });
}
void BM_BreakChop(benchmark::State& s)
{
    // Each pass chops the already chopped track again; the drums are not regenerated in between.
    runOnPattern(s, 2, [](Fixture& f) { f.gen.breakChop(f.pattern.tracks[kDrums], 0.6f); });
}
void BM_DiceRolls(benchmark::State& s)
{
    runOnPattern(s, 2, [](Fixture& f) { f.gen.dice_rolls(f.pattern.tracks[kDrums]); });
}
void BM_DiceGhosts(benchmark::State& s)
{
    runOnPattern(s, 2, [](Fixture& f) { f.gen.dice_ghosts(f.pattern.tracks[kDrums]); });
}
void BM_DiceHats(benchmark::State& s)
{
    runOnPattern(s, 2, [](Fixture& f) { f.gen.dice_hats(f.pattern.tracks[kDrums]); });
}

void BM_AcidNew(benchmark::State& s)
{
    runOnPattern(s, 3, [](Fixture& f) {
        f.gen.acid(f.pattern.tracks[kAcid], f.params.mood, f.params.key, 0.6f, 0.3f, 0.35f, f.params.chaos);
    });
}
void BM_DiceAcidNotes(benchmark::State& s)
{
    runOnPattern(s, 3, [](Fixture& f) { f.gen.dice_acidNotes(f.pattern.tracks[kAcid], f.params.mood, f.params.key); });
}
void BM_DiceAccents(benchmark::State& s)
{
    runOnPattern(s, 3, [](Fixture& f) { f.gen.dice_accents(f.pattern.tracks[kAcid]); });
}
void BM_DiceSlides(benchmark::State& s)
{
    runOnPattern(s, 3, [](Fixture& f) { f.gen.dice_slides(f.pattern.tracks[kAcid]); });
}
void BM_DiceOctaves(benchmark::State& s)
{
    runOnPattern(s, 3, [](Fixture& f) { f.gen.dice_octaves(f.pattern.tracks[kAcid]); });
}

void BM_Melody(benchmark::State& s)
{
    runOnPattern(s, 4, [](Fixture& f) {
        // The draw follows the reseed, so the argument varies over 0 to 7 (a draw of 13 gives 5)
        // and the figure averages over those values instead of timing one.
        f.gen.melody(f.pattern.tracks[kLead], f.params.mood, f.params.key, static_cast<int>(f.gen.next() % 8u),
                     f.params.density);
    });
}
void BM_Chords(benchmark::State& s)
{
    runOnPattern(s, 4,
                 [](Fixture& f) { f.gen.chords(f.pattern.tracks[kLead], f.params.mood, f.params.key, true, true); });
}
void BM_Bass(benchmark::State& s)
{
    runOnPattern(s, 4, [](Fixture& f) {
        // Here the draw gives 0 to 4. The drum track passed in comes from the constructor's
        // summon, as this loop does not regenerate it.
        f.gen.bass(f.pattern.tracks[kBass], static_cast<int>(f.gen.next() % 5u), f.params.mood, f.params.key,
                   f.pattern.tracks[kDrums]);
    });
}

void BM_NextPhrase(benchmark::State& state)
{
    Fixture f;
    // Declared outside the loop so that constructing three tracks is not timed.
    Track tries[3];
    for (auto _ : state)
    {
        f.reseed(8);
        f.gen.nextPhrase(f.pattern.tracks[kLead], tries, f.params.mood, f.params.key);
        // Nothing else reads the tries, so this keeps the compiler from dropping the work that
        // fills them.
        benchmark::DoNotOptimize(tries);
        benchmark::ClobberMemory();
    }
}

} // namespace

// No fixed iteration counts: the library picks them. Microseconds let the figures be read directly
// against the 50 us aim.
BENCHMARK(BM_Summon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrumsNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BreakChop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiceRolls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiceGhosts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiceHats)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AcidNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiceAcidNotes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiceAccents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiceSlides)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiceOctaves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Melody)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextPhrase)->Unit(benchmark::kMicrosecond);
