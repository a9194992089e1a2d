// loopline-cli inspect, run as a process: options, exit statuses and the JSON model.
#include "common/TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gmock/gmock.h>

namespace {
const QString Example = QString(LOOPLINE_SOURCE_DIR) + "/examples/ShortFilm_SessionInfo.txt";

// stdout and stderr are kept as UTF-8 bytes, so Json() can hand out straight to
// QJsonDocument::fromJson.
struct TRun {
    int status = -1;
    QByteArray out, err;
};

// A free function so that the fixture-less VersionAndHelp test can call it with its own settings
// path.
TRun Cli(const QStringList& args, const QString& settings) {
    const TCliRun r = RunCli(args, settings);
    return {r.Exit, r.Out.toUtf8(), r.Err.toUtf8()};
}

class CliInspect : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Initialised from dir, which works only because dir is declared first. Members are built in
    // declaration order, so moving dir below this line would call filePath on an unconstructed
    // object.
    QString settings = dir.filePath("settings.ini");
    TRun Run(const QStringList& args) { return Cli(args, settings); }
    // Runs inspect on the example with --json and --quiet plus any extra options. A bad exit is
    // recorded but parsing still goes ahead. Output that is not a JSON object gives an empty
    // QJsonObject, so later field checks fail instead of crashing.
    QJsonObject Json(const QStringList& extra = {}) {
        const TRun r = Run(QStringList{"inspect", Example, "--json", "--quiet"} + extra);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
};

// Every write to /dev/full fails with "No space left on device". The JSON written to stdout must
// then give exit 1 and a message carrying that system error. The test is skipped where the device
// does not exist.
TEST_F(CliInspect, JsonThatCannotBeWrittenExitsOne) {
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // QProcess is used directly instead of RunCli because stdout has to go to a file. For that
    // reason the settings path reaches the program through LOOPLINE_SETTINGS instead of
    // --settings.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOOPLINE_SETTINGS", settings);
    p.setProcessEnvironment(env);
    p.setStandardOutputFile("/dev/full");
    p.start(LOOPLINE_CLI, {"inspect", Example, "--json", "--quiet"});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_THAT(p.readAllStandardError().toStdString(),
                ::testing::HasSubstr("loopline-cli: cannot write the output: No space left on device"));
}

// Reads values of the example's model by their JSON key. The track at index 0 is the markers
// track, and index 1 holds the first character's cues.
TEST_F(CliInspect, JsonHoldsTheModelByFieldName) {
    const QJsonObject o = Json();
    EXPECT_EQ(o["Result"].toInt(), 1);
    EXPECT_EQ(o["Info"]["Title"].toString(), "The Last Ferry");
    EXPECT_EQ(o["Info"]["SceneCount"].toInt(), 5);
    const QJsonArray tracks = o["Tracks"].toArray();
    ASSERT_GE(tracks.size(), 3);
    EXPECT_EQ(tracks.at(0)["Name"].toString(), "MARKERS TRACK");
    const QJsonObject helene = tracks[1].toObject();
    EXPECT_EQ(helene["Character"].toString(), QString::fromUtf8("Hélène Dubois"));
    EXPECT_TRUE(helene["Included"].toBool());
    const QJsonObject first = helene["Clips"].toArray().at(0).toObject();
    EXPECT_EQ(first["CueNumber"].toString(), "HD001");
    // The cue's reason is checked both as its stored number and as its text.
    EXPECT_EQ(first["Reasons"].toArray(), QJsonArray({2}));
    EXPECT_EQ(first["ReasonText"].toString(), "Noise");
    EXPECT_EQ(first["AltChar"].toString(), "");
    EXPECT_TRUE(first["SuppCues"].isArray());
    EXPECT_EQ(first.keys().size(), 41); // every clip field
    EXPECT_TRUE(first["UnreadTags"].isArray());
    EXPECT_EQ(first["KeptCue"].toString(), ""); // numbered in sequence
    EXPECT_EQ(o["Problems"].toArray().size(), 1);
    EXPECT_GT(o["Totals"]["TotalCueCount"].toInt(), 100);
}

TEST_F(CliInspect, SelectAndPrefOverrideWithoutStoring) {
    // With --select none every track is left out, so the totals count no cues.
    const QJsonObject none = Json({"--select", "none"});
    EXPECT_EQ(none["Totals"]["TotalCueCount"].toInt(), 0);
    // With --select 2 the track at index 1 is included and the one at index 2 is not. The
    // separator "-" turns the first cue number HD001 into HD-001.
    const QJsonObject two = Json({"--select", "2", "--pref", "Separator Character=-"});
    const QJsonArray tracks = two["Tracks"].toArray();
    EXPECT_TRUE(tracks.at(1)["Included"].toBool());
    EXPECT_FALSE(tracks.at(2)["Included"].toBool());
    EXPECT_EQ(tracks.at(1)["Clips"].toArray().at(0)["CueNumber"].toString(), "HD-001");
    // Overrides are for the run only: the store is not written.
    EXPECT_EQ(Json()["Tracks"].toArray().at(1)["Clips"].toArray().at(0)["CueNumber"].toString(), "HD001");
    // For every track, Included must be the opposite of Held.
    const QJsonObject notHeld = Json({"--select", "not-held"});
    for (const auto& t : notHeld["Tracks"].toArray())
        EXPECT_EQ(t.toObject()["Included"].toBool(), !t.toObject()["Held"].toBool());
}

TEST_F(CliInspect, SettingsFileIsRead) {
    {
        TSettingsStore store(settings);
        store.SetValue("Cue Generation", 2);
        store.SetValue("Separator Character", ".");
    }
    EXPECT_EQ(Json()["Tracks"].toArray().at(1)["Clips"].toArray().at(0)["CueNumber"].toString(), "2.HD.001");
}

// name also becomes each generated test's name through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P, so it must be unique and made of identifier characters.
struct TStatusCase {
    const char* name;
    QStringList args;
    int status;
    const char* message;
};

// Derives from CliInspect to reuse its dir, settings and Run.
class CliStatus : public CliInspect, public ::testing::WithParamInterface<TStatusCase> {};

TEST_P(CliStatus, ExitStatusAndMessage) {
    const TStatusCase c = GetParam();
    QStringList args = c.args;
    // The case table is static, so a path inside the run's temporary folder is written as %DIR%
    // and filled in here.
    args.replaceInStrings("%DIR%", dir.path());
    const TRun r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err.toStdString();
    // HasSubstr("") always matches, so the quiet case checks only the status.
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr(c.message));
}

