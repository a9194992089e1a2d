// The live link against a stand-in scripting server on a loopback port.
#include "LoadFile.h"
#include "ProToolsLive.h"
#include "common/TestSupport.h"
#include "standin/PtslStandIn.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {
using namespace PtslCommand;

// This session-info export serves both as the server's answer and as the file that the live load
// is compared with. The path is joined to LOOPLINE_TEST_DATA by literal concatenation at compile
// time.
const QString RealText = QStringLiteral(
    LOOPLINE_TEST_DATA
    "/third_party/sessioninfo/SessionText_OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3.txt");
// An export with extended characters in UTF-8, so the text survives the link unchanged.
const QString UnicodeText = QStringLiteral(
    LOOPLINE_TEST_DATA "/third_party/sessioninfo/SessionText_ExtendedChars_UTF8Format_PT2023.3.txt");

// Each test gets temporary preferences, a fresh TPtslStandIn and a link to its address. standIn is
// declared before link, so it is constructed first and its Address() is ready when link is
// initialized.
class PtslLink : public testing::Test {
  protected:
    void SetUp() override {
        // As everywhere in these tests, the server's state is changed only while holding its lock.
        // The 5000 ms timeout leaves room for slow runs, while the failure test lowers it to 300
        // ms.
        auto lock = standIn.Lock();
        standIn.Script.SessionText = QString::fromUtf8(ReadFileBytes(RealText));
        link.TimeoutMs = 5000;
    }
    // The model as the file gives it, to compare with and to see untouched after a failure.
    void LoadFileInto(TPTSessionData& s, const QString& path = RealText) {
        // 1 is the success result, as with LoadFromProTools, which returns 2 on failure. An ASSERT
        // inside this helper leaves only the helper, so callers keep running after a failed load.
        ASSERT_EQ(LoadFile(s, path, ".txt"), 1);
        // Cues are numbered on both the file and the live side, so their CueNumber fields can be
        // compared.
        s.NumberAllCues();
    }

    TTempPrefs prefs;
    TPtslStandIn standIn;
    TPtslLink link{standIn.Address()};
};

// The handshake runs HostReadyCheck with no session id, then RegisterConnection with the company
// and application names, then GetPTSLVersion carrying the id that registration returned. "2024.10"
// is the server's default version.
TEST_F(PtslLink, HandshakeRegistersAndCarriesTheSessionId) {
    ASSERT_TRUE(link.Connect()) << link.Error.toStdString();
    EXPECT_EQ(link.Version.Text(), "2024.10");
    auto lock = standIn.Lock();
    ASSERT_EQ(standIn.Calls.size(), 3u);
    EXPECT_EQ(standIn.Calls[0].Command, HostReadyCheck);
    EXPECT_EQ(standIn.Calls[0].SessionId, "");
    EXPECT_EQ(standIn.Calls[1].Command, RegisterConnection);
    EXPECT_EQ(standIn.Calls[1].Body,
              (nlohmann::json{{"company_name", "Loopline"}, {"application_name", "Loopline"}}));
    EXPECT_EQ(standIn.Calls[2].Command, GetPTSLVersion);
    EXPECT_EQ(standIn.Calls[2].SessionId, "standin-session-1");
}

