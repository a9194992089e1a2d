// Export of the 100,000-clip synthetic session (100 tracks x 1,000 cues, loaded from its
// session-info text) with every writer switch of the run on; the same for a session built in
// memory that uses every clip member; and the steps one by one.
#include "SyntheticSession.h"

#include "BkpRestoreJSON.h"
#include "ExportEDL.h"
#include "ExportFiles.h"
#include "ExportLists.h"
#include "ExportMidi.h"
#include "ExportRun.h"
#include "ExportText.h"
#include "ExportZip.h"
#include "LoadFile.h"
#include "OrnPrefs.h"
#include "PTSession.h"
#include "Timecode.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
// Both counts feed FillSession and the synthetic text alike, so each session holds 100 x 1,000 =
// 100,000 cues.
constexpr int TrackCount = 100;
constexpr int CuesPerTrack = 1000;

// Timecode text for a frame count at 25 fps, the only rate FillSession uses.
QString TC(int32_t frames) {
    return FramesToText(frames, false, 25);
}

// A session shaped like a large feature: every clip member in use, markup already parsed.
void FillSession(TPTSessionData& s) {
    s.Info.SessionName = "Synthetic Feature R1";
    s.Info.Title = "Synthetic Feature";
    s.Info.Reel = "1";
    s.Info.Version = "C";
    s.Info.Director = "Dee Rector";
    s.Info.Supervisor = "Sue Pervisor";
    s.Info.Note = "Benchmark session";
    s.Info.StartTC = "00:59:58:00";
    s.Info.TCFormat = "25 Frame";
    // Frame rate and timebase are 25, the same rate the TC helper formats with, so the session's
    // rate and its clip timecodes agree.
    s.Info.FrameRate = 25;
    s.Info.Timebase = 25;
    s.Info.SampleRate = 48000;
    s.Info.Loaded = true;
    for (int t = 0; t < TrackCount; ++t) {
        TTrackData track;
        track.Character = QString("Character %1").arg(t + 1);
        track.Tag = QString("C%1").arg(t + 1);
        track.Actor = QString("Actor Number %1").arg(t + 1);
        track.Name = track.Character + " [" + track.Tag + "] " + track.Actor;
        track.Comment = "Principal cast";
        track.IsADRTrack = track.Included = track.Active = track.Visible = true;
        track.CueSeed = 1;
        for (int c = 0; c < CuesPerTrack; ++c) {
            TClipData clip;
            // The tracks take 50-frame slots in turn, so the cues interleave across tracks; for
            // example, cue 2 of track 3 starts at 90000 + (2 * 100 + 3) * 50 = 100150.
            const int32_t start = 90000 + (c * TrackCount + t) * 50;
            clip.TrackName = track.Name;
            clip.Character = track.Character;
            clip.Actor = track.Actor;
            clip.Tag = track.Tag;
            clip.StartTC = TC(start);
            // Lengths run from 40 to 46 frames. That is shorter than the 50-frame slot, so no two
            // cues of the session overlap.
            clip.EndTC = TC(start + 40 + c % 7);
            clip.DurationTC = TC(40 + c % 7);
            // Source times are the record times less 90000, the first slot's start, so the source
            // of the first cue begins at zero.
            clip.SourceStartTC = TC(start - 90000);
            clip.SourceEndTC = TC(start - 90000 + 40 + c % 7);
            clip.Name = QString("Line %1 of character %2, said with some feeling.L").arg(c + 1).arg(t + 1);
            // Different periods spread the markup. Notes fall on every 5th cue, custom reasons on
            // every 11th, ADD on every 13th, TBW on every 17th, flags on every 19th and
            // supplementary cues on every 50th. Cue 0 of each track has all of them.
            clip.Note = c % 5 == 0 ? "check sync" : "";
            clip.Scene = QString::number(c / 20 + 1);
            clip.SceneDescription = "Harbour, dawn";
            clip.CustomReason = c % 11 == 0 ? "too quiet" : "";
            // The reason index cycles from 1 to 20 with c; index 0 is never set.
            clip.Reasons[1 + c % 20] = true;
            clip.Priority = int16_t(c % 10);
            clip.Add = c % 13 == 0;
            clip.TBW = c % 17 == 0;
            clip.Flag = c % 19 == 0 ? "red" : "";
            clip.ETA = int16_t(c % 3);
            if (c % 50 == 0) clip.SuppCues = QStringList{TC(start + 10), TC(start + 20)};
            // These clips do not pass through a loader, so the track totals are added up here to
            // match the flags of the clips.
            track.AddCount += clip.Add;
            track.TBWCount += clip.TBW;
            track.FlagsCount += !clip.Flag.isEmpty();
            track.Clips.append(clip);
        }
        s.Tracks.append(track);
    }
}

struct TQuietHost : TExportHost {
    void Progress(const QString&) override {}
};

