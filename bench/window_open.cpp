// Opening a synthetic session in the main window, as the user does: load, number, fill the grid,
// until the window has painted the filled grid. Wall time to a usable window.
#include "Main.h"
#include "OrnData.h"
#include "OrnPrefs.h"
#include "Startup.h"
#include "SyntheticSession.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {
void OpenInWindow(benchmark::State& state) {
    QTemporaryDir dir;
    SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.filePath("p.ini"))));
    const int tracks = 100;
    const QString path = dir.filePath("session.txt");
    {
        QFile f(path);
        const QByteArray bytes = SyntheticSessionText(tracks, int(state.range(0)) / tracks);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the synthetic session");
            return;
        }
    }
    TOrnPTData data;
    TAppWindows windows = CreateAppWindows(data);
    TMainForm& main = *windows.Main;
    main.show();
    if (!QTest::qWaitForWindowExposed(&main)) {
        state.SkipWithError("the window did not show");
        return;
    }
    for (auto _ : state) {
        main.OpenSessionFile(path);
        // Usable: the grid drawn with its rows.
        main.TrackGrid->viewport()->repaint();
        QCoreApplication::processEvents();
        if (main.GridRowCount() != data.Session->TrackCount() + 1 || data.Session->TrackCount() < tracks) {
            state.SkipWithError("the grid was not filled");
            return;
        }
    }
    state.counters["cues"] = double(state.range(0));
}
BENCHMARK(OpenInWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
