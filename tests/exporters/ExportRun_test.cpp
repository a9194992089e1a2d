/*
 * Runs whole exports through ExportSession on the fixture session and checks the progress lines a
 * recording host receives, the files written below the export folder, and the zip made from them.
 * ExportSession returns the folder it wrote into, which is normally a subfolder of the chosen out
 * folder named from the session. Each test switches outputs through Prefs() before the run. The
 * helpers call the unzip tool to list and test each archive, so these tests need it installed.
 * Other tests push the run into failure: a blocked path, a read-only folder, a file size limit or
 * two characters whose reports would collide each throw ELooplineError, and the test then checks
 * what was left on disk.
 */
#include "ExportFiles.h"
#include "ExportFixture.h"
#include "ExportRun.h"
#include "ExportZip.h"
#include "LooplineError.h"
#include "common/TestSupport.h"

#include <QDirIterator>
#include <QProcess>

#include <random>

#include <unistd.h>

namespace {
// Records each host callback as one line, so a test can compare the whole begin, progress and end
// sequence with one list. Pending-event calls are only counted, because the tests check them as a
// lower bound.
class TRecordingHost : public TExportHost {
  public:
    void BeginExport() override { Lines << "<begin>"; }
    void Progress(const QString& text) override { Lines << text; }
    void ProcessPendingEvents() override { ++Pending; }
    void EndExport(bool completed) override { Lines << (completed ? "<end ok>" : "<end failed>"); }
    QStringList Lines;
    int Pending = 0;
};

// Lists an archive's entry names with unzip -Z1, one per line, and sorts them so the check against
// a file listing does not depend on the order the entries were stored in.
QStringList ZipNames(const QString& zip) {
    QProcess p;
    p.start("unzip", {"-Z1", zip});
    p.waitForFinished();
    QStringList r = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.sort();
    return r;
}

// Returns unzip's exit code for an integrity test: 0 for a good archive, 1 for a warning. A
// crashed unzip gives -1, so it cannot pass for either.
int UnzipTest(const QString& zip) {
    QProcess p;
    p.start("unzip", {"-tq", zip});
    p.waitForFinished();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Turns off the export switches in two groups, so a test can turn back on just the outputs it
// needs. With all of these off, the run only prepares tracks, as EverySwitchOffOnlyPrepares
// expects.
void SwitchEverythingOff() {
    for (auto* item :
         {&Prefs().ExportADRTextFiles, &Prefs().ExportMusicTextFiles, &Prefs().ExportMIDIFiles,
          &Prefs().ExportJSONFile, &Prefs().ExportTrackEDLFile, &Prefs().ZipSession, &Prefs().ExportMasterPDF,
          &Prefs().ExportActorPDF, &Prefs().ExportDetailedPDF, &Prefs().ExportEngineerPDF})
        item->SetValue(false);
    for (auto* item : {&Prefs().ExportMusicExcelFile, &Prefs().ExportSortedMusicExcelFile,
                       &Prefs().ExportADRExcelFile, &Prefs().ExportIndividualExcelADR})
        item->SetValue(false);
}
} // namespace

// A full run with the default outputs plus track EDLs. Progress must arrive in exactly this order,
// and the export folder is named from the session, here "Night Run 101" below out.
TEST_F(TExportTest, RunWritesTheFolderTreeInOrderAndZipsIt) {
    FillFixture(session);
    Prefs().ExportTrackEDLFile.SetValue(true);
    TRecordingHost host;
    const QString e = ExportSession(session, out, {}, host);
    EXPECT_EQ(e, out + "/Night Run 101");

    QStringList expected{"<begin>",
                         "Prepared tracks",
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
                         "Completed Music Text"};
    // The MIDI and backup steps are expected only when their headers exist in the source tree, so
    // the expected list is built to match.
    if (QFile::exists(QStringLiteral(LOOPLINE_SOURCE_DIR "/src/exporters/ExportMidi.h")))
        expected << "Exporting MIDI files..."
                 << "Completed MIDI files";
    if (QFile::exists(QStringLiteral(LOOPLINE_SOURCE_DIR "/src/importers/BkpRestoreJSON.h")))
        expected << "Exporting Loopline Backup file..."
                 << "Completed Loopline Backup file";
    expected << "Exporting general PDF files..."
             << "Completed general PDFs"
             << "Completed master PDFs"
             << "Completed master TC PDF"
             << "Exporting actor PDF files..."
             << "Completed actor PDFs"
             << "Exporting detailed PDF files..."
             << "Completed detailed PDFs"
             << "Exporting engineer PDF files..."
             << "Completed engineer PDFs"
             << "Exporting EDL files..."
             << "Completed EDLs"
             << "Zipping the lot..."
             << "Completed zip"
             << "<end ok>";
    EXPECT_EQ(host.Lines, expected);
    // This is checked as a minimum rather than an exact count, so a step that yields more often
    // does not fail the test.
    EXPECT_GE(host.Pending, 1 + 3 + 1 + 1 + 3 + 7 + 2 + 3 * 3); // after preparing, per file, between lists

    // The zip is named from the report prefix "Night Run EP_101 ", not from the folder name, so
    // the same run produces two different spellings.
    const QString zip = e + "/Night Run EP_101 .zip";
    const QStringList files = FilesBelow(e);
    // One sample from each output folder. The grouped folder for the track with no character has
    // empty actor and character parts, which leaves a double space and "()".
    for (const char* f :
         {"TEXT/Night Run EP_101 Jane Doe (JOHN) .txt", "EDL/Night Run EP_101 Bob Roe (MR. O_NEIL) .edl",
          "GROUPED BY CHARACTER/Night Run EP_101  ()/Night Run EP_101  () .edl",
          "MASTER SUMMARY TBW ADD FLAG/Night Run EP_101 ADR LIST TIMECODE ORDER.txt",
          "MUSIC/Night Run EP_101 MUSIC LIST TRACK ORDER.txt", "Night Run EP_101 .zip",
          "MASTER SUMMARY TBW ADD FLAG/Night Run EP_101 ADR SUMMARY.pdf",
          "PDFS ENGINEER/Night Run EP_101 Jane Doe (JOHN) ENGINEER.pdf",
          "GROUPED BY CHARACTER/Night Run EP_101 Jane Doe (JOHN)/Night Run EP_101 Jane Doe (JOHN) ACTOR.pdf",
          "MUSIC/Night Run EP_101 MUSIC LIST TIMECODE ORDER.xlsx",
          "MASTER SUMMARY TBW ADD FLAG/Night Run EP_101 ADR SUMMARY.xlsx",
          "EXCEL/Night Run EP_101 Jane Doe (JOHN) .xlsx",
          "GROUPED BY CHARACTER/Night Run EP_101 Jane Doe (JOHN)/Night Run EP_101 Jane Doe (JOHN) .xlsx"})
        EXPECT_TRUE(files.contains(f)) << f;
    // ASSERT stops here, so a broken archive is not also reported as a mismatch in entry names.
    ASSERT_EQ(UnzipTest(zip), 0);
    // The archive must hold every other file below the export folder, and never itself.
    QStringList withoutZip = files;
    withoutZip.removeAll("Night Run EP_101 .zip");
    EXPECT_EQ(ZipNames(zip), withoutZip);
}

// A second run into the same folder rewrites the reports. A file the exporter did not write
// survives and goes into the new zip, and the previous zip is not packed into the new one.
TEST_F(TExportTest, SecondRunReplacesKeepsOldFilesAndNeverZipsTheZip) {
    FillFixture(session);
    TRecordingHost host;
    const QString e = ExportSession(session, out, {}, host);
    QFile stray(e + "/TEXT/old report.txt");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("left from before\n");
    stray.close();
    // Renaming a clip shows the text report was rewritten rather than left over from the first
    // run.
    session.Tracks[0].Clips[0].Name = "Changed";
    ExportSession(session, out, {}, host);

    const QString zip = e + "/Night Run EP_101 .zip";
    EXPECT_EQ(UnzipTest(zip), 0);
    const QStringList names = ZipNames(zip);
    EXPECT_TRUE(names.contains("TEXT/old report.txt"));
    EXPECT_FALSE(names.contains("Night Run EP_101 .zip"));
    EXPECT_TRUE(ReadAll(e + "/TEXT/Night Run EP_101 Jane Doe (JOHN) .txt").contains("\tChanged\n"));
    // No temporary files left behind by the atomic writes.
    for (const QString& f : FilesBelow(e))
        EXPECT_FALSE(f.contains(".zip.") || f.endsWith(".tmp")) << f.toStdString();
}

// With every switch off, the export folder is still created but stays empty, and the host sees
// only the preparation line.
TEST_F(TExportTest, EverySwitchOffOnlyPrepares) {
    FillFixture(session);
    SwitchEverythingOff();
    TRecordingHost host;
    const QString e = ExportSession(session, out, {}, host);
    EXPECT_EQ(host.Lines, (QStringList{"<begin>", "Prepared tracks", "<end ok>"}));
    EXPECT_TRUE(QFileInfo(e).isDir());
    EXPECT_TRUE(FilesBelow(e).isEmpty());
}

// With session name, title and episode all empty, the run writes straight into the chosen folder.
// Report names then begin with the leftover blank, as in " MUSIC LIST TRACK ORDER.txt" and "
// .zip".
TEST_F(TExportTest, EmptySessionNameExportsIntoTheChosenFolder) {
    FillFixture(session);
    session.Info.SessionName.clear();
    session.Info.Title.clear();
    session.Info.Episode.clear();
    SwitchEverythingOff();
    Prefs().ExportMusicTextFiles.SetValue(true);
    Prefs().ZipSession.SetValue(true);
    TRecordingHost host;
    EXPECT_EQ(ExportSession(session, out, {}, host), out);
    EXPECT_TRUE(QFile::exists(out + "/MUSIC/ MUSIC LIST TRACK ORDER.txt"));
    EXPECT_EQ(UnzipTest(out + "/ .zip"), 0);
}

// A plain file named MUSIC takes the music folder's path, so the Music Text step throws. The steps
// before it keep their files, the EDL and zip steps never run, and the host still gets its failed
// end line. Both music Excel switches are off, so the text step is the first to need that folder.
TEST_F(TExportTest, FailingStepEndsTheRunKeepsEarlierFilesAndClosesTheHost) {
    FillFixture(session);
    Prefs().ExportTrackEDLFile.SetValue(true);
    Prefs().ExportMusicExcelFile.SetValue(false);
    Prefs().ExportSortedMusicExcelFile.SetValue(false);
    const QString e = out + "/Night Run 101";
    QDir().mkpath(e);
    QFile blocker(e + "/MUSIC"); // a file where the music folder should go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TRecordingHost host;
    try {
        ExportSession(session, out, {}, host);
        FAIL() << "no error";
    } catch (const ELooplineError& err) {
        EXPECT_TRUE(err.Message.contains("MUSIC")) << err.Message.toStdString();
    }
    EXPECT_EQ(host.Lines,
              (QStringList{"<begin>", "Prepared tracks", "Exporting ADR Excel file...", "Completed ADR Excel",
                           "Exporting character Excel files...", "Completed character Excels",
                           "Exporting ADR Text files...", "Completed ADR Text",
                           "Exporting Music Text files...", "<end failed>"}));
    // One file per listed character track; the fixture gives three.
    EXPECT_EQ(QDir(e + "/EXCEL").entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(e + "/TEXT").entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(QFile::exists(e + "/EDL"));
    EXPECT_FALSE(QFile::exists(e + "/Night Run EP_101 .zip"));
}

// A plain file takes the export folder's path, so the run throws before BeginExport and the host
// records nothing. Compare the collision test, where begin comes before the failure.
TEST_F(TExportTest, UncreatableExportFolderFailsBeforeTheRunStarts) {
    FillFixture(session);
    QFile blocker(out + "/Night Run 101");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TRecordingHost host;
    EXPECT_THROW(ExportSession(session, out, {}, host), ELooplineError);
    EXPECT_TRUE(host.Lines.isEmpty());
}

TEST_F(TExportTest, ReadOnlyFolderRefusesTheExport) {
    // Root ignores permission bits, so the export would not be refused.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    FillFixture(session);
    // The owner may read and enter the folder but not write to it. Write permission is restored
    // right after the call, whatever the call did.
    ASSERT_TRUE(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));
    TRecordingHost host;
    EXPECT_THROW(ExportSession(session, out, {}, host), ELooplineError);
    QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No file may be left below the refused folder.
    EXPECT_TRUE(FilesBelow(out).isEmpty());
}

// ZipFolder on a folder with no files still writes an archive. It holds only the 22-byte end
// record: the 4-byte signature followed by 18 zero bytes, so the entry count, sizes and comment
// length are all zero.
TEST_F(TExportTest, ZipOfAnEmptyFolderIsAValidEmptyArchive) {
    const QString folder = out + "/empty";
    QDir().mkpath(folder);
    ZipFolder(folder, folder + "/x.zip");
    EXPECT_EQ(UnzipTest(folder + "/x.zip"), 1); // unzip: "zipfile is empty" warning, but readable
    EXPECT_EQ(ReadAll(folder + "/x.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
}

// Control characters below 0x20, and 0x7F, in the session name, title, character and actor each
// become an underscore in folder names, file names and zip entries. For example, "Night\x01Run", a
// NUL and "101" give the folder "Night_Run_101", and the actor's trailing newline gives
// "Jane_Doe_".
TEST_F(TExportTest, ControlCharactersInNamesBecomeUnderscoresEverywhere) {
    FillFixture(session);
    Prefs().ExportTrackEDLFile.SetValue(true);
    // The NUL is appended as a QChar because a string literal would end at it.
    session.Info.SessionName = QString("Night\x01Run") + QChar(0) + "101";
    session.Info.Title = "Night\x1fRun\x7f";
    session.Tracks[0].Character = "JO\x02HN";
    session.Tracks[0].Actor = "Jane\tDoe\n";
    // Each clip's character is kept in step with the renamed track.
    for (TClipData& c : session.Tracks[0].Clips)
        c.Character = session.Tracks[0].Character;
    TRecordingHost host;
    const QString e = ExportSession(session, out, {}, host);
    EXPECT_EQ(e, out + "/Night_Run_101");
    EXPECT_EQ(host.Lines.last(), "<end ok>");

    const QStringList files = FilesBelow(e);
    EXPECT_TRUE(files.contains("TEXT/Night_Run_ EP_101 Jane_Doe_ (JO_HN) .txt"))
        << files.join('|').toStdString();
    EXPECT_TRUE(files.contains("GROUPED BY CHARACTER/Night_Run_ EP_101 Jane_Doe_ (JO_HN)/"
                               "Night_Run_ EP_101 Jane_Doe_ (JO_HN) .edl"));
    // No character of any path may still be a control character.
    for (const QString& f : files)
        for (QChar c : f)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() != 0x7F) << f.toStdString();
    const QString zip = e + "/Night_Run_ EP_101 .zip";
    ASSERT_EQ(UnzipTest(zip), 0);
    QStringList withoutZip = files;
    withoutZip.removeAll("Night_Run_ EP_101 .zip");
    EXPECT_EQ(ZipNames(zip), withoutZip);
}

#if defined(Q_OS_UNIX)
// While limit is in scope, writing past 50000 bytes fails with the system's "File too large" text.
// The partly written zip must be gone afterwards, leaving only the source file.
TEST_F(TExportTest, ZipThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    const QString folder = out + "/big";
    // The fixed seed gives the same noise on every run, and 200000 random bytes cannot compress
    // under the 50000-byte limit.
    std::mt19937 random(7);
    QByteArray noise(200000, '\0');
    for (char& c : noise)
        c = char(random()); // incompressible
    QDir().mkpath(folder);
    WriteFile(folder, "noise.bin", noise);
    try {
        const TFileSizeLimit limit(50000);
        ZipFolder(folder, folder + "/x.zip");
        FAIL() << "no error";
    } catch (const ELooplineError& err) {
        // The message quotes the target path with native separators, then the system error text.
        EXPECT_EQ(err.Message, "Cannot write the zip \"" + QDir::toNativeSeparators(folder + "/x.zip") +
                                   "\": File too large");
    }
    EXPECT_EQ(FilesBelow(folder), QStringList{"noise.bin"});
}

// The same limit applied to one report: 5000 bytes against a 1000-byte cap fail with the path and
// the error text, and no partial a.txt remains.
TEST_F(TExportTest, ReportThatCannotBeWrittenSaysWhy) {
    try {
        const TFileSizeLimit limit(1000);
        SaveReportFile(out + "/a.txt", QByteArray(5000, 'x'));
        FAIL() << "no error";
    } catch (const ELooplineError& err) {
        EXPECT_EQ(err.Message,
                  "Cannot write \"" + QDir::toNativeSeparators(out + "/a.txt") + "\": File too large");
    }
    EXPECT_TRUE(FilesBelow(out).isEmpty());
}
#endif

// Over-long names are shortened in every path component until ReportNameBytes is at most
// MaxReportNameBytes. Each character must still get its own files and its own grouped folder, and
// that folder's files must start with the folder's name. The two "c" characters differ only after
// 300 characters, so shortening must still keep them apart.
TEST_F(TExportTest, ANameTooLongForTheFileSystemIsShortenedInEveryPathOfTheExport) {
    FillFixture(session);
    session.Info.SessionName = QString(300, u's');
    session.Info.Title = QString(230, u'T');
    // Two characters alike in their first 300 characters, and one of 228 bytes.
    session.Tracks[2].Character = QString(300, u'c') + "1";
    session.Tracks[1].Character = QString(300, u'c') + "2";
    // Each é takes two bytes in UTF-8, so this name tests a byte limit rather than a character
    // count.
    session.Tracks[0].Character = QString(114, QChar(0xE9)); // é
    Prefs().ExportTrackEDLFile.SetValue(true);
    TRecordingHost host;
    const QString e = ExportSession(session, out, {}, host);
    for (const QString& path : FilesBelow(out))
        for (const QString& name : path.split(u'/'))
            EXPECT_LE(ReportNameBytes(name), MaxReportNameBytes) << name.toStdString();
    // Every character got its own files, in its own grouped folder, named alike.
    const QStringList text = QDir(e + "/TEXT").entryList(QDir::Files);
    EXPECT_EQ(text.size(), 3) << text.join("\n").toStdString();
    const QStringList grouped =
        QDir(e + "/GROUPED BY CHARACTER").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(grouped.size(), 3);
    for (const QString& g : grouped)
        for (const QString& file : QDir(e + "/GROUPED BY CHARACTER/" + g).entryList(QDir::Files))
            EXPECT_TRUE(file.startsWith(g + " ")) << file.toStdString();
    // The zip and backup names use the same shortened prefix that ReportPrefix gives the reports.
    EXPECT_TRUE(QFileInfo(e + "/" + ReportPrefix(session).Name + ".zip").isFile());
    EXPECT_TRUE(QFileInfo(e + "/" + ReportPrefix(session).Name + " SESSION BACKUP.json").isFile());
}

// The run checks whether two characters' reports would get one file name. "MR. O?neil" with actor
// "bob roe" cleans to a name that differs from O'NEIL's only in case, and the run counts that as a
// clash. It throws after BeginExport, before any progress line or file.
TEST_F(TExportTest, TwoCharactersWhoseReportsWouldOverwriteEachOtherStopTheRunBeforeAnyWrite) {
    FillFixture(session);
    session.Tracks[2].Actor = "bob roe";
    session.Tracks[2].Character = "MR. O?neil"; // cleans to the name of O'NEIL's reports, but for case
    TRecordingHost host;
    try {
        ExportSession(session, out, {}, host);
        ADD_FAILURE() << "the run went ahead";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(
            e.Message.startsWith("Cannot export: The reports of MR. O?neil (bob roe) and of MR. O'NEIL "
                                 "(Bob Roe) get the same file name"))
            << e.Message.toStdString();
    }
    EXPECT_EQ(host.Lines, QStringList({"<begin>", "<end failed>"}));
    EXPECT_TRUE(FilesBelow(out).isEmpty()) << FilesBelow(out).join("\n").toStdString();

    // Without a file named after a character, nothing is overwritten: the run goes ahead.
    for (auto* item :
         {&Prefs().ExportADRTextFiles, &Prefs().ExportMIDIFiles, &Prefs().ExportActorPDF,
          &Prefs().ExportDetailedPDF, &Prefs().ExportEngineerPDF, &Prefs().ExportIndividualExcelADR})
        item->SetValue(false);
    EXPECT_NO_THROW(ExportSession(session, out, {}, host));
}
