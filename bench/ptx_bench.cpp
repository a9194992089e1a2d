// Reading a large synthetic .ptx: 100 tracks of 1,000 playlist events (100,000 events),
// every fifth clip with a fade-in and a fade-out folded into it.
#include "BenchOpen.h"
#include "ImportPTX.h"
#include "LargePtxSession.h"
#include "LoadFile.h"
#include "OrnPrefs.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
const QByteArray& Session() {
    static const QByteArray file = LargePtxSession(100, 1000);
    return file;
}

void PtxReader(benchmark::State& state) {
    const QByteArray& file = Session();
    int64_t events = 0;
    for (auto _ : state) {
        TOrnPTX r;
        if (r.LoadFromBytes(file, "large.ptx") != 1) {
            state.SkipWithError("load failed");
            return;
        }
        events = 0;
        for (const TPTPlaylist& p : r.Playlists())
            events += p.EventCount;
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = double(events);
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(PtxReader)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole Open: file read, reader, model, markup of every clip, post-processing, numbering.
void PtxLoadFile(benchmark::State& state) {
    BenchOpenFile(state, Session(), ".ptx");
}
BENCHMARK(PtxLoadFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
