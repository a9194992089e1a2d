// loopline-cli diff and --keep-numbers, run as processes on the example session and an edited
// copy of it (a line inserted, one removed, one re-worded, one moved, a priority changed, a line
// before a character's first, a character renamed, a track shifted by 12 frames, an actor changed,
// a character added).
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {
const QString Example = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
const QString Edited = QStringLiteral(LOOPLINE_TEST_DATA "/conform/ShortFilm_v2_SessionInfo.txt");
const QString Expected = QStringLiteral(LOOPLINE_TEST_DATA "/conform/ShortFilm_v2_diff");

class TCmdDiffTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    TCliRun Cli(const QStringList& args) const { return RunCli(QStringList(args) << "--settings" << Ini()); }
    QString Ini() const { return tmp.path() + "/p.ini"; }

    QTemporaryDir tmp;
};

TEST_F(TCmdDiffTest, TheEditedCopyGivesTheExpectedChangeListAndExitsSix) {
    const TCliRun text = Cli({"diff", Example, Edited, "--quiet"});
    EXPECT_EQ(text.Exit, 6) << text.Err.toStdString();
    EXPECT_EQ(text.Out, QString::fromUtf8(ReadFileBytes(Expected + ".txt")));
    const TCliRun json = Cli({"diff", Example, Edited, "--json", "--quiet"});
    EXPECT_EQ(json.Exit, 6) << json.Err.toStdString();
    EXPECT_EQ(json.Out, QString::fromUtf8(ReadFileBytes(Expected + ".json")));
}

TEST_F(TCmdDiffTest, NoChangeExitsZero) {
    const TCliRun r = Cli({"diff", Example, Example, "--quiet"});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.endsWith("No changes.\n")) << r.Out.toStdString();
}