class TBenchEnv {
  public:
    TBenchEnv() {
        // Env keeps this object in a static, so the preferences are installed once per process.
        // The switches below then hold for every benchmark in this file.
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.path() + "/p.ini")));
        const TPrefs& p = Prefs();
        for (auto* on :
             {&p.ExportADRTextFiles, &p.ExportMusicTextFiles, &p.ExportMIDIFiles, &p.ExportJSONFile,
              &p.ExportTrackEDLFile, &p.ZipSession, &p.GenerateMIDICountOff, &p.GenerateMIDITextCues})
            on->SetValue(true);
        // The PDF writers have their own timed script (bench/pdf_bench.sh).
        for (auto* off : {&p.ExportMasterPDF, &p.ExportActorPDF, &p.ExportDetailedPDF, &p.ExportEngineerPDF})
            off->SetValue(false);
        // The in-memory session is always built; loaded reports only on the synthetic one.
        FillSession(session);
        const QString path = dir.path() + "/synthetic.txt";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(SyntheticSessionText(TrackCount, CuesPerTrack)) > 0) {
            f.close();
            synthetic.SelectAll();
            // loaded is true only when LoadFile returns 1. If the text cannot be written, loaded
            // stays false and BM_ExportRun skips.
            loaded = LoadFile(synthetic, path, ".txt") == 1;
            synthetic.SelectAll();
        }
    }
    // The runs counter is never reset, so each call gives a new folder (run1, run2, ...) across
    // all benchmarks in the process.
    QString FreshFolder() {
        const QString f = dir.path() + QString("/run%1").arg(++runs);
        QDir().mkpath(f);
        return f;
    }
    void Remove(const QString& folder) { QDir(folder).removeRecursively(); }

    QTemporaryDir dir;
    TPTSessionData session;   // built in memory, every clip member in use
    TPTSessionData synthetic; // loaded from the synthetic session-info text
    bool loaded = false;
    int runs = 0;
};

TBenchEnv& Env() {
    static TBenchEnv env;
    return env;
}

// Timing pauses while each folder is made and removed, so only ExportSession is measured, each
// time into an empty folder.
void Run(benchmark::State& state, TPTSessionData& session) {
    TBenchEnv& env = Env();
    TQuietHost host;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = env.FreshFolder();
        state.ResumeTiming();
        ExportSession(session, folder, {}, host);
        state.PauseTiming();
        env.Remove(folder);
        state.ResumeTiming();
    }
    // The counter is read once, after the last run.
    state.counters["clips"] = session.ExportCueCount();
}

void BM_ExportRun(benchmark::State& state) {
    if (!Env().loaded) {
        state.SkipWithError("the synthetic session did not load");
        return;
    }
    Run(state, Env().synthetic);
}
// Iterations(3) fixes the run count instead of letting the library choose one, which keeps this
// long export to three runs.
BENCHMARK(BM_ExportRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExportRunEveryClipMember(benchmark::State& state) {
    // There is no loaded check here, since the in-memory session does not depend on the written
    // file.
    Run(state, Env().session);
}
BENCHMARK(BM_ExportRunEveryClipMember)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The steps on their own, each into a folder prepared the way the run leaves it.
template <class F> void Step(benchmark::State& state, F&& write) {
    TBenchEnv& env = Env();
    // The lists are prepared once, outside the timed loop, so each step measures only its writer.
    PrepareExportLists(env.session, {});
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = env.FreshFolder();
        state.ResumeTiming();
        TSaveBatch saves; // as the run writes
        write(env.session, folder);
        // Finish is inside the timed region, so its cost counts toward the step.
        saves.Finish();
        state.PauseTiming();
        env.Remove(folder);
        state.ResumeTiming();
    }
}

void BM_PrepareExportLists(benchmark::State& state) {
    TBenchEnv& env = Env();
    // The whole preparation is repeated on the same in-memory session in each iteration.
    for (auto _ : state)
        PrepareExportLists(env.session, {});
}
BENCHMARK(BM_PrepareExportLists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ADRText(benchmark::State& state) {
    Step(state, [](TPTSessionData& s, const QString& f) { TTextExport(s).WriteADRTextFiles(f); });
}
BENCHMARK(BM_ADRText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MusicText(benchmark::State& state) {
    Step(state, [](TPTSessionData& s, const QString& f) { TTextExport(s).WriteMusicTextFiles(f); });
}
BENCHMARK(BM_MusicText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EDL(benchmark::State& state) {
    Step(state, [](TPTSessionData& s, const QString& f) { TEDLExport(s).WriteEDLFiles(f); });
}
BENCHMARK(BM_EDL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MIDI(benchmark::State& state) {
    Step(state, [](TPTSessionData& s, const QString& f) { WriteMidiFiles(s, f); });
}
BENCHMARK(BM_MIDI)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JSONBackup(benchmark::State& state) {
    Step(state, [](TPTSessionData& s, const QString& f) { WriteJSONBackup(s, f + "/backup.json"); });
}
BENCHMARK(BM_JSONBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Zip(benchmark::State& state) {
    TBenchEnv& env = Env();
    PrepareExportLists(env.session, {});
    // This setup is untimed: every step writes its output once into one folder, so the zip has the
    // full export as input.
    const QString folder = env.FreshFolder();
    TTextExport(env.session).WriteADRTextFiles(folder);
    TTextExport(env.session).WriteMusicTextFiles(folder);
    WriteMidiFiles(env.session, folder);
    WriteJSONBackup(env.session, folder + "/backup.json");
    TEDLExport(env.session).WriteEDLFiles(folder);
    qint64 input = 0;
    // Sums the sizes of every file under the folder, subfolders included. The sum is taken before
    // all.zip exists.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        input += QFileInfo(it.next()).size();
    for (auto _ : state)
        ZipFolder(folder, folder + "/all.zip");
    // Sizes are decimal megabytes: bytes divided by 1e6.
    state.counters["input_MB"] = double(input) / 1e6;
    state.counters["zip_MB"] = double(QFileInfo(folder + "/all.zip").size()) / 1e6;
    env.Remove(folder);
}
BENCHMARK(BM_Zip)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// The library's standard main: it parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
