// Reading a large synthetic .ptx: 100 tracks of 1,000 playlist events (100,000 events),
// every fifth clip with a fade-in and a fade-out folded into it.
#include "BenchOpen.h"
#include "ImportPTX.h"
#include "LoadFile.h"
#include "OrnPrefs.h"
#include "importers/PtxWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
using namespace PtxWriter;

QByteArray LargeSession(int tracks, int eventsPerTrack) {
    TSession s;
    s.RateCode = 5;
    s.StartFrame = 107892;
    s.Fades = {{0, 4800, 3}, {4800, 4800, 2}};
    const int rows = 20000; // clip rows are shared between events, as Pro Tools does
    for (int i = 0; i < rows; ++i)
        s.Clips.append({QByteArray("Line ") + QByteArray::number(i) + " [R2] {a note}", uint64_t(i % 7),
                        96000, uint64_t(i) * 1000});
    int row = 0;
    for (int t = 0; t < tracks; ++t) {
        TPlaylist p{QByteArray("Character ") + QByteArray::number(t)};
        uint64_t pos = 48000;
        while (p.Events.size() < eventsPerTrack) {
            const bool faded = p.Events.size() % 5 == 0 && p.Events.size() + 3 <= eventsPerTrack;
            if (faded) p.Events.append(TEvent{0, pos, false, true});
            p.Events.append(TEvent{uint32_t(row++ % rows), pos});
            if (faded) p.Events.append(TEvent{1, pos + 96000, false, true});
            pos += 144000;
        }
        s.Playlists.append(p);
        s.Tracks.append(
            {QByteArray("Character ") + QByteArray::number(t) + " [C" + QByteArray::number(t) + "]",
             uint16_t(t)});
    }
    return s.File();
}

const QByteArray& Session() {
    static const QByteArray file = LargeSession(100, 1000);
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
