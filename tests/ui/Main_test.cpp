// The main window driven as a user drives it: grid, commands, status line, closing.
#include "BkpRestoreJSON.h"
#include "EditHistory.h"
#include "FormErrors.h"
#include "FormPreferences.h"
#include "FormScenes.h"
#include "OrnPrefs.h"
#include "TrackGrid.h"
#include "UiFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QUrl>

namespace {
using TMainFormTest = TWindowTest;

// Commands that need at least one track: all of them are off with no session and on once one is
// open.
QList<QAction*> TrackRowActions(TMainForm& m) {
    return {m.actnFileBackup, m.actnSelectionAll, m.actnSelectionNone, m.actnSelectionNotHeld,
            m.actnSelectionToggle};
}

TEST_F(TMainFormTest, EnablingRulesWithoutAndWithASession) {
    WaitForActions();
    // With no session the grid still has its one extra row; the example has 12 tracks, so 13 rows
    // after it opens.
    EXPECT_EQ(Main().GridRowCount(), 1);
    EXPECT_TRUE(Main().actnFileOpen->isEnabled());
    EXPECT_TRUE(Main().actnPrefs->isEnabled());
    EXPECT_FALSE(Main().actnFileExport->isEnabled());
    for (QAction* a : TrackRowActions(Main()))
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(Main().BackupButton->isEnabled());

    Main().OpenSessionFile(ExampleSession);
    WaitForActions();
    EXPECT_EQ(Main().GridRowCount(), 13);
    for (QAction* a : TrackRowActions(Main()))
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // A load includes no track: nothing to export yet.
    EXPECT_FALSE(Main().actnFileExport->isEnabled());
    EXPECT_FALSE(Main().ExportButton->isEnabled());
    EXPECT_EQ(Cell(2, ColInclude).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Ctrl+A includes every track, which turns export on and checks the Include cell of row 2.
    QTest::keyClick(&Main(), Qt::Key_A, Qt::ControlModifier);
    WaitForActions();
    EXPECT_TRUE(Main().actnFileExport->isEnabled());
    EXPECT_TRUE(Main().ExportButton->isEnabled());
    EXPECT_EQ(Cell(2, ColInclude).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(Main().DeselectAllButton, Qt::LeftButton);
    WaitForActions();
    EXPECT_FALSE(Main().actnFileExport->isEnabled());

    // Only the scenes track included still exports nothing.
    Session().Tracks[1].IsScenesTrack = true;
    Session().SetIncluded(1, true);
    WaitForActions();
    EXPECT_FALSE(Main().actnFileExport->isEnabled());
}

TEST_F(TMainFormTest, CommandsCarryTheirTextsShortcutsAndHints) {
    EXPECT_EQ(Main().actnFileOpen->text(), QString("&Open..."));
    EXPECT_EQ(Main().actnFileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(Main().actnSelectionNotHeld->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    EXPECT_EQ(Main().actnFileExport->toolTip(),
              QString("Export the selected tracks using options set in Preferences"));
    // The mnemonic is the menu's; the button shows the text without it.
    EXPECT_EQ(Main().ExportButton->text(), QString("Export..."));
    EXPECT_EQ(Main().ExportButton->accessibleName(), QString("Export..."));
    EXPECT_EQ(Main().findChild<QTableView*>("TrackGrid"), Main().TrackGrid);
    EXPECT_EQ(Main().findChild<QLabel*>("statuslabel"), Main().statuslabel);
    EXPECT_EQ(Main().findChild<QLineEdit*>("titleedit")->accessibleName(), QString("Title"));
    EXPECT_EQ(Main().windowTitle(), QString("Loopline : Version ") + data->AppVersion);
    // The window opens at 1100 by 700.
    EXPECT_EQ(Main().size(), QSize(1100, 700));
}

TEST_F(TMainFormTest, TitleShowsTheVersionTheCliPrints) {
    // One number everywhere: the project version, which the packages carry too.
    const TCliRun cli = RunCli({"--version"});
    ASSERT_EQ(cli.Exit, 0);
    EXPECT_EQ(cli.Out, "loopline-cli " LOOPLINE_VERSION "\n");
    EXPECT_EQ(Main().windowTitle(), "Loopline : Version " LOOPLINE_VERSION);
}

TEST_F(TMainFormTest, GridShowsTheTracks) {
    Main().OpenSessionFile(ExampleSession);
    // Every column header must match TrackColumnHeader for its column.
    for (int c = 0; c < TrackColumnCount; ++c)
        EXPECT_EQ(Grid()->headerData(c, Qt::Horizontal).toString(), TrackColumnHeader(c));
    // Row 1 is the markers track: its name has its own colour and its Active cell is empty.
    EXPECT_EQ(Cell(1, ColTrackName).data().toString(), QString("MARKERS"));
    EXPECT_EQ(Cell(1, ColTrackName).data(Qt::ForegroundRole).value<QColor>(), QColor("#6495ED"));
    EXPECT_EQ(Cell(1, ColActive).data().toString(), QString());
    EXPECT_EQ(Cell(2, ColAdrTag).data().toString(), QString("HD"));
    EXPECT_EQ(Cell(2, ColClipCount).data().toString(), QString("32"));
    EXPECT_EQ(Cell(2, ColTbwCount).data().toString(), QString("4"));
    EXPECT_EQ(Cell(4, ColHold).data().toString(), QString("HELD"));
    EXPECT_EQ(Cell(4, ColHold).data(Qt::ForegroundRole).value<QColor>(), QColor("#B22222"));
    EXPECT_EQ(Cell(11, ColAdrTag).data().toString(), QString()); // Narrator: not an ADR track
    EXPECT_EQ(Cell(12, ColAdds).data().toString(), QString());   // no ADD: empty, not 0
    EXPECT_EQ(Main().filenamelabel->text(), Session().Info.FileName);
    EXPECT_EQ(Main().titleedit->text(), QString("The Last Ferry"));
    EXPECT_EQ(Main().sceneslabel->text(), QString("5"));
    EXPECT_EQ(Main().markerslabel->text(), QString("6"));
    EXPECT_EQ(Main().adrtrackcountlabel->text(), QString("9"));
    // After an open, the selection starts on track 0.
    EXPECT_EQ(Main().SelectedTrack(), 0);
}

// Clicks the check box of a cell where the style draws it.
void ClickCheckBox(QTableView* view, const QModelIndex& index) {
    // The style is asked where it draws the check indicator, using the option a delegate would
    // draw with, so the click lands on the box whatever the platform style.
    QStyleOptionViewItem opt;
    opt.initFrom(view->viewport());
    opt.rect = view->visualRect(index);
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

TEST_F(TMainFormTest, AfterSortingByClipsTheFirstRowChangesItsOwnTrack) {
    Main().OpenSessionFile(ExampleSession);
    // Clicking the header sorts by clip count with the fewest first.
    ClickHeader(ColClipCount);
    // Fewest clips first: "Dialogue Guide", track 12.
    ASSERT_EQ(Cell(1, ColClipCount).data().toString(), QString("2"));
    ASSERT_EQ(Main().RowToTrack(1), 11);
    QTest::mouseClick(Main().SelectAllButton, Qt::LeftButton);
    // RowToTrack and TrackToRow invert each other through the sort; row 0 has no track (-1), and
    // the unknown track 99 maps to row 0.
    EXPECT_EQ(Main().TrackToRow(11), 1);
    EXPECT_EQ(Main().RowToTrack(0), -1);
    EXPECT_EQ(Main().TrackToRow(99), 0);
    ASSERT_TRUE(Session().GetIncluded(11));
    ASSERT_TRUE(Session().GetIncluded(0));

    // The click on row 1 changes track 11, the one row 1 shows now, and not track 0, which it
    // showed before sorting.
    ClickCheckBox(Main().TrackGrid, Cell(1, ColInclude));
    EXPECT_FALSE(Session().GetIncluded(11));
    EXPECT_TRUE(Session().GetIncluded(0));

    // The space bar on the first row toggles the same track back.
    ClickCell(1, ColActor);
    QTest::keyClick(Main().TrackGrid, Qt::Key_Space);
    EXPECT_TRUE(Session().GetIncluded(11));
    QTest::keyClick(Main().TrackGrid, Qt::Key_Space);
    EXPECT_FALSE(Session().GetIncluded(11));
    EXPECT_EQ(Cell(1, ColInclude).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(Session().GetIncluded(0));

    // The next open shows the tracks in their own order again.
    Main().OpenSessionFile(ExampleSession);
    EXPECT_EQ(Main().RowToTrack(1), 0);
    EXPECT_EQ(Main().RowToTrack(12), 11);
}

TEST_F(TMainFormTest, DupesShowInTheCharacterCellAndEditingStartsFromTheBareName) {
    Main().OpenSessionFile(ExampleSession);
    // The character cell appends the dupe count to the name, and the editor opens on the name
    // alone.
    EXPECT_EQ(Cell(3, ColTrackName).data().toString(), QString("Owen Price (Inc 1 Dupes)"));
    ClickCell(3, ColTrackName);
    QTest::mouseDClick(Main().TrackGrid->viewport(), Qt::LeftButton, {}, CellCentre(3, ColTrackName));
    auto* editor = Main().TrackGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(editor->text(), QString("Owen Price"));
    editor->selectAll();
    QTest::keyClicks(editor, "OWEN");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits from the event queue
    EXPECT_EQ(Session().Character(2), QString("OWEN"));
    // After the bare name changes, the dupe count is shown again.
    EXPECT_EQ(Cell(3, ColTrackName).data().toString(), QString("OWEN (Inc 1 Dupes)"));
    EXPECT_TRUE(Main().editedlabel->isVisible());
}

TEST_F(TMainFormTest, ATagEditShowsTheClashInRed) {
    Main().OpenSessionFile(ExampleSession);
    ASSERT_EQ(Main().tagclashlabel->text(), QString("0"));
    // Before the edit, the tag on row 2 has its normal colour.
    EXPECT_EQ(Cell(2, ColAdrTag).data(Qt::ForegroundRole).value<QColor>(), QColor("#F5F5F5"));
    ClickCell(3, ColAdrTag);
    QTest::mouseDClick(Main().TrackGrid->viewport(), Qt::LeftButton, {}, CellCentre(3, ColAdrTag));
    auto* editor = Main().TrackGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Typing "HD" gives row 3 the same tag as row 2, so both cells turn red and the clash count
    // rises above zero, while row 5 keeps its normal colour.
    QTest::keyClicks(editor, "HD");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_GT(Session().Info.TagClashCount, 0);
    EXPECT_EQ(Main().tagclashlabel->text(), QString::number(Session().Info.TagClashCount));
    EXPECT_TRUE(Main().tagclashlabel->styleSheet().contains("#ff0000"));
    EXPECT_EQ(Cell(2, ColAdrTag).data(Qt::ForegroundRole).value<QColor>(), QColor("#FF0000"));
    EXPECT_EQ(Cell(3, ColAdrTag).data(Qt::ForegroundRole).value<QColor>(), QColor("#FF0000"));
    EXPECT_EQ(Cell(5, ColAdrTag).data(Qt::ForegroundRole).value<QColor>(), QColor("#F5F5F5"));
}

TEST_F(TMainFormTest, ReadOnlyColumnsOpenNoEditor) {
    Main().OpenSessionFile(ExampleSession);
    QTest::mouseDClick(Main().TrackGrid->viewport(), Qt::LeftButton, {}, CellCentre(2, ColClipCount));
    EXPECT_EQ(Main().TrackGrid->viewport()->findChild<QLineEdit*>(), nullptr);
    QTest::mouseDClick(Main().TrackGrid->viewport(), Qt::LeftButton, {}, CellCentre(1, ColActor));
    EXPECT_EQ(Main().TrackGrid->viewport()->findChild<QLineEdit*>(), nullptr); // markers track
}

// Picks entry `steps` below the current one in the mins-per-cue editor of a row and commits it.
void ChooseMinutes(TMainForm& m, int row, int steps, Qt::Key direction) {
    // A click makes the cell current, and the double click then opens the combo-box editor.
    const QPoint at = m.TrackGrid->visualRect(m.TrackGrid->model()->index(row - 1, ColTimeEstimate)).center();
    QTest::mouseClick(m.TrackGrid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(m.TrackGrid->viewport(), Qt::LeftButton, {}, at);
    auto* box = m.TrackGrid->viewport()->findChild<QComboBox*>("timeestimateeditor");
    ASSERT_NE(box, nullptr);
    // The editor offers 16 choices.
    ASSERT_EQ(box->count(), 16);
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(box, direction);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Flushing the deferred delete removes the closed editor, so the next call's findChild cannot
    // find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
}

TEST_F(TMainFormTest, MinsPerCueChoices) {
    Main().OpenSessionFile(ExampleSession);
    ASSERT_EQ(Session().ETA(5), 0);
    // Row 6 is track 5, with ETA 0 shown as an empty cell; seven steps down set 7, and seven steps
    // up return to 0, shown empty again.
    ChooseMinutes(Main(), 6, 7, Qt::Key_Down);
    EXPECT_EQ(Session().ETA(5), 7);
    EXPECT_EQ(Cell(6, ColTimeEstimate).data().toString(), QString("7"));
    ChooseMinutes(Main(), 6, 7, Qt::Key_Up);
    EXPECT_EQ(Session().ETA(5), 0);
    EXPECT_EQ(Cell(6, ColTimeEstimate).data().toString(), QString());
}

QString StatusColourOf(QLabel* label) {
    // The colour checks search this stylesheet text for a colour code.
    return label->styleSheet();
}

TEST_F(TMainFormTest, StatusTextsAndColours) {
    const QByteArray example = ReadFileBytes(ExampleSession);
    QByteArray threeProblems = example;
    // Removing the closing bracket of two tags adds two problems to the one the example already
    // has, giving 3.
    threeProblems.replace("Where is everyone? [R2]", "Where is everyone? [R2");
    threeProblems.replace("Hand me the rope, quickly. [P3]", "Hand me the rope, quickly. [P3");
    const QString problems = WriteFile(tmp.path(), "three.txt", threeProblems);
    const QString garbage = WriteFile(tmp.path(), "garbage.txt", "not a session\n");
    // The same content under upper-case extensions checks that the extensions are compared
    // exactly.
    const QString upperTxt = WriteFile(tmp.path(), "session.TXT", example);
    const QString upperJson = WriteFile(tmp.path(), "backup.JSON", "{}");

    Main().OpenSessionFile(CleanSession);
    EXPECT_EQ(Main().statuslabel->text(), QString("Import Completed"));
    EXPECT_TRUE(StatusColourOf(Main().statuslabel).contains("#7fffd4"));

    Main().OpenSessionFile(problems);
    EXPECT_EQ(Main().statuslabel->text(), QString("3 Error(s) Encountered. Click for details"));
    EXPECT_TRUE(StatusColourOf(Main().statuslabel).contains("#ffff00"));
    const QString loaded = Session().Info.FileName;

    // Extensions compare exactly: upper-case ones are unknown and keep the session.
    for (const QString& path : {upperTxt, upperJson}) {
        Main().OpenSessionFile(path);
        EXPECT_EQ(Main().statuslabel->text(), QString("Import Failed, Unknown Format")) << path.toStdString();
        EXPECT_EQ(Session().Info.FileName, loaded);
        EXPECT_EQ(Main().GridRowCount(), 13);
    }

    // An unreadable file leaves the session that was open.
    Main().OpenSessionFile(garbage);
    EXPECT_EQ(Main().statuslabel->text(), QString("Import Failed"));
    EXPECT_EQ(Main().GridRowCount(), 13);
    EXPECT_EQ(Main().filenamelabel->text(), loaded);
    // The failed open is shown only in the status line; no error message is raised.
    EXPECT_TRUE(errors.isEmpty());

    Main().OpenSessionFile(ExampleSession);
    const QString backup = tmp.filePath("restore.json");
    // The backup carries the example's one problem, so restoring it reports that problem as coming
    // from the original import.
    WriteJSONBackup(Session(), backup);
    Main().OpenSessionFile(CleanSession);
    Main().OpenSessionFile(backup);
    EXPECT_EQ(Main().statuslabel->text(),
              QString("1 Errors Restored (From Original Import). Click for details"));
    EXPECT_EQ(Main().GridRowCount(), 13);
    // With the problems cleared and the backup rewritten, the restore completes in the same colour
    // as a clean import.
    Session().Problems.clear();
    WriteJSONBackup(Session(), backup);
    Main().OpenSessionFile(backup);
    EXPECT_EQ(Main().statuslabel->text(), QString("Restore Completed"));
    EXPECT_TRUE(StatusColourOf(Main().statuslabel).contains("#7fffd4"));
}

TEST_F(TMainFormTest, TotalsFollowTheSelectionAndTheDefaultMinutes) {
    Main().OpenSessionFile(ExampleSession);
    EXPECT_EQ(Main().clipcountlabel->text(), QString("0"));
    EXPECT_EQ(Main().etatotallabel->text(), QString("00:00"));
    QTest::mouseClick(Main().SelectAllButton, Qt::LeftButton);
    // All tracks but the markers track count: 139 clips.
    EXPECT_EQ(Main().clipcountlabel->text(), QString("139"));
    EXPECT_EQ(Main().etatotallabel->text(), MinutesText(Session().TotalMinutes()));
    // The total has the form hours:minutes, with at least two digits for the hours.
    EXPECT_TRUE(QRegularExpression("^\\d\\d+:\\d\\d$").match(Main().etatotallabel->text()).hasMatch());
    QTest::mouseClick(Main().DeselectAllButton, Qt::LeftButton);
    EXPECT_EQ(Main().clipcountlabel->text(), QString("0"));
    EXPECT_EQ(Main().etatotallabel->text(), QString("00:00"));
    EXPECT_EQ(Main().flagcountlabel->text(), QString("0"));

    // Only the Narrator (4 cues, no own estimate): 4 x the default.
    ClickCheckBox(Main().TrackGrid, Cell(11, ColInclude));
    ASSERT_EQ(Main().clipcountlabel->text(), QString("4"));
    Main().timepercuecombobox->setFocus();
    // End picks the last entry, which the preference stores as 14 but which counts as 15 minutes
    // per cue: 4 cues x 15 = 60 minutes, shown as 01:00.
    QTest::keyClick(Main().timepercuecombobox, Qt::Key_End); // "15 minutes"
    EXPECT_EQ(Prefs().CueEstimate.Value(), 14);
    EXPECT_EQ(Main().etatotallabel->text(), QString("01:00"));
    QTest::keyClick(Main().timepercuecombobox, Qt::Key_Home); // "1 minute"
    // Home picks 1 minute per cue: 4 x 1 = 4 minutes, shown as 00:04.
    EXPECT_EQ(Main().etatotallabel->text(), QString("00:04"));
}

// Mended: typed production fields are edits; closing must not drop them without the question.
TEST_F(TMainFormTest, ProductionEditsReachTheSessionAndMarkItUntilSaved) {
    Main().OpenSessionFile(ExampleSession);
    ASSERT_FALSE(Session().Modified);
    // Each keystroke writes Info.Director at once, which marks the session modified and leaves the
    // title as it was.
    Main().directoredit->clear();
    QTest::keyClicks(Main().directoredit, "Ann Lee");
    EXPECT_EQ(Session().Info.Director, QString("Ann Lee"));
    EXPECT_EQ(Session().Info.Title, QString("The Last Ferry"));
    EXPECT_TRUE(Session().Modified);
    EXPECT_TRUE(Main().editedlabel->isVisible());
    QTest::keyClicks(Main().supervisoredit, " Jr");
    // StoreSupervisor copies the session's supervisor, with the typed suffix, into the
    // default-supervisor preference.
    QTest::mouseClick(Main().StoreSupervisor, Qt::LeftButton);
    EXPECT_EQ(Prefs().DefaultSupervisor.Value(), Session().Info.Supervisor);
    EXPECT_TRUE(Prefs().DefaultSupervisor.Value().endsWith(" Jr"));

    // Undoing an unrelated edit back to the opened state keeps the typed text unsaved.
    data->History->SetTrackActor(1, "Someone Else");
    data->History->Stack().undo();
    EXPECT_TRUE(Session().Modified);

    // A written backup saves it; the next unrelated undo does not mark it again.
    backupAnswer = tmp.filePath("typed.json");
    QTest::mouseClick(Main().BackupButton, Qt::LeftButton);
    EXPECT_FALSE(Session().Modified);
    data->History->SetTrackActor(1, "Someone Else");
    data->History->Stack().undo();
    EXPECT_FALSE(Session().Modified);
    EXPECT_FALSE(Main().editedlabel->isVisible());

    // Filling the fields on an open is not an edit.
    Main().OpenSessionFile(CleanSession);
    EXPECT_FALSE(Session().Modified);
}

TEST_F(TMainFormTest, ScenesWindowFollowsEveryOpen) {
    Main().OpenSessionFile(ExampleSession);
    QTest::mouseClick(Main().ScenesButton, Qt::LeftButton);
    ASSERT_TRUE(windows.Scenes->isVisible());
    auto* grid = windows.Scenes->findChild<QTableWidget*>("ScenesGrid");
    // The example has 5 scenes, and the grid shows one row per scene.
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(windows.Scenes->findChild<QLabel*>("scenecountlabel")->text(), QString("Scene Count: 5"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QString("In TC"));
    EXPECT_EQ(grid->item(0, 1)->text(), Session().Scenes[0].StartTC);
    EXPECT_EQ(windows.Scenes->minimumSize(), QSize(400, 200));

    Main().OpenSessionFile(CleanSession);
    // The scenes window is refilled on each open while it stays visible, here with the clean
    // session's scenes.
    EXPECT_EQ(grid->rowCount(), Session().SceneListCount());
    EXPECT_EQ(windows.Scenes->findChild<QLabel*>("scenecountlabel")->text(),
              QString("Scene Count: %1").arg(Session().SceneListCount()));
    // A second click on the button hides the window.
    QTest::mouseClick(Main().ScenesButton, Qt::LeftButton);
    EXPECT_FALSE(windows.Scenes->isVisible());
}

TEST_F(TMainFormTest, StatusClickOpensAFreshProblemsWindowOnlyWhenThereAreProblems) {
    Main().OpenSessionFile(CleanSession);
    QTest::mouseClick(Main().statuslabel, Qt::LeftButton);
    // With no problems, clicking the status line creates no problems window.
    EXPECT_EQ(Main().findChild<Terrorform*>(), nullptr);

    Main().OpenSessionFile(ExampleSession);
    // Two rounds show that each click builds a new window that is deleted when closed, not one
    // window reused.
    for (int round = 0; round < 2; ++round) {
        int rows = -1;
        QString text;
        // OnNextModal runs the lambda on the next modal window, which closes it with OK so that
        // the click on the status line returns.
        OnNextModal([&](QWidget* w) {
            auto* form = qobject_cast<Terrorform*>(w);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), QString("Import Errors"));
            auto* list = form->findChild<QTableWidget*>("errorlist");
            rows = list->rowCount();
            // Joins columns 0, 1 and 3 of the first problem row with "|".
            text = list->item(0, 0)->text() + "|" + list->item(0, 1)->text() + "|" + list->item(0, 3)->text();
            QTest::mouseClick(form->findChild<QPushButton*>("okbutton"), Qt::LeftButton);
        });
        QTest::mouseClick(Main().statuslabel, Qt::LeftButton);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(text, QString("7|Deckhand [DH]|She's taking on water! [P3"));
        // The deferred delete has to be flushed before findChild can show that the window is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Main().findChild<Terrorform*>(), nullptr); // freed on close
    }
}

TEST_F(TMainFormTest, DropOfOneFileOpensItAfterTheDropReturns) {
    QWidget* target = Main().TrackGrid->viewport();
    const QPoint at = target->rect().center();
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(ExampleSession), QUrl::fromLocalFile(CleanSession)});
    // A drag that carries two files is refused when it enters.
    QDragEnterEvent refused(at, Qt::CopyAction | Qt::LinkAction, &two, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(ExampleSession)});
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &one, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // A single file is accepted as a link, although a copy was offered as well.
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &one, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(Session().Info.Loaded); // not inside the drop
    // qWaitFor runs the event loop for up to 5000 ms until the queued open has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Session().Info.Loaded; }, 5000));
    EXPECT_EQ(Main().GridRowCount(), 13);
}

TEST_F(TMainFormTest, OpenCommandRemembersTheFolder) {
    openAnswer = ExampleSession;
    QTest::mouseClick(Main().openbutton, Qt::LeftButton);
    EXPECT_TRUE(Session().Info.Loaded);
    // LastOpenFolder keeps a trailing slash.
    EXPECT_EQ(Main().LastOpenFolder, QFileInfo(ExampleSession).absolutePath() + "/");
    // An empty answer stands for a cancelled dialog, which leaves the loaded session in place.
    openAnswer.clear();
    QTest::mouseClick(Main().openbutton, Qt::LeftButton);
    EXPECT_TRUE(Session().Info.Loaded);
}

TEST_F(TMainFormTest, BackupForcesJsonAndStartsInTheLastOutputFolder) {
    Main().OpenSessionFile(ExampleSession);
    // A .txt name is asked for, but the backup is written with a .json extension in its place.
    backupAnswer = tmp.filePath("take.txt");
    QTest::mouseClick(Main().BackupButton, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("take.json")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("take.txt")));
    EXPECT_EQ(Main().LastOutputFolder, tmp.path());
    QTest::mouseClick(Main().BackupButton, Qt::LeftButton);
    // The second dialog starts in the last output folder, with a file name built from the
    // session's details.
    EXPECT_EQ(backupStart, tmp.path() + "/The Last Ferry EP_101 REEL_2 CUT_4 VER_B ");

    // A folder that does not exist makes the write fail, and the one error message names the file.
    backupAnswer = tmp.filePath("missing/dir/take.json");
    QTest::mouseClick(Main().BackupButton, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("take.json")) << errors[0].toStdString();
}

// Closing with unsaved edits: the answer to the question decides.
struct TCloseCase {
    // The button clicked in the close question.
    QMessageBox::StandardButton answer;
    // Whether the save dialog that follows returns a path.
    bool backupConfirmed;
    // Whether close() reports that the window closed.
    bool closes;
    // Whether saved.json exists afterwards.
    bool backupWritten;
};

class TCloseQuestion : public TWindowTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(TCloseQuestion, AnswerDecides) {
    const TCloseCase c = GetParam();
    Main().OpenSessionFile(ExampleSession);
    Session().SetTrackActor(1, "Someone Else");
    ASSERT_TRUE(Session().Modified);
    // An empty answer means the save dialog was cancelled.
    backupAnswer = c.backupConfirmed ? tmp.filePath("saved") : QString();
    QString question;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        question = box->text();
        defaultButton = box->standardButton(box->defaultButton());
        QTest::mouseClick(box->button(c.answer), Qt::LeftButton);
    });
    // close() returns whether the window actually closed.
    EXPECT_EQ(Main().close(), c.closes);
    EXPECT_EQ(question, QString("You have made changes, do you want to save them?"));
    // No is the default button, so Return alone does not save.
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_EQ(QFileInfo::exists(tmp.filePath("saved.json")), c.backupWritten);
}

// Yes with a path closes and writes; Yes with a cancelled save keeps the window and writes
// nothing; No closes without writing; Cancel keeps the window.
INSTANTIATE_TEST_SUITE_P(Answers, TCloseQuestion,
                         ::testing::Values(TCloseCase{QMessageBox::Yes, true, true, true},
                                           // Mended: a cancelled save keeps the window and the edits.
                                           TCloseCase{QMessageBox::Yes, false, false, false},
                                           TCloseCase{QMessageBox::No, true, true, false},
                                           TCloseCase{QMessageBox::Cancel, true, false, false}));

TEST_F(TMainFormTest, ClosingWithoutEditsAsksNothing) {
    Main().OpenSessionFile(ExampleSession);
    ASSERT_FALSE(Session().Modified);
    EXPECT_TRUE(Main().close());
    // No question was left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
} // namespace

namespace {
// Receives the URLs the window asks the desktop to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Every URL the window passed to the desktop, in order.
    QList<QUrl> urls;
  public Q_SLOTS:
    // Called by its name, "Open", which QDesktopServices needs to be a slot, hence Q_OBJECT and
    // the moc include at the end.
    void Open(const QUrl& url) { urls << url; }
};

TEST_F(TMainFormTest, VersionButtonOpensTheProductPage) {
    TUrlCatcher catcher;
    // The https handler takes the place of the desktop's handler, so no browser starts, and it is
    // removed right after the click.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    Main().SetProductPage("https://loopline.example/");
    QTest::mouseClick(Main().VersionButton, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("https://loopline.example/")});
}

