#pragma once
// Times the whole Open of a session file as the main window does it: load, then number.
#include "LoadFile.h"
#include "OrnPrefs.h"
#include "SyntheticSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

inline void BenchOpenFile(benchmark::State& state, const QByteArray& bytes, const QString& extension) {
    QTemporaryDir dir;
    SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.filePath("p.ini"))));
    const QString path = dir.filePath("session" + extension);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the synthetic session");
            return;
        }
    }
    int64_t cues = 0;
    for (auto _ : state) {
        TPTSessionData session;
        if (LoadFile(session, path, extension) != 1) {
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

// Fresh preferences in dir, then a synthetic session (tracks x clipsPerTrack) opened into
// session and numbered, as the window opens it. False when that fails.
inline bool OpenSyntheticSession(TPTSessionData& session, const QTemporaryDir& dir, int tracks,
                                 int clipsPerTrack) {
    SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.filePath("p.ini"))));
    const QString path = dir.filePath("session.txt");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(SyntheticSessionText(tracks, clipsPerTrack)) < 0)
        return false;
    f.close();
    if (LoadFile(session, path, ".txt") != 1) return false;
    session.NumberAllCues();
    return true;
}
