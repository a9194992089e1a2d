// The pre-export checker: one small change to a clean session per finding, each also exported
// (an error exactly when the export cannot be written), the streamer and count-off warnings
// against the MIDI files the export writes, and the findings' tracks.
#include "ExportCheck.h"
#include "ExportFixture.h"
#include "ExportMidi.h"
#include "ExportRun.h"
#include "LooplineError.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <functional>

namespace {

// Export host whose progress reports go nowhere, so ExportSession can run inside a test without
// any output.
class TQuietHost : public TExportHost {
  public:
    void Progress(const QString&) override {}
};

// One row of the parameterized table: a change made to the filled fixture session, and the single
// finding the checker must then report. The export must agree with that finding.
struct TCase {
    // Also becomes the test's name once every run of characters other than letters and digits is
    // replaced by an underscore.
    const char* name;
    // Runs after FillFixture and before FindClashes, so clashes it creates are found as they would
    // be on loading.
    std::function<void(TPTSessionData&)> change;
    // Tested with !*code, so only the empty string means no finding. Rows that expect nothing must
    // also export without an error.
    const char* code; // the one finding expected, "" for none
    // Compared only when a code is expected; rows with "" give Warning just to fill the slot.
    TCheckSeverity severity;
    const char* cueNumber;     // of the finding; nullptr when it names no cue or it does not matter
    // Matched with contains, so the default "" accepts any text.
    const char* text = "";     // a part of the finding's text
    bool exportFails = false;  // the export of the changed session stops with an error
    bool aboutSession = false; // the finding is about the session, not a character
};

// Returns the first track whose character matches exactly, letter case included. It throws rather
// than return nothing, so a row naming a missing character fails loudly.
TTrackData& Track(TPTSessionData& s, const char* character) {
    for (TTrackData& t : s.Tracks)
        if (t.Character == QLatin1String(character)) return t;
    throw std::runtime_error("no such track");
}

// Picks the third track by position, not by name. This still works after a row renames its
// character to "MR. O?NEIL" or "john".
TTrackData& Walla(TPTSessionData& s) {
    return s.Tracks[2];
}

// The clip takes a new name from Pro Tools, markup and all, as loading reads it.
void Rename(TClipData& clip, const QString& name) {
    clip.Name = name;
    // The row's markup, such as [TBW], a priority or a braced note, is read from the new name.
    // Rows that assign Name directly skip this step, so their markup stays unread.
    ParseClipMarkup(clip);
}

// Turns off all four PDF reports. The paired rows use this to show which findings exist only
// because a PDF would be drawn. For example, the same title gives unprintable-character with PDFs
// on and nothing with them off.
void SwitchPdfsOff() {
    TPrefs& p = Prefs();
    for (auto* on : {&p.ExportMasterPDF, &p.ExportActorPDF, &p.ExportDetailedPDF, &p.ExportEngineerPDF})
        on->SetValue(false);
}

// Each row gives name, change, code, severity and cue number, then optionally text, exportFails
// and aboutSession. Paired rows bracket a limit. A 32767-character cue text passes and 40000
// fails. A session note of 32767 - 7 = 32760 characters fits beside its label, while one more
// (32761) is an error.
const TCase Cases[] = {
    {"clean", [](TPTSessionData&) {}, "", TCheckSeverity::Warning, ""},
    {"duplicate cue number", [](TPTSessionData& s) { Track(s, "JOHN").Clips[2].CustomCue = "002"; },
     "duplicate-cue-number", TCheckSeverity::Warning, "JN002"},
    {"end before start", [](TPTSessionData& s) { Track(s, "MR. O'NEIL").Clips[0].EndTC = "01:00:06:24"; },
     "end-before-start", TCheckSeverity::Warning, "ON5 A"},
    {"before the session start", [](TPTSessionData& s) { Walla(s).Clips[0].StartTC = "00:59:59:24"; },
     "before-session-start", TCheckSeverity::Warning, "001"},
    {"report names clean to the same name",
     [](TPTSessionData& s) {
         // With the existing MR. O'NEIL track, this actor and character are meant to give report
         // file names that become equal once cleaned. That is an error, and the export itself
         // fails.
         Walla(s).Actor = "Bob Roe";
         Walla(s).Character = "MR. O?NEIL";
     },
     "report-name-clash", TCheckSeverity::Error, nullptr, "one would overwrite the other", true},
    {"report names differing only in letter case",
     [](TPTSessionData& s) {
         // Only letter case separates these from the names above, yet they still clash. The
         // comparison ignores case.
         Walla(s).Actor = "bob roe";
         Walla(s).Character = "MR. O?neil";
     },
     "report-name-clash", TCheckSeverity::Error, nullptr, "", true},
    {"a tab in a name", [](TPTSessionData& s) { Walla(s).Character = "Crowd\tNoise"; }, "control-character",
     TCheckSeverity::Warning, nullptr,
     "The character name \"Crowd<U+0009>Noise\" contains a control character"},
    {"a bell in a character name",
     [](TPTSessionData& s) {
         // The finding's text names the code point as (U+0007), just as the tab row expects
         // <U+0009> inside the quoted name.
         Walla(s).Character = "Bob\aBell";
         Walla(s).Actor = "Al";
     },
     "control-character", TCheckSeverity::Warning, nullptr, "(U+0007)"},
    {"lone surrogate in a name",
     [](TPTSessionData& s) {
         // A high surrogate followed by an ordinary letter is left unpaired. The finding calls it
         // half of a UTF-16 pair rather than a control code.
         Walla(s).Actor = QString(QChar(0xD800)) + "x";
         SwitchPdfsOff(); // nor can the report fonts draw it
     },
     "control-character", TCheckSeverity::Warning, nullptr,
     "a broken character (half of a UTF-16 pair) (U+D800)"},
    {"actor name too long for a file name",
     [](TPTSessionData& s) { Track(s, "JOHN").Actor = QString(230, u'a'); }, "shortened-file-name",
     TCheckSeverity::Warning, nullptr, "the actor name has 230 bytes"},
    {"long name of many bytes",
     [](TPTSessionData& s) { Track(s, "JOHN").Actor = QString(110, QChar(0x00E9)); }, "shortened-file-name",
     TCheckSeverity::Warning, nullptr, "the actor name has 330 bytes"},
    {"a character name of 228 bytes with every PDF off",
     [](TPTSessionData& s) {
         // 228 ASCII characters are 228 bytes. The finding still appears with every PDF off, so
         // this length check is not tied to the PDF reports. Byte counts are of UTF-8: the row
         // above counts 110 copies of U+00E9 as 330 bytes, 2 each.
         Track(s, "JOHN").Character = QString(228, u'c');
         SwitchPdfsOff();
     },
     "shortened-file-name", TCheckSeverity::Warning, nullptr, "the character name has 228 bytes"},
    {"a title of 230 characters", [](TPTSessionData& s) { s.Info.Title = QString(230, u'T'); },
     "shortened-file-name", TCheckSeverity::Warning, nullptr, "the title has 230 bytes", false, true},
    {"a session name of 300 characters", [](TPTSessionData& s) { s.Info.SessionName = QString(300, u's'); },
     "shortened-file-name", TCheckSeverity::Warning, nullptr, "the session name has 300 bytes", false, true},
    {"a Japanese title with PDFs on",
     [](TPTSessionData& s) { s.Info.Title = QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC Story"); },
     "unprintable-character", TCheckSeverity::Warning, nullptr, "The title has characters", false, true},
    {"a Japanese title with PDFs off",
     [](TPTSessionData& s) {
         // The same title as the row before. Once the PDFs are off, the unprintable-character
         // finding disappears and nothing is reported.
         s.Info.Title = QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC Story");
         SwitchPdfsOff();
     },
     "", TCheckSeverity::Warning, ""},
    {"empty text", [](TPTSessionData& s) { Walla(s).Clips[0].Name = "  "; }, "empty-text",
     TCheckSeverity::Warning, "001"},
    {"a line still to be written", [](TPTSessionData& s) { Rename(Walla(s).Clips[0], " [TBW]"); }, "",
     TCheckSeverity::Warning, ""},
    {"a line told by its note", [](TPTSessionData& s) { Rename(Walla(s).Clips[0], "{breath}"); }, "",
     TCheckSeverity::Warning, ""},
    {"overlapping cues", [](TPTSessionData& s) { Track(s, "JOHN").Clips[2].EndTC = "01:00:10:10"; },
     "overlapping-cues", TCheckSeverity::Warning, "JN001"},
    {"a crossfade is no overlap",
     [](TPTSessionData& s) {
         // Extending JOHN's third clip to 01:00:10:10 alone gives overlapping-cues on JN001, as
         // the row above shows.
         Track(s, "JOHN").Clips[2].EndTC = "01:00:10:10";
         // A 10-frame fade-in on the clip being overlapped makes the checker read the overlap as a
         // crossfade, so no finding is expected.
         Track(s, "JOHN").Clips[0].FadeInTC = "00:00:00:10";
     },
     "", TCheckSeverity::Warning, ""},
    {"streamer too close to the previous cue",
     [](TPTSessionData& s) {
         TTrackData& t = Track(s, "MR. O'NEIL");
         // The first O'NEIL cue now ends one frame before the new cue starts. That leaves the
         // streamer of the new cue, numbered ON010, no room.
         t.Clips[0].EndTC = "01:00:07:01";
         // Cue takes the track name, character, start, end and text, and builds a clip from them.
         t.Clips.append(Cue(t.Name, t.Character, "01:00:07:02", "01:00:08:00", "Wait"));
     },
     "no-streamer", TCheckSeverity::Warning, "ON010"},
    {"streamer too close to the session start",
     [](TPTSessionData& s) { Walla(s).Clips[0].StartTC = "01:00:01:24"; }, "no-streamer",
     TCheckSeverity::Warning, "001"},
    {"no streamer warning without MIDI files",
     [](TPTSessionData& s) {
         // The same start as the row before, but without MIDI files nothing can lose a streamer,
         // so the warning must not appear.
         Walla(s).Clips[0].StartTC = "01:00:01:24";
         Prefs().ExportMIDIFiles.SetValue(false);
     },
     "", TCheckSeverity::Warning, ""},
    {"count-off too close to the previous cue",
     [](TPTSessionData& s) {
         // Count-offs are off otherwise, and without them no-count-off cannot occur.
         Prefs().GenerateMIDICountOff.SetValue(true);
         TTrackData& t = Track(s, "MR. O'NEIL");
         // A five-frame gap to the cue at 01:00:07:10 is room enough for its streamer, since only
         // no-count-off is expected. It is not room enough for the count-off.
         t.Clips[0].EndTC = "01:00:07:05";
         t.Clips.append(Cue(t.Name, t.Character, "01:00:07:10", "01:00:08:00", "Wait"));
     },
     "no-count-off", TCheckSeverity::Warning, "ON010"},
    {"a supplementary line right after its cue",
     [](TPTSessionData& s) {
         // The line at 01:02:00:01 is the one that loses its streamer, and the finding hangs on
         // JN002, the cue these lines belong to.
         Track(s, "JOHN").Clips[1].SuppCues = {"01:02:00:01", "01:02:09:10"};
     },
     "dropped-supplementary-streamer", TCheckSeverity::Warning, "JN002", "line at 01:02:00:01 no streamer"},
    {"no streamer, no supplementary warning without MIDI streamers",
     [](TPTSessionData& s) {
         Track(s, "JOHN").Clips[1].SuppCues = {"01:02:00:01"};
         // Both kinds of MIDI streamer are switched off. With no streamer at all there is none to
         // drop, so the supplementary line gives no warning.
         Prefs().GenerateMIDIStreamers.SetValue(false);
         Prefs().GenerateMIDIStreamersSYSEX.SetValue(false);
     },
     "", TCheckSeverity::Warning, ""},
    {"a cue number too wide at the smallest size",
     [](TPTSessionData& s) { Track(s, "MR. O'NEIL").Clips[0].CustomCue = QString(60, u'W'); },
     "long-cue-number", TCheckSeverity::Warning, nullptr},
    {"a cue number of 80 digits fits",
     [](TPTSessionData& s) { Walla(s).Clips[0].CustomCue = QString(80, u'9'); }, "", TCheckSeverity::Warning,
     ""},
    {"no long cue number without PDFs",
     [](TPTSessionData& s) {
         // 200 W's are far wider than the 60 that already warn with PDFs on. Without PDFs, even
         // these must pass.
         Track(s, "MR. O'NEIL").Clips[0].CustomCue = QString(200, u'W');
         SwitchPdfsOff();
     },
     "", TCheckSeverity::Warning, ""},
    {"characters the report fonts lack in a cue",
     [](TPTSessionData& s) { Walla(s).Clips[0].Name = QString::fromUtf8("crowd \xE6\x9D\xB1\xE4\xBA\xAC"); },
     "unprintable-character", TCheckSeverity::Warning, "001"},
    {"characters the report fonts lack in a scene description",
     [](TPTSessionData& s) { Walla(s).Clips[0].SceneDescription = QString::fromUtf8("\xE6\x9D\xB1"); },
     "unprintable-character", TCheckSeverity::Warning, "001"},
    {"characters the report fonts lack in a name",
     [](TPTSessionData& s) { Walla(s).Actor = QString::fromUtf8("\xF0\x9F\x98\x80 Crowd"); },
     "unprintable-character", TCheckSeverity::Warning, ""},
    {"accents, Greek and Cyrillic are drawn",
     [](TPTSessionData& s) { Walla(s).Clips[0].Name = QString::fromUtf8("Ça va, Ζωή, Жизнь\tÅse"); }, "",
     TCheckSeverity::Warning, ""},
    {"no font check without PDFs",
     [](TPTSessionData& s) {
         // This single character gives unprintable-character in a cue when PDFs are on, as the
         // rows above show.
         Walla(s).Clips[0].Name = QString::fromUtf8("\xE6\x9D\xB1");
         SwitchPdfsOff();
     },
     "", TCheckSeverity::Warning, ""},
    {"ADR track without an actor", [](TPTSessionData& s) { Track(s, "JOHN").Actor = ""; }, "no-actor",
     TCheckSeverity::Warning, ""},
    {"tag clash",
     [](TPTSessionData& s) {
         // Making the walla track an ADR track brings its tag into the comparison. "jn" differs
         // from JOHN's JN only in letter case.
         Walla(s).IsADRTrack = true;
         Walla(s).Tag = "jn";
         // An ADR track without an actor would add a no-actor finding, and each row expects
         // exactly one.
         Walla(s).Actor = "Crowd";
         Walla(s).CueSeed = 50; // numbers apart from JOHN's
     },
     "tag-clash", TCheckSeverity::Warning, ""},
    {"character clash",
     [](TPTSessionData& s) {
         // "john" differs from JOHN's character only in letter case.
         Walla(s).Character = "john";
         Walla(s).Actor = "Crowd";
     },
     "character-clash", TCheckSeverity::Warning, ""},
    {"unbalanced markup", [](TPTSessionData& s) { Rename(Walla(s).Clips[0], "Oops [P3"); },
     "unbalanced-markup", TCheckSeverity::Warning, "001"},
    {"a tag with two letters swapped", [](TPTSessionData& s) { Rename(Walla(s).Clips[0], "Line [TWB]"); },
     "unknown-tag", TCheckSeverity::Warning, "001",
     "Loopline does not read the tag [TWB]; did you mean [TBW]?"},
    {"a keyword in mixed case", [](TPTSessionData& s) { Rename(Walla(s).Clips[0], "Line [Sup]"); },
     "unknown-tag", TCheckSeverity::Warning, "001", "The tag [Sup] is not read as [SUP]"},
    {"a priority with a blank after it", [](TPTSessionData& s) { Rename(Walla(s).Clips[0], "Line [P2 ]"); },
     "unknown-tag", TCheckSeverity::Warning, "001", "did you mean [P2]?"},
    {"a tag nothing reads", [](TPTSessionData& s) { Rename(Walla(s).Clips[0], "Line [Note]"); },
     "unknown-tag", TCheckSeverity::Warning, "001", "[Note]; it is left out of the cue."},
    {"a muted clip", [](TPTSessionData& s) { Walla(s).Clips[0].Unmuted = false; }, "muted-clip",
     TCheckSeverity::Warning, "001"},
    {"cue numbers equal but for letter case",
     [](TPTSessionData& s) { Walla(s).Clips[0].CustomCue = "jn002"; }, "cue-number-case",
     TCheckSeverity::Warning, "jn002", "differs only in letter case from JN002 (JOHN at"},
    {"a cue text longer than a workbook cell holds",
     [](TPTSessionData& s) { Walla(s).Clips[0].Name = QString(40000, u'x'); }, "text-too-long-for-workbook",
     TCheckSeverity::Error, "001", "The cue's text has 40000 characters", true},
    {"a cue text as long as a workbook cell holds",
     [](TPTSessionData& s) {
         // Exactly 32767 characters, the most the row above allows before the workbook error
         // appears.
         Walla(s).Clips[0].Name = QString(32767, u'x');
         SwitchPdfsOff(); // quicker
     },
     "", TCheckSeverity::Warning, ""},
    {"a session note too long for its cell with its label",
     [](TPTSessionData& s) { s.Info.Note = QString(32767 - 7 + 1, u'n'); }, "text-too-long-for-workbook",
     TCheckSeverity::Error, nullptr, "The session note has 32761 characters", true, true},
    {"a session note that fits its cell with its label",
     [](TPTSessionData& s) { s.Info.Note = QString(32767 - 7, u'n'); }, "", TCheckSeverity::Warning, ""},
    {"no usable frame rate", [](TPTSessionData& s) { s.Info.FrameRate = 0; }, "unusable-frame-rate",
     TCheckSeverity::Error, nullptr, "the MIDI files and the backup cannot be written", true, true},
    {"no usable frame rate without MIDI files or backup",
     [](TPTSessionData& s) {
         // With no frame rate, only the MIDI files and the JSON backup cannot be written. Turning
         // both off leaves the export with nothing to fail on, so no finding is expected.
         s.Info.FrameRate = 0;
         Prefs().ExportMIDIFiles.SetValue(false);
         Prefs().ExportJSONFile.SetValue(false);
     },
     "", TCheckSeverity::Warning, ""},
};

// TExportTest supplies the session and the output folder `out`, and WithParamInterface hands each
// row of Cases to the test as GetParam().
class TCheckCaseTest : public TExportTest, public ::testing::WithParamInterface<TCase> {};

// Each case changes one thing of a clean session: the checker finds exactly that, and calls it
// an error exactly when the export of the session cannot be written.
TEST_P(TCheckCaseTest, FindsExactlyItsFindingAndAgreesWithTheExport) {
    // Each row runs in a fresh test, so the changes and preference settings of one row are made on
    // a newly filled session.
    const TCase& c = GetParam();
    FillFixture(session);
    c.change(session);
    session.FindClashes(); // as loading does
    // The empty filter keeps every priority, so the check sees every cue the export will write.
    const QList<TCheckFinding> findings = CheckSession(session, {});

    TQuietHost host;
    // The export runs on the same changed session and must fail exactly when the row says so. The
    // checker must report an error exactly when the export failed, and only a warning otherwise.
    bool failed = false;
    try {
        ExportSession(session, out, {}, host);
    } catch (const ELooplineError& e) {
        failed = true;
        // Prints the export's message when a failure was not expected.
        EXPECT_TRUE(c.exportFails) << e.Message.toStdString();
    }
    EXPECT_EQ(failed, c.exportFails);
    EXPECT_EQ(CheckErrorCount(findings) > 0, failed);

    // For rows that expect nothing, every finding is reported as a failure, with its code and
    // text.
    if (!*c.code) {
        for (const auto& f : findings)
            ADD_FAILURE() << f.Code.toStdString() << ": " << f.Text.toStdString();
        return;
    }
    // Stops here if the count is wrong, and shows the first code to explain the failure.
    ASSERT_EQ(findings.size(), 1) << (findings.isEmpty() ? "" : findings[0].Code.toStdString());
    const TCheckFinding& f = findings[0];
    EXPECT_EQ(f.Code, QLatin1String(c.code)) << f.Text.toStdString();
    EXPECT_EQ(f.Severity, c.severity);
    // A null cue number skips this check, whereas "" demands that the finding carry no cue number.
    if (c.cueNumber) {
        EXPECT_EQ(f.CueNumber, QLatin1String(c.cueNumber));
    }
    EXPECT_TRUE(f.Text.contains(QString::fromUtf8(c.text))) << f.Text.toStdString();
    // Session-wide findings point at no track (-1) and name no character.
    if (c.aboutSession) {
        EXPECT_EQ(f.Track, -1);
        EXPECT_TRUE(f.Character.isEmpty());
        return;
    }
    // The finding's track is the session track it came from.
    ASSERT_GE(f.Track, 0);
    EXPECT_EQ(session.Tracks[f.Track].Character, f.Character);
    // Clip indexes the model's clip list, and that clip's CueNumber must be the number the finding
    // reports.
    if (!f.CueNumber.isEmpty()) {
        ASSERT_GE(f.Clip, 0);
        EXPECT_EQ(session.Tracks[f.Track].Clips[f.Clip].CueNumber, f.CueNumber);
    }
}

// gtest accepts only letters, digits and underscores in names. For example, "a cue number of 80
// digits fits" becomes a_cue_number_of_80_digits_fits.
INSTANTIATE_TEST_SUITE_P(Codes, TCheckCaseTest, ::testing::ValuesIn(Cases), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.name);
    n.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    return n.toStdString();
});

