// The session backup: its exact text, a standard parser reading it, the way back with
// every rule, and the errors of files that are not backups.
#include "BkpRestoreJSON.h"
#include "LooplineError.h"
#include "OrnPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <set>

// Checks the JSON session backup end to end. FillSession builds a session that sets every member,
// ExpectedText holds the exact bytes WriteJSONBackup must produce for it, and the restore tests
// feed text back through RestoreJSONBackupData or RestoreJSONBackup, then compare each member and
// a second write. Each test runs in BackupTest, which points the global preferences at an ini file
// in a fresh temporary folder and sets reason names 3 and 20 before the test, then clears the
// preferences afterwards, so Prefs() is usable only between SetUp and TearDown. Other tests cover
// lenient reading of missing or mistyped members, rounding and clamping of numbers, scene tagging,
// older backups, and refusals, which must name the file and a line and column while leaving the
// open session untouched. The PrintTo overloads let gtest show QString and QStringList values in
// failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Joins the entries with '|' inside brackets, so empty entries stay visible: {"", "a"} prints as
// [|a], which matters when comparing SuppCues lists whose leading empty entry counts.
static void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join("|").toStdString() << ']';
}

namespace {
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Gives every clip member a value that differs from its default, so a member the writer drops or
// the reader ignores shows up in the exact-text and round-trip tests. The name mixes non-ASCII, a
// quote and a backslash, so the writer's escaping is exercised.
TClipData EveryMemberClip() {
    TClipData c;
    c.Name = QString::fromUtf8("Où? \"là\" \\ now");
    c.Channel = 2;
    c.Unmuted = true;
    c.Error = true;
    c.StartTC = "01:00:01:00";
    c.EndTC = "01:00:03:10";
    c.DurationTC = "00:00:02:10";
    c.IsMarker = true;
    c.Marker = "m1";
    c.CueNumber = "Marker:1";
    c.CustomCue = "5 A";
    c.Extra = true;
    c.Note = "note";
    c.Scene = "12";
    c.Priority = 7;
    c.TBW = true;
    c.Add = true;
    c.Flag = "red";
    c.CustomReason = "because";
    // Reason flags are indexed from 1 here: flags 1, 3 and 20 become the 'T's at positions 1, 3
    // and 20 of "TFTFFFFFFFFFFFFFFFFT" in ExpectedText.
    c.Reasons[1] = c.Reasons[3] = c.Reasons[20] = true;
    // The first and third entries are empty. The expected text is ",01:00:05:00,01:00:06:00": the
    // leading empty entry is kept as an empty field before the first comma, but the later one is
    // dropped, which the round-trip test confirms.
    c.SuppCues = {"", "01:00:05:00", "", "01:00:06:00"};
    c.AltNumber = 2;
    // Written as its character code, so ExpectedText shows 66 rather than a text.
    c.AltChar = u'B';
    c.ETA = 4;
    c.FadeInTC = "00:00:00:12";
    c.FadeOutTC = "00:00:00:18";
    c.SourceStartTC = "00:10:00:00";
    c.SourceEndTC = "00:10:02:10";
    c.SceneTagged = true;
    c.SceneDescription = "Quay";
    c.Unbalanced = true;
    c.FormatError = true;
    c.Sup = true;
    c.AP = true;
    c.KeptCue = "5 A";
    c.TimeStamp = "01:00:10:00.50";
    return c;
}

// A clip with most members at their defaults. In ExpectedText its entry holds only Name, Channel,
// the three times, Priority, Reasons and ETA, so false flags and empty texts are left out of this
// clip, while the negative Priority and ETA are written as they are.
TClipData PlainClip() {
    TClipData c;
    c.Name = "plain";
    c.StartTC = "01:10:00:00";
    c.EndTC = "01:10:01:00";
    c.DurationTC = "00:00:01:00";
    c.Priority = -1; // from the markup [P-1]: sorted and printed as it is
    c.ETA = -2;
    return c;
}

// Fills s with a session that uses every member. It has two tracks: an ADR track holding both
// clips, and a held marker track with no clips whose duplicate base is absent. It also has two
// markers, one scene, one problem and one change record. Each clip copies the track's name,
// character and actor, because the round-trip test expects TrackName to come back equal to the
// owning track's name.
void FillSession(TPTSessionData& s) {
    TSessionData& i = s.Info;
    i.Path = "/sessions/Night Run.ptx";
    i.FileName = "Night Run.ptx";
    i.SessionName = "Night Run";
    i.ProductionID = "NR-7";
    i.ReportedTrackCount = 3;
    i.Title = "Night \"Run\"";
    i.Producer = QString::fromUtf8("Åsa Holm");
    i.TrackStateUnknown = true;
    i.Loaded = true;
    i.Director = "Ann Lee";
    i.Supervisor = "Sam Poe";
    i.Episode = "101";
    i.Reel = "2";
    i.Cut = "4";
    i.Version = "B";
    i.Note = "line1\nline2\ttab";
    i.SampleRate = 48000;
    i.StartTC = "00:59:52:00";
    i.TCFormat = "29.97 Drop Frame";
    // The exact ratio, which ExpectedText shows as 29.97002997003. The rate-codes test checks that
    // such ratios read back bit for bit, even though fifteen digits cannot hold them.
    i.FrameRate = 30000.0 / 1001.0;
    i.Timebase = 30;
    i.DropFrame = true;
    i.NumbersKeptFrom = "/sessions/Night Run v1.ptx";
    i.SourceTimeFormat = "Feet+Frames at 24 fps";
    // Two markers and one scene. ExpectedText derives "Marker Count": 2 and "Scene Count": 1 from
    // these lists rather than from a stored count.
    s.Markers = {TMarkerData{1, "01:00:00:00", "Top", ""},
                 TMarkerData{2, "01:01:00:00", "Mid", "note \"2\""}};
    s.Scenes = {TSceneData{"12", "Harbour, dawn", "01:00:00:00", "01:05:00:00"}};

    TTrackData john;
    john.Name = "JOHN [JN] Jane Doe";
    john.Comment = "lead";
    john.Active = true;
    john.Visible = true;
    john.DupCount = 1;
    john.IsADRTrack = true;
    john.Actor = "Jane Doe";
    john.Character = "JOHN";
    john.Tag = "JN";
    john.CueSeed = 5;
    john.ADRComment = "c\\d";
    john.AddCount = 1;
    john.TBWCount = 1;
    john.FlagsCount = 1;
    john.ETA = 3;
    john.Clips = {EveryMemberClip(), PlainClip()};
    for (auto& c : john.Clips) {
        c.TrackName = john.Name;
        c.Character = john.Character;
        c.Actor = john.Actor;
    }
    // Empty on the clip while the track says JOHN, so the writer must emit "ADR Character": "" for
    // this clip instead of taking the track's value. The plain clip, which still has JOHN, omits
    // the member altogether.
    john.Clips[0].Character.clear(); // as on a marker
    john.RetiredCues = {"003", "004A"};

    TTrackData held;
    held.Name = "Held";
    held.Comment = QString("bell") + QChar(1);
    held.Held = true;
    held.IsMarkerTrack = true;
    // A character outside the basic plane, written as raw UTF-8. StandardParserReadsIt searches
    // for this name to confirm an external parser decodes it.
    held.Character = QString::fromUtf8("Zoë 😀");
    held.DupBaseName = "Held base"; // a duplicate whose base track was not there
    s.Tracks = {john, held};
    s.Problems = {TErrorLine{14, "JOHN [JN] Jane Doe", "Unbalanced brackets", "a [b"}};

    // What changed since the version whose numbers are kept.
    TCharacterChanges g;
    g.Character = "JOHN";
    g.Actor = "Jane Doe";
    // Track and clip indices are zero-based in the model but written one-based: the 0 values here
    // appear as "OldTrack": 1, "NewTrack": 1, "OldClip": 1 and "NewClip": 1 in ExpectedText.
    g.OldTrack = 0;
    g.NewTrack = 0;
    // The written counts derive from these records. Unchanged 1 comes from this field, Changed 1
    // from the single changed cue, TrackChanges 1 from the actor change, and Conflicts 1 from that
    // change's conflict flag, since the field change below has none. The totals under "Changes"
    // equal this one character's counts.
    g.Unchanged = 1;
    g.TrackChanges = {TTrackChange{TTrackChangeKind::ActorChanged, "Jane", "Jane Doe", true}};
    TCueChange c;
    c.Kind = TCueChangeKind::Changed;
    c.CueNumber = c.OldCueNumber = "JN5 A";
    c.OldStartTC = "01:00:00:00";
    c.OldEndTC = "01:00:02:10";
    c.NewStartTC = "01:00:01:00";
    c.NewEndTC = "01:00:03:10";
    c.Text = QString::fromUtf8("Où? \"là\" \\ now");
    c.OffsetFrames = 30;
    c.OffsetTC = "+00:00:01:00";
    c.Fields = {TFieldChange{"note", "", "note", false}};
    c.OldClip = c.NewClip = 0;
    g.Cues = {c};
    // Old file name, new file name, then the per-character changes.
    s.Changes = {"Night Run v1.ptx", "Night Run.ptx", {g}};
}

// The exact bytes expected for FillSession's session, before Expected substitutes the version and
// the line ends. It fixes the member order and the two-space indent, shows which members are
// omitted for empty values, and shows that the twenty "ADR Reason" names come from the
// preferences: only 3 and 20, set in SetUp, are non-empty.
const char* const ExpectedText = R"({
  "Loopline Version": "@VERSION@",
  "Multi Session": false,
  "Session Info": {
    "Path": "/sessions/Night Run.ptx",
    "File Name": "Night Run.ptx",
    "Session Name": "Night Run",
    "Production ID": "NR-7",
    "Reported Track Count": 3,
    "Marker Count": 2,
    "Scene Count": 1,
    "Title": "Night \"Run\"",
    "Director": "Ann Lee",
    "Supervisor": "Sam Poe",
    "Episode": "101",
    "Reel": "2",
    "Cut": "4",
    "Version": "B",
    "Note": "line1\nline2\ttab",
    "Sample Rate": 48000,
    "Start TC": "00:59:52:00",
    "TC Format": "29.97 Drop Frame",
    "Frame Rate": 29.97002997003,
    "Timebase": 30,
    "Drop Frame": true,
    "ADR Reason 1": "",
    "ADR Reason 2": "",
    "ADR Reason 3": "Extra Line",
    "ADR Reason 4": "",
    "ADR Reason 5": "",
    "ADR Reason 6": "",
    "ADR Reason 7": "",
    "ADR Reason 8": "",
    "ADR Reason 9": "",
    "ADR Reason 10": "",
    "ADR Reason 11": "",
    "ADR Reason 12": "",
    "ADR Reason 13": "",
    "ADR Reason 14": "",
    "ADR Reason 15": "",
    "ADR Reason 16": "",
    "ADR Reason 17": "",
    "ADR Reason 18": "",
    "ADR Reason 19": "",
    "ADR Reason 20": "Network",
    "Producer": "Åsa Holm",
    "Track State Unknown": true,
    "Loaded": true,
    "Numbers Kept From": "/sessions/Night Run v1.ptx",
    "Source Time Format": "Feet+Frames at 24 fps"
  },
  "Scenes": [
    {
      "Scene": "12",
      "Scene Description": "Harbour, dawn",
      "Scene Start": "01:00:00:00",
      "Scene End": "01:05:00:00"
    }
  ],
  "Tracks": [
    {
      "Track Name": "JOHN [JN] Jane Doe",
      "Track Comment": "lead",
      "Track State": true,
      "Track Held": false,
      "Track Visible": true,
      "DUP Count": 1,
      "Marker Track": false,
      "ADR Track": true,
      "ADR Actor": "Jane Doe",
      "ADR Character": "JOHN",
      "ADR Tag": "JN",
      "ADR Cue Seed": 5,
      "ADR Comment": "c\\d",
      "ADR ADD Count": 1,
      "ADR TBW Count": 1,
      "ADR FLAGS Count": 1,
      "ADR ETA": 3,
      "Clips": [
        {
          "Name": "Où? \"là\" \\ now",
          "Channel": 2,
          "State": true,
          "Error": true,
          "Start": "01:00:01:00",
          "End": "01:00:03:10",
          "Dur": "00:00:02:10",
          "Is Marker": true,
          "Marker": "m1",
          "Cue Number": "Marker:1",
          "ADR Custom Cue": "5 A",
          "ADR Extra Cue": true,
          "ADR Note": "note",
          "Scene": "12",
          "Priority": 7,
          "TBW": true,
          "ADD": true,
          "FLAG": "red",
          "Custom Reason": "because",
          "Reasons": "TFTFFFFFFFFFFFFFFFFT",
          "Supp Cues": ",01:00:05:00,01:00:06:00",
          "Alt Number": 2,
          "Alt Char": 66,
          "ETA": 4,
          "Fade In": "00:00:00:12",
          "Fade Out": "00:00:00:18",
          "Source Start": "00:10:00:00",
          "Source End": "00:10:02:10",
          "ADR Character": "",
          "Scene Tagged": true,
          "Scene Description": "Quay",
          "Unbalanced": true,
          "Format Error": true,
          "SUP": true,
          "AP": true,
          "Kept Cue": "5 A",
          "Time Stamp": "01:00:10:00.50"
        },
        {
          "Name": "plain",
          "Channel": 0,
          "Start": "01:10:00:00",
          "End": "01:10:01:00",
          "Dur": "00:00:01:00",
          "Priority": -1,
          "Reasons": "FFFFFFFFFFFFFFFFFFFF",
          "ETA": -2
        }
      ],
      "Retired Cues": [
        "003",
        "004A"
      ]
    },
    {
      "Track Name": "Held",
      "Track Comment": "bell\u0001",
      "Track State": false,
      "Track Held": true,
      "Track Visible": false,
      "DUP Count": 0,
      "Marker Track": true,
      "ADR Track": false,
      "ADR Actor": "",
      "ADR Character": "Zoë 😀",
      "ADR Tag": "",
      "ADR Cue Seed": 0,
      "ADR Comment": "",
      "ADR ADD Count": 0,
      "ADR TBW Count": 0,
      "ADR FLAGS Count": 0,
      "ADR ETA": 0,
      "Clips": [],
      "DUP Base Name": "Held base"
    }
  ],
  "Problems": [
    {
      "Problem Line": 14,
      "Problem Type": "Unbalanced brackets",
      "Problem Text": "a [b",
      "Problem Track": "JOHN [JN] Jane Doe"
    }
  ],
  "Markers": [
    {
      "Marker Number": 1,
      "Marker Location": "01:00:00:00",
      "Marker Name": "Top",
      "Marker Comments": ""
    },
    {
      "Marker Number": 2,
      "Marker Location": "01:01:00:00",
      "Marker Name": "Mid",
      "Marker Comments": "note \"2\""
    }
  ],
  "Changes": {
    "Old": "Night Run v1.ptx",
    "New": "Night Run.ptx",
    "Counts": {
      "Unchanged": 1,
      "Moved": 0,
      "Changed": 1,
      "Added": 0,
      "Removed": 0,
      "TrackChanges": 1,
      "Conflicts": 1
    },
    "Characters": [
      {
        "Character": "JOHN",
        "Actor": "Jane Doe",
        "OldTrack": 1,
        "NewTrack": 1,
        "Counts": {
          "Unchanged": 1,
          "Moved": 0,
          "Changed": 1,
          "Added": 0,
          "Removed": 0,
          "TrackChanges": 1,
          "Conflicts": 1
        },
        "TrackChanges": [
          {
            "Change": "actor",
            "Old": "Jane",
            "New": "Jane Doe",
            "Conflict": true
          }
        ],
        "Cues": [
          {
            "Change": "changed",
            "CueNumber": "JN5 A",
            "OldCueNumber": "JN5 A",
            "OldStartTC": "01:00:00:00",
            "OldEndTC": "01:00:02:10",
            "NewStartTC": "01:00:01:00",
            "NewEndTC": "01:00:03:10",
            "OffsetFrames": 30,
            "OffsetTC": "+00:00:01:00",
            "Text": "Où? \"là\" \\ now",
            "Fields": [
              {
                "Field": "note",
                "Old": "",
                "New": "note",
                "Conflict": false
              }
            ],
            "OldClip": 1,
            "NewClip": 1
          }
        ]
      }
    ]
  }
}
)";

