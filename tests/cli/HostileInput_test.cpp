// loopline-cli on broken and hostile input: refused with a reason, never a crash or a runaway output.
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// The sample session text shipped with the sources. ExampleWith edits a copy of its bytes, so the
// file itself is never changed.
const QString Example = QString(LOOPLINE_SOURCE_DIR) + "/examples/ShortFilm_SessionInfo.txt";

// One CLI run cut down to its exit status and stderr as std::string, so gmock matchers such as
// HasSubstr apply to it directly.
struct TRun {
    int status = -1; // -1: the program crashed
    std::string err;
};

class CliHostile : public ::testing::Test {
  protected:
    // A per-test folder for the written inputs, the outputs and the settings file, so each test
    // starts empty.
    QTemporaryDir dir;

    // Takes args by value, so appending --settings does not change the caller's list. Every run
    // gets a private p.ini inside dir and never reads a shared store.
    TRun Run(QStringList args) {
        const TCliRun r = RunCli(args << "--settings" << dir.filePath("p.ini"));
        return {r.Exit, r.Err.toStdString()};
    }
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFile(dir.path(), name, bytes); }
    // Replaces every occurrence of from with to. The EXPECT_TRUE fails the test if the example no
    // longer contains from, because the replace would then do nothing and the case would quietly
    // test the unedited example.
    QByteArray ExampleWith(const QByteArray& from, const QByteArray& to) {
        QByteArray text = ReadFileBytes(Example);
        EXPECT_TRUE(text.contains(from));
        return text.replace(from, to);
    }
};

// A one-track, one-clip backup. Each case replaces the token @RATE@ with the frame rate under
// test.
const QByteArray MinimalBackup = R"({"Session Info": {"Session Name": "S", "Frame Rate": @RATE@},
  "Tracks": [{"Track Name": "Bob [B]", "ADR Character": "Bob", "Clips": [
    {"Name": "Hi", "State": true, "Start": "01:00:00:00", "End": "01:00:01:00", "Dur": "00:00:01:00"}]}]})";

// Each case is written under its own name and exported with --quiet. It must exit with status 2,
// name both the file and the reason on stderr, and leave no output path behind.
TEST_F(CliHostile, RefusedInputsExitTwoAndWriteNothing) {
    // 100000 opening brackets and as many closing ones inside Tracks, far past the 256 levels the
    // expected message names. The reader must refuse by depth instead of recursing through them.
    const int deep = 100000;
    struct TCase {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"rate0.txt", ExampleWith("TIMECODE FORMAT:\t23.976 Frame", "TIMECODE FORMAT:\t0 Frame"),
         "line 5: the frame rate \"0\" is not usable (expected 1 to 1000 frames per second)"},
        {"rate0.json", QByteArray(MinimalBackup).replace("@RATE@", "0"),
         "the \"Frame Rate\" 0 is not usable (expected 1 to 1000 frames per second)"},
        {"deep.json",
         "{\"Session Info\": {}, \"Tracks\": [" + QByteArray(deep, '[') + QByteArray(deep, ']') + "]}",
         "nested deeper than 256 levels"},
        {"signature.ptx",
         QByteArray("\x03"
                    "0010111100101011"
                    "\x00\x05\x00\x00",
                    21),
         "the session has no sample rate block (0x1028)"},
        {"empty.txt", "", "empty file"},
    };
    for (const TCase& c : cases) {
        // Each case gets its own output path, so a leftover from one case cannot decide another
        // case's existence check.
        const QString out = dir.filePath(QString("out-") + c.name);
        const TRun r = Run({"export", Write(c.name, c.bytes), "--out", out, "--quiet"});
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message)) << c.name;
        EXPECT_THAT(r.err, HasSubstr(c.name));
        EXPECT_FALSE(QFileInfo::exists(out)) << c.name;
    }
}

// The folder's name ends in .txt, so its extension alone would pick the text reader. The CLI must
// still report it as a folder, with status 2.
TEST_F(CliHostile, AFolderIsNamedAsSuch) {
    QDir(dir.path()).mkdir("Session.txt");
    const TRun r = Run({"inspect", dir.filePath("Session.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("Session.txt\" is a folder, not a session file"));
}

TEST_F(CliHostile, UnknownFormatListsWhatThisBuildReadsAndShowsControlCharacters) {
    // A control byte in the name and an unknown extension. Unknown formats exit 3, not the 2 of
    // refused inputs, and stderr must show the byte escaped as \x01 and never raw.
    const TRun r = Run({"inspect", Write("take\x01.doc", "x")});
    EXPECT_EQ(r.status, 3);
    EXPECT_THAT(r.err,
                HasSubstr("take\\x01.doc\": unknown input format \".doc\" (this program reads .txt, .ptx"));
    // Only the start and the end of the extension list are fixed, so more formats listed between
    // .ptx and .json do not break the test.
    EXPECT_THAT(r.err, HasSubstr(" and .json)\n"));
    EXPECT_THAT(r.err, Not(HasSubstr("\x01")));
}

// A backup with session info and no Tracks key must be written by backup and then read back by
// inspect with status 0.
TEST_F(CliHostile, ABackupWithoutTracksReopens) {
    const QString empty =
        Write("empty.json", R"({"Session Info": {"Title": "Nothing yet", "Frame Rate": 25}})");
    ASSERT_EQ(Run({"backup", empty, "--out", dir.filePath("again.json"), "--quiet"}).status, 0);
    const TRun r = Run({"inspect", dir.filePath("again.json"), "--quiet"});
    EXPECT_EQ(r.status, 0) << r.err;
}
} // namespace
