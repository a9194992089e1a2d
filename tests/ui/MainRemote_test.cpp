// The main window's hooks into the cue window, the remote control and the edit history.
#include "EditHistory.h"
#include "FormControl.h"
#include "FormCues.h"
#include "FormPreferences.h"
#include "Main.h"
#include "OrnData.h"
#include "Startup.h"
#include "TrackGrid.h"
#include "remote/RecordingPlatform.h"
#include "session/SessionTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace {

// Fixture that builds the windows over a TRecordingPlatform and opens the example session from its
// file; it sets no link, so Pro Tools commands come out as scripts recorded by the platform.
class MainRemote : public testing::Test {
  protected:
    void SetUp() override {
        // The preferences are in their own file; the window's recovery file goes to the run's
        // application-data folder (XDG_DATA_HOME, set by main), not Qt's test folder at home.
        QStandardPaths::setTestModeEnabled(false);
        // rec is moved into the windows below, so its raw pointer is kept first to read the
        // recorded scripts later.
        auto rec = std::make_unique<TRecordingPlatform>();
        platform = rec.get();
        data = std::make_unique<TOrnPTData>();
        windows = CreateAppWindows(*data, std::move(rec));
        main = windows.Main.get();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        main->OpenSessionFile(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
        ASSERT_GT(main->GridRowCount(), 3);
        main->UpdateActions(); // what its timer does
    }
    void TearDown() override {
        // The windows are cleared before data because they were built from *data.
        windows = {};
        data.reset();
    }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Rows are one-based here: SelectRow(2) makes model row 1 current.
    void SelectRow(int row) { main->TrackGrid->setCurrentIndex(main->TrackGrid->model()->index(row - 1, 0)); }
    TPTSessionData& Session() { return *data->Session; }

    // Declared first, so it is destroyed after every other member.
    TScratchPrefs prefs;
    std::unique_ptr<TOrnPTData> data;
    TAppWindows windows;
    TMainForm* main = nullptr;
    TRecordingPlatform* platform = nullptr;
};

TEST_F(MainRemote, CreatePTCommandsSendEveryCueOfTheSelectedTrack) {
    SelectRow(2);
    const int track = main->SelectedTrack();
    ASSERT_GE(track, 0);
    const int n = Session().ClipCount(track);
    ASSERT_GT(n, 2);
    Click(main->CreateMarkersButton);
    // One script per clip, in clip order, each equal to the script text of the marker the session
    // builds for that clip.
    ASSERT_EQ(platform->scripts.size(), n);
    for (int c = 0; c < n; ++c)
        EXPECT_EQ(platform->scripts[c], ScriptText(MarkerLines(Session().MarkerForClip(track, c))));
    // Cleared so that the region run's count starts again from zero.
    platform->scripts.clear();
    main->actnProToolsCreatePTRegions->trigger();
    ASSERT_EQ(platform->scripts.size(), n);
    // Only the last script is compared, the one built for the region of clip n - 1.
    EXPECT_EQ(platform->scripts.last(), ScriptText(RegionGroupLines(Session().RegionForClip(track, n - 1))));
}

TEST_F(MainRemote, ButtonsShowAndHideTheWindows) {
    ASSERT_TRUE(main->ClipsCuesButton->isEnabled());
    ASSERT_TRUE(main->PTControlButton->isEnabled());
    // The button toggles the control window: the first click shows it and the second hides it.
    Click(main->PTControlButton);
    EXPECT_TRUE(windows.Control->isVisible());
    Click(main->PTControlButton);
    EXPECT_FALSE(windows.Control->isVisible());

    SelectRow(3);
    Click(main->ClipsCuesButton);
    ASSERT_TRUE(windows.Cues->isVisible());
    // The cue window shows the track of the selected grid row and reports the one-based row 3 that
    // SelectRow(3) chose.
    EXPECT_EQ(windows.Cues->ShownTrack(), main->SelectedTrack());
    EXPECT_EQ(windows.Cues->ShownRow(), 3);
    Click(main->ClipsCuesButton);
    EXPECT_FALSE(windows.Cues->isVisible());
}

TEST_F(MainRemote, CueWindowFollowsAndMovesTheGridSelection) {
    SelectRow(2);
    Click(main->ClipsCuesButton);
    // The cue window's next-track button moves the grid itself, here from one-based row 2 to row
    // 3.
    Click(windows.Cues->findChild<QPushButton*>("nexttrackbutton"));
    EXPECT_EQ(main->TrackGrid->currentIndex().row() + 1, 3);
    EXPECT_EQ(windows.Cues->ShownTrack(), main->RowToTrack(3));
    Click(windows.Cues->findChild<QPushButton*>("prevtrackbutton"));
    EXPECT_EQ(windows.Cues->ShownTrack(), main->RowToTrack(2));
    // A new open forgets the shown track.
    main->OpenSessionFile(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
    // After a reopen, the shown row is the grid's current row and no longer the track shown
    // before.
    EXPECT_EQ(windows.Cues->ShownRow(), main->TrackGrid->currentIndex().row() + 1);
}

TEST_F(MainRemote, CueEditsReachTheMainTotalsAndUndoFromTheMainWindow) {
    SelectRow(4);
    const int track = main->SelectedTrack();
    Click(main->ClipsCuesButton);
    auto* grid = windows.Cues->findChild<QTableView*>("ClipsGrid");
    int clip = 0;
    // Stops at the first clip whose Add is false, so clip indexes a clip that the space bar will
    // switch on.
    while (Session().Add(track, clip))
        ++clip;
    // The track is included so that its adds count toward the main totals, and UpdateTotals
    // records the count before the key press.
    Session().SetIncluded(track, true);
    main->UpdateTotals();
    const QString before = main->addcountlabel->text();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(clip, ColAdd));
    // Space on the Add cell sets Add for that clip, which raises the main window's count by one.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(main->addcountlabel->text(), QString::number(before.toInt() + 1));
    EXPECT_TRUE(main->editedlabel->isVisibleTo(main));

    // Ctrl+Z is sent to the main grid, so the cue-window edit is undone through the history the
    // two windows share.
    QApplication::setActiveWindow(main);
    main->TrackGrid->setFocus();
    QTest::keyClick(main->TrackGrid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Session().Add(track, clip));
    EXPECT_EQ(main->addcountlabel->text(), before);
    EXPECT_FALSE(main->editedlabel->isVisibleTo(main));
}

TEST_F(MainRemote, TrackGridEditsUndo) {
    SelectRow(2);
    const int track = main->SelectedTrack();
    const QString actor = Session().Actor(track);
    const QModelIndex cell = main->TrackGrid->currentIndex().siblingAtColumn(ColActor);
    // setData goes through the edit history, so undoing it restores both the session and the cell,
    // and Modified returns to false because the opened state is back.
    ASSERT_TRUE(main->TrackGrid->model()->setData(cell, "Somebody Else"));
    ASSERT_EQ(Session().Actor(track), "Somebody Else");
    data->History->Stack().undo();
    EXPECT_EQ(Session().Actor(track), actor);
    EXPECT_EQ(cell.data().toString(), actor);
    EXPECT_FALSE(Session().Modified);
    data->History->Stack().redo();
    EXPECT_EQ(cell.data().toString(), "Somebody Else");
    // The mins-per-cue cell has no event of its own; its row follows undo too.
    const QModelIndex eta = cell.siblingAtColumn(ColTimeEstimate);
    const QString etaBefore = eta.data().toString();
    ASSERT_TRUE(main->TrackGrid->model()->setData(eta, "7"));
    EXPECT_EQ(Session().ETA(track), 7);
    // The spy is created only now, so it counts only the dataChanged signals the undo emits.
    QSignalSpy redraws(main->TrackGrid->model(), &QAbstractItemModel::dataChanged);
    data->History->Stack().undo();
    EXPECT_EQ(eta.data().toString(), etaBefore);
    EXPECT_FALSE(redraws.isEmpty());
    // An empty cell stands for 0 minutes, so it is compared as "0".
    EXPECT_EQ(QString::number(Session().ETA(track)), etaBefore.isEmpty() ? "0" : etaBefore);
    // A file that cannot be opened keeps the edits, their history and the edited indicator.
    main->OpenSessionFile(LOOPLINE_SOURCE_DIR "/README.md");
    EXPECT_TRUE(Session().Modified);
    EXPECT_TRUE(data->History->Stack().canUndo());
    EXPECT_EQ(Session().Actor(track), "Somebody Else");
    // A new open starts a new history.
    main->OpenSessionFile(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
    EXPECT_FALSE(data->History->Stack().canUndo());
}

TEST_F(MainRemote, ReasonNamesReachTheRemoteControl) {
    // OnReasonsChanged is a callback set up when the windows are built; the test stops here if it
    // is empty.
    ASSERT_TRUE(windows.Preferences->OnReasonsChanged);
    Session().SetReasonText(5, "Plane overhead");
    windows.Preferences->OnReasonsChanged();
    auto* list = windows.Control->findChild<QListWidget*>("ReasonsListbox");
    ASSERT_NE(list, nullptr);
    // Reason 5 is list item 4, because the list counts from zero and the reasons from one; its
    // text has the form "[R5] name".
    EXPECT_EQ(list->item(4)->text(), "[R5] Plane overhead");
}

} // namespace