// Swaps in the build's version and turns each line end into CRLF to match the file the writer
// produces. The "\n" and "\t" inside "Note" are two-character escapes in the raw string, not real
// line ends, so replace leaves them alone.
QByteArray Expected() {
    QByteArray t(ExpectedText);
    t.replace("@VERSION@", LOOPLINE_VERSION);
    t.replace("\n", "\r\n");
    return t;
}

// Gives each test an empty session and its own temporary folder, and installs preferences that
// live in that folder.
class BackupTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    TPTSessionData session;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Preferences stored in p.ini inside the temporary folder keep tests off any real
        // settings. That file is also one of the three that FailedWriteRaisesAndLeavesTheOldBackup
        // counts.
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.filePath("p.ini"))));
        // These two names are the only non-empty "ADR Reason" values in ExpectedText.
        Prefs().ADRReason(3).SetValue("Extra Line");
        Prefs().ADRReason(20).SetValue("Network");
    }
    // Clears the global preferences so that nothing leaks into the next test.
    void TearDown() override { SetPrefs(nullptr); }

    // Writes bytes to a file in the temporary folder and returns its path. A failed open is only
    // recorded as a failure, and the path is returned anyway.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    // Restores into the fixture's session under the name test.json and returns the restore's
    // result code; these tests see 1 or 2.
    uint8_t Restore(const QByteArray& doc) { return RestoreJSONBackupData(session, doc, "test.json"); }
};

