// loopline-cli backup, and backups as the input of every command.
#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TRun {
    int status = -1;
    QString out, err;
};

class CliBackupTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    const QString example = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    TRun Run(const QStringList& args) {
        // Restoring writes the reason names into the preferences: never the user's.
        const TCliRun r = RunCli(args, dir.filePath("prefs.ini"));
        EXPECT_TRUE(r.Finished);
        return {r.Exit, r.Out, r.Err};
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_F(CliBackupTest, BackupOfABackupIsTheSameDocument) {
    const TRun first = Run({"backup", example, "--out", dir.filePath("take.txt")});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("take.txt")));
    const QByteArray a = Read(dir.filePath("take.json"));
    ASSERT_TRUE(a.startsWith("{\r\n  \"Loopline Version\": "));
    EXPECT_TRUE(a.contains("\"Marker Count\": 6,"));

    ASSERT_EQ(
        Run({"backup", dir.filePath("take.json"), "--out", dir.filePath("again.json"), "--quiet"}).status, 0);
    EXPECT_EQ(Read(dir.filePath("again.json")).toStdString(), a.toStdString());
}

TEST_F(CliBackupTest, ExtensionJsonIsForced) {
    struct TCase {
        const char* out;
        const char* written;
    } cases[] = {{"take.txt", "take.json"},
                 {"take", "take.json"},
                 {"take.JSON", "take.json"},
                 {"take.json", "take.json"},
                 {"my.take.v2", "my.take.json"}};
    for (const TCase& c : cases) {
        QFile::remove(dir.filePath(c.written));
        const TRun r = Run({"backup", example, "--out", dir.filePath(c.out), "--quiet"});
        EXPECT_EQ(r.status, 0) << c.out << r.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(c.written))) << c.out;
    }
}

TEST_F(CliBackupTest, InspectRestoresABackup) {
    ASSERT_EQ(Run({"backup", example, "--out", dir.filePath("b.json"), "--quiet"}).status, 0);
    const TRun r = Run({"inspect", dir.filePath("b.json"), "--json", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["Result"].toInt(), 1);
    EXPECT_TRUE(o["Info"].toObject()["Loaded"].toBool());
    EXPECT_EQ(o["Info"].toObject()["Title"].toString(), "The Last Ferry");
    EXPECT_EQ(o["Tracks"].toArray().size(), 12);
}

TEST_F(CliBackupTest, InputErrors) {
    struct TCase {
        QByteArray doc;
        const char* message;
    } cases[] = {
        {"{\n  \"Tracks\": [\n  ,\n]}", "line 3, column 3"},
        {"{\"Tracks\": [{}]}", "holds no session"},
    };
    for (const TCase& c : cases) {
        const QString path = Write("in.json", c.doc);
        const TRun r = Run({"backup", path, "--out", dir.filePath("out.json")});
        EXPECT_EQ(r.status, 2) << c.doc.toStdString();
        EXPECT_TRUE(r.err.startsWith("loopline-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("in.json")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.json")));
    }
}

TEST_F(CliBackupTest, UnwritableOutputExitsOneAndWritesNothing) {
    const QString blocker = Write("blocker", "");
    const TRun r = Run({"backup", example, "--out", blocker + "/b.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(blocker + "/b.json")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(blocker + "/b.json"));
}

TEST_F(CliBackupTest, OutIsRequired) {
    EXPECT_EQ(Run({"backup", example}).status, 64);
    EXPECT_EQ(Run({"backup", example, "--out", dir.path() + "/"}).status, 64);
}

} // namespace