using TCheckTest = TExportTest;

// Checks that the checker sees only what the priority filter and the track selection let through.
TEST_F(TCheckTest, RunsOnTheFilteredSelectedLists) {
    FillFixture(session);
    // JN002 twice; the first of them has priority 0.
    Track(session, "JOHN").Clips[2].CustomCue = "002";
    // The first of the two JN002 cues has priority 0, so a minimum of 1 leaves it out and hides
    // the duplicate.
    ASSERT_EQ(Track(session, "JOHN").Clips[1].Priority, 0);
    TExportFilter filter;
    filter.MinPriority = 1;
    // What the minimum leaves out is told first, about the session.
    const auto leftOut = [&] {
        QList<TCheckFinding> findings = CheckSession(session, filter);
        EXPECT_FALSE(findings.isEmpty());
        // Returns early so that findings[0] is never read from an empty list.
        if (findings.isEmpty()) return findings;
        EXPECT_EQ(findings[0].Code, "left-out-by-priority");
        EXPECT_EQ(findings[0].Track, -1);
        EXPECT_EQ(findings[0].Text,
                  QString("The priority filter (priority 1 and above) leaves %1 cue(s) out of the "
                          "export.")
                      .arg(CuesLeftOutByPriority(session, filter)));
        findings.removeFirst();
        return findings;
    };
    QList<TCheckFinding> findings = leftOut();
    EXPECT_TRUE(findings.isEmpty()) << findings.value(0).Text.toStdString();

    // Now both JN002 cues pass the filter, so the duplicate is reported after the left-out
    // finding.
    Track(session, "JOHN").Clips[1].Priority = 5;
    findings = leftOut();
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].Code, "duplicate-cue-number");

    // Excluding track 0 removes both JN002 cues. Cues on the remaining tracks are still left out,
    // so the lambda still finds its first finding.
    session.SetIncluded(0, false); // JOHN
    EXPECT_TRUE(leftOut().isEmpty());
}