TEST_F(BackupTest, ExactTextOfASessionUsingEveryMember) {
    FillSession(session);
    // The flag is set beforehand so the test can show that writing the backup clears it.
    session.SetModified(true);
    const QString path = dir.filePath("b.json");
    WriteJSONBackup(session, path);
    const QByteArray bytes = Read(path);
    EXPECT_EQ(bytes.toStdString(), Expected().toStdString());
    EXPECT_FALSE(session.Modified);
}

// 12000 extra clips push the text past 2 MiB (2 << 20 = 2097152 bytes), so the file is written in
// more than one piece. The file must still equal JSONBackupText byte for byte.
TEST_F(BackupTest, LargeBackupWrittenInPiecesIsTheSameText) {
    FillSession(session);
    for (int i = 0; i < 12000; ++i) {
        TClipData c = PlainClip();
        c.Name = QString("line %1 \"quoted\" é").arg(i);
        session.Tracks[0].Clips.append(c);
    }
    const QByteArray whole = JSONBackupText(session);
    ASSERT_GT(whole.size(), 2 << 20); // more than one piece
    const QString path = dir.filePath("large.json");
    WriteJSONBackup(session, path);
    EXPECT_TRUE(Read(path) == whole);
}

// Runs Python's json.tool over a written backup to show that a parser independent of this code
// accepts it and decodes its non-ASCII text.
TEST_F(BackupTest, StandardParserReadsIt) {
    FillSession(session);
    const QString path = dir.filePath("b.json");
    WriteJSONBackup(session, path);
    QString python;
    // Tries the absolute path first, then a PATH lookup. A candidate counts only if it runs "pass"
    // and exits with 0 within 20 seconds.
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(py, {"-c", "pass"});
        if (p.waitForFinished(20000) && p.exitCode() == 0) {
            python = py;
            break;
        }
    }
    // The test is skipped, not failed, on machines without Python 3.
    if (python.isEmpty()) GTEST_SKIP() << "no python3";
    QProcess p;
    p.start(python, {"-m", "json.tool", path});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().contains(
        QString::fromUtf8("\"ADR Character\": \"Zo\\u00eb \\ud83d\\ude00\"").toUtf8()));
}

