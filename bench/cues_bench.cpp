// The cue window showing tracks of large sessions: one ShowTrack, grid laid out and painted.
#include "BenchOpen.h"
#include "EditHistory.h"
#include "FormControl.h"
#include "FormCues.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
class TNoHost : public ICuesHost {
  public:
    void MoveTrackSelection(int) override {}
};

// A loaded, numbered session with the cue window shown on it.
struct TCuesScene {
    QTemporaryDir dir;
    TPTSessionData session;
    TPortableRemotePlatform platform;
    TNoHost host;
    std::unique_ptr<TEditHistory> history;
    std::unique_ptr<TControlForm> remote;
    std::unique_ptr<TCuesForm> cues;

    bool Load(int tracks, int clipsPerTrack) {
        if (!OpenSyntheticSession(session, dir, tracks, clipsPerTrack)) return false;
        history = std::make_unique<TEditHistory>(session);
        remote = std::make_unique<TControlForm>(session, platform);
        cues = std::make_unique<TCuesForm>(session, *history, host, *remote);
        cues->show();
        QApplication::processEvents();
        return true;
    }
    // Shows a track and lets the window lay out and paint it, as the user would see it.
    void Show(int track, int row) {
        cues->ShowTrack(track, row);
        cues->repaint();
    }
};

// One track of 10,000 cues, shown again and again (a new row each time, so it is rebuilt).
void ShowLargeTrack(benchmark::State& state) {
    TCuesScene scene;
    if (!scene.Load(1, 10000)) return state.SkipWithError("load failed");
    int32_t largest = 0;
    for (int32_t t = 1; t < scene.session.TrackCount(); ++t)
        if (scene.session.ClipCount(t) > scene.session.ClipCount(largest)) largest = t;
    int row = 0;
    for (auto _ : state)
        scene.Show(largest, ++row);
    state.counters["cues"] = scene.session.ClipCount(largest);
}
BENCHMARK(ShowLargeTrack)->Unit(benchmark::kMillisecond);

// Every track of a 100,000-clip session in turn, as the ">" button steps through them.
void StepThroughTracks(benchmark::State& state) {
    TCuesScene scene;
    if (!scene.Load(100, 1000)) return state.SkipWithError("load failed");
    const int32_t count = scene.session.TrackCount();
    int32_t t = 0;
    for (auto _ : state) {
        scene.Show(t, t + 1);
        t = (t + 1) % count;
    }
    state.counters["tracks"] = count;
}
BENCHMARK(StepThroughTracks)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