// For both exports the live load must give the same tracks, clip names and cue numbers as loading
// the file. Its file name is the session name with " (live from Pro Tools)" appended.
TEST_F(PtslLink, OpenFromProToolsReadsWhatTheTextFileGives) {
    for (const QString& path : {RealText, UnicodeText}) {
        {
            auto lock = standIn.Lock();
            standIn.Script.SessionText = QString::fromUtf8(ReadFileBytes(path));
        }
        TPTSessionData fromFile, live;
        LoadFileInto(fromFile, path);
        QString reason;
        ASSERT_EQ(LoadFromProTools(live, link, nullptr, &reason), 1) << reason.toStdString();
        live.NumberAllCues();
        EXPECT_EQ(live.Info.FileName, fromFile.Info.SessionName + " (live from Pro Tools)");
        EXPECT_EQ(live.Info.SessionName, fromFile.Info.SessionName);
        ASSERT_EQ(live.TrackCount(), fromFile.TrackCount());
        for (int t = 0; t < live.TrackCount(); ++t) {
            ASSERT_EQ(live.ClipCount(t), fromFile.ClipCount(t));
            for (int c = 0; c < live.ClipCount(t); ++c) {
                EXPECT_EQ(live.TrackAt(t).Clips[c].Name, fromFile.TrackAt(t).Clips[c].Name);
                EXPECT_EQ(live.TrackAt(t).Clips[c].CueNumber, fromFile.TrackAt(t).Clips[c].CueNumber);
            }
        }
    }
    // Calls accumulate across the loop, one export request per path, so there are two in total.
    // Only the first body is checked, against SessionTextRequest(false) and field by field.
    const auto requests = standIn.CallsOf(ExportSessionInfoAsText);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Body, SessionTextRequest(false));
    EXPECT_EQ(requests[0].Body["track_offset_options"], "TimeCode");
    EXPECT_EQ(requests[0].Body["text_as_file_format"], "UTF8");
    EXPECT_EQ(requests[0].Body["output_type"], "ESI_String");
    EXPECT_EQ(requests[0].Body["fade_handling_type"], "DontShowCrossfades");
    EXPECT_EQ(requests[0].Body["include_track_edls"], true);
    EXPECT_EQ(requests[0].Body["show_sub_frames"], false);
}

// With the preference on, the export request asks for selected tracks only.
TEST_F(PtslLink, SelectedTracksByThePreference) {
    prefs->ProToolsSelectedTracksOnly.SetValue(true);
    TPTSessionData live;
    ASSERT_EQ(LoadFromProTools(live, link, nullptr, nullptr), 1);
    EXPECT_EQ(standIn.CallsOf(ExportSessionInfoAsText).at(0).Body["track_list_type"], "SelectedTracksOnly");
}

// A 2024.10 server that answers with an empty string gets two requests, first for a string and
// then for a file. A 2022.12 server gets a single file request. In both cases the last request
// names an absolute path, and that file is deleted after the load.
TEST_F(PtslLink, AnEmptyStringAnswerFallsBackToATemporaryFile) {
    struct TCase {
        int year, minor;
        bool emptyString;
        size_t requests;
    } cases[] = {{2024, 10, true, 2}, {2022, 12, false, 1}};
    for (const TCase& k : cases) {
        TPtslStandIn server;
        {
            auto lock = server.Lock();
            // Clears the default script first, so only the fields set below apply.
            server.Script = {};
            server.Script.Year = k.year;
            server.Script.Minor = k.minor;
            server.Script.EmptyStringText = k.emptyString;
            server.Script.SessionText = QString::fromUtf8(ReadFileBytes(RealText));
        }
        TPtslLink other(server.Address());
        TPTSessionData live;
        QString reason;
        ASSERT_EQ(LoadFromProTools(live, other, nullptr, &reason), 1) << reason.toStdString();
        EXPECT_GT(live.TrackCount(), 0);
        const auto requests = server.CallsOf(ExportSessionInfoAsText);
        ASSERT_EQ(requests.size(), k.requests);
        const nlohmann::json& file = requests.back().Body;
        EXPECT_EQ(file["output_type"], "ESI_File");
        const QString path = QString::fromStdString(file["output_path"].get<std::string>());
        EXPECT_TRUE(QFileInfo(path).isAbsolute());
        EXPECT_FALSE(QFileInfo::exists(path)) << "the temporary file is removed";
    }
}