// Restores a complete backup into a fresh session, compares every member, then writes it again and
// requires identical text.
TEST_F(BackupTest, RestoreGivesBackEveryMemberAndThenStaysByteIdentical) {
    FillSession(session);
    const QByteArray first = JSONBackupText(session);
    const TPTSessionData& s = session;

    TPTSessionData restored;
    // Only the source session is marked modified. The restored session must come back loaded and
    // unmodified.
    session.SetModified(true);
    // A document with a "Session Info" object restores with result 1.
    ASSERT_EQ(RestoreJSONBackupData(restored, first, "b.json"), 1);
    EXPECT_TRUE(restored.Info.Loaded);
    EXPECT_FALSE(restored.Modified);

    const TSessionData &a = s.Info, &b = restored.Info;
    EXPECT_EQ(b.Path, a.Path);
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.SessionName, a.SessionName);
    EXPECT_EQ(b.ProductionID, a.ProductionID);
    EXPECT_EQ(b.ReportedTrackCount, a.ReportedTrackCount);
    EXPECT_EQ(b.Title, a.Title);
    EXPECT_EQ(b.Director, a.Director);
    EXPECT_EQ(b.Supervisor, a.Supervisor);
    EXPECT_EQ(b.Episode, a.Episode);
    EXPECT_EQ(b.Reel, a.Reel);
    EXPECT_EQ(b.Cut, a.Cut);
    EXPECT_EQ(b.Version, a.Version);
    EXPECT_EQ(b.Note, a.Note);
    EXPECT_EQ(b.SampleRate, a.SampleRate);
    EXPECT_EQ(b.StartTC, a.StartTC);
    EXPECT_EQ(b.TCFormat, a.TCFormat);
    EXPECT_EQ(b.FrameRate, a.FrameRate);
    EXPECT_EQ(b.Timebase, a.Timebase);
    EXPECT_EQ(b.DropFrame, a.DropFrame);
    EXPECT_EQ(b.Producer, a.Producer);
    EXPECT_EQ(b.TrackStateUnknown, a.TrackStateUnknown);
    EXPECT_EQ(b.NumbersKeptFrom, a.NumbersKeptFrom);
    EXPECT_EQ(b.SourceTimeFormat, a.SourceTimeFormat);
    EXPECT_EQ(restored.Changes, s.Changes);
    // Counted again as a load counts them.
    EXPECT_EQ(b.MarkerCount, 2);
    EXPECT_EQ(b.SceneCount, 1);
    ASSERT_EQ(restored.Markers.size(), 2);
    EXPECT_EQ(restored.Markers[1].Number, 2);
    EXPECT_EQ(restored.Markers[1].Location, "01:01:00:00");
    EXPECT_EQ(restored.Markers[1].Name, "Mid");
    EXPECT_EQ(restored.Markers[1].Comments, "note \"2\"");
    ASSERT_EQ(restored.Scenes.size(), 1);
    EXPECT_EQ(restored.Scenes[0].Description, "Harbour, dawn");
    EXPECT_EQ(restored.Scenes[0].EndTC, "01:05:00:00");
    ASSERT_EQ(restored.Problems.size(), 1);
    EXPECT_EQ(restored.Problems[0].LineNumber, 14);
    EXPECT_EQ(restored.Problems[0].ErrorText, "Unbalanced brackets");
    EXPECT_EQ(restored.Problems[0].LineText, "a [b");
    EXPECT_EQ(restored.Problems[0].TrackName, s.Problems[0].TrackName);

    ASSERT_EQ(restored.Tracks.size(), s.Tracks.size());
    for (qsizetype t = 0; t < s.Tracks.size(); ++t) {
        const TTrackData &x = s.Tracks[t], &y = restored.Tracks[t];
        EXPECT_EQ(y.Name, x.Name);
        EXPECT_EQ(y.Comment, x.Comment);
        EXPECT_EQ(y.Active, x.Active);
        EXPECT_EQ(y.Held, x.Held);
        EXPECT_EQ(y.Visible, x.Visible);
        EXPECT_EQ(y.DupCount, x.DupCount);
        EXPECT_EQ(y.IsMarkerTrack, x.IsMarkerTrack);
        EXPECT_EQ(y.IsADRTrack, x.IsADRTrack);
        EXPECT_EQ(y.Actor, x.Actor);
        EXPECT_EQ(y.Character, x.Character);
        EXPECT_EQ(y.Tag, x.Tag);
        EXPECT_EQ(y.CueSeed, x.CueSeed);
        EXPECT_EQ(y.ADRComment, x.ADRComment);
        EXPECT_EQ(y.AddCount, x.AddCount);
        EXPECT_EQ(y.TBWCount, x.TBWCount);
        EXPECT_EQ(y.FlagsCount, x.FlagsCount);
        EXPECT_EQ(y.ETA, x.ETA);
        EXPECT_EQ(y.DupBaseName, x.DupBaseName);
        EXPECT_EQ(y.RetiredCues, x.RetiredCues);
        // Included is not in the backup, so it comes back false.
        EXPECT_FALSE(y.Included);
        ASSERT_EQ(y.Clips.size(), x.Clips.size());
        for (qsizetype k = 0; k < x.Clips.size(); ++k) {
            const TClipData &p = x.Clips[k], &q = y.Clips[k];
            EXPECT_EQ(q.TrackName, x.Name);
            EXPECT_EQ(q.Character, p.Character);
            EXPECT_EQ(q.Actor, p.Actor);
            EXPECT_EQ(q.Name, p.Name);
            EXPECT_EQ(q.Channel, p.Channel);
            EXPECT_EQ(q.Unmuted, p.Unmuted);
            EXPECT_EQ(q.Error, p.Error);
            EXPECT_EQ(q.StartTC, p.StartTC);
            EXPECT_EQ(q.EndTC, p.EndTC);
            EXPECT_EQ(q.DurationTC, p.DurationTC);
            EXPECT_EQ(q.IsMarker, p.IsMarker);
            EXPECT_EQ(q.Marker, p.Marker);
            // "Cue Number" is read back only for marker clips; any other clip gets it back empty.
            EXPECT_EQ(q.CueNumber, p.IsMarker ? p.CueNumber : QString());
            EXPECT_EQ(q.CustomCue, p.CustomCue);
            EXPECT_EQ(q.Extra, p.Extra);
            EXPECT_EQ(q.Note, p.Note);
            EXPECT_EQ(q.Scene, p.Scene);
            EXPECT_EQ(q.Priority, p.Priority);
            EXPECT_EQ(q.TBW, p.TBW);
            EXPECT_EQ(q.Add, p.Add);
            EXPECT_EQ(q.Flag, p.Flag);
            EXPECT_EQ(q.CustomReason, p.CustomReason);
            EXPECT_EQ(q.Reasons, p.Reasons);
            EXPECT_EQ(q.AltNumber, p.AltNumber);
            EXPECT_EQ(q.AltChar, p.AltChar);
            EXPECT_EQ(q.ETA, p.ETA);
            EXPECT_EQ(q.FadeInTC, p.FadeInTC);
            EXPECT_EQ(q.FadeOutTC, p.FadeOutTC);
            EXPECT_EQ(q.SourceStartTC, p.SourceStartTC);
            EXPECT_EQ(q.SourceEndTC, p.SourceEndTC);
            EXPECT_EQ(q.SceneTagged, p.SceneTagged);
            EXPECT_EQ(q.Unbalanced, p.Unbalanced);
            EXPECT_EQ(q.FormatError, p.FormatError);
            EXPECT_EQ(q.Sup, p.Sup);
            EXPECT_EQ(q.AP, p.AP);
            EXPECT_EQ(q.KeptCue, p.KeptCue);
            EXPECT_EQ(q.TimeStamp, p.TimeStamp);
        }
    }
    // Empty entries after the first are not written, so they do not come back.
    EXPECT_EQ(restored.Tracks[0].Clips[0].SuppCues, QStringList({"", "01:00:05:00", "01:00:06:00"}));
    EXPECT_TRUE(restored.Tracks[0].Clips[1].SuppCues.isEmpty());
    // The clip's own scene description, not the list's.
    EXPECT_EQ(restored.Tracks[0].Clips[0].SceneDescription, "Quay");

    // Written again, the backup is the same text.
    EXPECT_EQ(JSONBackupText(restored).toStdString(), first.toStdString());
}

