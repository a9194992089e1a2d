// Load + number of synthetic session-info exports.
#include "BenchOpen.h"
#include "SyntheticSession.h"

namespace {
// state.range(0) is the total clip count spread over 100 tracks: 10,000 gives 100 clips per track,
// and 100,000 gives 1,000.
void LoadAndNumber(benchmark::State& state) {
    const int tracks = 100;
    BenchOpenFile(state, SyntheticSessionText(tracks, int(state.range(0)) / tracks), ".txt");
}
BENCHMARK(LoadAndNumber)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
