// What clearing an effect line costs when every cell of it has sound in it:
// the bus clears all its lines at once after a frame that is not finite, in the
// audio thread. The longest are the echo lines, 2^19 floats each at 48 kHz and
// 2^21 at 192 kHz.

#include "sound/fx/RingLine.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace
{

void BM_RingLineClear(benchmark::State& state)
{
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    vlk::fx::RingLine line;
    line.allocate(length);
    for (auto _ : state)
    {
        // the write position mid-line and the whole line written since its last clear
        line.pos = length / 3;
        line.wrote(length, false);
        line.clear();
        benchmark::DoNotOptimize(line.data.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(length));
}

} // namespace

BENCHMARK(BM_RingLineClear)->Arg(1 << 19)->Arg(1 << 21)->ArgName("length")->Unit(benchmark::kMicrosecond);