TEST_F(TCmdDiffTest, CommandLineAndInputErrors) {
    struct TCase {
        const char* what;
        QStringList args;
        int exit;
        const char* message;
    };
    const QString missing = tmp.path() + "/missing.txt";
    const QString unknown = WriteFile(tmp.path(), "cues.doc", "x");
    const TCase cases[] = {
        {"one file", {"diff", Example}, 64, "diff needs 2 files"},
        {"three files", {"diff", Example, Example, Example}, 64, "unexpected argument"},
        {"the old one missing", {"diff", missing, Example}, 2, "no such file"},
        {"the new one missing", {"diff", Example, missing}, 2, "no such file"},
        {"an unknown format", {"diff", unknown, Example}, 3, "unknown input format"},
        {"keep numbers from a missing file",
         {"export", Example, "--out", tmp.path(), "--keep-numbers", missing},
         2,
         "no such file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TCliRun r = Cli(c.args);
        EXPECT_EQ(r.Exit, c.exit) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(c.message)) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
    }
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// Comparing with a backup leaves the preferences as they were: only the session opened as the
// one worked on gives its reason names.
TEST_F(TCmdDiffTest, AnOlderBackupLeavesThePreferencesAlone) {
    const QString backup = tmp.path() + "/old.json";
    ASSERT_EQ(Cli({"backup", Example, "--out", backup, "--quiet"}).Exit, 0);
    QByteArray text = ReadFileBytes(backup);
    text.replace("\"ADR Reason 1\": \"\"", "\"ADR Reason 1\": \"Muffled\"");
    WriteFile(tmp.path(), "old.json", text);
    EXPECT_EQ(Cli({"diff", backup, Edited, "--quiet"}).Exit, 6);
    EXPECT_TRUE(QSettings(Ini(), QSettings::IniFormat).value("ADRReason1").toString().isEmpty());
}

TEST_F(TCmdDiffTest, ExportKeepingNumbersWritesTheChangeList) {
    const QString out = tmp.path() + "/out";
    const TCliRun r =
        Cli({"export", Edited, "--out", out, "--keep-numbers", Example, "--pref", "Zip Session=false"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("Numbers kept from " + Example + ": 127 unchanged")) << r.Err.toStdString();
    const QString folder = out + "/The Last Ferry R2 ADR";
    const QStringList files = FilesBelow(folder);
    const QString prefix = "The Last Ferry EP_101 REEL_2 CUT_4 VER_B ";
    const QString list = "MASTER SUMMARY TBW ADD FLAG/" + prefix + "CHANGE LIST";
    ASSERT_TRUE(files.contains(list + ".txt")) << files.join('\n').toStdString();
    EXPECT_TRUE(files.contains(list + ".pdf"));
    // One PDF per character with a change, beside its other sheets; none for the others.
    EXPECT_TRUE(files.contains("PDFS CHANGE LIST/" + prefix +
                               QString::fromUtf8("Camille Roux (Hélène Dubois) CHANGE LIST.pdf")));
    EXPECT_TRUE(files.contains("GROUPED BY CHARACTER/" + prefix + "Tom Bergman (Officer Berg)/" + prefix +
                               "Tom Bergman (Officer Berg) CHANGE LIST.pdf"));
    EXPECT_FALSE(files.contains("PDFS CHANGE LIST/" + prefix + "Mia Chen (Kid) CHANGE LIST.pdf"));

    // The text is the change list diff prints, with the conflicts of carrying the annotations over:
    // the priority both versions set.
    const QByteArray bytes = ReadFileBytes(folder + "/" + list + ".txt");
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // UTF-8 with a byte-order mark, as the text lists
    const QString changes = QString::fromUtf8(bytes.mid(3));
    QString expected = QString::fromUtf8(ReadFileBytes(Expected + ".txt"));
    expected.replace("3 track changes\n", "3 track changes, 1 conflict\n")
        .replace("27 unchanged, 1 changed\n", "27 unchanged, 1 changed, 1 conflict\n")
        .replace("priority: 3 -> 4\n",
                 "priority: 3 -> 4 (conflict: both versions set it, the newer one stands)\n");
    EXPECT_EQ(changes, "Title: The Last Ferry\n" + expected);

    // The cue lists carry the old numbers, an inserted line a number between.
    const QByteArray cues =
        ReadFileBytes(folder + "/MASTER SUMMARY TBW ADD FLAG/" + prefix + "ADR LIST CHARACTER ORDER.txt");
    for (const char* number : {"HD001", "HD002A", "HD003", "CN000", "CN001"})
        EXPECT_TRUE(cues.contains(number)) << number;
    EXPECT_FALSE(cues.contains("HD008")); // removed
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", folder + "/" + list + ".pdf", "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* expectedText : {"CHANGE LIST", "All characters", "HD002A", "Wait, I forgot my bag.",
                                     "+24 frames (+00:00:01:00)", "Page 1 of"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(expectedText))) << expectedText << "\n"
                                                                   << pdf.toStdString();
}

TEST_F(TCmdDiffTest, ABackupKeepsTheNumbersTheVersionAndTheRetiredNumbers) {
    // The edited copy numbered against the example, saved and reopened: the same numbers, the
    // version they come from and the change list, which an export of it writes again.
    const QString backup = tmp.path() + "/v2.json";
    const TCliRun r = Cli({"backup", Edited, "--out", backup, "--keep-numbers", Example, "--quiet"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const TCliRun reopened = Cli({"inspect", backup, "--json", "--quiet"});
    ASSERT_EQ(reopened.Exit, 0) << reopened.Err.toStdString();
    EXPECT_TRUE(reopened.Out.contains("\"NumbersKeptFrom\": \"" + Example + "\""))
        << reopened.Out.toStdString();
    for (const char* number : {"\"HD002A\"", "\"CN000\"", "\"HD009\""})
        EXPECT_TRUE(reopened.Out.contains(number)) << number;
    EXPECT_TRUE(reopened.Out.contains("\"RetiredCues\": [\n        \"008\"\n      ]"))
        << reopened.Out.toStdString();
    const QString out = tmp.path() + "/out";
    ASSERT_EQ(Cli({"export", backup, "--out", out, "--quiet", "--pref", "Zip Session=false"}).Exit, 0);
    const QByteArray changes =
        ReadFileBytes(out + "/The Last Ferry R2 ADR/MASTER SUMMARY TBW ADD FLAG/"
                            "The Last Ferry EP_101 REEL_2 CUT_4 VER_B CHANGE LIST.txt");
    EXPECT_TRUE(changes.contains("HD002A -           01:00:25:00 \"Wait, I forgot my bag.\""))
        << changes.toStdString();

    // A number the saved version retired is not given to a cue of the next version: the line at the
    // place of the removed HD008 follows HD007 (the hand-set HD15A between them stands apart).
    QByteArray next = ReadFileBytes(Edited);
    const qsizetype promised = next.indexOf("He promised he'd be here by six.");
    ASSERT_GT(promised, 0);
    const qsizetype lineStart = next.lastIndexOf('\n', promised) + 1,
                    lineEnd = next.indexOf('\n', promised) + 1;
    QByteArray line = next.mid(lineStart, lineEnd - lineStart);
    line.replace("He promised he'd be here by six. [C15A] [R6]", "Look at me when I talk.")
        .replace("01:02:10:00", "01:02:17:01")
        .replace("01:02:13:00", "01:02:20:04");
    next.insert(lineEnd, line);
    const QString v3 = WriteFile(tmp.path(), "v3.txt", next);
    const TCliRun diff = Cli({"diff", backup, v3, "--quiet"});
    EXPECT_EQ(diff.Exit, 6) << diff.Err.toStdString();
    EXPECT_TRUE(diff.Out.contains("added         HD007A")) << diff.Out.toStdString();
    EXPECT_FALSE(diff.Out.contains("HD008")) << diff.Out.toStdString();
}
} // namespace