// Negative priorities must survive the default filter, and a minimum must leave out exactly what
// it counts.
TEST_F(TCheckTest, AllPrioritiesKeepsNegativePrioritiesAndAMinimumCountsWhatItLeavesOut) {
    FillFixture(session);
    TTrackData& john = Track(session, "JOHN");
    john.Clips[0].Priority = -1;
    john.Clips[1].Priority = -2;
    john.Clips[2].Priority = 3;
    const qsizetype johnCues = john.Clips.size();
    TExportFilter all;
    // The default filter leaves nothing out, and JOHN's export list keeps all its clips, including
    // those at -1 and -2.
    PrepareExportLists(session, all);
    EXPECT_EQ(CuesLeftOutByPriority(session, all), 0);
    for (const TExportTrack& e : session.ExportTracks)
        if (e.Character == "JOHN") EXPECT_EQ(e.Clips.size(), johnCues);
    TExportFilter one;
    one.MinPriority = 1;
    PrepareExportLists(session, one);
    // Counts only non-marker clips on included tracks, adding 0 or 1 for each. With JOHN at -1, -2
    // and 3, the first two fall below a minimum of 1.
    int32_t kept = 0, below = 0;
    for (const TTrackData& t : session.Tracks)
        if (t.Included)
            for (const TClipData& c : t.Clips)
                (c.Priority >= 1 ? kept : below) += !c.IsMarker;
    // At least two cues must fall below the minimum, so the count comparison proves something.
    ASSERT_GE(below, 2);
    EXPECT_EQ(CuesLeftOutByPriority(session, one), below);
    int32_t listed = 0;
    for (const TExportTrack& e : session.ExportTracks)
        for (const TClipData& c : e.Clips)
            listed += !c.IsMarker;
    // Every non-marker clip that meets the minimum must appear in the export lists, and no other.
    EXPECT_EQ(listed, kept);
}

