// loopline-cli check and export --strict, run as processes on the example session. The example
// has one error: an alternate of Owen Price (track 3) ends before it starts.
#include "common/TestSupport.h"
#include "importers/SessionTextFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString Example = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
const QString WithoutOwen = QStringLiteral("1,2,4,5,6,7,8,9,10,11,12");

class TCmdCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    TCliRun Cli(const QStringList& args) const {
        return RunCli(QStringList(args) << "--settings" << tmp.path() + "/p.ini");
    }

    // The example with two characters whose reports would get one file name: an error the export
    // cannot write.
    QString ClashingExample() const {
        QFile f(Example);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray b = f.readAll();
        b.replace("TRACK NAME:\tKid [KD] {Mia Chen}", "TRACK NAME:\tKid? [KD] {Mia Chen}");
        b.replace("TRACK NAME:\tDeckhand [DH]", "TRACK NAME:\tKid: [DH] {Mia Chen}");
        return WriteFile(tmp.path(), "clash.txt", b);
    }

    QTemporaryDir tmp;
};

TEST_F(TCmdCheckTest, ListsFindingsByCharacterAndExitsFiveOnAnError) {
    TCliRun r = Cli({"check", Example, "--quiet"});
    EXPECT_EQ(r.Exit, 0) << "wrong but writable paperwork is a warning";
    QStringList lines = r.Out.split('\n', Qt::SkipEmptyParts);
    const qsizetype owen = lines.indexOf("Owen Price (Daniel Kaye)");
    ASSERT_GE(owen, 0) << r.Out.toStdString();
    EXPECT_TRUE(
        lines[owen + 1].contains(QRegularExpression("^  warning +end-before-start +OP003A +01:00:50:18 +The "
                                                    "cue ends at 01:00:50:16, before it starts\\.$")))
        << lines[owen + 1].toStdString();
    EXPECT_TRUE(lines.contains("Deckhand")) << r.Out.toStdString();
    EXPECT_TRUE(lines.last().startsWith("0 error(s), ")) << lines.last().toStdString();

    r = Cli({"check", ClashingExample(), "--quiet"});
    EXPECT_EQ(r.Exit, 5) << r.Err.toStdString();
    lines = r.Out.split('\n', Qt::SkipEmptyParts);
    const qsizetype kid = lines.indexOf("Kid? (Mia Chen)");
    ASSERT_GE(kid, 0) << r.Out.toStdString();
    EXPECT_TRUE(lines[kid + 1].startsWith("  error   report-name-clash ")) << lines[kid + 1].toStdString();
    EXPECT_TRUE(lines.last().startsWith("1 error(s), ")) << lines.last().toStdString();
}

TEST_F(TCmdCheckTest, JsonHasEveryFindingWithItsTrack) {
    const TCliRun r = Cli({"check", ClashingExample(), "--json", "--quiet"});
    EXPECT_EQ(r.Exit, 5);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.Out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.Out.toStdString();
    const QJsonArray findings = o["Findings"].toArray();
    EXPECT_EQ(o["Errors"].toInt(), 1);
    EXPECT_EQ(o["Warnings"].toInt(), findings.size() - 1);
    QJsonObject late, clash;
    for (const auto& f : findings) {
        if (f.toObject()["Code"] == "end-before-start") late = f.toObject();
        if (f.toObject()["Code"] == "report-name-clash") clash = f.toObject();
    }
    EXPECT_EQ(clash["Severity"].toString(), "error");
    EXPECT_EQ(clash["Character"].toString(), "Kid?");
    EXPECT_EQ(late["Severity"].toString(), "warning");
    EXPECT_EQ(late["Character"].toString(), "Owen Price");
    EXPECT_EQ(late["CueNumber"].toString(), "OP003A");
    EXPECT_EQ(late["StartTC"].toString(), "01:00:50:18");
    EXPECT_EQ(late["Track"].toInt(), 3);
    EXPECT_EQ(late["TrackName"].toString(), "Owen Price [OP] {Daniel Kaye}");
}

TEST_F(TCmdCheckTest, WarningsAloneExitZeroAndTheFilterApplies) {
    TCliRun r = Cli({"check", Example, "--quiet", "--select", WithoutOwen});
    EXPECT_EQ(r.Exit, 0) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("0 error(s), ")) << r.Out.toStdString();
    // The alternate has priority 0: a minimum priority leaves it out.
    r = Cli({"check", Example, "--quiet", "--min-priority", "1"});
    EXPECT_EQ(r.Exit, 0) << r.Out.toStdString();
    r = Cli({"check", Example, "--min-priority", "x"});
    EXPECT_EQ(r.Exit, 64);
}

TEST_F(TCmdCheckTest, StrictExportWritesNothingOnAnError) {
    const QString out = tmp.path() + "/out";
    const TCliRun r = Cli({"export", ClashingExample(), "--out", out, "--strict", "--quiet"});
    EXPECT_EQ(r.Exit, 5);
    EXPECT_TRUE(r.Err.contains("report-name-clash")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("loopline-cli: the checker found errors; nothing was exported"));
    EXPECT_FALSE(QDir(out).exists());
}

