// The pre-export checker: one small change to a clean session per finding code, the streamer
// and count-off warnings against the MIDI files the export writes, and the findings' tracks.
#include "ExportCheck.h"
#include "ExportFixture.h"
#include "ExportMidi.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <functional>

namespace {

struct TCase {
    const char* name;
    std::function<void(TPTSessionData&)> change;
    const char* code; // the one finding expected, "" for none
    TCheckSeverity severity;
    const char* cueNumber;
};

TTrackData& Track(TPTSessionData& s, const char* character) {
    for (TTrackData& t : s.Tracks)
        if (t.Character == QLatin1String(character)) return t;
    throw std::runtime_error("no such track");
}

TTrackData& Walla(TPTSessionData& s) {
    return s.Tracks[2];
}

const TCase Cases[] = {
    {"clean", [](TPTSessionData&) {}, "", TCheckSeverity::Warning, ""},
    {"duplicate cue number", [](TPTSessionData& s) { Track(s, "JOHN").Clips[2].CustomCue = "002"; },
     "duplicate-cue-number", TCheckSeverity::Error, "JN002"},
    {"end before start", [](TPTSessionData& s) { Track(s, "MR. O'NEIL").Clips[0].EndTC = "01:00:06:24"; },
     "end-before-start", TCheckSeverity::Error, "ON5 A"},
    {"before the session start", [](TPTSessionData& s) { Walla(s).Clips[0].StartTC = "00:59:59:24"; },
     "before-session-start", TCheckSeverity::Error, "001"},
    {"report names clean to the same name",
     [](TPTSessionData& s) {
         Walla(s).Actor = "Bob Roe";
         Walla(s).Character = "MR. O?NEIL";
     },
     "report-name-clash", TCheckSeverity::Error, ""},
    {"report names differing only in letter case",
     [](TPTSessionData& s) {
         Walla(s).Actor = "bob roe";
         Walla(s).Character = "MR. O?neil";
     },
     "report-name-clash", TCheckSeverity::Error, ""},
    {"control character in a name", [](TPTSessionData& s) { Walla(s).Character = "Crowd\tNoise"; },
     "unusable-file-name", TCheckSeverity::Error, ""},
    {"lone surrogate in a name",
     [](TPTSessionData& s) {
         Walla(s).Actor = QString(QChar(0xD800)) + "x";
         Prefs().ExportMasterPDF.SetValue(false); // nor can the report fonts draw it
         Prefs().ExportActorPDF.SetValue(false);
         Prefs().ExportDetailedPDF.SetValue(false);
         Prefs().ExportEngineerPDF.SetValue(false);
     },
     "unusable-file-name", TCheckSeverity::Error, ""},
    {"name too long for a file name", [](TPTSessionData& s) { Track(s, "JOHN").Actor = QString(230, u'a'); },
     "unusable-file-name", TCheckSeverity::Error, ""},
    {"long name of many bytes",
     [](TPTSessionData& s) { Track(s, "JOHN").Actor = QString(110, QChar(0x00E9)); }, "unusable-file-name",
     TCheckSeverity::Error, ""},
    {"empty text", [](TPTSessionData& s) { Walla(s).Clips[0].Name = "  "; }, "empty-text",
     TCheckSeverity::Warning, "001"},
    {"overlapping cues", [](TPTSessionData& s) { Track(s, "JOHN").Clips[2].EndTC = "01:00:10:10"; },
     "overlapping-cues", TCheckSeverity::Warning, "JN001"},
    {"a crossfade is no overlap",
     [](TPTSessionData& s) {
         Track(s, "JOHN").Clips[2].EndTC = "01:00:10:10";
         Track(s, "JOHN").Clips[0].FadeInTC = "00:00:00:10";
     },
     "", TCheckSeverity::Warning, ""},
    {"streamer too close to the previous cue",
     [](TPTSessionData& s) {
         TTrackData& t = Track(s, "MR. O'NEIL");
         t.Clips[0].EndTC = "01:00:07:01";
         t.Clips.append(Cue(t.Name, t.Character, "01:00:07:02", "01:00:08:00", "Wait"));
     },
     "no-streamer", TCheckSeverity::Warning, "ON010"},
    {"streamer too close to the session start",
     [](TPTSessionData& s) { Walla(s).Clips[0].StartTC = "01:00:01:24"; }, "no-streamer",
     TCheckSeverity::Warning, "001"},
    {"no streamer warning without MIDI files",
     [](TPTSessionData& s) {
         Walla(s).Clips[0].StartTC = "01:00:01:24";
         Prefs().ExportMIDIFiles.SetValue(false);
     },
     "", TCheckSeverity::Warning, ""},
    {"count-off too close to the previous cue",
     [](TPTSessionData& s) {
         Prefs().GenerateMIDICountOff.SetValue(true);
         TTrackData& t = Track(s, "MR. O'NEIL");
         t.Clips[0].EndTC = "01:00:07:05";
         t.Clips.append(Cue(t.Name, t.Character, "01:00:07:10", "01:00:08:00", "Wait"));
     },
     "no-count-off", TCheckSeverity::Warning, "ON010"},
    {"long cue number",
     [](TPTSessionData& s) { Track(s, "MR. O'NEIL").Clips[0].CustomCue = QString(80, u'9'); },
     "long-cue-number", TCheckSeverity::Warning, nullptr},
    {"characters the report fonts lack in a cue",
     [](TPTSessionData& s) { Walla(s).Clips[0].Name = QString::fromUtf8("crowd \xE6\x9D\xB1\xE4\xBA\xAC"); },
     "unprintable-character", TCheckSeverity::Warning, "001"},
    {"characters the report fonts lack in a name",
     [](TPTSessionData& s) { Walla(s).Actor = QString::fromUtf8("\xF0\x9F\x98\x80 Crowd"); },
     "unprintable-character", TCheckSeverity::Warning, ""},
    {"accents, Greek and Cyrillic are drawn",
     [](TPTSessionData& s) { Walla(s).Clips[0].Name = QString::fromUtf8("Ça va, Ζωή, Жизнь\tÅse"); }, "",
     TCheckSeverity::Warning, ""},
    {"no font check without PDFs",
     [](TPTSessionData& s) {
         Walla(s).Clips[0].Name = QString::fromUtf8("\xE6\x9D\xB1");
         TPrefs& p = Prefs();
         for (auto* on : {&p.ExportMasterPDF, &p.ExportActorPDF, &p.ExportDetailedPDF, &p.ExportEngineerPDF})
             on->SetValue(false);
     },
     "", TCheckSeverity::Warning, ""},
    {"ADR track without an actor", [](TPTSessionData& s) { Track(s, "JOHN").Actor = ""; }, "no-actor",
     TCheckSeverity::Warning, ""},
    {"tag clash",
     [](TPTSessionData& s) {
         Walla(s).IsADRTrack = true;
         Walla(s).Tag = "jn";
         Walla(s).Actor = "Crowd";
     },
     "tag-clash", TCheckSeverity::Warning, ""},
    {"character clash",
     [](TPTSessionData& s) {
         Walla(s).Character = "john";
         Walla(s).Actor = "Crowd";
     },
     "character-clash", TCheckSeverity::Warning, ""},
};

class TCheckCaseTest : public TExportTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(TCheckCaseTest, FindsExactlyItsFinding) {
    FillFixture(session);
    GetParam().change(session);
    session.FindClashes(); // as loading does
    const QList<TCheckFinding> findings = CheckSession(session, {});
    if (!*GetParam().code) {
        for (const auto& f : findings)
            ADD_FAILURE() << f.Code.toStdString() << ": " << f.Text.toStdString();
        return;
    }
    ASSERT_EQ(findings.size(), 1) << (findings.isEmpty() ? "" : findings[0].Code.toStdString());
    const TCheckFinding& f = findings[0];
    EXPECT_EQ(f.Code, QLatin1String(GetParam().code)) << f.Text.toStdString();
    EXPECT_EQ(f.Severity, GetParam().severity);
    if (GetParam().cueNumber) EXPECT_EQ(f.CueNumber, QLatin1String(GetParam().cueNumber));
    EXPECT_FALSE(f.Text.isEmpty());
    // The finding's track is the session track it came from.
    ASSERT_GE(f.Track, 0);
    EXPECT_EQ(session.Tracks[f.Track].Character, f.Character);
    if (!f.CueNumber.isEmpty()) {
        ASSERT_GE(f.Clip, 0);
        EXPECT_EQ(session.Tracks[f.Track].Clips[f.Clip].CueNumber, f.CueNumber);
    }
    EXPECT_EQ(CheckErrorCount(findings), f.Severity == TCheckSeverity::Error ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, TCheckCaseTest, ::testing::ValuesIn(Cases), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.name);
    n.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    return n.toStdString();
});

