#pragma once
// A small session built in code for the writer tests, and a temp folder with its own preferences.

#include "OrnPrefs.h"
#include "PTSession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join("|").toStdString() << ']';
}

inline TClipData Cue(const QString& track, const QString& character, const QString& start, const QString& end,
                     const QString& name) {
    TClipData c;
    c.Unmuted = true; // as the clips of a session mostly are
    c.TrackName = track;
    c.Character = character;
    c.StartTC = start;
    c.EndTC = end;
    c.Name = name;
    c.DurationTC = "00:00:02:00";
    c.SourceStartTC = "00:00:00:00";
    c.SourceEndTC = "00:00:02:00";
    return c;
}

// Keeps AddCount, TBWCount and FlagsCount in step with the clips, as loading does.
inline void Recount(TTrackData& t) {
    t.AddCount = t.TBWCount = t.FlagsCount = 0;
    for (const auto& c : t.Clips) {
        t.AddCount += c.Add;
        t.TBWCount += c.TBW;
        t.FlagsCount += !c.Flag.isEmpty();
    }
}

// Two ADR characters, a track without a tag and an excluded track.
inline void FillFixture(TPTSessionData& s) {
    s.Info.SessionName = "Night Run 101";
    s.Info.Title = "Night Run";
    s.Info.Episode = "101";
    s.Info.Director = "Ann Lee";
    s.Info.Supervisor = "Sam Poe";
    s.Info.StartTC = "01:00:00:00";
    s.Info.TCFormat = "25 Frame";
    s.Info.FrameRate = 25;
    s.Info.Timebase = 25;

    TTrackData john;
    john.Name = "JOHN [JN] Jane Doe";
    john.Character = "JOHN";
    john.Tag = "JN";
    john.Actor = "Jane Doe";
    john.Comment = "lead";
    john.IsADRTrack = true;
    john.Included = true;
    john.Active = john.Visible = true;
    john.CueSeed = 1;
    {
        TClipData a = Cue(john.Name, "JOHN", "01:00:10:00", "01:00:12:05", "Where were you.L");
        a.DurationTC = "00:00:02:05";
        a.SourceStartTC = "00:10:00:00";
        a.SourceEndTC = "00:10:02:05";
        a.Priority = 3;
        a.Add = true;
        TClipData b = Cue(john.Name, "JOHN", "01:02:00:00", "01:02:03:00", "Not again");
        b.DurationTC = "00:00:03:00";
        b.SuppCues = QStringList{"01:02:05:00", "01:02:09:10"};
        b.TBW = true;
        b.Flag = "red";
        TClipData c = Cue(john.Name, "JOHN", "01:00:05:00", "01:00:06:12", "Run-02");
        c.DurationTC = "00:00:01:12";
        c.Priority = 9;
        john.Clips = {a, b, c};
    }
    Recount(john);

    TTrackData oneil;
    oneil.Name = "MR. O'NEIL [ON] Bob Roe";
    oneil.Character = "MR. O'NEIL";
    oneil.Tag = "ON";
    oneil.Actor = "Bob Roe";
    oneil.IsADRTrack = true;
    oneil.Included = true;
    oneil.CueSeed = 10;
    {
        TClipData a = Cue(oneil.Name, "MR. O'NEIL", "01:00:07:00", "01:00:08:00", "Hey: you/there");
        a.CustomCue = "5 A";
        a.Priority = 1;
        a.Add = true;
        oneil.Clips = {a};
    }
    Recount(oneil);

    TTrackData walla;
    walla.Name = "Walla";
    walla.Character = "";
    walla.Included = true;
    walla.CueSeed = 1;
    walla.Clips = {Cue("Walla", "", "01:00:30:00", "01:00:40:00", "crowd")};
    walla.Clips[0].DurationTC = "00:00:10:00";
    Recount(walla);

    TTrackData off;
    off.Name = "OFF [OF] Nobody";
    off.Character = "OFF";
    off.Tag = "OF";
    off.IsADRTrack = true;
    off.Included = false;
    off.Clips = {Cue(off.Name, "OFF", "01:00:01:00", "01:00:02:00", "never")};
    Recount(off);

    s.Tracks = {john, oneil, walla, off};
}

// The fixture without director and supervisor, with a note and a reel, and the preferences that
// hide the column titles and the track name and comments sections and remove common suffixes.
inline void FillHidingFixture(TPTSessionData& s) {
    FillFixture(s);
    s.Info.Director.clear();
    s.Info.Supervisor.clear();
    s.Info.Note = "Temp mix";
    s.Info.Reel = "2";
    Prefs().HideColumnTitles.SetValue(true);
    Prefs().HideSectionTrackName.SetValue(true);
    Prefs().HideSectionTrackComments.SetValue(true);
    Prefs().RemoveCommonSuffixes.SetValue(true);
}

// A temp folder whose INI file is the preferences store for the test.
class TExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(tmp.path() + "/p.ini")));
        out = tmp.path() + "/out";
        QDir().mkpath(out);
    }

    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return "<missing " + path.toUtf8() + ">";
        return f.readAll();
    }

    static QByteArray Bom(const QByteArray& text) { return QByteArray("\xEF\xBB\xBF") + text; }

    QTemporaryDir tmp;
    QString out;
    TPTSessionData session;
};