TEST_F(TCmdCheckTest, StrictExportGoesAheadWithWarnings) {
    const QString out = tmp.path() + "/out";
    const TCliRun r = Cli({"export", Example, "--out", out, "--strict", "--select", WithoutOwen});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("no-actor")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.trimmed().endsWith("Export completed"));
    EXPECT_TRUE(QDir(out + "/The Last Ferry R2 ADR/MIDI").exists());
}

TEST_F(TCmdCheckTest, HelpDocumentsTheCommandAndExitStatus) {
    const TCliRun r = Cli({"--help"});
    EXPECT_TRUE(r.Out.contains("loopline-cli check   FILE [--json] [--code CODE[,CODE...]]"));
    EXPECT_TRUE(r.Out.contains("5 the checker found an\n  error (check, export --strict)"));
}

} // namespace

// ---- the check against the export, run as a supervisor runs them ----

namespace {
// One session file per case: what check says, and whether export writes the paperwork.
struct TAgreementCase {
    const char* name;
    const char* file;
    QByteArray content;
    const char* code; // a finding check must list
    int checkExit;    // 5 exactly when the export cannot write
    int exportExit;
};

QByteArray TextSession(const QList<TFixtureTrack>& tracks) {
    return SessionText(tracks);
}

const QString Title230 = QString(230, u'T');

QList<TAgreementCase> AgreementCases() {
    const TFixtureTrack bob{"Bob [B] {Al}", {ClipRow("Hello", "10:00:10:00", "10:00:12:00")}};
    return {
        {"a title of 230 characters", "title.txt",
         TextSession({{"[PRODINFO]", {ClipRow("Title=" + Title230, "10:00:00:00", "10:00:01:00")}}, bob}),
         "shortened-file-name", 0, 0},
        {"a bell in a character name", "bell.txt",
         TextSession({{"Bob\aBell [B1] {Al}", {ClipRow("Hello", "10:00:10:00", "10:00:12:00")}}}),
         "control-character", 0, 0},
        {"unbalanced markup", "oops.txt",
         TextSession({{"Bob [B] {Al}", {ClipRow("Oops [P3", "10:00:10:00", "10:00:12:00")}}}),
         "unbalanced-markup", 0, 0},
        {"two characters whose reports clash", "clash.txt",
         TextSession({{"Bob? [B] {Al}", {ClipRow("Hello", "10:00:10:00", "10:00:12:00")}},
                      {"Bob: [C] {Al}", {ClipRow("Hi", "10:00:20:00", "10:00:22:00")}}}),
         "report-name-clash", 5, 1},
        {"a backup without a frame rate", "zero.json",
         R"({"Session Info": {"Session Name": "Zero", "Start TC": "01:00:00:00"}, "Tracks": [{"Track Name":
            "Bob [B] {Al}", "Clips": [{"Name": "Hi", "Start": "01:00:10:00", "End": "01:00:12:00", "State": true}]}]})",
         "unusable-frame-rate", 5, 1},
    };
}
} // namespace

TEST_F(TCmdCheckTest, CheckFindsAnErrorExactlyWhenTheExportCannotWrite) {
    for (const TAgreementCase& c : AgreementCases()) {
        SCOPED_TRACE(c.name);
        const QString file = WriteFile(tmp.path(), c.file, c.content);
        const TCliRun check = Cli({"check", file, "--quiet"});
        EXPECT_EQ(check.Exit, c.checkExit) << check.Out.toStdString() << check.Err.toStdString();
        EXPECT_TRUE(check.Out.contains(QLatin1String(c.code))) << check.Out.toStdString();
        const QString out = tmp.path() + "/out-" + c.file;
        const TCliRun plain = Cli({"export", file, "--out", out, "--quiet"});
        EXPECT_EQ(plain.Exit, c.exportExit) << plain.Err.toStdString();
        // --strict refuses exactly what the plain export could not write, and writes nothing then.
        const QString strictOut = tmp.path() + "/strict-" + c.file;
        const TCliRun strict = Cli({"export", file, "--out", strictOut, "--quiet", "--strict"});
        EXPECT_EQ(strict.Exit, c.checkExit) << strict.Err.toStdString();
        EXPECT_EQ(QDir(strictOut).exists(), c.checkExit == 0);
    }
}

TEST_F(TCmdCheckTest, ControlCharactersAreShownAsCodePoints) {
    const QString file = WriteFile(tmp.path(), "bell.txt", AgreementCases()[1].content);
    const TCliRun r = Cli({"check", file, "--quiet"});
    EXPECT_FALSE(r.Out.contains(u'\a'));
    EXPECT_TRUE(r.Out.contains("Bob<U+0007>Bell (Al)\n")) << r.Out.toStdString();
    EXPECT_TRUE(
        r.Out.contains("The character name \"Bob<U+0007>Bell\" contains a control character (U+0007)"))
        << r.Out.toStdString();
}

