#include "AtomicFile.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, ReplacesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QString why;
    ASSERT_TRUE(SaveFileAtomically(path, "old", why)) << why.toStdString();
    ASSERT_TRUE(SaveFileAtomically(path, "new", why)) << why.toStdString();
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(Entries(dir.path()), QStringList{"a.txt"});
}

#if defined(Q_OS_UNIX)
TEST(AtomicFile, AWriteCutShortGivesTheSystemsReasonAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QString why;
    ASSERT_TRUE(SaveFileAtomically(path, "old", why));
    // Small writes too: a buffered one was cut short at the final flush and committed.
    for (int size : {5000, 100000}) {
        {
            const TFileSizeLimit limit(1000);
            EXPECT_FALSE(SaveFileAtomically(path, QByteArray(size, 'x'), why)) << size;
        }
        EXPECT_EQ(why, "File too large");
        EXPECT_EQ(ReadFileBytes(path), "old");
        EXPECT_EQ(Entries(dir.path()), QStringList{"a.txt"}); // no temporary file left
    }
}
#endif

TEST(AtomicFile, AFolderThatIsAFileGivesAReason) {
    QTemporaryDir dir;
    WriteFile(dir.path(), "file", "x");
    QString why;
    EXPECT_FALSE(SaveFileAtomically(dir.filePath("file/a.txt"), "x", why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_NE(why, "Unknown error");
}
} // namespace
