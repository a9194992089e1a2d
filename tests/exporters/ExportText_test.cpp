/*
 * Checks the tab-separated reports the text exporter writes. Each character track gets a file of
 * its own, with a copy in that character's grouped folder, alongside ADR master lists in character
 * and timecode order and music lists in track and timecode order. Each run first prepares the
 * export lists with a filter and only then builds a TTextExport on the session, which both writers
 * then use. Expected bytes are built from a shared header and column-title lines and passed
 * through Bom, while the legacy code page test expects bytes with no mark. Further tests cover the
 * hide preferences, a filter that passes nothing, minutes and seconds rounding, and a failed
 * write.
 */
#include "CodePage.h"
#include "ExportFixture.h"
#include "ExportLists.h"
#include "ExportText.h"
#include "LooplineError.h"
#include "StringUtils.h"

namespace {
// The header that every master and music list starts with, filled from the fixture's session info.
const QByteArray Header = "Title: Night Run\n"
                          "Episode: 101\n"
                          "Director: Ann Lee\n"
                          "Supervisor: Sam Poe\n\n"
                          "START TIMECODE: 01:00:00:00\n"
                          "TIMECODE FORMAT: 25 Frame\n";
// Column titles of each ADR section; the timecode-order list puts a TRACK/CHAR column before them.
const QByteArray AdrTitles = "CUE:\tSTART:\t\tEND:\t\tTEXT:\n";
// Column titles of each music section; the timecode-order list puts a TRACK column before them.
const QByteArray MusicTitles = "START:\t\tEND:\t\tSOURCE:\t\tDUR:\t\tMM:SS:\tCLIP:\n";
// Report paths below out. Each ends in the report prefix and a space, and the list name follows.
const QString Master = "/MASTER SUMMARY TBW ADD FLAG/Night Run EP_101 ";
const QString Music = "/MUSIC/Night Run EP_101 ";
} // namespace

class TTextExportTest : public TExportTest {
  protected:
    // Preparation runs before the writer is built, as in a real export. Both writers always run,
    // so any test can read any report.
    void Export(const TExportFilter& filter = {}) {
        PrepareExportLists(session, filter);
        TTextExport writer(session);
        writer.WriteADRTextFiles(out);
        writer.WriteMusicTextFiles(out);
    }
};