// Markers come from the first two clips of the first non-marker track that has at least two clips.
// The second comment carries dots that must be trimmed in the request body.
TEST_F(PtslLink, MarkersAreCreatedWithTheirBodiesAndMendedWhenProToolsDropsTheName) {
    TPTSessionData model;
    LoadFileInto(model);
    int track = -1;
    for (int t = 0; t < model.TrackCount() && track < 0; ++t)
        if (model.ClipCount(t) >= 2 && !model.IsMarkerTrack(t)) track = t;
    ASSERT_GE(track, 0);
    QList<TMarkerData> markers;
    for (int c = 0; c < 2; ++c)
        markers.append(model.MarkerForClip(track, c));
    markers[1].Comments = "...Line ending in dots...";

    struct TCase {
        bool dropNames, atZero;
        size_t edits;
    } cases[] = {{false, false, 0}, {true, false, 2}, {false, true, 2}};
    for (const TCase& k : cases) {
        TPtslStandIn server;
        {
            auto lock = server.Lock();
            server.Script.DropMarkerNames = k.dropNames;
            server.Script.MarkersAtZero = k.atZero;
            server.Locations.push_back({1, "existing", "00:59:00:00", ""});
        }
        TPtslLink other(server.Address());
        QString status;
        ASSERT_TRUE(CreateMarkersOverLink(other, markers, status)) << status.toStdString();
        const auto creates = server.CallsOf(CreateMemoryLocation);
        ASSERT_EQ(creates.size(), 2u);
        // number -1 is sent for each new location. Start and end are both the marker's location,
        // and the comment has its dots trimmed.
        const nlohmann::json expected = {
            {"number", -1},
            {"name", markers[1].Name.toStdString()},
            {"start_time", markers[1].Location.toStdString()},
            {"end_time", markers[1].Location.toStdString()},
            {"time_properties", "TP_Marker"},
            {"reference", "MLR_Absolute"},
            {"comments", "Line ending in dots"},
            {"location", "MLC_MainRuler"},
            {"track_name", ""},
        };
        EXPECT_EQ(creates[1].Body, expected);
        const auto edits = server.CallsOf(EditMemoryLocation);
        ASSERT_EQ(edits.size(), k.edits);
        if (k.edits > 0) EXPECT_EQ(edits[1].Body["number"], 3);
        // After any mending, the existing location comes first, followed by the two markers with
        // their intended names and start times.
        auto lock = server.Lock();
        ASSERT_EQ(server.Locations.size(), 3u);
        EXPECT_EQ(server.Locations[0].Name, "existing");
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(server.Locations[i + 1].Name, markers[i].Name);
            EXPECT_EQ(server.Locations[i + 1].StartTime, markers[i].Location);
        }
        EXPECT_TRUE(status.startsWith("2 marker(s) created")) << status.toStdString();
    }
}

// On 2023.3 the call fails before any CreateMemoryLocation is sent, and the status names both the
// required version and the found one.
TEST_F(PtslLink, MarkersNeedProTools2023_6) {
    {
        auto lock = standIn.Lock();
        standIn.Script.Year = 2023;
        standIn.Script.Minor = 3;
    }
    QString status;
    EXPECT_FALSE(CreateMarkersOverLink(link, {TMarkerData{0, "01:00:00:00", "A1", ""}}, status));
    EXPECT_EQ(status, "Failed To Create Marker: this needs Pro Tools 2023.6 or later (this is 2023.3)");
    EXPECT_TRUE(standIn.CallsOf(CreateMemoryLocation).empty());
}

