#pragma once
// Pairs of small sessions for the conform tests: written as session-info text, opened as another
// version is opened, and the change lists summed up in short lines.

#include "ChangeReport.h"
#include "Conform.h"
#include "LoadVersion.h"
#include "common/TestSupport.h"
#include "importers/SessionTextFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// A clip row from 01:00:00:00 + seconds to + end seconds, at 25 frames.
inline QString Cue(const QString& name, double start, double end) {
    const auto tc = [](double s) {
        const int frames = int(s * 25 + 0.5);
        return QString::asprintf("01:%02d:%02d:%02d", frames / 1500, frames / 25 % 60, frames % 25);
    };
    return ClipRow(name, tc(start), tc(end));
}

inline TFixtureTrack Track(const QString& name, const QStringList& rows) {
    TFixtureTrack t;
    t.Name = name;
    t.Rows = rows;
    return t;
}

class ConformTest : public ::testing::Test {
  protected:
    TTempPrefs prefs;
    QTemporaryDir dir;
    int written = 0;

    QString Write(const QList<TFixtureTrack>& tracks, const QString& format = "25 Frame") {
        return WriteFile(dir.path(), QString("version%1.txt").arg(++written),
                         SessionText(tracks, {}, format));
    }
    std::unique_ptr<TPTSessionData> Open(const QString& path) {
        auto s = std::make_unique<TPTSessionData>();
        EXPECT_EQ(LoadVersion(*s, path), 1) << path.toStdString();
        return s;
    }
    std::unique_ptr<TPTSessionData> Load(const QList<TFixtureTrack>& tracks,
                                         const QString& format = "25 Frame") {
        return Open(Write(tracks, format));
    }
};

// The cue numbers of a track.
inline QStringList Numbers(const TPTSessionData& s, int track) {
    QStringList n;
    for (const TClipData& c : s.Tracks[track].Clips)
        n.append(c.CueNumber);
    return n;
}

// One short line per change: "added BB001A", "moved BB002 +25", "changed BB003 text,priority",
// "renamed Bob -> Robert".
inline QStringList Summary(const TChangeList& list) {
    QStringList lines;
    for (const TCharacterChanges& g : list.Characters) {
        for (const TTrackChange& t : g.TrackChanges)
            lines.append(TrackChangeText(t.Kind) + ' ' + t.OldValue + " -> " + t.NewValue +
                         (t.Conflict ? " (conflict)" : ""));
        for (const TCueChange& c : g.Cues) {
            QString line = CueChangeText(c.Kind) + ' ' + c.CueNumber;
            if (c.Kind == TCueChangeKind::Moved || (c.Kind == TCueChangeKind::Changed && c.OffsetFrames != 0))
                line += QString::asprintf(" %+d", c.OffsetFrames);
            QStringList fields;
            for (const TFieldChange& f : c.Fields)
                fields.append(f.Field + (f.Conflict ? "!" : ""));
            if (!fields.isEmpty()) line += ' ' + fields.join(',');
            lines.append(line);
        }
    }
    return lines;
}
