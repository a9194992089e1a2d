/*
 * Checks the file-writing helpers the exporters share. SaveReportFile replaces a file whole and
 * leaves no temporary beside it. A TSaveBatch gathers saves until Finish, which reports the first
 * failure. CreateFolder makes nested folders and explains why one cannot be made. Each test writes
 * in the fixture's out folder and reads results back with ReadAll.
 */
#include "ExportFiles.h"
#include "ExportFixture.h"
#include "LooplineError.h"

TEST_F(TExportTest, SaveReplacesAtomicallyAndNamesTheFileOnFailure) {
    const QString path = out + "/a.txt";
    SaveReportFile(path, "old");
    SaveReportFile(path, "new");
    EXPECT_EQ(ReadAll(path), "new");
    // QDir::Hidden is part of the filter so that a hidden temporary left behind by the replace
    // would also show up here and fail the comparison.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"}); // no temporaries left

    try {
        SaveReportFile(path + "/inside", "x"); // the parent is a file
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(path + "/inside")))
            << e.Message.toStdString();
    }
    // The failed save must leave the earlier content of a.txt exactly as it was.
    EXPECT_EQ(ReadAll(path), "new");
}

TEST_F(TExportTest, BatchKeepsTheOrderOfWritesToOnePath) {
    TSaveBatch batch;
    for (int i = 0; i < 200; ++i) {
        SaveReportFile(out + "/same.txt", QByteArray::number(i));
        SaveReportFile(out + QString("/f%1.txt").arg(i), QByteArray::number(i));
    }
    batch.Finish();
    EXPECT_EQ(ReadAll(out + "/same.txt"), "199");
    EXPECT_EQ(ReadAll(out + "/f123.txt"), "123");
    // The 200 numbered files plus same.txt make 201 files, so no temporary or extra copy survives
    // Finish.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 201);
}

TEST_F(TExportTest, BatchReportsTheFirstFailure) {
    // The blocker is saved before the batch exists, so it is already a real file when the write
    // below it is attempted.
    SaveReportFile(out + "/blocker", "file");
    TSaveBatch batch;
    SaveReportFile(out + "/ok.txt", "ok");
    SaveReportFile(out + "/blocker/x.txt", "never");
    try {
        batch.Finish();
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.contains("x.txt")) << e.Message.toStdString();
    }
    // Once a write failed, the batch refuses further writes.
    EXPECT_THROW(SaveReportFile(out + "/later.txt", "no"), ELooplineError);
    EXPECT_FALSE(QFile::exists(out + "/later.txt"));
    EXPECT_EQ(ReadAll(out + "/ok.txt"), "ok");
}

TEST_F(TExportTest, CreateFolderExplainsWhy) {
    SaveReportFile(out + "/file", "x");
    try {
        CreateFolder(out + "/file/sub");
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.startsWith("Cannot create the folder \"" +
                                         QDir::toNativeSeparators(out + "/file/sub") + "\": "))
            << e.Message.toStdString();
    }
    CreateFolder(out + "/a/b/c");
    EXPECT_TRUE(QFileInfo(out + "/a/b/c").isDir());
    CreateFolder(out + "/a/b/c"); // existing is fine
}