TEST_F(BackupTest, ScenesComeBackAsTheyWere) {
    // A clip's scene, its description and whether its own markup gave it, inside scene 12 of
    // the list or outside every scene; "Scene Tagged" is written only where the list and
    // "Scene" alone would give something else.
    struct TCase {
        const char* what;
        const char* start;
        const char* scene;
        const char* description;
        bool tagged;
        bool written;
    } cases[] = {
        {"as the list gives it", "01:02:00:00", "12", "Harbour, dawn", false, false},
        {"outside every scene", "01:20:00:00", "", "", false, false},
        {"own scene and description", "01:02:00:00", "7", "Quay", true, true},
        {"own scene equal to the list's", "01:02:00:00", "12", "", true, true},
        {"edited by hand", "01:02:00:00", "7", "Harbour, dawn", false, true},
        {"cleared by hand", "01:02:00:00", "", "Harbour, dawn", false, true},
        {"cleared, no description", "01:02:00:00", "", "", false, true},
        {"own scene outside the list", "01:20:00:00", "9", "", true, true},
    };
    // Each case starts from a fresh FillSession, whose only scene, 12, runs from 01:00:00:00 to
    // 01:05:00:00. A start of 01:02:00:00 therefore lies inside scene 12, and 01:20:00:00 lies
    // outside every scene.
    for (const TCase& c : cases) {
        FillSession(session);
        TClipData clip = PlainClip();
        clip.StartTC = c.start;
        clip.Scene = c.scene;
        clip.SceneDescription = c.description;
        clip.SceneTagged = c.tagged;
        session.Tracks[0].Clips = {clip};
        const QByteArray text = JSONBackupText(session);
        // Shows whether the writer judged the clip's scene fields to differ from what the list
        // would give.
        EXPECT_EQ(text.contains("\"Scene Tagged\""), c.written) << c.what;
        ASSERT_EQ(Restore(text), 1);
        const TClipData& back = session.Tracks[0].Clips[0];
        EXPECT_EQ(back.Scene, c.scene) << c.what;
        EXPECT_EQ(back.SceneDescription, c.description) << c.what;
        EXPECT_EQ(back.SceneTagged, c.tagged) << c.what;
        // Writing the restored session again must reproduce the same text, including whether
        // "Scene Tagged" appears.
        EXPECT_EQ(JSONBackupText(session), text) << c.what;
    }
}

TEST_F(BackupTest, OlderBackupsKeepTheirSceneRule) {
    // Without "Scene Tagged" a saved scene that the list would not give is the clip's own; a
    // clip saved without a scene takes the list's.
    ASSERT_EQ(Restore(R"({"Session Info": {}, "Scenes": [{"Scene": "12", "Scene Description": "Harbour, dawn",
                          "Scene Start": "01:00:00:00", "Scene End": "01:05:00:00"}],
                          "Tracks": [{"Clips": [{"Start": "01:01:00:00", "Scene": "7"},
                                                {"Start": "01:02:00:00"},
                                                {"Start": "01:03:00:00", "Scene": "12"}]}]})"),
              1);
    const auto& clips = session.Tracks[0].Clips;
    // The list gives scene 12 at 01:01:00:00, not 7, so the saved 7 is taken as the clip's own: it
    // is tagged and has no description.
    EXPECT_EQ(clips[0].Scene, "7");
    EXPECT_TRUE(clips[0].SceneTagged);
    EXPECT_EQ(clips[0].SceneDescription, "");
    // Whether the clip's scene is missing or equal to the list's 12, it takes scene 12 and its
    // description from the list and stays untagged.
    for (const TClipData& c : {clips[1], clips[2]}) {
        EXPECT_EQ(c.Scene, "12");
        EXPECT_FALSE(c.SceneTagged);
        EXPECT_EQ(c.SceneDescription, "Harbour, dawn");
    }
}

// Members of the wrong JSON type read as empty or zero rather than being converted. The number 5
// gives an empty title, the text "25" gives frame rate 0, the number 1 gives DropFrame false, the
// text "true" gives Held false, and the array ["JN"] gives an empty tag.
TEST_F(BackupTest, MissingAndMistypedMembersReadAsEmpty) {
    // Set before the restore to show that a missing "Supervisor" does not fall back to this
    // default.
    session.Info.DefaultSupervisor = "Default Sup";
    ASSERT_EQ(Restore(R"({"Session Info": {"Title": 5, "Frame Rate": "25", "Drop Frame": 1},
                          "Tracks": [{"Track Held": "true", "ADR Tag": ["JN"],
                                      "Clips": [{}, 3, {"Priority": "5", "Name": null, "Reasons": true}]}, 7]})"),
              1);
    EXPECT_EQ(session.Info.Title, "");
    EXPECT_EQ(session.Info.FrameRate, 0.0);
    EXPECT_FALSE(session.Info.DropFrame);
    EXPECT_EQ(session.Info.Supervisor, ""); // a missing member is empty, not the default
    // The number 7 in "Tracks" is not an object, so it is skipped and one track remains.
    ASSERT_EQ(session.Tracks.size(), 1);
    const TTrackData& t = session.Tracks[0];
    EXPECT_FALSE(t.Held);
    EXPECT_EQ(t.Tag, "");
    EXPECT_EQ(t.CueSeed, 0);
    // Of the three clip entries, the number 3 is skipped. The remaining clips are {} and the entry
    // with the mistyped "Priority", "Name" and "Reasons".
    ASSERT_EQ(t.Clips.size(), 2);
    EXPECT_EQ(t.Clips[1].Priority, 0);
    EXPECT_EQ(t.Clips[1].Name, "");
    EXPECT_EQ(t.Clips[1].Reasons, TReasonFlags{});
    EXPECT_TRUE(t.Clips[1].SuppCues.isEmpty());
}

TEST_F(BackupTest, NumbersForIntegerFieldsAreRoundedHalvesToEvenAndKeptInRange) {
    struct TCase {
        const char* json;
        int16_t priority;
        uint8_t altNumber;
        char16_t altChar;
        int16_t channel;
    } cases[] = {
        {R"("Priority": 2.5, "Alt Number": 3.5, "Alt Char": 66.4, "Channel": -2.5)", 2, 4, u'B', -2},
        {R"("Priority": 1e9, "Alt Number": 300, "Alt Char": -5, "Channel": -1e300)", 32767, 255, 0, -32768},
        {R"("Priority": 9007199254740993, "Alt Number": 18446744073709551615, "Channel": 0.49999)", 32767,
         255, 0, 0},
    };
    // The clip members are spliced into a minimal document holding one track with one clip.
    for (const TCase& c : cases) {
        const QByteArray doc =
            QByteArray(R"({"Session Info": {}, "Tracks": [{"Clips": [{)") + c.json + "}]}]}";
        ASSERT_EQ(Restore(doc), 1) << c.json;
        const TClipData& clip = session.Tracks[0].Clips[0];
        EXPECT_EQ(clip.Priority, c.priority) << c.json;
        EXPECT_EQ(clip.AltNumber, c.altNumber) << c.json;
        EXPECT_EQ(clip.AltChar, QChar(c.altChar)) << c.json;
        EXPECT_EQ(clip.Channel, c.channel) << c.json;
    }
}