using TCheckTest = TExportTest;

TEST_F(TCheckTest, RunsOnTheFilteredSelectedLists) {
    FillFixture(session);
    // JN002 twice; the first of them has priority 0.
    Track(session, "JOHN").Clips[2].CustomCue = "002";
    ASSERT_EQ(Track(session, "JOHN").Clips[1].Priority, 0);
    TExportFilter filter;
    filter.MinPriority = 1;
    QList<TCheckFinding> findings = CheckSession(session, filter);
    EXPECT_TRUE(findings.isEmpty()) << findings.value(0).Text.toStdString();

    Track(session, "JOHN").Clips[1].Priority = 5;
    findings = CheckSession(session, filter);
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].Code, "duplicate-cue-number");

    session.SetIncluded(0, false); // JOHN
    EXPECT_TRUE(CheckSession(session, filter).isEmpty());
}

TEST_F(TCheckTest, TheCheckBuildsTheCharacterListAsTheExportDoes) {
    FillFixture(session);
    Prefs().CueSorting.SetValue(DescendingPriority);
    Prefs().TrackSort.SetValue(ActorName);
    TExportFilter filter;
    filter.MinPriority = 1;
    PrepareExportLists(session, filter);
    QList<QList<const TClipData*>> exported;
    for (const TExportTrack& e : session.ExportTracks) {
        exported.append(QList<const TClipData*>());
        for (const TClipData& c : e.Clips)
            exported.last().append(&c);
    }
    ASSERT_FALSE(session.ExportTimeline.isEmpty());

    PrepareExportTracks(session, filter);
    ASSERT_EQ(session.ExportTracks.size(), exported.size());
    for (qsizetype i = 0; i < exported.size(); ++i) {
        ASSERT_EQ(session.ExportTracks[i].Clips.size(), exported[i].size());
        for (qsizetype j = 0; j < exported[i].size(); ++j)
            EXPECT_EQ(&session.ExportTracks[i].Clips[j], exported[i][j]);
    }
    // No list is left pointing at clips of an earlier state of the model.
    EXPECT_TRUE(session.ExportTimeline.isEmpty());
    EXPECT_TRUE(session.ExportAddTracks.isEmpty());
}

