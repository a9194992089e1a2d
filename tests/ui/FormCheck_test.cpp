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
#include <QTreeView>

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

TEST(CheckCells, ASummaryRowPerCodeCountsItsFindings) {
    QList<TCheckFinding> findings(3);
    findings[0].Code = "no-actor";
    findings[1].Code = "report-name-clash";
    findings[1].Severity = TCheckSeverity::Error;
    findings[1].CueNumber = "B1";
    findings[2] = findings[1];
    findings[2].CueNumber = "B2";
    TCheckFindingsModel m;
    m.SetFindings(findings);
    // Errors first, as the codes are listed, whatever the order of the findings.
    ASSERT_EQ(m.rowCount(), 2);
    const QModelIndex errors = m.index(0, CheckColSeverity);
    EXPECT_EQ(errors.data().toString(), "error");
    EXPECT_EQ(m.index(0, CheckColCode).data().toString(), "report-name-clash (2)");
    EXPECT_EQ(m.index(0, CheckColText).data().toString(), "two characters' reports get one file name");
    EXPECT_EQ(errors.data(Qt::AccessibleTextRole).toString(),
              "2 errors report-name-clash: two characters' reports get one file name");
    EXPECT_EQ(m.Finding(errors), nullptr);
    ASSERT_EQ(m.rowCount(errors), 2);
    EXPECT_EQ(m.index(1, CheckColCue, errors).data().toString(), "B2");
    ASSERT_NE(m.Finding(m.index(1, 0, errors)), nullptr);
    EXPECT_EQ(m.Finding(m.index(1, 0, errors))->CueNumber, "B2");
    EXPECT_EQ(m.parent(m.index(1, CheckColCue, errors)), errors.siblingAtColumn(0));
    EXPECT_EQ(m.index(1, CheckColCode).data().toString(), "no-actor (1)");
    EXPECT_EQ(m.index(1, 0).data(Qt::AccessibleTextRole).toString(),
              "1 warning no-actor: an ADR track without an actor");
    EXPECT_EQ(m.rowCount(m.index(0, 0, m.index(1, 0))), 0);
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
    EXPECT_EQ(form->findChild<QTreeView*>("findinglist"), form->findinglist);
    EXPECT_TRUE(form->summarylabel->text().startsWith("0 error(s), "))
        << form->summarylabel->text().toStdString();

    // A row per code, in the checker's order; a few findings are shown with every code open.
    const QAbstractItemModel* m = form->findinglist->model();
    ASSERT_GE(m->rowCount(), 2);
    const QModelIndex error = m->index(0, 0);
    EXPECT_EQ(error.data().toString(), "warning");
    EXPECT_EQ(m->index(0, CheckColCode).data().toString(), "end-before-start (1)");
    EXPECT_TRUE(form->findinglist->isExpanded(error));
    ASSERT_EQ(m->rowCount(error), 1);
    auto cell = [m, error](int column) { return m->index(0, column, error).data().toString(); };
    EXPECT_EQ(cell(CheckColSeverity), "warning");
    EXPECT_EQ(cell(CheckColCode), "end-before-start");
    EXPECT_EQ(cell(CheckColCharacter), "Owen Price (Daniel Kaye)");
    EXPECT_EQ(cell(CheckColCue), "OP003A");
    EXPECT_EQ(cell(CheckColTimecode), "01:00:50:18");

    auto doubleClick = [form](const QModelIndex& index, int column = CheckColText) {
        const QRect r = form->findinglist->visualRect(index.siblingAtColumn(column));
        // A view takes a double-click only on the item it saw pressed.
        QTest::mouseClick(form->findinglist->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(form->findinglist->viewport(), Qt::LeftButton, {}, r.center());
    };
    QSignalSpy activated(form, &TCheckForm::FindingActivated);
    // A code's row opens and closes; it is no finding.
    doubleClick(error, CheckColCode);
    EXPECT_FALSE(form->findinglist->isExpanded(error));
    EXPECT_TRUE(activated.isEmpty());
    doubleClick(error, CheckColCode);
    ASSERT_TRUE(form->findinglist->isExpanded(error));
    doubleClick(m->index(0, 0, error));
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
    QModelIndex noActor;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, CheckColCode).data().toString() == "no-actor (1)")
            noActor = m->index(0, 0, m->index(r, 0));
    ASSERT_TRUE(noActor.isValid());
    doubleClick(noActor);
    EXPECT_EQ(Main().SelectedTrack(), 5); // Deckhand
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Main(); }));

    // With the cue window open, the finding's cue is selected there too.
    ASSERT_TRUE(windows.Cues->isVisible());
    doubleClick(m->index(0, 0, error));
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