TEST_F(TCmdCheckTest, TheSummaryComesFirstAndCodeLimitsTheList) {
    const QString clashing = ClashingExample();
    TCliRun r = Cli({"check", clashing, "--quiet"});
    const QStringList lines = r.Out.split('\n');
    // One line per code with findings, errors first, then a blank line before the list.
    static const QRegularExpression count("^(error  |warning) ([a-z-]+) +([0-9]+)$");
    qsizetype i = 0;
    QMap<QString, int> counted;
    for (; i < lines.size() && count.match(lines[i]).hasMatch(); ++i) {
        const auto m = count.match(lines[i]);
        counted[m.captured(2)] = m.captured(3).toInt();
    }
    ASSERT_GE(i, 2) << r.Out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("error   report-name-clash")) << lines[0].toStdString();
    EXPECT_EQ(lines[i], "");
    EXPECT_EQ(counted["report-name-clash"], 1);
    EXPECT_EQ(counted["end-before-start"], 1);
    // The counts are those of the list below.
    for (auto it = counted.begin(); it != counted.end(); ++it)
        EXPECT_EQ(r.Out.count(QRegularExpression("\n  (error  |warning) " + it.key() + " ")), it.value())
            << it.key().toStdString();

    r = Cli({"check", clashing, "--quiet", "--code", "end-before-start,muted-clip"});
    EXPECT_EQ(r.Exit, 0) << "the error is not among the codes asked for";
    EXPECT_FALSE(r.Out.contains("report-name-clash"));
    EXPECT_TRUE(r.Out.contains("  warning end-before-start")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.trimmed().endsWith("0 error(s), 2 warning(s)")) << r.Out.toStdString();
    r = Cli({"check", clashing, "--quiet", "--code", "report-name-clash", "--json"});
    EXPECT_EQ(r.Exit, 5);
    const QJsonObject o = QJsonDocument::fromJson(r.Out.toUtf8()).object();
    EXPECT_EQ(o["Findings"].toArray().size(), 1);
    r = Cli({"check", Example, "--code", "no-such-code"});
    EXPECT_EQ(r.Exit, 64);
    EXPECT_TRUE(r.Err.contains("--code needs codes the checker gives")) << r.Err.toStdString();
}

TEST_F(TCmdCheckTest, JsonCountsEveryCode) {
    const TCliRun r = Cli({"check", ClashingExample(), "--json", "--quiet"});
    const QJsonObject o = QJsonDocument::fromJson(r.Out.toUtf8()).object();
    QMap<QString, int> listed;
    for (const auto& f : o["Findings"].toArray())
        ++listed[f.toObject()["Code"].toString()];
    const QJsonArray summary = o["Summary"].toArray();
    ASSERT_EQ(summary.size(), listed.size());
    EXPECT_EQ(summary[0].toObject()["Code"].toString(), "report-name-clash");
    EXPECT_EQ(summary[0].toObject()["Severity"].toString(), "error");
    for (const auto& s : summary)
        EXPECT_EQ(s.toObject()["Count"].toInt(), listed[s.toObject()["Code"].toString()])
            << s.toObject()["Code"].toString().toStdString();
}

// The findings on the real sessions of the test data, each looked at: the first cues of a
// session starting at its start get no streamer; the muted clips are muted in the exports; the
// overlaps of RegionPosLimits are real. Nothing else is found.
TEST_F(TCmdCheckTest, FindingsOnTheRealSessions) {
    const QString data = QStringLiteral(LOOPLINE_SOURCE_DIR "/tests/data/third_party/");
    const struct {
        const char* file;
        QMap<QString, int> counts;
    } cases[] = {
        {"ptx/DurationDetectTest.ptx", {}},
        {"ptx/MetadataFields.ptx", {}},
        {"ptx/RegionPosLimits.ptx", {{"overlapping-cues", 2}, {"no-streamer", 2}}},
        {"ptx/RegionTest.ptx", {{"no-streamer", 3}}},
        {"ptx/TempoTimeKeySig.ptx", {{"no-streamer", 2}}},
        {"ptx/TestPTX.ptx", {{"no-streamer", 2}}},
        {"ptx/Untitled32.ptx", {}},
        {"ptx/big_duration_mess.ptx", {}},
        {"sessioninfo/SessionText_ExtendedChars_UTF8Format_PT2023.3.txt", {}},
        {"sessioninfo/SessionText_FPPFinal_23-976fps_DefaultExportOptions_PT2020.3.txt",
         {{"no-streamer", 11}, {"muted-clip", 166}}},
        {"sessioninfo/SessionText_NewLinesAndTabs_DefaultExportOptions_PT2023.6.txt", {}},
        {"sessioninfo/SessionText_OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3.txt",
         {{"muted-clip", 1}}},
        {"sessioninfo/SessionText_MarkerRulersAndTrackMarkers_PT2023.12.txt", {}},
    };
    for (const auto& c : cases) {
        const TCliRun r = Cli({"check", data + c.file, "--json", "--quiet"});
        EXPECT_EQ(r.Exit, 0) << c.file;
        QMap<QString, int> counts;
        for (const auto& s : QJsonDocument::fromJson(r.Out.toUtf8()).object()["Summary"].toArray())
            counts[s.toObject()["Code"].toString()] = s.toObject()["Count"].toInt();
        EXPECT_EQ(counts, c.counts) << c.file;
    }
}