TEST_F(TCheckTest, FindingsPointAtTheirTrackAndCueWhateverTheOrder) {
    FillFixture(session);
    Walla(session).Actor = "Crowd";
    Walla(session).Clips[0].Name = "";
    Track(session, "MR. O'NEIL").Actor = "";
    Track(session, "JOHN").Clips[1].Name = ""; // priority 0: last in descending priority
    Prefs().TrackSort.SetValue(ActorName);     // Crowd, JOHN's Jane Doe, then O'NEIL's ""
    Prefs().CueSorting.SetValue(DescendingPriority);
    const QList<TCheckFinding> findings = CheckSession(session, {});
    ASSERT_EQ(findings.size(), 3);
    // Grouped by character in export order.
    EXPECT_EQ(findings[0].Code, "no-actor");
    EXPECT_EQ(findings[0].Track, 1);
    EXPECT_EQ(findings[0].Clip, -1);
    EXPECT_EQ(findings[1].Code, "empty-text");
    EXPECT_EQ(findings[1].Track, 2);
    EXPECT_EQ(findings[1].Clip, 0);
    EXPECT_EQ(findings[2].Code, "empty-text");
    EXPECT_EQ(findings[2].Track, 0);
    EXPECT_EQ(findings[2].Clip, 1);
    EXPECT_EQ(findings[2].CueNumber, "JN002");
}