TEST_F(TMainFormTest, FileOpenEventOpensTheFileAfterItIsHandled) {
    TFileOpenHandler handler(Main());
    // The filter sees the QFileOpenEvent sent to the application object, where the platform
    // delivers such events.
    qApp->installEventFilter(&handler);
    QFileOpenEvent event(ExampleSession);
    QCoreApplication::sendEvent(qApp, &event);
    qApp->removeEventFilter(&handler);
    // Nothing is loaded right after the event is sent: the open is queued and runs later.
    EXPECT_FALSE(Session().Info.Loaded);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Session().Info.Loaded; }, 5000));
    EXPECT_EQ(Main().GridRowCount(), 13);
}

TEST_F(TMainFormTest, RestoreShowsTheBackupsReasonNamesInThePreferences) {
    Main().OpenSessionFile(ExampleSession);
    // Reason 4 is set before the backup is written, so the backup carries its name; the preference
    // is then cleared and edit 3 (reason 4, counted from zero) shows it empty.
    Prefs().ADRReason(4).SetValue("Too quiet");
    const QString backup = tmp.filePath("reasons.json");
    WriteJSONBackup(Session(), backup);
    Prefs().ADRReason(4).SetValue(QString());
    windows.Preferences->LoadReasonEdits();
    ASSERT_EQ(windows.Preferences->ADRReasonEdits[3]->text(), QString());
    Main().OpenSessionFile(backup);
    // Restoring the backup puts the reason name back into the preferences window.
    EXPECT_EQ(windows.Preferences->ADRReasonEdits[3]->text(), QString("Too quiet"));
}

