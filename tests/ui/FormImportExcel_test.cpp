// The spreadsheet column-mapping window, driven from the main window's Open as a user does.
#include "FormImportExcel.h"
#include "UiFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Form returns the one import window the fixture owns, reused across Execute calls. Row 0 of its
// grid holds each column's type and the sheet starts two rows down.
class ImportExcelWindow : public TWindowTest {
  protected:
    TImportExcelForm& Form() { return *windows.ImportExcel; }
    QAbstractItemModel* SheetGrid() { return Form().excelgrid->model(); }
    QString GridText(int row, int column) { return SheetGrid()->index(row, column).data().toString(); }

    // Opens the type drop-down of a column with a click and picks the entry `steps` below the current one.
    void ChooseType(int column, int steps) {
        QTableView* g = Form().excelgrid;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(SheetGrid()->index(0, column)).center());
        // A click on a type cell opens its drop-down as a popup. Waiting for it lets the key
        // presses reach its list, and waiting for it to close after Return ensures the choice is
        // in the grid before the caller reads it.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* popup = QApplication::activePopupWidget()->findChild<QAbstractItemView*>();
        ASSERT_NE(popup, nullptr);
        // Each press moves one entry, Down to later ones and Up to earlier ones, so steps of -4
        // from IN-TC reach Column Type.
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(popup, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(popup, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    // A header row and two data rows. The two names in Who become two tracks.
    QString csv = WriteFile(tmp.path(), "list.csv",
                            "Who,TC In,Line,Remark\n"
                            "Bob,01:00:10:00,Where were you,quiet\n"
                            "Ann,01:00:20:00,Hello,\n");
};

// Types are proposed from the header names: TC In as IN-TC, Line as TEXT and Remark as NOTES.
// Frame rate, start time and header row start at their defaults.
TEST_F(ImportExcelWindow, ProposalShownChangedAndConfirmed) {
    bool seen = false;
    OnNextModal([&](QWidget* w) {
        seen = true;
        EXPECT_EQ(w, &Form());
        EXPECT_EQ(Form().windowTitle(), "Import Excel Options");
        // Type row, empty row, then the sheet; five columns at least.
        EXPECT_EQ(SheetGrid()->rowCount(), 5);
        EXPECT_EQ(SheetGrid()->columnCount(), 5);
        EXPECT_EQ(GridText(0, 0), "Column Type");
        EXPECT_EQ(GridText(0, 1), "IN-TC");
        EXPECT_EQ(GridText(0, 2), "TEXT");
        EXPECT_EQ(GridText(1, 0), "");
        EXPECT_EQ(GridText(2, 0), "Who");
        EXPECT_EQ(GridText(4, 2), "Hello");
        EXPECT_EQ(Form().frameratecombobox->currentText(), "24 Frame");
        EXPECT_EQ(Form().starttcedit->text(), "01:00:00:00");
        EXPECT_EQ(Form().headerrowspinbox->value(), 1);
        EXPECT_TRUE(Form().okbutton->isEnabled());

        EXPECT_EQ(GridText(0, 3), "NOTES"); // proposed for "Remark"
        ChooseType(0, 1);                   // "Who" -> CHARACTER
        ChooseType(3, 0);                   // "Remark" stays NOTES
        EXPECT_EQ(GridText(0, 0), "CHARACTER");
        EXPECT_EQ(GridText(0, 3), "NOTES");
        Form().frameratecombobox->setFocus();
        // One Down moves 24 Frame to 25 Frame, and the digits typed into the start field are
        // stored as 00:59:58:00.
        QTest::keyClick(Form().frameratecombobox, Qt::Key_Down); // 25 Frame
        Form().starttcedit->selectAll();
        QTest::keyClicks(Form().starttcedit, "00595800");
        QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    });
    // The Open prompt returns this file, and the callback above runs when the import window opens
    // modally.
    openAnswer = csv;
    QTest::mouseClick(Main().openbutton, Qt::LeftButton);
    ASSERT_TRUE(seen);
    // Each character becomes a track, and the chosen frame rate and start time go into the session
    // info.
    EXPECT_EQ(Main().Status().Text, "Import Completed");
    ASSERT_EQ(Session().TrackCount(), 2);
    EXPECT_EQ(Session().Tracks[0].Character, "Bob");
    EXPECT_EQ(Session().Tracks[0].Clips[0].Name, "Where were you");
    EXPECT_EQ(Session().Tracks[0].Clips[0].Note, "quiet");
    EXPECT_EQ(Session().Info.TCFormat, "25 Frame");
    EXPECT_EQ(Session().Info.StartTC, "00:59:58:00");
}

// Cancelling leaves the session that was open before, still the .txt file, and sets no status.
TEST_F(ImportExcelWindow, CancelKeepsTheOpenSession) {
    Main().OpenSessionFile(ExampleSession);
    const int tracks = Session().TrackCount();
    OnNextModal([&](QWidget*) { QTest::mouseClick(Form().cancelbutton, Qt::LeftButton); });
    Main().OpenSessionFile(csv);
    EXPECT_EQ(Session().TrackCount(), tracks);
    EXPECT_TRUE(Session().Info.Path.endsWith(".txt"));
    EXPECT_EQ(Main().Status().Text, "");
}

// OK stays disabled, with the reason in the problem label, while no column is IN-TC.
TEST_F(ImportExcelWindow, OkNeedsAnInColumn) {
    OnNextModal([&](QWidget*) {
        EXPECT_TRUE(Form().okbutton->isEnabled());
        ChooseType(1, -4); // IN-TC -> Column Type
        EXPECT_FALSE(Form().okbutton->isEnabled());
        EXPECT_EQ(Form().problemlabel->text(), "Cannot import: no column is IN-TC");
        ChooseType(0, 4); // "Who" -> IN-TC
        EXPECT_EQ(GridText(0, 0), "IN-TC");
        EXPECT_TRUE(Form().okbutton->isEnabled());
        QTest::mouseClick(Form().cancelbutton, Qt::LeftButton);
    });
    Main().OpenSessionFile(csv);
}

// The cue columns are offered after NOTES; a column's type picked from them fills the cue field.
TEST_F(ImportExcelWindow, CueColumnTypesAreOffered) {
    const QString list = WriteFile(tmp.path(), "takes.csv",
                                   "Who,TC In,Line,Take\n"
                                   "Bob,01:00:10:00,Where were you,2\n");
    OnNextModal([&](QWidget*) {
        QTableView* g = Form().excelgrid;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(SheetGrid()->index(0, 3)).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* popup = QApplication::activePopupWidget()->findChild<QAbstractItemView*>();
        ASSERT_NE(popup, nullptr);
        QStringList entries;
        for (int i = 0; i < popup->model()->rowCount(); ++i)
            entries.append(popup->model()->index(i, 0).data().toString());
        // The type list matches ExcelColumnTypeNames, with the cue types from index 8 on.
        EXPECT_EQ(entries, ExcelColumnTypeNames());
        EXPECT_EQ(entries.mid(8), QStringList({"CUE", "PRIORITY", "ADD", "TBW", "FLAG", "REASONS", "SCENE"}));
        // Take's proposed type is the first entry, so nine Downs land on index 9, PRIORITY, and
        // the take number 2 becomes the clip priority.
        for (int i = 0; i < 9; ++i) // "Take" -> PRIORITY
            QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        EXPECT_EQ(GridText(0, 3), "PRIORITY");
        QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    });
    Main().OpenSessionFile(list);
    ASSERT_EQ(Session().TrackCount(), 1);
    EXPECT_EQ(Session().Tracks[0].Clips[0].Priority, 2);
}

// Execute returns false on Cancel and true on OK. The grid keeps the seven columns of the earlier
// wide sheet when shown a two-column sheet. It has a row for every sheet row but text only for the
// first 1001: grid rows 2 to 1002 hold sheet rows 1 to 1001, and row 1003 is empty. On OK the
// mapping widens to seven types, keeping the two chosen.
TEST_F(ImportExcelWindow, LongSheetShowsItsFirst1001RowsAndTheGridOnlyWidens) {
    TSheet wide;
    wide.Rows = {{"a", "b", "c", "d", "e", "f", "g"}};
    wide.ColumnCount = 7;
    TColumnMapping m = ProposeMapping(wide);
    OnNextModal([&](QWidget*) { QTest::mouseClick(Form().cancelbutton, Qt::LeftButton); });
    EXPECT_FALSE(Form().Execute("wide.csv", wide, m));
    EXPECT_EQ(SheetGrid()->columnCount(), 7);

    TSheet tall;
    for (int r = 0; r < 5000; ++r)
        tall.Rows.append(QStringList{QString("row %1").arg(r + 1), "01:00:00:00"});
    tall.ColumnCount = 2;
    m = ProposeMapping(tall);
    // Types are set by hand so the tall sheet has an IN-TC column and OK is enabled.
    m.Types = {ctText, ctInTC};
    OnNextModal([&](QWidget*) {
        EXPECT_EQ(SheetGrid()->rowCount(), 5002);
        EXPECT_EQ(SheetGrid()->columnCount(), 7);
        EXPECT_EQ(GridText(2, 0), "row 1");
        EXPECT_EQ(GridText(1002, 0), "row 1001");
        EXPECT_EQ(GridText(1003, 0), "");
        EXPECT_EQ(GridText(0, 0), "TEXT");
        EXPECT_EQ(GridText(0, 6), "Column Type");
        QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    });
    EXPECT_TRUE(Form().Execute("tall.csv", tall, m));
    EXPECT_EQ(m.Types.size(), 7);
    EXPECT_EQ(m.Types[0], ctText);
    EXPECT_EQ(m.Types[1], ctInTC);
}

} // namespace