TEST_F(TCheckTest, EveryLaterUseOfACueNumberNamesTheFirst) {
    FillFixture(session);
    PrepareExportLists(session, {});
    // The lists show the model's clips: number three of them alike after numbering.
    session.Tracks[0].Clips[0].CueNumber = "JN002"; // JOHN's first cue, 01:00:10:00
    session.Tracks[1].Clips[0].CueNumber = "JN002"; // O'NEIL
    const QList<TCheckFinding> findings = CheckExportLists(session);
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].Character, "JOHN");
    EXPECT_EQ(findings[0].Clip, 1);
    EXPECT_EQ(findings[1].Character, "MR. O'NEIL");
    for (const TCheckFinding& f : findings)
        EXPECT_EQ(f.Text, "Cue number JN002 is also used by JN002 (JOHN at 01:00:10:00).");
}

TEST_F(TCheckTest, UnprintableCharactersAreNamed) {
    FillFixture(session);
    Walla(session).Clips[0].Note =
        QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC \xE6\x9D\xB1 \xF0\x9F\x98\x80");
    const QList<TCheckFinding> findings = CheckSession(session, {});
    ASSERT_EQ(findings.size(), 1);
    EXPECT_TRUE(findings[0].Text.contains(
        QString::fromUtf8(": \xE6\x9D\xB1 (U+6771), \xE4\xBA\xAC (U+4EAC), \xF0\x9F\x98\x80 (U+1F600);")))
        << findings[0].Text.toStdString();
}

TEST_F(TCheckTest, ErrorsComeFirstWithinACharacter) {
    FillFixture(session);
    TTrackData& john = Track(session, "JOHN");
    john.Actor = "";
    john.Clips[1].EndTC = "01:01:00:00";
    const QList<TCheckFinding> findings = CheckSession(session, {});
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].Code, "end-before-start");
    EXPECT_EQ(findings[1].Code, "no-actor");
}

TEST_F(TCheckTest, CuesAtTheSameTimeShareOneStreamer) {
    FillFixture(session);
    TTrackData& john = Track(session, "JOHN");
    TClipData alt = john.Clips[0];
    alt.AltChar = u'A';
    john.Clips.insert(1, alt);
    EXPECT_TRUE(CheckSession(session, {}).isEmpty());
    // The writer still gives the alternate no note of its own.
    const TMidiCueTimings t = MidiCueTimings(session, 0);
    ASSERT_EQ(session.ExportTracks[0].Clips[1].AltChar, u'A');
    EXPECT_TRUE(t.Cues[0].Streamer);
    EXPECT_FALSE(t.Cues[1].Streamer);
    EXPECT_EQ(t.Cues[1].StreamerBlockedBy, 0);
}

// ---- the warnings against the exported MIDI files ----

uint32_t ReadVLQ(const QByteArray& b, qsizetype& at) {
    uint32_t v = 0;
    while (at < b.size()) {
        const uint8_t c = uint8_t(b[at++]);
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) break;
    }
    return v;
}

// Per track name, the absolute tick of every note-on; and the tick of every marker text.
struct TMidiTimes {
    QMap<QString, QList<int64_t>> noteOns;
    QMap<QString, int64_t> markers;
};

