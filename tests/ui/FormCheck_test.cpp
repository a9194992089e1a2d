// The check window: opened from the main window, its findings as the CLI lists them, and a
// double-click that selects the finding's track in the grid.
#include "FormCheck.h"
#include "FormCues.h"
#include "TrackGrid.h"
#include "UiFixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {

TEST(CheckCells, ColumnsOfAFinding) {
    TCheckFinding f;
    f.Severity = TCheckSeverity::Error;
    f.Code = "duplicate-cue-number";
    f.Character = "JOHN";
    f.Actor = "Jane Doe";
    f.CueNumber = "JN002";
    f.StartTC = "01:00:10:00";
    f.Text = "Cue number JN002 is also used by JN002 (JOHN at 01:00:09:00).";
    const QStringList expected{"error", "duplicate-cue-number", "JOHN (Jane Doe)",
                               "JN002", "01:00:10:00",          f.Text};
    const QStringList captions{"Severity", "Code", "Character", "Cue", "Timecode", "Finding"};
    for (int c = 0; c < CheckColumnCount; ++c) {
        EXPECT_EQ(CheckCellText(f, c), expected[c]);
        EXPECT_EQ(CheckColumnCaption(c), captions[c]);
    }
    f.Actor.clear();
    f.Severity = TCheckSeverity::Warning;
    EXPECT_EQ(CheckCellText(f, CheckColCharacter), "JOHN");
    EXPECT_EQ(CheckCellText(f, CheckColSeverity), "warning");
}

using TCheckFormTest = TWindowTest;

TEST_F(TCheckFormTest, CheckIsEnabledLikeExport) {
    EXPECT_EQ(Main().CheckButton->text(), QString("Check"));
    EXPECT_EQ(Main().CheckButton->accessibleName(), QString("Check"));
    EXPECT_EQ(Main().actnFileCheck->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    Main().OpenSessionFile(ExampleSession);
    WaitForActions();
    EXPECT_FALSE(Main().CheckButton->isEnabled()); // nothing included yet
    QTest::keyClick(&Main(), Qt::Key_A, Qt::ControlModifier);
    WaitForActions();
    EXPECT_TRUE(Main().CheckButton->isEnabled());
}

TEST_F(TCheckFormTest, ListsTheFindingsAndDoubleClickSelectsTheTrack) {
    Main().OpenSessionFile(ExampleSession);
    WaitForActions();
    QTest::keyClick(&Main(), Qt::Key_A, Qt::ControlModifier);
    ClickHeader(ColClipCount); // rows no longer in track order
    WaitForActions();
    ASSERT_TRUE(Main().actnFileCheck->isEnabled());
    QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(errors, QStringList());
    TCheckForm* form = Main().CheckForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->findChild<QTableView*>("findinglist"), form->findinglist);
    EXPECT_TRUE(form->summarylabel->text().startsWith("1 error(s), "))
        << form->summarylabel->text().toStdString();

    const QAbstractItemModel* m = form->findinglist->model();
    ASSERT_GE(m->rowCount(), 2);
    auto cell = [m](int row, int column) { return m->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, CheckColSeverity), "error");
    EXPECT_EQ(cell(0, CheckColCode), "end-before-start");
    EXPECT_EQ(cell(0, CheckColCharacter), "Owen Price (Daniel Kaye)");
    EXPECT_EQ(cell(0, CheckColCue), "OP003A");
    EXPECT_EQ(cell(0, CheckColTimecode), "01:00:50:18");

    auto doubleClick = [form](int row) {
        const QRect r = form->findinglist->visualRect(form->findinglist->model()->index(row, CheckColText));
        // A view takes a double-click only on the item it saw pressed.
        QTest::mouseClick(form->findinglist->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(form->findinglist->viewport(), Qt::LeftButton, {}, r.center());
    };
    QSignalSpy activated(form, &TCheckForm::FindingActivated);
    doubleClick(0);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 2);
    // The alternate OP003A is the clip after OP003.
    EXPECT_EQ(Session().Tracks[2].Clips[activated[0][1].toInt()].CueNumber, "OP003A");
    EXPECT_EQ(Main().SelectedTrack(), 2); // Owen Price
    // The cue window, closed so far, opens on the finding's cue, in front of the check window.
    const auto selectedCue = [this] {
        const QModelIndexList rows =
            windows.Cues->findChild<QTableView*>("ClipsGrid")->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows[0].row() : -1;
    };
    ASSERT_TRUE(windows.Cues->isVisible());
    EXPECT_EQ(windows.Cues->ShownTrack(), 2);
    EXPECT_EQ(selectedCue(), activated[0][1].toInt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == windows.Cues; }));

    // A finding of a track without a cue shows the track in the grid, in front.
    int deckhand = -1;
    for (int r = 0; r < m->rowCount(); ++r)
        if (cell(r, CheckColCode) == "no-actor") deckhand = r;
    ASSERT_GE(deckhand, 0);
    doubleClick(deckhand);
    EXPECT_EQ(Main().SelectedTrack(), 5); // Deckhand
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Main(); }));

    // With the cue window open, the finding's cue is selected there too.
    ASSERT_TRUE(windows.Cues->isVisible());
    doubleClick(0);
    EXPECT_EQ(windows.Cues->ShownTrack(), 2);
    EXPECT_EQ(selectedCue(), activated[0][1].toInt());

    // Checking again reuses the window with the new findings.
    Session().SetIncluded(2, false);
    QTest::mouseClick(Main().CheckButton, Qt::LeftButton);
    EXPECT_EQ(Main().CheckForm(), form);
    EXPECT_TRUE(form->summarylabel->text().startsWith("0 error(s), "))
        << form->summarylabel->text().toStdString();
}

} // namespace
