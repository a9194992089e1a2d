// Load + number of synthetic session-info exports.
#include "../bench/SyntheticSession.h"
#include "LoadFile.h"
#include "OrnPrefs.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
void LoadAndNumber(benchmark::State& state) {
    QTemporaryDir dir;
    SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.filePath("p.ini"))));
    const int tracks = 100;
    const int clips = int(state.range(0)) / tracks;
    const QString path = dir.filePath("synthetic.txt");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the synthetic session");
            return;
        }
        f.write(SyntheticSessionText(tracks, clips));
    }
    int64_t cues = 0;
    for (auto _ : state) {
        TPTSessionData session;
        if (LoadFile(session, path, ".txt") != 1) {
            state.SkipWithError("load failed");
            return;
        }
        session.NumberAllCues();
        cues = 0;
        for (const auto& t : session.Tracks)
            cues += t.Clips.size();
        benchmark::DoNotOptimize(cues);
    }
    state.counters["cues"] = double(cues);
}
BENCHMARK(LoadAndNumber)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