// The checker rebuilds only the track lists, and they must match the full preparation under the
// same sort preferences and filter.
TEST_F(TCheckTest, TheCheckBuildsTheCharacterListAsTheExportDoes) {
    FillFixture(session);
    Prefs().CueSorting.SetValue(DescendingPriority);
    Prefs().TrackSort.SetValue(ActorName);
    TExportFilter filter;
    filter.MinPriority = 1;
    PrepareExportLists(session, filter);
    // Records each listed clip's address, so the rebuilt lists must refer to the same clips in the
    // same order, not just to equal ones.
    QList<QList<const TClipData*>> exported;
    for (const TExportTrack& e : session.ExportTracks) {
        exported.append(QList<const TClipData*>());
        for (const TClipData& c : e.Clips)
            exported.last().append(&c);
    }
    // The timeline must be filled here, or its emptiness after PrepareExportTracks would prove
    // nothing.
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

// Findings are ordered as the export orders characters and cues, but their Track and Clip indexes
// point into the model.
TEST_F(TCheckTest, FindingsPointAtTheirTrackAndCueWhateverTheOrder) {
    FillFixture(session);
    Walla(session).Actor = "Crowd";
    // An empty name on the walla's first clip gives empty-text, and "Crowd" keeps the walla track
    // from a no-actor finding.
    Walla(session).Clips[0].Name = "";
    Track(session, "MR. O'NEIL").Actor = "";
    Track(session, "JOHN").Clips[1].Name = "";   // priority 0: last in descending priority
    Track(session, "JOHN").Clips[1].TBW = false; // a line to be written may be empty
    Prefs().TrackSort.SetValue(ActorName);       // Crowd, JOHN's Jane Doe, then O'NEIL's ""
    Prefs().CueSorting.SetValue(DescendingPriority);
    const QList<TCheckFinding> findings = CheckSession(session, {});
    ASSERT_EQ(findings.size(), 3);
    // Grouped by character in export order.
    EXPECT_EQ(findings[0].Code, "no-actor");
    // MR. O'NEIL is model track 1. Its finding concerns the track, so Clip is -1.
    EXPECT_EQ(findings[0].Track, 1);
    EXPECT_EQ(findings[0].Clip, -1);
    EXPECT_EQ(findings[1].Code, "empty-text");
    EXPECT_EQ(findings[1].Track, 2);
    EXPECT_EQ(findings[1].Clip, 0);
    EXPECT_EQ(findings[2].Code, "empty-text");
    // JOHN is model track 0. The flagged clip is model index 1, even though descending priority
    // lists it last.
    EXPECT_EQ(findings[2].Track, 0);
    EXPECT_EQ(findings[2].Clip, 1);
    EXPECT_EQ(findings[2].CueNumber, "JN002");
}

// The lists were built before the renumbering, and CheckExportLists reads them as they are, so the
// changed CueNumber values are what it compares.
TEST_F(TCheckTest, EveryLaterUseOfACueNumberNamesTheFirst) {
    FillFixture(session);
    PrepareExportLists(session, {});
    // The lists show the model's clips: number three of them alike after numbering.
    session.Tracks[0].Clips[0].CueNumber = "JN002"; // JOHN's first cue, 01:00:10:00
    session.Tracks[1].Clips[0].CueNumber = "JN002"; // O'NEIL
    const QList<TCheckFinding> findings = CheckExportLists(session);
    // Three clips share JN002 but only two findings appear. The first use is not flagged; it is
    // the one each later use names.
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].Character, "JOHN");
    EXPECT_EQ(findings[0].Clip, 1);
    EXPECT_EQ(findings[1].Character, "MR. O'NEIL");
    for (const TCheckFinding& f : findings)
        EXPECT_EQ(f.Text, "Cue number JN002 is also used by JN002 (JOHN at 01:00:10:00).");
}

