// loopline-cli with spreadsheet input: the column mapping from the command line.
#include "common/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

struct TRun {
    int status = -1;
    std::string out, err;
};

class CliSpreadsheet : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString list = WriteFile(dir.path(), "cues.csv",
                             "Title: Night Run\n"
                             "Role,Talent,Code,TC In,TC Out,Line,Comment,Take\n"
                             "Bob,Al Smith,BB,01:00:10:00,01:00:12:00,Where were you,quiet,2\n"
                             "Ann,,AN,01:00:20:00,,Hello,,1\n"
                             "Bob,Al Smith,BB,01:00:30:00,01:00:31:00,Later,,1\n");

    TRun Run(const QStringList& args) {
        const TCliRun r = RunCli(args, dir.filePath("settings.ini"));
        return {r.Exit, r.Out.toStdString(), r.Err.toStdString()};
    }
};

TEST_F(CliSpreadsheet, WithoutColumnsListsTheHeaderAndTheProposal) {
    const TRun r = Run({"inspect", list});
    EXPECT_EQ(r.status, 4);
    EXPECT_THAT(r.err, HasSubstr("is a spreadsheet: give its column types with --columns"));
    EXPECT_THAT(r.err,
                HasSubstr("header row 2: Role | Talent | Code | TC In | TC Out | Line | Comment | Take"));
    EXPECT_THAT(r.err,
                HasSubstr("proposed: --columns CHARACTER,ACTOR,TAG,IN-TC,OUT-TC,TEXT,NOTES --header-row 2 "
                          "--frame-rate 24 --start-tc 01:00:00:00"));
    EXPECT_TRUE(r.out.empty());
}

TEST_F(CliSpreadsheet, ColumnsRateAndStartGiveTheSession) {
    const TRun r =
        Run({"inspect", list, "--json", "--columns", "CHARACTER,ACTOR,TAG,IN-TC,OUT-TC,TEXT,notes,-",
             "--frame-rate", "29.97df", "--start-tc", "00:59:58:00"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Spreadsheet: header row 2, 29.97 Drop Frame, start 00:59:58:00"));
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(o["Info"]["TCFormat"].toString(), "29.97 Drop Frame");
    EXPECT_EQ(o["Info"]["StartTC"].toString(), "00:59:58;00"); // drop frame, as Pro Tools writes it
    const QJsonArray tracks = o["Tracks"].toArray();
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0]["Name"].toString(), "Bob [BB] {Al Smith}");
    const QJsonArray bob = tracks[0]["Clips"].toArray();
    ASSERT_EQ(bob.size(), 2);
    EXPECT_EQ(bob[0]["CueNumber"].toString(), "BB001");
    EXPECT_EQ(bob[0]["Name"].toString(), "Where were you");
    EXPECT_EQ(bob[0]["Note"].toString(), "quiet");
    EXPECT_EQ(bob[1]["StartTC"].toString(), "01:00:30;00");
    EXPECT_EQ(tracks[1]["Character"].toString(), "Ann");

    // Fewer types than columns: the rest have none; the text column left out gives empty names.
    const TRun few = Run({"inspect", list, "--json", "--quiet", "--columns", "CHARACTER,-,-,IN-TC"});
    ASSERT_EQ(few.status, 0) << few.err;
    const QJsonArray t =
        QJsonDocument::fromJson(QByteArray::fromStdString(few.out)).object()["Tracks"].toArray();
    EXPECT_EQ(t[0]["Name"].toString(), "Bob []");
    EXPECT_EQ(t[0]["Clips"].toArray().at(0)["Name"].toString(), "");
}

