// loopline-cli reading the running Pro Tools (a stand-in scripting server) through pro-tools:.
#include "common/TestSupport.h"
#include "standin/PtslStandIn.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// The trailing slash lets file names be appended directly.
const QString SessionDir = QStringLiteral(LOOPLINE_TEST_DATA "/third_party/sessioninfo/");

// A fresh standIn per test serves scripting requests at standIn.Address(). Tests change its Script
// only while holding its lock.
class CliProTools : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString settings = dir.filePath("settings.ini");
    TPtslStandIn standIn;
};

// The JSON model without the two fields that say where the session came from.
QJsonObject WithoutFileName(const QString& json, QString& fileName) {
    // Moves Info.FileName into the out parameter and drops FileName and Path. Two runs that differ
    // only in where the session came from then compare equal. Output that is not a JSON object
    // gives an empty object and an empty fileName.
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    QJsonObject info = o["Info"].toObject();
    fileName = info["FileName"].toString();
    info.remove("FileName");
    info.remove("Path");
    o["Info"] = info;
    return o;
}

// Each of three session texts is served live and also read from its file. inspect of both must
// give identical JSON apart from the source fields.
TEST_F(CliProTools, InspectOfTheLiveSessionEqualsInspectOfItsTextExport) {
    for (const char* name : {"SessionText_OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3.txt",
                             "SessionText_ExtendedChars_UTF8Format_PT2023.3.txt",
                             "SessionText_MarkerRulersAndTrackMarkers_PT2023.12.txt"}) {
        const QString file = SessionDir + name;
        {
            // The lock's scope ends before the CLI runs, so the server can read Script while it
            // answers.
            auto lock = standIn.Lock();
            standIn.Script.SessionText = QString::fromUtf8(ReadFileBytes(file));
        }
        const TCliRun fromFile = RunCli({"inspect", file, "--json", "--quiet"}, settings);
        const TCliRun live = RunCli(
            {"inspect", "pro-tools:", "--pro-tools", standIn.Address(), "--json", "--quiet"}, settings);
        ASSERT_EQ(fromFile.Exit, 0) << fromFile.Err.toStdString();
        ASSERT_EQ(live.Exit, 0) << live.Err.toStdString();
        QString fileName, liveName;
        const QJsonObject a = WithoutFileName(fromFile.Out, fileName);
        const QJsonObject b = WithoutFileName(live.Out, liveName);
        // Compared as serialised text, so a failure prints the whole document.
        EXPECT_EQ(QJsonDocument(a).toJson().toStdString(), QJsonDocument(b).toJson().toStdString()) << name;
        EXPECT_EQ(fileName, name);
        // The live run names the session by its SessionName followed by " (live from Pro Tools)",
        // not by a file name.
        EXPECT_EQ(liveName, a["Info"].toObject()["SessionName"].toString() + " (live from Pro Tools)");
    }
}

TEST_F(CliProTools, DiffAgainstTheLiveSessionAndFailuresSayWhy) {
    const QString file =
        SessionDir + "SessionText_OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3.txt";
    {
        auto lock = standIn.Lock();
        standIn.Script.SessionText = QString::fromUtf8(ReadFileBytes(file));
    }
    // diff of the file against the live session of the same text must exit 0.
    const TCliRun same =
        RunCli({"diff", file, "pro-tools:", "--pro-tools", standIn.Address(), "--quiet"}, settings);
    EXPECT_EQ(same.Exit, 0) << same.Err.toStdString() << same.Out.toStdString();

    {
        auto lock = standIn.Lock();
        // The command numbered 30 now fails with this error JSON. The CLI must show
        // command_error_message after "Pro Tools: " and exit 2.
        standIn.Script.FailCommand = 30;
        standIn.Script.FailError = R"({"errors":[{"command_error_message":"No session is open"}]})";
    }
    const TCliRun refused = RunCli({"inspect", "pro-tools:", "--pro-tools", standIn.Address()}, settings);
    EXPECT_EQ(refused.Exit, 2);
    EXPECT_TRUE(refused.Err.contains("Pro Tools: No session is open")) << refused.Err.toStdString();

    // Once standIn is stopped nothing answers at its address, and the CLI must exit 2 saying the
    // server is not reachable.
    standIn.Stop();
    const TCliRun gone = RunCli({"inspect", "pro-tools:", "--pro-tools", standIn.Address()}, settings);
    EXPECT_EQ(gone.Exit, 2);
    EXPECT_TRUE(gone.Err.contains("Pro Tools is not running or its scripting server is off"))
        << gone.Err.toStdString();
}

} // namespace