TEST_F(TCheckTest, UnprintableCharactersAreNamed) {
    FillFixture(session);
    // The first character appears twice in the note, yet the finding names it once. The distinct
    // characters appear in the order they first occur, with no entry for the spaces.
    Walla(session).Clips[0].Note =
        QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC \xE6\x9D\xB1 \xF0\x9F\x98\x80");
    const QList<TCheckFinding> findings = CheckSession(session, {});
    ASSERT_EQ(findings.size(), 1);
    // The last character is a surrogate pair in UTF-16, and it is named as one code point,
    // U+1F600.
    EXPECT_TRUE(findings[0].Text.contains(
        QString::fromUtf8(": \xE6\x9D\xB1 (U+6771), \xE4\xBA\xAC (U+4EAC), \xF0\x9F\x98\x80 (U+1F600);")))
        << findings[0].Text.toStdString();
}

// Within one character, the error is listed before the warning, even though no-actor is about the
// track and the error is about a cue.
TEST_F(TCheckTest, ErrorsComeFirstWithinACharacter) {
    FillFixture(session);
    TTrackData& john = Track(session, "JOHN");
    john.Actor = "";
    john.Clips[1].Name = QString(40000, u'x');
    const QList<TCheckFinding> findings = CheckSession(session, {});
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].Code, "text-too-long-for-workbook");
    EXPECT_EQ(findings[1].Code, "no-actor");
}