// UnambiguousRenames sends only renames whose old name occurs exactly once in the session. Missing
// and duplicated names go to refused, each with a reason.
TEST_F(PtslLink, RenamesRefuseNamesThatTwoClipsCarry) {
    const QString text = QString::fromUtf8(ReadFileBytes(RealText));
    const QStringList names = ClipNamesOfText(text.toUtf8());
    ASSERT_GT(names.size(), 2);
    QString once;
    for (const QString& n : names)
        if (names.count(n) == 1) once = n;
    ASSERT_FALSE(once.isEmpty());
    QStringList refused;
    const QList<TClipRename> wanted = {{once, once + "[C7]"}, {"no such clip", "x"}};
    const QList<TClipRename> sent = UnambiguousRenames(wanted, names, refused);
    EXPECT_EQ(sent, (QList<TClipRename>{{once, once + "[C7]"}}));
    EXPECT_EQ(refused, QStringList{"\"no such clip\": no clip of that name in the session"});
    refused.clear();
    EXPECT_TRUE(UnambiguousRenames({{"Dup", "Dup2"}}, {"Dup", "Other", "Dup"}, refused).isEmpty());
    EXPECT_EQ(refused, QStringList{"\"Dup\": 2 clips carry that name"});

    {
        auto lock = standIn.Lock();
        standIn.Script.SessionText = text;
        standIn.ClipNames = names;
    }
    QString status;
    // When no rename can be sent, the call returns false and the status lists the refusals.
    EXPECT_FALSE(RenameClipsOverLink(link, {{"no such clip", "x"}}, status));
    EXPECT_EQ(status,
              "0 clip(s) renamed over the scripting link; refused: \"no such clip\": no clip of that name "
              "in the session");
    EXPECT_TRUE(RenameClipsOverLink(link, {{once, once + "[C7]"}}, status)) << status.toStdString();
    EXPECT_EQ(status, "1 clip(s) renamed over the scripting link");
    const auto renames = standIn.CallsOf(RenameTargetClip);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].Body, (nlohmann::json{{"clip_name", once.toStdString()},
                                               {"new_name", (once + "[C7]").toStdString()},
                                               {"rename_file", false}}));
    // The server's clip list shows the new name and no longer has the old one.
    auto lock = standIn.Lock();
    EXPECT_TRUE(standIn.ClipNames.contains(once + "[C7]"));
    EXPECT_FALSE(standIn.ClipNames.contains(once));
}

