// The windows over the live link to a stand-in scripting server: Open from Pro Tools, markers,
// cue numbers into clip names, and the keystrokes as the fallback.
#include "CodePage.h"
#include "FormControl.h"
#include "Main.h"
#include "OrnData.h"
#include "ProToolsLive.h"
#include "Startup.h"
#include "UiRules.h"
#include "remote/RecordingPlatform.h"
#include "session/SessionTestSupport.h"
#include "standin/PtslStandIn.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace {
using namespace PtslCommand;

class LiveLink : public testing::Test {
  protected:
    void SetUp() override {
        // Qt's test-mode paths are turned off so the windows read and write the run's normal data
        // locations.
        QStandardPaths::setTestModeEnabled(false);
        QFile f(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        {
            // The braces limit the lock to these two writes, so it is released before the windows
            // make any call over the link.
            auto lock = standIn.Lock();
            // The example export is decoded from Mac Roman, and the clip names come from that same
            // text, so the session text and the clip-name answers agree.
            standIn.Script.SessionText = DecodeCodePage(f.readAll(), CodePageMacRoman);
            standIn.ClipNames = ClipNamesOfText(standIn.Script.SessionText.toUtf8());
        }
        // rec is moved into the windows below, so its raw pointer is kept first to read the
        // recorded scripts later.
        auto rec = std::make_unique<TRecordingPlatform>();
        platform = rec.get();
        data = std::make_unique<TOrnPTData>();
        // The link is pointed at standIn's address before the windows are built, so the Open from
        // Pro Tools command finds the running server.
        data->ProToolsLink = std::make_unique<TPtslLink>(standIn.Address());
        data->ProToolsLink->TimeoutMs = 5000;
        windows = CreateAppWindows(*data, std::move(rec));
        main = windows.Main.get();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        QApplication::setActiveWindow(main);
    }
    // The windows are torn down before data, the reverse of their creation, since they were built
    // from *data.
    void TearDown() override {
        windows = {};
        data.reset();
    }
    // main is made active first so the Ctrl+Shift+O keystroke goes through the active window, the
    // way a user's keystroke does.
    void OpenFromProToolsByKeyboard() {
        QApplication::setActiveWindow(main);
        ASSERT_TRUE(QApplication::activeWindow());
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // Looks the label up by object name on the control window and returns null when no label of
    // that name exists there.
    QLabel* Label(const char* name) { return windows.Control->findChild<QLabel*>(name); }
    TPTSessionData& Session() { return *data->Session; }

    // Members are destroyed in reverse order, so prefs and then standIn outlive data and windows
    // and the server stays up while the link is torn down.
    TScratchPrefs prefs;
    TPtslStandIn standIn;
    std::unique_ptr<TOrnPTData> data;
    TAppWindows windows;
    TMainForm* main = nullptr;
    TRecordingPlatform* platform = nullptr;
};

TEST_F(LiveLink, CtrlShiftOOpensTheRunningSessionAndAFailureKeepsIt) {
    OpenFromProToolsByKeyboard();
    EXPECT_EQ(main->filenamelabel->text(), "The Last Ferry R2 ADR (live from Pro Tools)");
    // As opening the text export says it (the example has a problem line).
    EXPECT_EQ(main->Status().Text, LoadStatus(1, int(Session().Problems.size())).Text);
    EXPECT_EQ(Session().Problems.size(), 1);
    // The grid has one row more than the session has tracks.
    EXPECT_EQ(main->GridRowCount(), Session().TrackCount() + 1);
    EXPECT_GT(Session().TrackCount(), 3);
    EXPECT_FALSE(Session().Modified);

    // Pro Tools with no session open: the window says so and keeps what it shows.
    Session().SetTrackActor(1, "Edited Actor");
    {
        auto lock = standIn.Lock();
        // Only the session export fails, with an error body in the JSON shape the link reads; the
        // status line repeats just its command_error_message text after the link's prefix.
        standIn.Script.FailCommand = ExportSessionInfoAsText;
        standIn.Script.FailError = R"({"errors":[{"command_error_message":"No session is open"}]})";
    }
    // The row count is taken before the failing open so it can be compared afterwards.
    const int rows = main->GridRowCount();
    OpenFromProToolsByKeyboard();
    EXPECT_EQ(main->Status().Text, "Open from Pro Tools failed: Pro Tools: No session is open");
    EXPECT_EQ(main->statuslabel->text(), main->Status().Text);
    EXPECT_EQ(main->filenamelabel->text(), "The Last Ferry R2 ADR (live from Pro Tools)");
    EXPECT_EQ(main->GridRowCount(), rows);
    EXPECT_EQ(Session().Actor(1), "Edited Actor");
    EXPECT_TRUE(Session().Modified);
}

TEST_F(LiveLink, MarkersGoOverTheLinkAndFallBackToKeystrokesOnOlderProTools) {
    OpenFromProToolsByKeyboard();
    // Model row 2 is made current, and SelectedTrack maps that row to its track through the grid.
    main->TrackGrid->setCurrentIndex(main->TrackGrid->model()->index(2, 0));
    const int track = main->SelectedTrack();
    const int n = Session().ClipCount(track);
    ASSERT_GT(n, 1);
    // With a current server each clip becomes one CreateMemoryLocation call, n in all, and the
    // platform records no keystroke script.
    main->actnProToolsCreatePTMarkers->trigger();
    EXPECT_TRUE(platform->scripts.isEmpty());
    EXPECT_EQ(standIn.CallsOf(CreateMemoryLocation).size(), size_t(n));
    EXPECT_EQ(Label("linklabel")->text(), "Scripting link: Pro Tools 2024.10");
    EXPECT_EQ(Label("protoolsstatuslabel")->text(),
              QString("%1 marker(s) created over the scripting link").arg(n));
    // Read out as its text, described by its caption.
    EXPECT_EQ(Label("linklabel")->accessibleDescription(), "Link to Pro Tools");

    // Before 2023.6 markers cannot be made over the link: the keystrokes make them.
    TPtslStandIn old;
    {
        auto lock = old.Lock();
        // The second server reports an older version, so the link must refuse to make markers
        // through it.
        old.Script.Year = 2023;
        old.Script.Minor = 3;
    }
    // Assigning the new link destroys the old one, so the control window is given the new raw
    // pointer through SetLink.
    data->ProToolsLink = std::make_unique<TPtslLink>(old.Address());
    windows.Control->SetLink(data->ProToolsLink.get());
    main->actnProToolsCreatePTMarkers->trigger();
    // Keystrokes add one script per clip, so the count is n after this run and 2n after the next.
    EXPECT_EQ(platform->scripts.size(), n);
    EXPECT_TRUE(old.CallsOf(CreateMemoryLocation).empty());
    EXPECT_EQ(Label("linklabel")->text(), "Scripting link: Pro Tools 2023.3");

    // No scripting server at all: keystrokes.
    old.Stop();
    data->ProToolsLink = std::make_unique<TPtslLink>(old.Address());
    windows.Control->SetLink(data->ProToolsLink.get());
    main->actnProToolsCreatePTMarkers->trigger();
    EXPECT_EQ(platform->scripts.size(), 2 * n);
    EXPECT_EQ(Label("linklabel")->text(), "Keystrokes");
}

TEST_F(LiveLink, CueNumbersAreWrittenIntoClipNamesWithoutTouchingTheModel) {
    OpenFromProToolsByKeyboard();
    // A track of ADR cues with a tag: its numbers carry the tag as prefix.
    int track = -1;
    // The loop ends at the first ADR track with more than one clip, because the condition stops
    // once track is set.
    for (int t = 0; t < Session().TrackCount() && track < 0; ++t)
        if (Session().IsADRTrack(t) && Session().ClipCount(t) > 1) track = t;
    ASSERT_GE(track, 0);
    main->SelectTrack(track);
    // The track is copied before the command runs, so names and cues can be compared afterwards.
    const TTrackData before = Session().TrackAt(track);
    main->actnProToolsWriteCueNumbers->trigger();

    const auto renames = standIn.CallsOf(RenameTargetClip);
    // If no rename reached the server, the status label text is printed to show why.
    ASSERT_FALSE(renames.empty()) << Label("protoolsstatuslabel")->text().toStdString();
    const QString prefix = Session().TrackCuePrefix(track);
    const TClipData& first = before.Clips[0];
    // Strips the track's cue prefix from the first clip's cue number: with a two-character prefix,
    // "XY7" leaves "7".
    const QString number = first.CueNumber.mid(prefix.size());
    // The renamed clip must end with the bare number inside "[C...]"; the request body is dumped
    // on failure.
    EXPECT_TRUE(
        QString::fromStdString(renames[0].Body["new_name"].get<std::string>()).endsWith("[C" + number + "]"))
        << renames[0].Body.dump();
    EXPECT_TRUE(Label("protoolsstatuslabel")->text().contains("clip(s) renamed over the scripting link"));
    // Pro Tools has the new names; the loaded session keeps its own.
    const TTrackData& after = Session().TrackAt(track);
    // Each clip keeps the name and custom cue it had before the command, so the renames reach only
    // the server.
    for (int c = 0; c < before.Clips.size(); ++c) {
        EXPECT_EQ(after.Clips[c].Name, before.Clips[c].Name);
        EXPECT_EQ(after.Clips[c].CustomCue, before.Clips[c].CustomCue);
    }
    EXPECT_FALSE(Session().Modified);
}

} // namespace