TEST_F(TCheckTest, CuesAtTheSameTimeShareOneStreamer) {
    FillFixture(session);
    TTrackData& john = Track(session, "JOHN");
    // A copy of JOHN's first cue, made an alternate with AltChar 'A' and inserted right after it,
    // so both start at the same time.
    TClipData alt = john.Clips[0];
    alt.AltChar = u'A';
    john.Clips.insert(1, alt);
    // Two cues at the same time share one streamer, so there is no no-streamer finding for the
    // alternate.
    EXPECT_TRUE(CheckSession(session, {}).isEmpty());
    // The writer still gives the alternate no note of its own.
    const TMidiCueTimings t = MidiCueTimings(session, 0);
    ASSERT_EQ(session.ExportTracks[0].Clips[1].AltChar, u'A');
    EXPECT_TRUE(t.Cues[0].Streamer);
    EXPECT_FALSE(t.Cues[1].Streamer);
    // The alternate's streamer is suppressed by cue 0, the one it shares a start with.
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
    // Keyed by the most recent track-name event, so note-ons before any name fall under the empty
    // name.
    QMap<QString, QList<int64_t>> noteOns;
    // A marker text seen twice keeps only its last tick. The test relies on cue numbers being
    // distinct.
    QMap<QString, int64_t> markers;
};