// Character n of "Reasons" sets flag n only when it is an upper-case 'T'. In "TFt" the lower-case
// 't' sets nothing, and characters past the twentieth are ignored. "Supp Cues" splits on commas
// and keeps every empty field, so ",a,,b" gives four entries, while an empty text gives an empty
// list.
TEST_F(BackupTest, ReasonsAndSupplementaryCues) {
    struct TCase {
        const char* reasons;
        QList<int> set;
        const char* supp;
        QStringList cues;
    } cases[] = {
        {"TFt", {1}, ",a,,b", {"", "a", "", "b"}},
        {"TTTTTTTTTTTTTTTTTTTTTT",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         "01:00:00:00",
         {"01:00:00:00"}},
        {"FFFFFFFFFFFFFFFFFFFT", {20}, "", {}},
    };
    // Each case restores into the same fixture session, so the check relies on the restore
    // replacing the previous clip.
    for (const TCase& c : cases) {
        const QByteArray doc = QByteArray(R"({"Session Info": {}, "Tracks": [{"Clips": [{"Reasons": ")") +
                               c.reasons + R"(", "Supp Cues": ")" + c.supp + R"("}]}]})";
        ASSERT_EQ(Restore(doc), 1);
        const TClipData& clip = session.Tracks[0].Clips[0];
        TReasonFlags expected{};
        for (int n : c.set)
            expected[n] = true;
        EXPECT_EQ(clip.Reasons, expected) << c.reasons;
        EXPECT_EQ(clip.SuppCues, c.cues) << c.supp;
    }
}

// The tags the markup did not read left the clip's name on loading: the backup keeps them for
// the checker of the reopened session.
TEST_F(BackupTest, TagsNotReadSurviveTheBackup) {
    // The list keeps its texts as read, even with trailing spaces, and drops the number 7. The
    // second clip has no "Unread Tags" member and comes back with an empty list.
    const QByteArray doc = R"({"Session Info": {"Frame Rate": 25}, "Tracks": [{"Clips": [
        {"Name": "Line  ", "Unread Tags": ["TWB", "Sup", 7, "P2 "]}, {"Name": "Clean"}]}]})";
    ASSERT_EQ(Restore(doc), 1);
    EXPECT_EQ(session.Tracks[0].Clips[0].UnreadTags, QStringList({"TWB", "Sup", "P2 "}));
    EXPECT_TRUE(session.Tracks[0].Clips[1].UnreadTags.isEmpty());
    const QByteArray text = JSONBackupText(session);
    // Only the clip that has unread tags writes the member.
    EXPECT_EQ(text.count("\"Unread Tags\""), 1) << text.toStdString();
    TPTSessionData again;
    ASSERT_EQ(RestoreJSONBackupData(again, text, "again.json"), 1);
    EXPECT_EQ(again.Tracks[0].Clips[0].UnreadTags, session.Tracks[0].Clips[0].UnreadTags);
    EXPECT_EQ(JSONBackupText(again), text);
}

// A "Session Info" object gives result 1; without one, or with a non-object value, the result is
// 2, and a top level that is not an object gives 2 with no tracks. A boolean "Loaded" decides the
// flag; a non-boolean one counts as false. Without it, the cases show Loaded set only when a track
// came back and the "Session Info" object came after "Tracks".
TEST_F(BackupTest, RestoredWithSessionInfoAndLoadedWithATrack) {
    struct TCase {
        const char* doc;
        uint8_t result;
        bool loaded;
        qsizetype tracks;
    } cases[] = {
        // A session without tracks comes back as the empty session it was.
        {R"({"Session Info": {"Title": "T"}, "Tracks": []})", 1, false, 0},
        {R"({"Session Info": {}, "Tracks": [1, "x"]})", 1, false, 0},
        {R"({"Tracks": [{}]})", 2, false, 1},
        {R"({"Session Info": "x", "Tracks": [{}]})", 2, false, 1},
        {R"({"Tracks": [{}], "Session Info": {}})", 1, true, 1}, // members are read in file order
        // "Loaded" says it where a backup has it.
        {R"({"Session Info": {"Loaded": true}, "Tracks": []})", 1, true, 0},
        {R"({"Session Info": {"Loaded": false}, "Tracks": [{}]})", 1, false, 1},
        {R"({"Session Info": {"Loaded": 1}, "Tracks": []})", 1, false, 0},
        {R"([{"Session Info": {}, "Tracks": [{}]}])", 2, false, 0},
        {R"("text")", 2, false, 0},
    };
    // Every case starts from the filled session, so the track counts and the empty marker list
    // show that the previous model was replaced even when the result is 2.
    for (const TCase& c : cases) {
        FillSession(session);
        EXPECT_EQ(Restore(c.doc), c.result) << c.doc;
        EXPECT_EQ(session.Info.Loaded, c.loaded) << c.doc;
        EXPECT_EQ(session.Tracks.size(), c.tracks) << c.doc;
        EXPECT_TRUE(session.Markers.isEmpty()) << "the model is cleared first: " << c.doc;
    }
}

// Clashes are counted after the tracks are restored, and the comparison ignores case: "john" and
// "jn" clash with "JOHN" and "JN". The later track's character is the one listed in
// CharacterClashes.
TEST_F(BackupTest, ClashesAreFoundAfterARestore) {
    ASSERT_EQ(Restore(R"({"Session Info": {}, "Tracks": [
        {"ADR Character": "JOHN", "ADR Tag": "JN", "ADR Track": true},
        {"ADR Character": "john", "ADR Tag": "jn", "ADR Track": true},
        {"ADR Character": "MAY", "ADR Tag": "MY", "ADR Track": true}]})"),
              1);
    EXPECT_EQ(session.Info.CharacterClashCount, 1);
    EXPECT_EQ(session.Info.TagClashCount, 1);
    EXPECT_EQ(session.CharacterClashes, QStringList({"john"}));
}

// Each "ADR Reason" member is copied into the preferences, and a missing member empties the stored
// name, as 5 and 20 show. In the session a name equal to the built-in one is stored as empty;
// "clarity" for reason 2 differs from its built-in name, so it is kept.
TEST_F(BackupTest, ReasonNamesGoToThePreferencesAndTheSession) {
    Prefs().ADRReason(5).SetValue("Old name");
    ASSERT_EQ(Restore(R"({"Session Info": {"ADR Reason 1": "Clarity", "ADR Reason 2": "clarity",
                                            "ADR Reason 3": "Extra", "ADR Reason 4": ""}, "Tracks": [{}]})"),
              1);
    EXPECT_EQ(Prefs().ADRReason(1).Value(), "Clarity");
    EXPECT_EQ(Prefs().ADRReason(3).Value(), "Extra");
    EXPECT_EQ(Prefs().ADRReason(5).Value(), ""); // missing member: empty
    EXPECT_EQ(Prefs().ADRReason(20).Value(), "");
    EXPECT_EQ(session.ReasonTexts[1], ""); // equal to the built-in name
    EXPECT_EQ(session.ReasonTexts[2], "clarity");
    EXPECT_EQ(session.GetReasonText(3), "Extra");
    // With no session text for reason 5, GetReasonText falls back to the built-in name.
    EXPECT_EQ(session.GetReasonText(5), "Overlap");
}

// Each malformed file must raise ELooplineError whose message holds the file's path and a line and
// column. The two-track session and title from FillSession must survive, so parsing has to finish
// before the model is cleared.
TEST_F(BackupTest, RejectedFileNamesFileAndPositionAndKeepsTheSession) {
    struct TCase {
        QByteArray doc;
        const char* position;
    } cases[] = {
        {"{\r\n  \"Session Info\": {\r\n    \"Title\": tru\r\n  }\r\n}", "line 3, column"},
        {"{\"Tracks\": [", "line 1, column 13"},
        {"", "line 1, column 1"},
        {"{\"Title\": \"caf\xE9\"}", "line 1, column"},
        {"{} x", "line 1, column"},
    };
    for (const TCase& c : cases) {
        FillSession(session);
        const QString path = Write("bad.json", c.doc);
        try {
            RestoreJSONBackup(session, path);
            ADD_FAILURE() << "accepted: " << c.doc.toStdString();
        } catch (const ELooplineError& e) {
            EXPECT_TRUE(e.Message.contains(path)) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(c.position)) << e.Message.toStdString();
        }
        EXPECT_EQ(session.Tracks.size(), 2) << c.doc.toStdString();
        EXPECT_EQ(session.Info.Title, "Night \"Run\"");
    }
}

