// MIDI files and the JSON backup of a synthetic session (100 tracks; 10,000 or 100,000 cues).
#include "../bench/SyntheticSession.h"
#include "BkpRestoreJSON.h"
#include "ExportLists.h"
#include "ExportMidi.h"
#include "LoadFile.h"
#include "OrnPrefs.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// A loaded, numbered and prepared session with every MIDI track switched on.
struct TPrepared {
    QTemporaryDir dir;
    TPTSessionData session;
    bool ok = false;

    // Each step runs in order, and the constructor returns early on the first failure, leaving ok
    // false so the benchmarks skip.
    explicit TPrepared(int cues) {
        // Every TPrepared installs fresh preferences from its own folder, replacing the global
        // ones. Each run therefore starts from the defaults plus the five MIDI switches below.
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.filePath("p.ini"))));
        for (auto* p : {&Prefs().GenerateMIDIMarkers, &Prefs().GenerateMIDIStreamers,
                        &Prefs().GenerateMIDIStreamersSYSEX, &Prefs().GenerateMIDICountOff,
                        &Prefs().GenerateMIDITextCues})
            p->SetValue(true);
        const QString path = dir.filePath("synthetic.txt");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return;
        // cues / 100 clips per track: 10,000 gives 100 per track.
        f.write(SyntheticSessionText(100, cues / 100));
        f.close();
        if (LoadFile(session, path, ".txt") != 1) return;
        session.NumberAllCues();
        session.SelectAll();
        // Preparation happens here, outside the timed loops, so the loops measure only writing or
        // restoring.
        PrepareExportLists(session, TExportFilter{});
        ok = true;
    }
};

// Sums the clip counts of every track the loaded session holds.
int64_t CueCount(const TPTSessionData& s) {
    int64_t n = 0;
    for (const auto& t : s.Tracks)
        n += t.Clips.size();
    return n;
}

void MidiFiles(benchmark::State& state) {
    TPrepared p(int(state.range(0)));
    if (!p.ok) {
        state.SkipWithError("cannot prepare the synthetic session");
        return;
    }
    for (auto _ : state)
        WriteMidiFiles(p.session, p.dir.filePath("out"));
    state.counters["cues"] = double(CueCount(p.session));
}

void BackupWrite(benchmark::State& state) {
    TPrepared p(int(state.range(0)));
    if (!p.ok) {
        state.SkipWithError("cannot prepare the synthetic session");
        return;
    }
    const QString path = p.dir.filePath("b.json");
    for (auto _ : state)
        WriteJSONBackup(p.session, path);
    // The size comes from the file written by the last iteration.
    state.counters["bytes"] = double(QFile(path).size());
}

void BackupRestore(benchmark::State& state) {
    TPrepared p(int(state.range(0)));
    if (!p.ok) {
        state.SkipWithError("cannot prepare the synthetic session");
        return;
    }
    const QString path = p.dir.filePath("b.json");
    // The backup is written once, untimed. Each iteration then restores it into a new, empty
    // session object.
    WriteJSONBackup(p.session, path);
    for (auto _ : state) {
        TPTSessionData restored;
        if (RestoreJSONBackup(restored, path) != 1) {
            state.SkipWithError("restore failed");
            return;
        }
        // Keeps the restored result in use, so the restore cannot be optimised away.
        benchmark::DoNotOptimize(restored.Tracks.size());
    }
    state.counters["cues"] = double(CueCount(p.session));
}

// The argument is the total cue count. With Repetitions(3) and ReportAggregatesOnly, only the
// aggregates of the three repetitions are reported.
BENCHMARK(MidiFiles)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BackupWrite)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BackupRestore)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