// Skips the 14-byte header chunk and walks each MTrk chunk, using the big-endian length after the
// tag. It stops at the first chunk that is not a track.
TMidiTimes ReadTimes(const QByteArray& file) {
    TMidiTimes r;
    qsizetype at = 14; // the header chunk
    while (at + 8 <= file.size() && file.mid(at, 4) == "MTrk") {
        const qsizetype size = qsizetype(qFromBigEndian<uint32_t>(file.constData() + at + 4));
        const QByteArray d = file.mid(at + 8, size);
        at += 8 + size;
        QString name;
        // Delta times add up from zero again in every track, giving absolute ticks.
        int64_t tick = 0;
        for (qsizetype i = 0; i < d.size();) {
            tick += ReadVLQ(d, i);
            const uint8_t status = uint8_t(d[i++]);
            if (status == 0xFF) {
                const uint8_t type = uint8_t(d[i++]);
                const qsizetype n = ReadVLQ(d, i);
                const QString text = QString::fromLatin1(d.mid(i, n));
                // Meta event 0x03 is a track name, and 0x06 is a marker.
                if (type == 0x03) name = text;
                if (type == 0x06) r.markers[text] = tick;
                i += n;
            } else if (status == 0xF0) {
                // A SysEx event is skipped by its length.
                i += ReadVLQ(d, i);
            } else {
                // Every other event is read as a channel message with two data bytes. Note-ons
                // (0x9n) are recorded under the current track name.
                if ((status & 0xF0) == 0x90) r.noteOns[name].append(tick);
                i += 2;
            }
        }
    }
    return r;
}