// A path that does not exist raises an error naming that path instead of restoring an empty
// session.
TEST_F(BackupTest, MissingFileIsAnError) {
    const QString path = dir.filePath("nope.json");
    try {
        RestoreJSONBackup(session, path);
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.contains(path)) << e.Message.toStdString();
    }
}

// A regular file named "blocker" stands where a folder is needed, so writing blocker/b.json must
// fail. The modified flag must stay set, since nothing was saved.
TEST_F(BackupTest, FailedWriteRaisesAndLeavesTheOldBackup) {
    FillSession(session);
    const QString good = Write("good.json", "old");
    const QString blocker = Write("blocker", "");
    session.SetModified(true);
    EXPECT_THROW(WriteJSONBackup(session, blocker + "/b.json"), ELooplineError);
    EXPECT_TRUE(session.Modified);
    // Replacing an existing backup goes through a temporary file: the old one stays whole
    // until the new one is complete.
    WriteJSONBackup(session, good);
    EXPECT_EQ(Read(good), Expected());
    // Finding exactly three files also shows that no temporary file remains after the replace.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3); // p.ini, good.json, blocker
}

// The message of the error a restore of doc throws; the session must stay as it was.
std::string RefusalOf(TPTSessionData& session, const QByteArray& doc) {
    // Refills the session first so the caller's assertion on two tracks checks that a refusal
    // leaves the model alone.
    FillSession(session);
    try {
        RestoreJSONBackupData(session, doc, "in.json");
    } catch (const ELooplineError& e) {
        EXPECT_EQ(session.Tracks.size(), 2) << "the open session is kept";
        return e.Message.toStdString();
    }
    // Reached only when no error was thrown. Just the first 200 bytes are printed, since some
    // documents here are hundreds of kilobytes long.
    ADD_FAILURE() << "accepted: " << doc.left(200).toStdString();
    return {};
}