TEST_F(TTextExportTest, PerCharacterFilesAndGroupedCopies) {
    FillFixture(session);
    Export();
    // JOHN's rows are not sorted by timecode: JN003 at 01:00:05 comes last. The [SUP] rows have a
    // cue of four blanks and an end equal to their start.
    const QByteArray john = "JOHN\tJN001\t01:00:10:00\t01:00:12:05\tWhere were you.L\n"
                            "JOHN\tJN002\t01:02:00:00\t01:02:03:00\tNot again\n"
                            "[SUP]\t    \t01:02:05:00\t01:02:05:00\t\n"
                            "[SUP]\t    \t01:02:09:10\t01:02:09:10\t\n"
                            "JOHN\tJN003\t01:00:05:00\t01:00:06:12\tRun-02\n";
    EXPECT_EQ(ReadAll(out + "/TEXT/Night Run EP_101 Jane Doe (JOHN) .txt"), Bom(john));
    EXPECT_EQ(
        ReadAll(
            out +
            "/GROUPED BY CHARACTER/Night Run EP_101 Jane Doe (JOHN)/Night Run EP_101 Jane Doe (JOHN) .txt"),
        Bom(john));
    // Character cleaned and without blanks, cue number without blanks, text as it is.
    const QByteArray oneil = "MR.O_NEIL\tON5A\t01:00:07:00\t01:00:08:00\tHey: you/there\n";
    EXPECT_EQ(ReadAll(out + "/TEXT/Night Run EP_101 Bob Roe (MR. O_NEIL) .txt"), Bom(oneil));
    EXPECT_EQ(ReadAll(out + "/GROUPED BY CHARACTER/Night Run EP_101 Bob Roe (MR. O_NEIL)/Night Run EP_101 "
                            "Bob Roe (MR. O_NEIL) .txt"),
              Bom(oneil));
    // No character: the track name stands in the first column.
    EXPECT_EQ(ReadAll(out + "/TEXT/Night Run EP_101  () .txt"),
              Bom("Walla\t001\t01:00:30:00\t01:00:40:00\tcrowd\n"));
    // Exactly the three tracks above get a file.
    EXPECT_EQ(QDir(out + "/TEXT").entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(QFile::exists(out + "/TEXT/Night Run EP_101 Nobody (OFF) .txt"));
}

// The character-order list gives each character a block with name, code and actor, and its cues
// keep their blank ("ON5 A"), unlike the per-character files. The track with no character gets a
// block with empty fields. The timecode-order list is a single block with empty fields and rows
// sorted by start.
TEST_F(TTextExportTest, MasterListsInCharacterAndTimecodeOrder) {
    FillFixture(session);
    Export();
    EXPECT_EQ(ReadAll(out + Master + "ADR LIST CHARACTER ORDER.txt"),
              Bom(Header + "\nCHARACTER NAME:\tJOHN\nCHARACTER CODE:\tJN\nACTOR NAME:\tJane Doe\n" +
                  AdrTitles +
                  "JN001\t01:00:10:00\t01:00:12:05\tWhere were you.L\n"
                  "JN002\t01:02:00:00\t01:02:03:00\tNot again\n"
                  "JN003\t01:00:05:00\t01:00:06:12\tRun-02\n"
                  "\nCHARACTER NAME:\tMR. O'NEIL\nCHARACTER CODE:\tON\nACTOR NAME:\tBob Roe\n" +
                  AdrTitles + "ON5 A\t01:00:07:00\t01:00:08:00\tHey: you/there\n" +
                  "\nCHARACTER NAME:\t\nCHARACTER CODE:\t\nACTOR NAME:\t\n" + AdrTitles +
                  "001\t01:00:30:00\t01:00:40:00\tcrowd\n"));
    EXPECT_EQ(ReadAll(out + Master + "ADR LIST TIMECODE ORDER.txt"),
              Bom(Header + "\nCHARACTER NAME:\t\nCHARACTER CODE:\t\nACTOR NAME:\t\n" + "TRACK/CHAR:\t" +
                  AdrTitles +
                  "JOHN\tJN003\t01:00:05:00\t01:00:06:12\tRun-02\n"
                  "MR. O'NEIL\tON5 A\t01:00:07:00\t01:00:08:00\tHey: you/there\n"
                  "JOHN\tJN001\t01:00:10:00\t01:00:12:05\tWhere were you.L\n"
                  "Walla\t001\t01:00:30:00\t01:00:40:00\tcrowd\n"
                  "JOHN\tJN002\t01:02:00:00\t01:02:03:00\tNot again\n"));
}

// A music section is titled with character, code in brackets and actor, or with the track name
// when there is no character. The duration is end less start. MM:SS rounds that duration up, so
// 00:00:02:05 shows as 00:03. The source column keeps each clip's own value, such as 00:10:00:00
// for JN001.
TEST_F(TTextExportTest, MusicListsInTrackAndTimecodeOrder) {
    FillFixture(session);
    Export();
    EXPECT_EQ(ReadAll(out + Music + "MUSIC LIST TRACK ORDER.txt"),
              Bom(Header + "\nTRACK NAME:\tJOHN [JN] Jane Doe\nCOMMENTS:\tlead\n" + MusicTitles +
                  "01:00:10:00\t01:00:12:05\t00:10:00:00\t00:00:02:05\t00:03\tWhere were you.L\n"
                  "01:02:00:00\t01:02:03:00\t00:00:00:00\t00:00:03:00\t00:03\tNot again\n"
                  "01:00:05:00\t01:00:06:12\t00:00:00:00\t00:00:01:12\t00:02\tRun-02\n"
                  "\nTRACK NAME:\tMR. O'NEIL [ON] Bob Roe\nCOMMENTS:\t\n" +
                  MusicTitles +
                  "01:00:07:00\t01:00:08:00\t00:00:00:00\t00:00:02:00\t00:02\tHey: you/there\n" +
                  "\nTRACK NAME:\tWalla\nCOMMENTS:\t\n" + MusicTitles +
                  "01:00:30:00\t01:00:40:00\t00:00:00:00\t00:00:10:00\t00:10\tcrowd\n"));
    // The timecode-order music list is one merged section, with a TRACK column before the titles.
    EXPECT_EQ(
        ReadAll(out + Music + "MUSIC LIST TIMECODE ORDER.txt"),
        Bom(Header +
            "\nTRACK NAME:\tMERGED TRACK:\nCOMMENTS:\tTHIS IS A MERGED TRACK OF MULTIPLE PRO TOOLS TRACKS\n" +
            "TRACK:\t" + MusicTitles +
            "JOHN\t01:00:05:00\t01:00:06:12\t00:00:00:00\t00:00:01:12\t00:02\tRun-02\n"
            "MR. O'NEIL\t01:00:07:00\t01:00:08:00\t00:00:00:00\t00:00:02:00\t00:02\tHey: you/there\n"
            "JOHN\t01:00:10:00\t01:00:12:05\t00:10:00:00\t00:00:02:05\t00:03\tWhere were you.L\n"
            "Walla\t01:00:30:00\t01:00:40:00\t00:00:00:00\t00:00:10:00\t00:10\tcrowd\n"
            "JOHN\t01:02:00:00\t01:02:03:00\t00:00:00:00\t00:00:03:00\t00:03\tNot again\n"));
}

// The hiding fixture adds reel and notes to the header and "REEL_2" to the prefix. Its lists drop
// the section blocks and the clip suffixes, so "Run-02" becomes "Run" and "Where were you.L"
// becomes "Where were you".
TEST_F(TTextExportTest, HideOptionsAndSuffixRemoval) {
    FillHidingFixture(session);
    Export();
    const QByteArray header = "Title: Night Run\nEpisode: 101\nReel: 2\nNotes: Temp mix\n\n"
                              "START TIMECODE: 01:00:00:00\nTIMECODE FORMAT: 25 Frame\n";
    const QString prefix = "Night Run EP_101 REEL_2 ";
    EXPECT_EQ(ReadAll(out + "/MASTER SUMMARY TBW ADD FLAG/" + prefix + "ADR LIST CHARACTER ORDER.txt"),
              Bom(header + "JN001\t01:00:10:00\t01:00:12:05\tWhere were you\n"
                           "JN002\t01:02:00:00\t01:02:03:00\tNot again\n"
                           "JN003\t01:00:05:00\t01:00:06:12\tRun\n"
                           "ON5 A\t01:00:07:00\t01:00:08:00\tHey: you/there\n"
                           "001\t01:00:30:00\t01:00:40:00\tcrowd\n"));
    EXPECT_EQ(ReadAll(out + "/MUSIC/" + prefix + "MUSIC LIST TIMECODE ORDER.txt"),
              Bom(header +
                  "JOHN\t01:00:05:00\t01:00:06:12\t00:00:00:00\t00:00:01:12\t00:02\tRun\n"
                  "MR. O'NEIL\t01:00:07:00\t01:00:08:00\t00:00:00:00\t00:00:02:00\t00:02\tHey: you/there\n"
                  "JOHN\t01:00:10:00\t01:00:12:05\t00:10:00:00\t00:00:02:05\t00:03\tWhere were you\n"
                  "Walla\t01:00:30:00\t01:00:40:00\t00:00:00:00\t00:00:10:00\t00:10\tcrowd\n"
                  "JOHN\t01:02:00:00\t01:02:03:00\t00:00:00:00\t00:00:03:00\t00:03\tNot again\n"));
    // Per-character files never lose suffixes.
    EXPECT_TRUE(ReadAll(out + "/TEXT/" + prefix + "Jane Doe (JOHN) .txt").contains("\tWhere were you.L\n"));
}

// A section's track name line and comments line are hidden separately, and hiding the name also
// drops the blank line before the section. With this filter only the Run-02 clip remains, under
// JOHN's section.
TEST_F(TTextExportTest, SectionNameAndCommentsHideIndependently) {
    FillFixture(session);
    Prefs().HideSectionTrackName.SetValue(true);
    Export({9, false, "", false, ""});
    EXPECT_EQ(ReadAll(out + Music + "MUSIC LIST TRACK ORDER.txt"),
              Bom(Header + "COMMENTS:\tlead\n" + MusicTitles +
                  "01:00:05:00\t01:00:06:12\t00:00:00:00\t00:00:01:12\t00:02\tRun-02\n"));
    // The second export into the same folder replaces the track-order list.
    Prefs().HideSectionTrackName.SetValue(false);
    Prefs().HideSectionTrackComments.SetValue(true);
    Export({9, false, "", false, ""});
    EXPECT_EQ(ReadAll(out + Music + "MUSIC LIST TRACK ORDER.txt"),
              Bom(Header + "\nTRACK NAME:\tJOHN [JN] Jane Doe\n" + MusicTitles +
                  "01:00:05:00\t01:00:06:12\t00:00:00:00\t00:00:01:12\t00:02\tRun-02\n"));
}

// When the filter passes nothing, no per-character file is written, yet the master and music lists
// still exist with only their header. The timecode-order ADR list still carries its empty block
// and column titles.
TEST_F(TTextExportTest, NothingPassesTheFilter) {
    FillFixture(session);
    Export({0, false, "", true, "00:00:00:00"});
    EXPECT_TRUE(QDir(out + "/TEXT").entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ReadAll(out + Master + "ADR LIST CHARACTER ORDER.txt"), Bom(Header));
    EXPECT_EQ(
        ReadAll(out + Master + "ADR LIST TIMECODE ORDER.txt"),
        Bom(Header + "\nCHARACTER NAME:\t\nCHARACTER CODE:\t\nACTOR NAME:\t\nTRACK/CHAR:\t" + AdrTitles));
    EXPECT_EQ(ReadAll(out + Music + "MUSIC LIST TRACK ORDER.txt"), Bom(Header));
}

// The legacy code page writes no byte-order mark and turns é and ñ into that page's single bytes.
// Characters outside the page become "?". File names stay Unicode either way.
TEST_F(TTextExportTest, LegacyCodePageHasNoMarkAndQuestionMarksForTheRest) {
    FillFixture(session);
    session.Info.Title = "Café";
    session.Tracks[1].Clips[0].Name = QString::fromUtf8("Señor ★ 🎬");
    Prefs().TextExportFileEncoding.SetValue(1);
    Export();
    // The expected bytes depend on the code page the system reports: one pair for 1252 and another
    // pair otherwise.
    const char e = SystemTextCodePage() == 1252 ? '\xE9' : '\x8E';
    const char n = SystemTextCodePage() == 1252 ? '\xF1' : '\x96';
    const QByteArray file =
        ReadAll(out + "/TEXT/Caf" + QString::fromUtf8("é") + " EP_101 Bob Roe (MR. O_NEIL) .txt");
    // The star and the emoji each become one "?", even though the emoji takes two UTF-16 units.
    EXPECT_EQ(file, QByteArray("MR.O_NEIL\tON5A\t01:00:07:00\t01:00:08:00\tSe") + n + "or ? ?\n");
    EXPECT_TRUE(ReadAll(out + "/MUSIC/Caf" + QString::fromUtf8("é") + " EP_101 MUSIC LIST TRACK ORDER.txt")
                    .startsWith(QByteArray("Title: Caf") + e + "\n"));
}

// Durations become MM:SS, with any leftover frame rounding up to the next second. So 01:05 plus
// one frame gives 01:06, and 01:59:12 gives 02:00. One frame past 59:59 is expected to give 00:00,
// and an empty duration 00:01.
TEST_F(TTextExportTest, MinutesAndSecondsRoundUp) {
    const std::pair<QString, QString> cases[] = {
        {"00:01:05:00", "01:05"}, {"00:01:05:01", "01:06"}, {"00:01:59:12", "02:00"},
        {"00:59:59:01", "00:00"}, {"00:00:00:00", "00:00"}, {"", "00:01"},
    };
    for (const auto& [duration, expected] : cases)
        EXPECT_EQ(TTextExport::MinutesSeconds(duration), expected) << duration.toStdString();
}

// A folder takes the path of the first master list, so writing it throws. The per-character files
// written before it stay, and the timecode-order list after it is never written.
TEST_F(TTextExportTest, UnwritableFileEndsTheOperation) {
    FillFixture(session);
    PrepareExportLists(session, {});
    // A folder where the master list should go.
    QDir().mkpath(out + Master + "ADR LIST CHARACTER ORDER.txt");
    TTextExport writer(session);
    EXPECT_THROW(writer.WriteADRTextFiles(out), ELooplineError);
    EXPECT_EQ(QDir(out + "/TEXT").entryList(QDir::Files).size(), 3); // earlier files stay
    EXPECT_FALSE(QFile::exists(out + Master + "ADR LIST TIMECODE ORDER.txt"));
}
