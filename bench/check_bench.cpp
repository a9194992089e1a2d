// The pre-export check against the export it guards, on the 100,000-clip synthetic session
// (100 tracks x 1,000 cues, loaded from its session-info text) with the default preferences
// (every PDF, no spreadsheet libraries needed beyond what the export links).
#include "SyntheticSession.h"

#include "ExportCheck.h"
#include "ExportRun.h"
#include "LoadFile.h"
#include "OrnPrefs.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct TQuietHost : TExportHost {
    void Progress(const QString&) override {}
};

class TCheckEnv {
  public:
    TCheckEnv() {
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.path() + "/p.ini")));
        const QString path = dir.path() + "/synthetic.txt";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(SyntheticSessionText(100, 1000)) > 0) {
            f.close();
            loaded = LoadFile(session, path, ".txt") == 1;
            session.NumberAllCues();
            session.SelectAll();
        }
    }
    QTemporaryDir dir;
    TPTSessionData session;
    bool loaded = false;
};

TCheckEnv& Env() {
    static TCheckEnv env;
    return env;
}

void Counters(benchmark::State& state, const QList<TCheckFinding>& findings) {
    state.counters["clips"] = Env().session.ExportCueCount();
    state.counters["findings"] = double(findings.size());
}

// The check alone, on lists an export has just prepared.
void BM_CheckExportLists(benchmark::State& state) {
    TCheckEnv& env = Env();
    if (!env.loaded) return state.SkipWithError("the synthetic session did not load");
    PrepareExportLists(env.session, {});
    QList<TCheckFinding> findings;
    for (auto _ : state)
        findings = CheckExportLists(env.session);
    Counters(state, findings);
}
BENCHMARK(BM_CheckExportLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `loopline-cli check` does after loading: prepare the lists, then check.
void BM_CheckSession(benchmark::State& state) {
    TCheckEnv& env = Env();
    if (!env.loaded) return state.SkipWithError("the synthetic session did not load");
    QList<TCheckFinding> findings;
    for (auto _ : state)
        findings = CheckSession(env.session, {});
    Counters(state, findings);
}
BENCHMARK(BM_CheckSession)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export into a fresh folder each time.
void Export(benchmark::State& state) {
    TCheckEnv& env = Env();
    if (!env.loaded) return state.SkipWithError("the synthetic session did not load");
    TQuietHost host;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = env.dir.path() + QString("/run%1").arg(++runs);
        QDir().mkpath(folder);
        state.ResumeTiming();
        ExportSession(env.session, folder, {}, host);
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["clips"] = env.session.ExportCueCount();
}

void BM_ExportDefault(benchmark::State& state) {
    Export(state);
}
BENCHMARK(BM_ExportDefault)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same without the four PDF switches, the slowest writers.
void BM_ExportWithoutPDFs(benchmark::State& state) {
    Env(); // installs the preferences
    const TPrefs& p = Prefs();
    for (auto* pdf : {&p.ExportMasterPDF, &p.ExportActorPDF, &p.ExportDetailedPDF, &p.ExportEngineerPDF})
        pdf->SetValue(false);
    Export(state);
    for (auto* pdf : {&p.ExportMasterPDF, &p.ExportActorPDF, &p.ExportDetailedPDF, &p.ExportEngineerPDF})
        pdf->SetValue(true);
}
BENCHMARK(BM_ExportWithoutPDFs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// The report-font check and the PDF steps of the export need a GUI application object.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