// Depth beyond 256 is refused, whether the nesting is arrays or objects, at the top level or
// inside a member, with the same message naming the file and a position. Brackets inside a string
// do not count toward the depth. The accepted case puts 255 arrays inside the top-level object,
// reaching exactly 256 levels.
TEST_F(BackupTest, DeepNestingIsRefusedBeforeParsing) {
    const int n = 100000;
    // 100000 levels in each document, far beyond the limit.
    auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    auto objects = [](int depth) {
        return QByteArray("{\"a\": ").repeated(depth) + "1" + QByteArray(depth, '}');
    };
    const QByteArray docs[] = {
        arrays(n), R"({"Session Info": {"Title": )" + objects(n) + R"(}, "Tracks": [{}]})",
        R"({"Session Info": {}, "Tracks": [{"Clips": [{"Name": )" + arrays(n) + "}]}]}",
        R"({"Tracks": [{"Track Name": "[[[{{{"}], "X": )" + objects(n) +
            "}", // brackets in texts do not count
    };
    for (const QByteArray& doc : docs)
        EXPECT_THAT(RefusalOf(session, doc),
                    AllOf(HasSubstr("in.json: not a valid JSON backup (line 1, column "),
                          HasSubstr("nested deeper than 256 levels")));
    // As deep as allowed is read as usual.
    EXPECT_EQ(Restore(R"({"Session Info": {}, "Tracks": [{}], "X": )" + arrays(255) + "}"), 1);
}

// Rates outside 1 to 1000 frames per second are refused, and the message quotes the number as it
// was written: 0, -25, the tiny 1e-310, 0.5 just under the range, the huge 1e+300, and 1001 just
// over it.
TEST_F(BackupTest, UnusableFrameRateIsRefusedNamingIt) {
    for (const char* rate : {"0", "-25", "1e-310", "0.5", "1e+300", "1001"})
        EXPECT_THAT(RefusalOf(session, QByteArray(R"({"Session Info": {"Frame Rate": )") + rate +
                                           R"(}, "Tracks": [{}]})"),
                    HasSubstr(std::string("in.json: the \"Frame Rate\" ") + rate +
                              " is not usable (expected 1 to 1000 frames per second)"))
            << rate;
    // Printed with 15 significant digits, which holds each of these values exactly, so the rate
    // read back equals it.
    for (double rate : {1.0, 23.976, 29.97, 1000.0}) {
        ASSERT_EQ(Restore(QByteArray(R"({"Session Info": {"Frame Rate": )") +
                          QByteArray::number(rate, 'g', 15) + R"(}, "Tracks": [{}]})"),
                  1);
        EXPECT_DOUBLE_EQ(session.Info.FrameRate, rate);
    }
}

TEST_F(BackupTest, RatesOfProToolsRateCodesComeBackExactly) {
    // Fifteen digits do not hold n/1001: a rate written from one reads back as it; rates
    // given as decimals in a session-info text stay as they were.
    for (double rate : {24000.0 / 1001, 30000.0 / 1001, 48000.0 / 1001, 60000.0 / 1001, 120000.0 / 1001, 25.0,
                        24.0, 29.97, 23.976, 59.94, 119.88}) {
        session.Info.FrameRate = rate;
        ASSERT_EQ(Restore(JSONBackupText(session)), 1);
        // On failure the rate is printed with 17 digits, enough to show which bits differ.
        EXPECT_EQ(session.Info.FrameRate, rate) << QByteArray::number(rate, 'g', 17).toStdString();
    }
}

// Removes from `doc` the members `older` lacks, each of which must be one added since.
void StripNewMembers(nlohmann::ordered_json& doc, const nlohmann::ordered_json& older) {
    // Members an older backup may lack. Any other member missing from the older file fails the
    // test instead of being silently removed.
    static const std::set<std::string> added{"Producer",
                                             "Track State Unknown",
                                             "Loaded",
                                             "Markers",
                                             "DUP Base Name",
                                             "Fade In",
                                             "Fade Out",
                                             "Source Start",
                                             "Source End",
                                             "ADR Character",
                                             "ADR Actor",
                                             "Scene Tagged",
                                             "Scene Description",
                                             "Unbalanced",
                                             "Format Error",
                                             "SUP",
                                             "AP",
                                             "Problem Track",
                                             "Unread Tags"};
    if (doc.is_object() && older.is_object()) {
        // Recurses into members both documents have and erases the rest. erase returns the next
        // iterator, so the loop advances only in the branch that keeps the member.
        for (auto it = doc.begin(); it != doc.end();) {
            if (older.contains(it.key())) {
                StripNewMembers(it.value(), older[it.key()]);
                ++it;
            } else {
                EXPECT_TRUE(added.count(it.key())) << it.key();
                it = doc.erase(it);
            }
        }
    } else if (doc.is_array() && older.is_array()) {
        // Arrays are matched by position up to the shorter length. Extra elements in doc are left
        // in place, so the later dump comparison reports them.
        for (std::size_t i = 0; i < doc.size() && i < older.size(); ++i)
            StripNewMembers(doc[i], older[i]);
    }
}

TEST_F(BackupTest, OlderBackupsRestoreAsBefore) {
    // Written again, an older backup is the same document with members added since, and
    // "Marker Count" 0: it holds no marker list.
    auto parse = [](const QByteArray& text) { return nlohmann::ordered_json::parse(text.toStdString()); };
    const QStringList older{
        QStringLiteral(LOOPLINE_TEST_DATA "/reopen/GlassHarbour_OlderFormat_SESSION_BACKUP.json"),
        QStringLiteral(LOOPLINE_SOURCE_DIR "/fuzz/seeds/json/every_member.json")};
    // Both files are older-format backups whose rewrite must differ only by the added members and
    // the marker count.
    for (const QString& path : older) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray text = Read(path);
        // The absence of "Loaded" confirms the older format, so the restored Loaded flag must come
        // from the tracks alone.
        ASSERT_FALSE(text.contains("\"Loaded\""));
        ASSERT_EQ(RestoreJSONBackup(session, path), 1);
        EXPECT_TRUE(session.Info.Loaded);
        EXPECT_TRUE(session.Markers.isEmpty());

        // The rewritten backup is parsed again so that it can be compared with the original file
        // by structure rather than as text.
        nlohmann::ordered_json again = parse(JSONBackupText(session));
        const nlohmann::ordered_json& info = again["Session Info"];
        EXPECT_EQ(info["Producer"], "");
        EXPECT_EQ(info["Track State Unknown"], false);
        EXPECT_EQ(info["Loaded"], true);
        EXPECT_EQ(again["Markers"], nlohmann::ordered_json::array());
        nlohmann::ordered_json expected = parse(text);
        expected["Session Info"]["Marker Count"] = 0;
        StripNewMembers(again, expected);
        // Dumping both sides with indent 2 compares values and member order, not the original
        // file's whitespace or line ends.
        EXPECT_EQ(again.dump(2), expected.dump(2));
    }
}

// BackupSessionName reads only the "Session Name" text directly inside the top-level "Session
// Info" object. It finds the name even when the rest of the file is cut off, and even when
// "Tracks" comes first and holds its own "Session Name". A nested or non-text value, a key cut off
// mid-name, or text that is not JSON gives "".
TEST_F(BackupTest, SessionNameIsReadWithoutRestoring) {
    FillSession(session);
    const QByteArray whole = JSONBackupText(session);
    struct TCase {
        QByteArray text;
        const char* name;
    } cases[] = {
        {whole, "Night Run"},
        {whole.left(whole.indexOf("\"Scenes\"")), "Night Run"}, // the rest need not be there
        {R"({"Tracks": [{"Session Name": "not this"}], "Session Info": {"Title": "T", "Session Name": "Late"}})",
         "Late"},
        {R"({"Session Info": {"Title": {"Session Name": "nested"}}, "Session Name": "top"})", ""},
        {R"({"Session Info": {"Session Name": 7}})", ""},
        {R"({"Session Info": {"Session Na)", ""},
        {"not json", ""},
    };
    // Reading the name takes only the text, so it cannot alter the fixture's session.
    for (const TCase& c : cases)
        EXPECT_EQ(BackupSessionName(c.text), QString::fromUtf8(c.name)) << c.text.left(80).toStdString();
    EXPECT_EQ(session.Info.SessionName, "Night Run"); // the model is not touched
}

TEST_F(BackupTest, ParseErrorsInPlainWords) {
    struct TCase {
        QByteArray doc;
        const char* message;
    } cases[] = {
        {"{\"Session Info\": {\"Sample Rate\": 1e999}}", "(line 1, column 34): number too large"},
        {"{\r\n\"Tracks\": [\r\n  -1e400]}", "(line 3, column 3): number too large"},
        {"{\"Title\": \"caf\xE9\"}", "(line 1, column 15): byte 0xE9 is not valid UTF-8"},
        {"{\"Title\": \"a\x01\"}", "(line 1, column 13): the control character byte 0x01 must be escaped"},
        {"{\"Title\": \"open", "(line 1, column 16): the file ends in the middle of the backup"},
        {"{\"Tracks\": [", "(line 1, column 13): the file ends in the middle of the backup"},
        {"", "(line 1, column 1): the file ends in the middle of the backup"},
        {"{\"Title\": tru}", "(line 1, column 14): unexpected '}'"},
        {"{\"Title\" 1}", "(line 1, column 10): unexpected '1'"},
        {"{\"A\": \"\\q\"}", "(line 1, column 9): invalid escape in a text"},
        {"{\"A\": 01}", "(line 1, column 8): unexpected '1'"},
        {"{\"A\": -x}", "(line 1, column 8): malformed number"},
        {"{} x", "(line 1, column 4): unexpected 'x' after the end of the backup"},
        {QByteArray("{\"A\": \x00}", 8), "(line 1, column 7): unexpected byte 0x00"},
        {QByteArray("{}\x00{\"Tracks\": 1}", 16),
         "(line 1, column 3): unexpected byte 0x00"}, // not cut short
    };
    // Each refusal must also keep the session intact, which RefusalOf checks.
    for (const TCase& c : cases) {
        const std::string m = RefusalOf(session, c.doc);
        EXPECT_THAT(m, HasSubstr(std::string("in.json: not a valid JSON backup ") + c.message))
            << c.doc.toStdString();
        // None of the JSON library's own wording may reach the message.
        for (const char* jargon : {"json.exception", "syntax error", "literal", "last read", "parse error"})
            EXPECT_THAT(m, Not(HasSubstr(jargon)));
    }
}

// A session with rate 25 and no tracks is written, restores with result 1, and writes back the
// same text.
TEST_F(BackupTest, ASessionWithoutTracksIsRestoredAsIs) {
    session.Info.Title = "Empty";
    session.Info.FrameRate = 25;
    const QString path = dir.filePath("empty.json");
    WriteJSONBackup(session, path);
    TPTSessionData restored;
    ASSERT_EQ(RestoreJSONBackup(restored, path), 1);
    EXPECT_EQ(restored.Info.Title, "Empty");
    EXPECT_TRUE(restored.Tracks.isEmpty());
    // Identical text shows that nothing was added on the way back, not even an empty track.
    EXPECT_EQ(JSONBackupText(restored), JSONBackupText(session));
}

// The writer refuses a session whose frame rate the restore would reject, so it never leaves a
// backup that cannot be opened.
TEST_F(BackupTest, ASessionWithoutAUsableFrameRateIsNotWritten) {
    FillSession(session);
    session.Info.FrameRate = 0; // a backup without "Frame Rate" restores so
    const QString path = dir.filePath("b.json");
    try {
        WriteJSONBackup(session, path);
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_EQ(e.Message, path + ": cannot write the backup: the session has no usable frame rate (0), so "
                                    "the backup could not be opened again");
    }
    // The refusal happens before any file is created at the target path.
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Passing a folder gives a message that calls it a folder, quoted, instead of a generic open
// error.
TEST_F(BackupTest, AFolderIsNamedAsSuch) {
    try {
        RestoreJSONBackup(session, dir.path());
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_EQ(e.Message, "\"" + dir.path() + "\" is a folder, not a session file");
    }
}

} // namespace
