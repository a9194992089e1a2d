// loopline-cli export, run as a process on the example session.
#include "common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
const QString Example = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
const QString Prefix = QStringLiteral("The Last Ferry EP_101 REEL_2 CUT_4 VER_B ");

class TCmdExportTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    TCliRun Cli(QStringList args) const { return RunCli(args << "--settings" << tmp.path() + "/p.ini"); }

    QStringList FilesBelow(const QString& folder) const {
        QStringList r;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << QDir(folder).relativeFilePath(it.next());
        r.sort();
        return r;
    }

    QTemporaryDir tmp;
};

int UnzipTest(const QString& zip) {
    QProcess p;
    p.start("unzip", {"-tq", zip});
    p.waitForFinished();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

TEST_F(TCmdExportTest, WritesTheWholeFolderAndReportsEachStep) {
    const QString out = tmp.path() + "/x";
    const TCliRun r = Cli({"export", Example, "--out", out, "--pref", "Export track EDL file=1"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QStringList expected{"Prepared tracks",
                               "Exporting Music Excel file...",
                               "Completed Music Excel",
                               "Exporting Timecode Order Music Excel file...",
                               "Completed Timecode Order Music Excel",
                               "Exporting ADR Excel file...",
                               "Completed ADR Excel",
                               "Exporting character Excel files...",
                               "Completed character Excels",
                               "Exporting ADR Text files...",
                               "Completed ADR Text",
                               "Exporting Music Text files...",
                               "Completed Music Text",
                               "Exporting MIDI files...",
                               "Completed MIDI files",
                               "Exporting Loopline Backup file...",
                               "Completed Loopline Backup file",
                               "Exporting general PDF files...",
                               "Completed general PDFs",
                               "Completed master PDFs",
                               "Completed master TC PDF",
                               "Exporting actor PDF files...",
                               "Completed actor PDFs",
                               "Exporting detailed PDF files...",
                               "Completed detailed PDFs",
                               "Exporting engineer PDF files...",
                               "Completed engineer PDFs",
                               "Exporting EDL files...",
                               "Completed EDLs",
                               "Zipping the lot...",
                               "Completed zip",
                               "Export completed"};
    const QStringList lines = r.Err.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected) << r.Err.toStdString();

    const QString e = out + "/The Last Ferry R2 ADR";
    const QStringList files = FilesBelow(e);
    for (const QString& f :
         {"TEXT/" + Prefix + "Erik Sand (Captain Nørgaard) .txt",
          "EDL/" + Prefix + "Erik Sand (Captain Nørgaard) .edl",
          "MIDI/" + Prefix + "Erik Sand (Captain Nørgaard) .mid", "MIDI/" + Prefix + "MIDI SESSION INFO.txt",
          "GROUPED BY CHARACTER/" + Prefix + "Erik Sand (Captain Nørgaard)/" + Prefix +
              "Erik Sand (Captain Nørgaard) .txt",
          "GROUPED BY CHARACTER/" + Prefix + "Erik Sand (Captain Nørgaard)/" + Prefix +
              "Erik Sand (Captain Nørgaard) .edl",
          "GROUPED BY CHARACTER/" + Prefix + "Erik Sand (Captain Nørgaard)/" + Prefix +
              "Erik Sand (Captain Nørgaard) .mid",
          "MASTER SUMMARY TBW ADD FLAG/" + Prefix + "ADR LIST CHARACTER ORDER.txt",
          "MASTER SUMMARY TBW ADD FLAG/" + Prefix + "ADR SUMMARY.pdf",
          "MASTER SUMMARY TBW ADD FLAG/" + Prefix + "MASTER LIST TIMECODE ORDER.pdf",
          "PDFS ENGINEER/" + Prefix + "Erik Sand (Captain Nørgaard) ENGINEER.pdf",
          "GROUPED BY CHARACTER/" + Prefix + "Erik Sand (Captain Nørgaard)/" + Prefix +
              "Erik Sand (Captain Nørgaard) ACTOR.pdf",
          "MASTER SUMMARY TBW ADD FLAG/" + Prefix + "ADR LIST TIMECODE ORDER.txt",
          "MUSIC/" + Prefix + "MUSIC LIST TRACK ORDER.txt",
          "MUSIC/" + Prefix + "MUSIC LIST TIMECODE ORDER.txt", Prefix + " SESSION BACKUP.json",
          Prefix + ".zip"})
        EXPECT_TRUE(files.contains(f)) << f.toStdString();
    // Every per-character text file has its grouped copy.
    const QStringList texts = QDir(e + "/TEXT").entryList(QDir::Files);
    EXPECT_GE(texts.size(), 5);
    for (const QString& t : texts)
        EXPECT_TRUE(QFile::exists(e + "/GROUPED BY CHARACTER/" + t.chopped(5) + "/" + t)) << t.toStdString();
    EXPECT_EQ(UnzipTest(e + "/" + Prefix + ".zip"), 0);
}

TEST_F(TCmdExportTest, FilterOptionsReachTheLists) {
    const QString out = tmp.path() + "/x";
    auto masterLines = [&] {
        QFile f(out + "/The Last Ferry R2 ADR/MASTER SUMMARY TBW ADD FLAG/" + Prefix +
                "ADR LIST TIMECODE ORDER.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : -1;
    };
    ASSERT_EQ(Cli({"export", Example, "--out", out, "--quiet"}).Exit, 0);
    const qsizetype all = masterLines();
    const TCliRun r = Cli({"export", Example, "--out", out, "--quiet", "--range-start", "01:00:30:00",
                           "--range-end", "01:01:00"});
    ASSERT_EQ(r.Exit, 64) << r.Err.toStdString(); // the end is not HH:MM:SS
    ASSERT_EQ(Cli({"export", Example, "--out", out, "--quiet", "--range-start", "01:00:30", "--range-end",
                   "01:01:00"})
                  .Exit,
              0);
    const qsizetype ranged = masterLines();
    EXPECT_GT(all, ranged);
    ASSERT_EQ(Cli({"export", Example, "--out", out, "--quiet", "--min-priority", "9"}).Exit, 0);
    EXPECT_LE(masterLines(), ranged);
}

TEST_F(TCmdExportTest, UsageErrors) {
    const QStringList cases[] = {
        {"export", Example},
        {"export", Example, "--out", tmp.path(), "--min-priority", "10"},
        {"export", Example, "--out", tmp.path(), "--min-priority", "x"},
        {"export", Example, "--out", tmp.path(), "--range-start", "24:00:00"},
        {"export", Example, "--out", tmp.path(), "--range-end", "1:00:00"},
        {"export", Example, "--out", tmp.path(), "--bogus"},
    };
    for (const auto& args : cases) {
        const TCliRun r = Cli(args);
        EXPECT_EQ(r.Exit, 64) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.startsWith("loopline-cli: ")) << r.Err.toStdString();
    }
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(TCmdExportTest, UnwritableFolderExitsOneWithoutABackup) {
    // A file where the output folder should be: refused like a read-only folder, also for root.
    const QString blocked = tmp.path() + "/blocked";
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const TCliRun r = Cli({"export", Example, "--out", blocked});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains("loopline-cli: Cannot create the folder \"" +
                               QDir::toNativeSeparators(blocked) + "/The Last Ferry R2 ADR\""))
        << r.Err.toStdString();
    EXPECT_FALSE(r.Err.contains("Export completed"));
    EXPECT_TRUE(FilesBelow(tmp.path()).filter(".json").isEmpty());
}

TEST_F(TCmdExportTest, ReadOnlyFolderExitsOneWithoutABackup) {
    // Root ignores permissions, so as root the command runs as "nobody". The checkout may sit in a
    // private folder that user cannot enter: it runs a copy of the program on a copy of the input.
    const QString in = tmp.path() + "/in";
    ASSERT_TRUE(QDir().mkpath(in));
    const QString cli = in + "/loopline-cli", example = in + "/example.txt";
    ASSERT_TRUE(QFile::copy(QStringLiteral(LOOPLINE_CLI), cli));
    ASSERT_TRUE(QFile::copy(Example, example));
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto runnable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(in, runnable);
    QFile::setPermissions(cli, runnable);
    QFile::setPermissions(example, readable);
    QStringList program{cli};
    if (geteuid() == 0) {
        if (QStandardPaths::findExecutable("setpriv").isEmpty()) GTEST_SKIP() << "needs setpriv to drop root";
        program = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + program;
    }
    const QString ro = tmp.path() + "/ro";
    ASSERT_TRUE(QDir().mkpath(ro));
    QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                  QFile::ReadOther | QFile::ExeOther);
    QProcess p;
    p.start(program.first(), program.mid(1) + QStringList{"export", example, "--out", ro, "--settings",
                                                          tmp.path() + "/p.ini"});
    p.waitForFinished(120000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("loopline-cli: Cannot create the folder \"" + ro +
                             "/The Last Ferry R2 ADR\": Permission denied"))
        << err.toStdString();
    EXPECT_FALSE(err.contains("Export completed"));
    EXPECT_TRUE(FilesBelow(ro).isEmpty());
    QFile::setPermissions(ro, QFileDevice::Permissions(0x7777));

    // An earlier export whose folder has become read-only: the old backup stays whole.
    const QString rw = tmp.path() + "/rw";
    ASSERT_EQ(Cli({"export", Example, "--out", rw, "--quiet"}).Exit, 0);
    const QString e = rw + "/The Last Ferry R2 ADR";
    const QString backup = e + "/" + Prefix + " SESSION BACKUP.json";
    QFile before(backup);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    const QStringList filesBefore = FilesBelow(e);
    QFile::setPermissions(rw, QFileDevice::Permissions(0x7777));
    QFile::setPermissions(e, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    p.start(program.first(),
            program.mid(1) +
                QStringList{"export", example, "--out", rw, "--settings", tmp.path() + "/p.ini", "--pref",
                            "Export ADR Text Files=0", "--pref", "Export Music Text Files=0", "--pref",
                            "Export MIDI Files=0"} +
                QStringList{"--pref", "Export Music Excel File=0", "--pref",
                            "Export Sorted Music Excel File=0", "--pref", "Export ADR Excel File=0", "--pref",
                            "Export Individual ADR Excel Files=0"});
    p.waitForFinished(120000);
    const QString err2 = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err2.toStdString();
    EXPECT_TRUE(err2.contains("SESSION BACKUP.json")) << err2.toStdString();
    QFile after(backup);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    EXPECT_EQ(FilesBelow(e), filesBefore);
    QFile::setPermissions(e, QFileDevice::Permissions(0x7777));
}

TEST_F(TCmdExportTest, RelativeOutputFolderGetsItsZip) {
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.start(QStringLiteral(LOOPLINE_CLI),
            {"export", Example, "--out", "rel", "--quiet", "--settings", tmp.path() + "/p.ini"});
    p.waitForFinished(120000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString zip = tmp.path() + "/rel/The Last Ferry R2 ADR/" + Prefix + ".zip";
    EXPECT_EQ(UnzipTest(zip), 0) << zip.toStdString();
}

TEST_F(TCmdExportTest, MissingInputExitsTwo) {
    const TCliRun r = Cli({"export", tmp.path() + "/nothing.txt", "--out", tmp.path() + "/x"});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/x"));
}

TEST_F(TCmdExportTest, SpreadsheetSwitchesChooseTheWorkbooks) {
    const QString out = tmp.path() + "/x";
    const TCliRun r = Cli({"export", Example, "--out", out, "--pref", "Export ADR Excel File=0", "--pref",
                           "Export Sorted Music Excel File=0"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QStringList lines = r.Err.split('\n', Qt::SkipEmptyParts);
    const QStringList excel{"Exporting Music Excel file...", "Completed Music Excel",
                            "Exporting character Excel files...", "Completed character Excels"};
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(2, excel.size()), excel) << r.Err.toStdString(); // after loading and preparing
    QStringList workbooks;
    for (const QString& f : FilesBelow(out + "/The Last Ferry R2 ADR"))
        if (f.endsWith(".xlsx")) workbooks << f;
    EXPECT_TRUE(workbooks.contains("MUSIC/" + Prefix + "MUSIC LIST TRACK ORDER.xlsx"));
    EXPECT_TRUE(workbooks.contains("EXCEL/" + Prefix + "Erik Sand (Captain Nørgaard) .xlsx"));
    EXPECT_TRUE(workbooks.contains("GROUPED BY CHARACTER/" + Prefix + "Erik Sand (Captain Nørgaard)/" +
                                   Prefix + "Erik Sand (Captain Nørgaard) .xlsx"));
    for (const QString& w : workbooks) {
        EXPECT_FALSE(w.startsWith("MASTER SUMMARY TBW ADD FLAG/")) << w.toStdString();
        EXPECT_FALSE(w.endsWith("TIMECODE ORDER.xlsx")) << w.toStdString();
        EXPECT_EQ(UnzipTest(out + "/The Last Ferry R2 ADR/" + w), 0) << w.toStdString();
    }
}
