// loopline-cli check and export --strict, run as processes on the example session. The example
// has one error: an alternate of Owen Price (track 3) ends before it starts.
#include "common/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    QTemporaryDir tmp;
};

TEST_F(TCmdCheckTest, ListsFindingsByCharacterAndExitsFiveOnAnError) {
    const TCliRun r = Cli({"check", Example, "--quiet"});
    EXPECT_EQ(r.Exit, 5) << r.Err.toStdString();
    const QStringList lines = r.Out.split('\n', Qt::SkipEmptyParts);
    const qsizetype owen = lines.indexOf("Owen Price (Daniel Kaye)");
    ASSERT_GE(owen, 0) << r.Out.toStdString();
    EXPECT_TRUE(
        lines[owen + 1].contains(QRegularExpression("^  error +end-before-start +OP003A +01:00:50:18 +The "
                                                    "cue ends at 01:00:50:16, before it starts\\.$")))
        << lines[owen + 1].toStdString();
    EXPECT_TRUE(lines.contains("Deckhand")) << r.Out.toStdString();
    EXPECT_TRUE(lines.last().startsWith("1 error(s), ")) << lines.last().toStdString();
}

TEST_F(TCmdCheckTest, JsonHasEveryFindingWithItsTrack) {
    const TCliRun r = Cli({"check", Example, "--json", "--quiet"});
    EXPECT_EQ(r.Exit, 5);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.Out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.Out.toStdString();
    const QJsonArray findings = o["Findings"].toArray();
    EXPECT_EQ(o["Errors"].toInt(), 1);
    EXPECT_EQ(o["Warnings"].toInt(), findings.size() - 1);
    const QJsonObject first = findings[0].toObject();
    EXPECT_EQ(first["Severity"].toString(), "error");
    EXPECT_EQ(first["Code"].toString(), "end-before-start");
    EXPECT_EQ(first["Character"].toString(), "Owen Price");
    EXPECT_EQ(first["CueNumber"].toString(), "OP003A");
    EXPECT_EQ(first["StartTC"].toString(), "01:00:50:18");
    EXPECT_EQ(first["Track"].toInt(), 3);
    EXPECT_EQ(first["TrackName"].toString(), "Owen Price [OP] {Daniel Kaye}");
    bool noActor = false;
    for (const auto& f : findings)
        noActor |= f.toObject()["Code"] == "no-actor" && f.toObject()["Character"] == "Deckhand";
    EXPECT_TRUE(noActor);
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
    const TCliRun r = Cli({"export", Example, "--out", out, "--strict", "--quiet"});
    EXPECT_EQ(r.Exit, 5);
    EXPECT_TRUE(r.Err.contains("end-before-start")) << r.Err.toStdString();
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
    EXPECT_TRUE(r.Out.contains("loopline-cli check   FILE [--json]"));
    EXPECT_TRUE(r.Out.contains("5 the checker found an\n  error (check, export --strict)"));
}

} // namespace