// The table expects 0 for success, 2 for files that cannot be read, and 64 for usage errors:
// unknown commands or options, a missing FILE, and bad --select or --pref values.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliStatus,
    ::testing::Values(
        TStatusCase{"ok", {"inspect", Example}, 0, "Loading session: "},
        TStatusCase{"quiet", {"inspect", Example, "--quiet"}, 0, ""},
        TStatusCase{"missing", {"inspect", "%DIR%/nope.txt"}, 2, "nope.txt"},
        TStatusCase{"upper", {"inspect", Example.chopped(4) + ".TXT"}, 2, ".TXT"},
        TStatusCase{"unknown_command", {"frobnicate", Example}, 64, "unknown command"},
        TStatusCase{"unknown_option", {"inspect", Example, "--colour"}, 64, "unknown option --colour"},
        TStatusCase{"no_file", {"inspect"}, 64, "needs a FILE"},
        TStatusCase{"bad_select", {"inspect", Example, "--select", "99"}, 64, "--select"},
        TStatusCase{"bad_pref", {"inspect", Example, "--pref", "No Such Key=1"}, 64, "No Such Key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliInspect, UnknownExtensionAndUnreadableFile) {
    const QString odd = WriteFile(dir.path(), "session.doc", "hello");
    EXPECT_EQ(Run({"inspect", odd}).status, 3);
    const QString empty = WriteFile(dir.path(), "empty.txt", "");
    const TRun r = Run({"inspect", empty});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("empty.txt"));
    const QString bad =
        WriteFile(dir.path(), "bad.txt",
                  "SESSION NAME:\tX\nSAMPLE RATE:\tfast\nSESSION START TIMECODE:\t01:00:00:00\n"
                  "TIMECODE FORMAT:\t25 Frame\n\n\n\n\n\n\n\n");
    const TRun b = Run({"inspect", bad});
    EXPECT_EQ(b.status, 2);
    EXPECT_THAT(b.err.toStdString(),
                ::testing::HasSubstr("line 2: the sample rate \"fast\" is not a number"));
}

// The table output, without --json, must contain the title, a cue number, the problem text and the
// totals heading.
TEST_F(CliInspect, TableShowsTracksCuesAndTotals) {
    const TRun r = Run({"inspect", Example, "--quiet"});
    ASSERT_EQ(r.status, 0);
    const std::string out = r.out.toStdString();
    EXPECT_THAT(out, ::testing::HasSubstr("The Last Ferry"));
    EXPECT_THAT(out, ::testing::HasSubstr("HD001"));
    EXPECT_THAT(out, ::testing::HasSubstr("unbalanced ADR Tag characters"));
    EXPECT_THAT(out, ::testing::HasSubstr("Totals (included tracks)"));
}

// No fixture here, so the test makes its own temporary folder for the settings file.
TEST(Cli, VersionAndHelp) {
    QTemporaryDir dir;
    const TRun v = Cli({"--version"}, dir.filePath("s.ini"));
    EXPECT_EQ(v.status, 0);
    EXPECT_THAT(v.out.toStdString(), ::testing::StartsWith("loopline-cli "));
    const TRun h = Cli({"--help"}, dir.filePath("s.ini"));
    EXPECT_EQ(h.status, 0);
    EXPECT_THAT(h.out.toStdString(), ::testing::HasSubstr("loopline-cli inspect FILE"));
}
} // namespace