TMidiTimes ReadTimes(const QByteArray& file) {
    TMidiTimes r;
    qsizetype at = 14; // the header chunk
    while (at + 8 <= file.size() && file.mid(at, 4) == "MTrk") {
        const qsizetype size = qsizetype(qFromBigEndian<uint32_t>(file.constData() + at + 4));
        const QByteArray d = file.mid(at + 8, size);
        at += 8 + size;
        QString name;
        int64_t tick = 0;
        for (qsizetype i = 0; i < d.size();) {
            tick += ReadVLQ(d, i);
            const uint8_t status = uint8_t(d[i++]);
            if (status == 0xFF) {
                const uint8_t type = uint8_t(d[i++]);
                const qsizetype n = ReadVLQ(d, i);
                const QString text = QString::fromLatin1(d.mid(i, n));
                if (type == 0x03) name = text;
                if (type == 0x06) r.markers[text] = tick;
                i += n;
            } else if (status == 0xF0) {
                i += ReadVLQ(d, i);
            } else {
                if ((status & 0xF0) == 0x90) r.noteOns[name].append(tick);
                i += 2;
            }
        }
    }
    return r;
}

TEST_F(TCheckTest, StreamerAndCountOffWarningsAgreeWithTheMidiFile) {
    Prefs().GenerateMIDICountOff.SetValue(true);
    session.Info.SessionName = "Timing";
    session.Info.StartTC = "01:00:00:00";
    session.Info.FrameRate = 25;
    session.Info.Timebase = 25;
    TTrackData t;
    t.Name = "ANN [AN] Ann Lee";
    t.Character = "ANN";
    t.Tag = "AN";
    t.Actor = "Ann Lee";
    t.IsADRTrack = t.Included = true;
    t.CueSeed = 1;
    // Streamers start 50 frames ahead and last 3; the two beeps start 32 frames ahead and the
    // count-off lasts 20 frames.
    for (const char* start : {"01:00:01:00", "01:00:10:00", "01:00:10:02", "01:00:10:03", "01:00:10:24",
                              "01:00:20:00", "01:00:20:05", "01:00:21:00", "01:00:21:19", "01:00:21:20"}) {
        TClipData c = Cue(t.Name, t.Character, start, start, "line");
        t.Clips.append(c);
    }
    t.Clips[5].SuppCues = {"01:00:20:03"}; // its streamer holds the track over the next cue
    session.Tracks = {t};

    const QList<TCheckFinding> findings = CheckSession(session, {});
    QSet<QString> noStreamer, noCountOff;
    for (const TCheckFinding& f : findings) {
        if (f.Code == "no-streamer")
            noStreamer.insert(f.CueNumber);
        else if (f.Code == "no-count-off")
            noCountOff.insert(f.CueNumber);
        else
            ADD_FAILURE() << f.Code.toStdString();
    }
    EXPECT_EQ(noStreamer, QSet<QString>({"AN001", "AN003", "AN007", "AN010"}));
    EXPECT_EQ(noCountOff, QSet<QString>({"AN001", "AN003", "AN004", "AN007", "AN009"}));

    const QString folder = out + "/Timing";
    WriteMidiFiles(session, folder);
    const TMidiTimes m = ReadTimes(ReadAll(TrackReportPath(session, folder + "/MIDI", ".mid", 0)));
    ASSERT_EQ(m.markers.size(), t.Clips.size());
    const QList<int64_t> streamers = m.noteOns.value("Streamers");
    const QList<int64_t> beeps = m.noteOns.value("Count Off");
    ASSERT_FALSE(streamers.isEmpty());
    ASSERT_FALSE(beeps.isEmpty());
    constexpr int64_t TicksPerFrame = 768; // at 25 fps
    for (auto it = m.markers.begin(); it != m.markers.end(); ++it) {
        const bool streamer = streamers.contains(it.value() - 50 * TicksPerFrame);
        const bool countOff = beeps.contains(it.value() - 32 * TicksPerFrame);
        EXPECT_EQ(streamer, !noStreamer.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(countOff, !noCountOff.contains(it.key())) << it.key().toStdString();
    }
}

} // namespace