TEST_F(TMainFormTest, SelectionAndSortingTellWhichTrackIsShown) {
    QList<int> told;
    QObject::connect(&Main(), &TMainForm::SelectedTrackChanged, [&](int track) { told << track; });
    Main().OpenSessionFile(ExampleSession);
    ASSERT_FALSE(told.isEmpty());
    // An open first empties the grid, which reports -1, and then selects track 0.
    EXPECT_EQ(told.first(), -1); // the grid was emptied
    EXPECT_EQ(told.last(), 0);
    // Row 5 is track 4.
    ClickCell(5, ColActor);
    EXPECT_EQ(told.last(), 4);
    // After the sort the current cell moves with its track, so the window still reports track 4.
    ClickHeader(ColClipCount); // the current cell moves with its track
    EXPECT_EQ(told.last(), 4);
    EXPECT_EQ(Main().SelectedTrack(), 4);
    ClickCell(1, ColActor);
    // After the sort, row 1 is track 11.
    EXPECT_EQ(told.last(), 11);
}

TEST(LooplineApp, VersionAndHelp) {
    QProcess p;
    // Runs the built application as a separate process, allowing each run up to 30 seconds.
    p.start(LOOPLINE_APP, {"--version"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString("Loopline " LOOPLINE_VERSION));
    p.start(LOOPLINE_APP, {"--help"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    // The help text must mention the FILE argument.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("FILE"));
}
} // namespace

#include "Main_test.moc"