// The warnings must name exactly the cues whose streamer or count-off note is missing from the
// MIDI file the export writes for the track.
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
    // With seed 1, the ten cues number AN001 to AN010 in start order, as the expected sets below
    // show.
    t.CueSeed = 1;
    // Streamers start 50 frames ahead and last 3; the two beeps start 32 frames ahead and the
    // count-off lasts 20 frames.
    for (const char* start : {"01:00:01:00", "01:00:10:00", "01:00:10:02", "01:00:10:03", "01:00:10:24",
                              "01:00:20:00", "01:00:20:05", "01:00:21:00", "01:00:21:19", "01:00:21:20"}) {
        // Start and end are the same, so each cue is a single point and no cue overlaps another.
        TClipData c = Cue(t.Name, t.Character, start, start, "line");
        t.Clips.append(c);
    }
    // The first supplementary streamer holds the track over the next cue and the second line.
    t.Clips[5].SuppCues = {"01:00:20:03", "01:00:20:04"};
    session.Tracks = {t};

    const QList<TCheckFinding> findings = CheckSession(session, {});
    QSet<QString> noStreamer, noCountOff;
    for (const TCheckFinding& f : findings) {
        if (f.Code == "no-streamer")
            noStreamer.insert(f.CueNumber);
        else if (f.Code == "dropped-supplementary-streamer")
            EXPECT_EQ(f.CueNumber + ": " + f.Text,
                      "AN006: The MIDI file gives the supplementary line at 01:00:20:04 no streamer: the "
                      "streamer before it is still running.");
        else if (f.Code == "no-count-off")
            noCountOff.insert(f.CueNumber);
        else
            ADD_FAILURE() << f.Code.toStdString();
    }
    // AN001 at 01:00:01:00 is 25 frames past the session start, too close for a streamer 50 frames
    // ahead. AN003 is 2 frames after AN002, inside its 3-frame streamer. AN007 is 1 frame after
    // the supplementary streamer at 20:04, and AN010 is 1 frame after AN009.
    EXPECT_EQ(noStreamer, QSet<QString>({"AN001", "AN003", "AN007", "AN010"}));
    // Counting frames from the hour, AN008 at 525 has its count-off from 493 to 513. AN009 at 544
    // would start it at 512, which is too soon, while AN010 at 545 starts at 513 and fits.
    EXPECT_EQ(noCountOff, QSet<QString>({"AN001", "AN003", "AN004", "AN007", "AN009"}));

    const QString folder = out + "/Timing";
    WriteMidiFiles(session, folder);
    // Reads back the MIDI file of track 0, the only track.
    const TMidiTimes m = ReadTimes(ReadAll(TrackReportPath(session, folder + "/MIDI", ".mid", 0)));
    // Every cue writes one marker, so the marker ticks stand for the cue starts.
    ASSERT_EQ(m.markers.size(), t.Clips.size());
    const QList<int64_t> streamers = m.noteOns.value("Streamers");
    const QList<int64_t> beeps = m.noteOns.value("Count Off");
    ASSERT_FALSE(streamers.isEmpty());
    ASSERT_FALSE(beeps.isEmpty());
    constexpr int64_t TicksPerFrame = 768; // at 25 fps
    for (auto it = m.markers.begin(); it != m.markers.end(); ++it) {
        // A cue has its streamer when a streamer note-on falls exactly 50 frames before its
        // marker, and its count-off when a beep falls exactly 32 frames before.
        const bool streamer = streamers.contains(it.value() - 50 * TicksPerFrame);
        const bool countOff = beeps.contains(it.value() - 32 * TicksPerFrame);
        EXPECT_EQ(streamer, !noStreamer.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(countOff, !noCountOff.contains(it.key())) << it.key().toStdString();
    }
    // The supplementary line 3 frames after AN006 has its streamer, the one 4 frames after has none.
    const int64_t an006 = m.markers.value("AN006") - 50 * TicksPerFrame;
    EXPECT_TRUE(streamers.contains(an006 + 3 * TicksPerFrame));
    EXPECT_FALSE(streamers.contains(an006 + 4 * TicksPerFrame));
}

} // namespace