TEST_F(CliSpreadsheet, CueColumnsFillTheCueFields) {
    const TRun r = Run({"inspect", list, "--json", "--quiet", "--columns",
                        "CHARACTER,ACTOR,TAG,IN-TC,OUT-TC,TEXT,NOTES,PRIORITY", "--frame-rate", "25"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray bob = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))
                               .object()["Tracks"]
                               .toArray()
                               .at(0)["Clips"]
                               .toArray();
    ASSERT_EQ(bob.size(), 2);
    EXPECT_EQ(bob[0]["Priority"].toInt(), 2);
    EXPECT_EQ(bob[1]["Priority"].toInt(), 1);
}

TEST_F(CliSpreadsheet, BinaryFileNamedCsvIsUnreadable) {
    const QString bad = WriteFile(dir.path(), "photo.csv", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    const TRun r = Run({"inspect", bad, "--columns", "IN-TC"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("photo.csv"));
    EXPECT_THAT(r.err, HasSubstr("the file is not text: byte 9 is a NUL byte"));
}

TEST_F(CliSpreadsheet, BadTimecodesAreListedAsProblems) {
    const QString bad = WriteFile(dir.path(), "bad.tsv", "Character\tIn\nBob\t01:00:00:00\nBob\t1 pm\n");
    const TRun r = Run({"inspect", bad, "--quiet", "--columns", "CHARACTER,IN-TC", "--frame-rate", "25"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("1 problem(s)"));
    EXPECT_THAT(r.out, HasSubstr("row 3: IN-TC cell B3 is not a timecode"));
}

struct TCase {
    const char* name;
    QStringList extra;
    int status;
    const char* message;
};

class CliSpreadsheetStatus : public CliSpreadsheet, public ::testing::WithParamInterface<TCase> {};

TEST_P(CliSpreadsheetStatus, ExitStatusAndMessage) {
    const TRun r = Run(QStringList{"inspect", list} + GetParam().extra);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSpreadsheetStatus,
    ::testing::Values(
        TCase{"UnknownType", {"--columns", "CHARACTER,WHEN"}, 64, "\"WHEN\" is not a column type"},
        TCase{"NoInTC", {"--columns", "CHARACTER,ACTOR"}, 64, "no column is IN-TC"},
        TCase{"Twice", {"--columns", "IN-TC,IN-TC"}, 64, "more than one column is IN-TC"},
        TCase{"BeyondTheSheet", {"--columns", "-,-,-,IN-TC,-,-,-,-,TEXT"}, 64, "the sheet has 8 columns"},
        TCase{"BadRate", {"--columns", "-,-,-,IN-TC", "--frame-rate", "60"}, 64, "--frame-rate"},
        TCase{"BadStart", {"--columns", "-,-,-,IN-TC", "--start-tc", "noon"}, 64, "--start-tc"},
        TCase{"DroppedStart",
              {"--columns", "-,-,-,IN-TC", "--frame-rate", "29.97df", "--start-tc", "01:01:00:00"},
              64,
              "the start timecode 01:01:00:00: 01:01:00;00 does not exist in 29.97 drop frame"},
        TCase{"StartAfterMidnight",
              {"--columns", "-,-,-,IN-TC", "--start-tc", "24:00:00:00"},
              64,
              "the start timecode 24:00:00:00 has hour 24"},
        TCase{"BadHeaderRow", {"--columns", "-,-,-,IN-TC", "--header-row", "99"}, 64, "--header-row"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSpreadsheet, DamagedWorkbookIsUnreadableAndNamed) {
    const QString bad = WriteFile(dir.path(), "damaged.xlsx", "PK\x03\x04 not really");
    const TRun r = Run({"inspect", bad, "--columns", "IN-TC"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("damaged.xlsx"));
    EXPECT_THAT(r.err, HasSubstr("damaged or truncated"));
}

TEST_F(CliSpreadsheet, ExportWritesTheUsualFolder) {
    const TRun r = Run({"export", list, "--out", dir.filePath("out"), "--quiet", "--columns",
                        "CHARACTER,ACTOR,TAG,IN-TC,OUT-TC,TEXT,NOTES"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size() > 0);
}

} // namespace
