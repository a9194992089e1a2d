// The recovery file of a 100,000-clip session: what a write costs the thread the user types on
// (the snapshot, and an edit made while a write runs), and what it costs the worker.
#include "BenchOpen.h"
#include "BkpRestoreJSON.h"
#include "Recovery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {
// CPU time of the calling thread: what a keystroke costs the user-interface thread itself,
// without the time other processes of a busy machine take from it.
qint64 ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct TLoaded {
    QTemporaryDir dir;
    TPTSessionData session;

    bool Load(int tracks, int clipsPerTrack) {
        return OpenSyntheticSession(session, dir, tracks, clipsPerTrack);
    }
    int64_t Clips() const {
        int64_t n = 0;
        for (const auto& t : session.Tracks)
            n += t.Clips.size();
        return n;
    }
};

// Keystrokes in the cue window's note of one clip after another, each handled to the end (its
// events included) while the window keeps its recovery file: no pause between writes, so a
// write is always running. The time is what one keystroke costs the user-interface thread;
// max_ms is the slowest, max_cpu_ms the slowest in that thread's own CPU time.
void EditWhileRecoveryWrites(benchmark::State& state) {
    TLoaded l;
    if (!l.Load(int(state.range(0)), int(state.range(1)))) return state.SkipWithError("load failed");
    TRecoveryKeeper keeper(l.session, l.dir.filePath("Recovery"));
    keeper.SetInterval(0);
    int writes = 0;
    QObject::connect(&keeper, &TRecoveryKeeper::Written, [&writes](const QString&, const QString& message) {
        if (message.isEmpty()) ++writes;
    });
    l.session.OnModificationChanged = [&keeper](bool modified) {
        if (modified)
            keeper.NoteChange();
        else
            keeper.Discard();
    };
    int32_t track = 0, clip = 0;
    qint64 slowest = 0, slowestCpu = 0;
    QString note;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const qint64 cpu = ThreadNanoseconds();
        note += u'x';
        l.session.SetClipNote(track, clip, note);
        QCoreApplication::processEvents();
        slowestCpu = std::max(slowestCpu, ThreadNanoseconds() - cpu);
        slowest = std::max(slowest, t.nsecsElapsed());
        // The next keystroke goes to another track now and then, so edits meet fresh snapshots.
        if (note.size() > 20) {
            note.clear();
            track = (track + 7) % l.session.TrackCount();
            clip = (clip + 13) % std::max(1, l.session.ClipCount(track));
        }
    }
    keeper.WaitForWrite();
    state.counters["clips"] = double(l.Clips());
    state.counters["writes"] = writes;
    state.counters["max_ms"] = double(slowest) / 1e6;
    state.counters["max_cpu_ms"] = double(slowestCpu) / 1e6;
}
BENCHMARK(EditWhileRecoveryWrites)->Args({100, 1000})->Args({1, 100000})->Unit(benchmark::kMicrosecond);

// One keystroke while a write holds a snapshot: the edited track's clips are copied for the
// model (once per write and track); the snapshot keeps what is being written.
void FirstEditDuringAWrite(benchmark::State& state) {
    TLoaded l;
    if (!l.Load(int(state.range(0)), int(state.range(1)))) return state.SkipWithError("load failed");
    int32_t largest = 0;
    for (int32_t t = 1; t < l.session.TrackCount(); ++t)
        if (l.session.ClipCount(t) > l.session.ClipCount(largest)) largest = t;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = std::make_unique<TBackupSnapshot>(BackupSnapshot(l.session));
        state.ResumeTiming();
        l.session.SetClipNote(largest, 0, QString::number(++n));
        state.PauseTiming();
        snapshot.reset();
        state.ResumeTiming();
    }
    state.counters["clips_on_track"] = l.session.ClipCount(largest);
}
BENCHMARK(FirstEditDuringAWrite)->Args({100, 1000})->Args({1, 100000})->Unit(benchmark::kMicrosecond);

// The same keystrokes as EditWhileRecoveryWrites without a recovery file: what the machine
// itself adds to the slowest keystroke.
void EditWithoutRecovery(benchmark::State& state) {
    TLoaded l;
    if (!l.Load(100, 1000)) return state.SkipWithError("load failed");
    QString note;
    qint64 slowest = 0, slowestCpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const qint64 cpu = ThreadNanoseconds();
        note += u'x';
        if (note.size() > 20) note.clear();
        l.session.SetClipNote(0, 0, note);
        QCoreApplication::processEvents();
        slowestCpu = std::max(slowestCpu, ThreadNanoseconds() - cpu);
        slowest = std::max(slowest, t.nsecsElapsed());
    }
    state.counters["max_ms"] = double(slowest) / 1e6;
    state.counters["max_cpu_ms"] = double(slowestCpu) / 1e6;
}
BENCHMARK(EditWithoutRecovery)->Unit(benchmark::kMicrosecond);

// The part of a write on the user-interface thread: the snapshot of the model.
void RecoverySnapshot(benchmark::State& state) {
    TLoaded l;
    if (!l.Load(100, 1000)) return state.SkipWithError("load failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(BackupSnapshot(l.session));
    state.counters["clips"] = double(l.Clips());
}
BENCHMARK(RecoverySnapshot)->Unit(benchmark::kMicrosecond);

// The part on the worker: the whole file written from the snapshot.
void RecoveryFileWrite(benchmark::State& state) {
    TLoaded l;
    if (!l.Load(100, 1000)) return state.SkipWithError("load failed");
    l.session.SetModified(true);
    const TBackupSnapshot snapshot = BackupSnapshot(l.session);
    const QString path = l.dir.filePath("recovery.json");
    for (auto _ : state)
        WriteJSONBackup(snapshot, path);
    state.counters["clips"] = double(l.Clips());
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(RecoveryFileWrite)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
