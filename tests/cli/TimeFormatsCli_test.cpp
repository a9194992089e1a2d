// loopline-cli on sessions whose times are not timecode, and the priority filter's minimum.
#include "common/TestSupport.h"
#include "importers/SessionTextFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString FeetFrames =
    QStringLiteral(LOOPLINE_TEST_DATA
                   "/third_party/sessioninfo/SessionText_TimeFormats_FeetFrames_ShowSubframes_PT2022.9.txt");

class TTimeFormatsCliTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    TCliRun Cli(const QStringList& args) const {
        return RunCli(QStringList(args) << "--settings" << tmp.path() + "/p.ini");
    }
    QTemporaryDir tmp;
};

TEST_F(TTimeFormatsCliTest, FeetFramesTakeTheRateFromTheOptionOrThePreference) {
    TCliRun r = Cli({"inspect", FeetFrames, "--quiet"});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_TRUE(r.Err.contains("--feet-frames-rate 23.976|24|25")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("Feet+Frames rate (23.976, 24 or 25)")) << r.Err.toStdString();
    for (const QStringList& rate :
         {QStringList{"--feet-frames-rate", "24"}, QStringList{"--pref", "Feet+Frames Rate=24"}}) {
        r = Cli(QStringList{"inspect", FeetFrames, "--quiet"} + rate);
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.contains("\nTimes:      converted from Feet+Frames at 24 fps\n"))
            << r.Out.toStdString();
        EXPECT_TRUE(r.Out.contains("23:57:25:00 23:57:38:08")) << r.Out.toStdString();
    }
    r = Cli({"inspect", FeetFrames, "--feet-frames-rate", "30"});
    EXPECT_EQ(r.Exit, 64);
    EXPECT_TRUE(r.Err.contains("--feet-frames-rate needs 23.976, 24 or 25, got \"30\""))
        << r.Err.toStdString();
    // The option is given in the help.
    EXPECT_TRUE(Cli({"--help"}).Out.contains("--feet-frames-rate 23.976|24|25"));
}

// The text of every file of an export folder that names cues: PDFs by their text, workbooks by
// their strings.
QMap<QString, QString> ReportTexts(const QString& folder) {
    QMap<QString, QString> texts;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QProcess p;
        if (path.endsWith(".pdf"))
            p.start("pdftotext", {path, "-"});
        else if (path.endsWith(".xlsx"))
            p.start("unzip", {"-p", path, "xl/sharedStrings.xml"});
        else if (path.endsWith(".txt") || path.endsWith(".edl") || path.endsWith(".json"))
            p.start("cat", {path});
        else
            continue;
        p.waitForFinished(60000);
        texts.insert(QDir(folder).relativeFilePath(path), QString::fromUtf8(p.readAllStandardOutput()));
    }
    return texts;
}

TEST_F(TTimeFormatsCliTest, AllPrioritiesMeansAllAndAMinimumSaysWhatItLeavesOut) {
    const QString session =
        WriteFile(tmp.path(), "priorities.txt",
                  SessionText({{"Bob [B] {Al}",
                                {ClipRow("Highest line [P3]", "10:00:00:00", "10:00:02:00"),
                                 ClipRow("Lowly line [P-1]", "10:00:04:00", "10:00:06:00"),
                                 ClipRow("Lowest line [P-2]", "10:00:08:00", "10:00:10:00")}}}));
    const QStringList writers = {"--pref", "Export track EDL file=1", "--pref", "Generate MIDI Text Cues=1"};
    TCliRun r = Cli(QStringList{"export", session, "--out", tmp.path() + "/all", "--quiet"} + writers);
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QMap<QString, QString> all = ReportTexts(tmp.path() + "/all");
    int naming = 0;
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it.value().contains("Highest line")) {
            ++naming;
            EXPECT_TRUE(it.value().contains("Lowly line")) << it.key().toStdString();
            EXPECT_TRUE(it.value().contains("Lowest line")) << it.key().toStdString();
        }
    EXPECT_GE(naming, 8); // PDFs, workbooks, text lists, the EDL, the backup

    r = Cli(QStringList{"export", session, "--out", tmp.path() + "/one", "--quiet", "--min-priority", "1"} +
            writers);
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QMap<QString, QString> one = ReportTexts(tmp.path() + "/one");
    naming = 0;
    for (auto it = one.begin(); it != one.end(); ++it) {
        if (it.key().endsWith(".json")) continue; // the backup keeps the whole session
        naming += it.value().contains("Highest line");
        EXPECT_FALSE(it.value().contains("Lowly line")) << it.key().toStdString();
        EXPECT_FALSE(it.value().contains("Lowest line")) << it.key().toStdString();
    }
    EXPECT_GE(naming, 7);

    r = Cli({"check", session, "--quiet", "--min-priority", "1"});
    EXPECT_EQ(r.Exit, 0) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("left-out-by-priority")) << r.Out.toStdString();
    EXPECT_TRUE(
        r.Out.contains("The priority filter (priority 1 and above) leaves 2 cue(s) out of the export."))
        << r.Out.toStdString();
    r = Cli({"check", session, "--quiet"});
    EXPECT_FALSE(r.Out.contains("left-out-by-priority")) << r.Out.toStdString();
}
} // namespace
