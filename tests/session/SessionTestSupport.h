#pragma once
// Helpers for the session-model tests: throw-away preferences and small model builders.

#include "OrnPrefs.h"
#include "PTSession.h"
#include "Timecode.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const TTimecode& t, std::ostream* os) {
    *os << '{' << t.Hours << ',' << t.Minutes << ',' << t.Seconds << ',' << t.Frames << '}';
}

// Fresh preferences in an INI file of a temporary folder, installed for the object's life.
class TScratchPrefs {
  public:
    TScratchPrefs() {
        // Should anything reach for the platform store anyway, it lands in Qt's test location.
        QStandardPaths::setTestModeEnabled(true);
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(IniPath())));
    }
    ~TScratchPrefs() { SetPrefs(nullptr); }
    QString IniPath() const { return dir.filePath("p.ini"); }
    TPrefs* operator->() const { return &Prefs(); }

  private:
    QTemporaryDir dir;
};

inline TClipData MakeClip(const QString& start, const QString& name = {}) {
    TClipData c;
    c.StartTC = start;
    c.Name = name;
    return c;
}

inline TTrackData MakeTrack(const QString& name, const QString& tag = {}, int clipCount = 0) {
    TTrackData t;
    t.Name = name;
    t.Character = name;
    t.Tag = tag;
    t.IsADRTrack = !tag.isEmpty();
    t.CueSeed = 1;
    for (int i = 0; i < clipCount; ++i)
        t.Clips.append(MakeClip(QString::asprintf("01:00:%02d:00", i), QString("line %1").arg(i + 1)));
    return t;
}

// The cue numbers of a track, in clip order.
inline QStringList CueNumbers(const TPTSessionData& s, int32_t track) {
    QStringList out;
    for (const auto& c : s.Tracks[track].Clips)
        out << c.CueNumber;
    return out;
}