// An existing [C…] tag is replaced in place and other tags stay where they are. Without one, the
// tag is appended after everything else, braces included.
TEST(PtslText, CueNumbersAreWrittenAsTheHandSetNumberTag) {
    struct TCase {
        const char *name, *number, *expected;
    } cases[] = {
        {"Get out now", "12", "Get out now[C12]"},
        {"Get out[C3][P2]", "12", "Get out[C12][P2]"},
        {"Line{note}[ADD]", "4x1", "Line{note}[ADD][C4x1]"},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(WithCueNumber(k.name, k.number), k.expected) << k.name;
}

// PtslErrorText takes command_error_message from the errors entry, falls back to the error type
// when there is no message, and returns non-JSON text as it is. In VersionFromAnswer, a plain
// "version": 3 gives 2023.6 when both fallbacks are 0, and gives the fallback year and minor when
// they are set. A null answer gives an unknown version.
TEST(PtslText, ErrorTextsAndVersions) {
    EXPECT_EQ(
        PtslErrorText(
            R"({"errors":[{"command_error_type":"PT_UnknownError","command_error_message":"No session is open"}]})"),
        "No session is open");
    EXPECT_EQ(PtslErrorText(R"({"command_error_type":"PT_NoOpenedSession"})"), "PT_NoOpenedSession");
    EXPECT_EQ(PtslErrorText("not json"), "not json");
    EXPECT_EQ(VersionFromAnswer({{"version", 2025}, {"version_minor", 6}}, 0, 0).Text(), "2025.6");
    EXPECT_EQ(VersionFromAnswer({{"version", 3}}, 0, 0).Text(), "2023.6");
    EXPECT_EQ(VersionFromAnswer({{"version", 3}}, 2024, 3).Text(), "2024.3");
    EXPECT_FALSE(VersionFromAnswer(nullptr, 0, 0).Known());
}

// Each failure gives its message and leaves the open session as it was.
TEST_F(PtslLink, EveryFailureSaysWhatHappenedAndLeavesTheSessionUntouched) {
    struct TCase {
        const char* what;
        std::function<void(TPtslStandIn&)> script;
        QString message;
    } cases[] = {
        {"no server", [](TPtslStandIn& s) { s.Stop(); },
         "Pro Tools is not running or its scripting server is off"},
        {"refused registration", [](TPtslStandIn& s) { s.Script.RefuseRegistration = true; },
         "Pro Tools: Registration refused by the stand-in"},
        {"failed status",
         [](TPtslStandIn& s) {
             s.Script.FailCommand = ExportSessionInfoAsText;
             s.Script.FailError =
                 R"({"errors":[{"command_error_type":"PT_NoOpenedSession","command_error_message":"No session is open","is_warning":false}]})";
         },
         "Pro Tools: No session is open"},
        {"timeout",
         [](TPtslStandIn& s) {
             s.Script.SlowCommand = ExportSessionInfoAsText;
             s.Script.SlowMs = 1500;
         },
         "Pro Tools did not answer ExportSessionInfoAsText within 0.3 seconds (is it waiting in a dialog?)"},
        {"quit in the middle", [](TPtslStandIn& s) { s.Script.GoneFrom = ExportSessionInfoAsText; },
         "Pro Tools is not running or its scripting server is off"},
        {"bad answer", [](TPtslStandIn& s) { s.Script.SessionText = "SESSION NAME:\tshort\n"; },
         "not a Pro Tools session-info export: no SAMPLE RATE line"},
    };
    // Every case starts from a fresh model, edited so that it is modified, and a fresh server. A
    // load that fails must return 2, give the case's message, and leave the model untouched.
    for (const TCase& k : cases) {
        TPTSessionData model;
        LoadFileInto(model);
        model.SetTrackActor(0, "edited");
        const QString before = model.Info.FileName;
        const int tracks = model.TrackCount();
        TPtslStandIn server;
        {
            auto lock = server.Lock();
            server.Script.SessionText = QString::fromUtf8(ReadFileBytes(RealText));
        }
        if (k.script) {
            // The "no server" case stops the server directly instead of running its script under
            // the lock.
            if (QString(k.what) == "no server") {
                server.Stop();
            } else {
                auto lock = server.Lock();
                k.script(server);
            }
        }
        TPtslLink other(server.Address());
        // 300 ms is below the slow command's 1500 ms delay, which produces the "within 0.3
        // seconds" message.
        other.TimeoutMs = 300;
        QString reason;
        EXPECT_EQ(LoadFromProTools(model, other, nullptr, &reason), 2) << k.what;
        EXPECT_TRUE(reason.contains(k.message)) << k.what << ": " << reason.toStdString();
        EXPECT_EQ(model.Info.FileName, before) << k.what;
        EXPECT_EQ(model.Actor(0), "edited") << k.what;
        // Modified stays true from SetTrackActor, showing that the failed load did not replace the
        // model.
        EXPECT_TRUE(model.Modified) << k.what;
        EXPECT_EQ(model.TrackCount(), tracks) << k.what;
    }
}

// When the server restarts before the export, the link registers again exactly once. The retried
// request then carries the new session id.
TEST_F(PtslLink, AProToolsRestartInTheMiddleRegistersAgainOnce) {
    {
        auto lock = standIn.Lock();
        standIn.Script.RestartBefore = ExportSessionInfoAsText;
    }
    TPTSessionData live;
    QString reason;
    ASSERT_EQ(LoadFromProTools(live, link, nullptr, &reason), 1) << reason.toStdString();
    EXPECT_EQ(standIn.Registrations, 2);
    const auto requests = standIn.CallsOf(ExportSessionInfoAsText);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].SessionId, "standin-session-1");
    EXPECT_EQ(requests[1].SessionId, "standin-session-2");
}

} // namespace
