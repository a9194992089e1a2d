/*
 * Tests the Cues / Clips window, which lists one track's clips in a ten-column grid under
 * character, actor and tag fields. Each kind of edit, in a grid cell or a header field, reaches
 * the model and the undo stack of history. The grid and header follow later model changes,
 * including those made from the main window and by undo. The fixture shows the window and caches
 * the grid; helpers open cell editors and type with the keyboard as a user would. Double clicks
 * and the locate and play buttons send scripts to the platform.
 */
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// grid is set in SetUp once the window is exposed and stays null until then.
class CuesForm : public TWindowsFixture {
  protected:
    void SetUp() override {
        TWindowsFixture::SetUp();
        cues->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cues.get()));
        grid = Find<QTableView>(cues.get(), "ClipsGrid");
    }
    // Cell reads the display text, while Index gives the model index for reading other roles such
    // as the check state.
    QString Cell(int row, int col) { return grid->model()->index(row, col).data().toString(); }
    QModelIndex Index(int row, int col) { return grid->model()->index(row, col); }
    // Opens the cell's editor with the keyboard.
    QWidget* EditCell(int row, int col) {
        grid->setFocus();
        grid->setCurrentIndex(Index(row, col));
        QTest::keyClick(grid, Qt::Key_F2);
        // F2 opens the editor and gives it focus, so the focused widget is the editor. If it is
        // still the grid, no editor opened.
        QWidget* editor = QApplication::focusWidget();
        EXPECT_NE(editor, grid);
        return editor;
    }
    void TypeInCell(int row, int col, const QString& text) {
        QWidget* editor = EditCell(row, col);
        // Ctrl+A selects what the editor holds, so the typed text replaces it rather than adding
        // to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
    }
    // Space on the current cell toggles a check column such as ADD or TBW.
    void ToggleCell(int row, int col) {
        grid->setFocus();
        grid->setCurrentIndex(Index(row, col));
        QTest::keyClick(grid, Qt::Key_Space);
    }
    // selectAll makes the typing replace the old value, and Return applies it.
    void TypeInEdit(const char* name, const QString& text) {
        auto* e = Find<QLineEdit>(cues.get(), name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    QTableView* grid = nullptr;
};

// Before ShowTrack the grid has headers but no rows, and the header fields and track-dependent
// buttons are disabled.
TEST_F(CuesForm, EmptyUntilATrackIsShown) {
    EXPECT_EQ(cues->windowTitle(), "Cues / Clips");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_EQ(grid->model()->columnCount(), 10);
    QStringList headers;
    for (int c = 0; c < 10; ++c)
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Cue", "In TC", "Out TC", "Text", "Note", "ADD", "TBW", "Flag", "Scene",
                                    "Priority"}));
    for (const char* name : {"characteredit", "actoredit", "ADRTagcodeedit", "LocateToClipButton",
                             "PlayClipButton", "prevtrackbutton", "nexttrackbutton"})
        EXPECT_FALSE(Find<QWidget>(cues.get(), name)->isEnabled()) << name;
}

// Track 1 has two clips, and its cue numbers begin with the track's tag MA. A clip with no
// priority shows an empty cell rather than 0.
TEST_F(CuesForm, ShowTrackFillsGridAndHeader) {
    model.TrackAt(1).Actor = "Ann";
    model.SetClipPriority(1, 1, 4);
    model.SetClipTBW(1, 0, true);
    cues->ShowTrack(1, 1);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, ColCue), model.CueNumber(1, 0));
    EXPECT_TRUE(Cell(0, ColCue).startsWith("MA"));
    EXPECT_EQ(Cell(1, ColInTC), "01:00:01:00");
    EXPECT_EQ(Cell(1, ColOutTC), "01:00:01:12");
    EXPECT_EQ(Cell(1, ColText), "line 2");
    EXPECT_EQ(Cell(1, ColPriority), "4");
    EXPECT_EQ(Cell(0, ColPriority), "");
    EXPECT_EQ(Index(0, ColTBW).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(Index(0, ColAdd).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "characteredit")->text(), "MARY");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "actoredit")->text(), "Ann");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "ADRTagcodeedit")->text(), "MA");
    EXPECT_EQ(Find<QLabel>(cues.get(), "clipcountlabel")->text(), "2");
    EXPECT_TRUE(Find<QWidget>(cues.get(), "prevtrackbutton")->isEnabled());
    EXPECT_FALSE(Find<QWidget>(cues.get(), "nexttrackbutton")->isEnabled());
    EXPECT_TRUE(Find<QWidget>(cues.get(), "PlayClipButton")->isEnabled());

    cues->ShowTrack(5, 7); // no such track
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "characteredit")->text(), "");
    EXPECT_FALSE(Find<QWidget>(cues.get(), "characteredit")->isEnabled());
}

// ShowTrack rebuilds, with one modelReset, only when the track or the row changes, so repeating
// the same pair is ignored. ResetTrack empties the grid and sets ShownTrack to -1.
TEST_F(CuesForm, SameRowTwiceDoesNotRebuild) {
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    cues->ShowTrack(0, 0);
    cues->ShowTrack(0, 0);
    EXPECT_EQ(resets.count(), 1);
    cues->ShowTrack(0, 2); // same track from another row is shown again
    EXPECT_EQ(resets.count(), 2);
    cues->ResetTrack();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(cues->ShownTrack(), -1);
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "characteredit")->text(), "JOHN"); // kept until the next show
}

// Each press is passed to the host as a move of +1 or -1 of the main selection; the test shows the
// next track by hand between presses.
TEST_F(CuesForm, PrevAndNextMoveTheMainSelection) {
    cues->ShowTrack(0, 0);
    QTest::mouseClick(Find<QPushButton>(cues.get(), "nexttrackbutton"), Qt::LeftButton);
    cues->ShowTrack(1, 1);
    QTest::mouseClick(Find<QPushButton>(cues.get(), "prevtrackbutton"), Qt::LeftButton);
    EXPECT_EQ(host.moves, QList<int>({1, -1}));
}

// Setting a flag on one clip raises the track's flag count to 1, and any of these edits marks the
// model modified.
TEST_F(CuesForm, CellEditsReachTheModel) {
    cues->ShowTrack(0, 0);
    TypeInCell(1, ColText, "New line");
    TypeInCell(1, ColNote, "softer");
    TypeInCell(2, ColFlag, "!");
    EXPECT_EQ(model.Name(0, 1), "New line");
    EXPECT_EQ(model.Note(0, 1), "softer");
    EXPECT_EQ(model.Flag(0, 2), "!");
    EXPECT_EQ(model.FlagsCount(0), 1);
    EXPECT_EQ(Cell(1, ColText), "New line");
    EXPECT_TRUE(model.Modified);

    // The priority drop-down commits as soon as a choice is made.
    auto* box = qobject_cast<QComboBox*>(EditCell(0, ColPriority));
    ASSERT_NE(box, nullptr);
    // One Down picks the entry below the empty one, priority 1. It commits at once and focus
    // returns to the grid.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(model.Priority(0, 0), 1);
    EXPECT_EQ(Cell(0, ColPriority), "1");
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

TEST_F(CuesForm, TickingAddRaisesTheTrackAndTotalCounts) {
    QList<std::pair<int, int>> addEvents;
    int totalsEvents = 0;
    model.OnAddCountEdited = [&](int32_t t, int32_t n) { addEvents.append({t, n}); };
    model.OnTotalsChanged = [&] { ++totalsEvents; };
    model.SetIncluded(1, true);
    // The total is read after track 1 is included, so the one new ADD tick must raise it by
    // exactly one. OnAddCountEdited reports the track and its new count.
    const int total = model.TotalAddCount();
    cues->ShowTrack(1, 1);
    ToggleCell(0, ColAdd);
    EXPECT_TRUE(model.Add(1, 0));
    EXPECT_EQ(model.AddCount(1), 1);
    EXPECT_EQ(model.TotalAddCount(), total + 1);
    EXPECT_EQ(addEvents, (QList<std::pair<int, int>>{{1, 1}}));
    EXPECT_GE(totalsEvents, 1);
    ToggleCell(1, ColTBW);
    EXPECT_TRUE(model.TBW(1, 1));
    EXPECT_EQ(model.TBWCount(1), 1);
}

// Character and tag edits renumber every cue at once and are reported to the main grid. The actor
// edit is not reported, so only two events arrive.
TEST_F(CuesForm, CharacterAndTagEditsRenumberAtOnce) {
    QList<std::pair<int, QString>> mainGrid;
    model.OnCuesCharacterEdited = [&](int32_t t, const QString& v) { mainGrid.append({t, v}); };
    model.OnCuesTagEdited = [&](int32_t t, const QString& v) { mainGrid.append({t, v}); };
    cues->ShowTrack(0, 0);
    const QString before = Cell(0, ColCue);
    TypeInEdit("characteredit", "BOB");
    EXPECT_EQ(model.Character(0), "BOB");
    EXPECT_NE(Cell(0, ColCue), before);
    EXPECT_EQ(Cell(0, ColCue), model.CueNumber(0, 0));
    TypeInEdit("ADRTagcodeedit", "JB");
    EXPECT_EQ(model.Tag(0), "JB");
    EXPECT_TRUE(Cell(0, ColCue).startsWith("JB"));
    EXPECT_EQ(Cell(2, ColCue), model.CueNumber(0, 2));
    TypeInEdit("actoredit", "Jo Bloggs");
    EXPECT_EQ(model.Actor(0), "Jo Bloggs");
    EXPECT_EQ(mainGrid, (QList<std::pair<int, QString>>{{0, "BOB"}, {0, "JB"}}));
}

// Model changes made elsewhere update the shown header and the cue numbers without calling
// ShowTrack again.
TEST_F(CuesForm, MainWindowEditsReachTheHeader) {
    cues->ShowTrack(0, 0);
    model.SetTrackCharacter(0, "JACK");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "characteredit")->text(), "JACK");
    EXPECT_EQ(Cell(0, ColCue), model.CueNumber(0, 0));
    model.SetTrackTag(0, "JK");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "ADRTagcodeedit")->text(), "JK");
    EXPECT_TRUE(Cell(0, ColCue).startsWith("JK"));
    model.SetTrackActor(0, "Jay");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "actoredit")->text(), "Jay");
}

// The minimum size is 740 by 250. Smaller requests are raised to it per dimension, so 900 by 200
// becomes 900 by 250.
TEST_F(CuesForm, MinimumSize) {
    EXPECT_EQ(cues->size(), QSize(850, 416));
    cues->resize(600, 200);
    EXPECT_EQ(cues->size(), QSize(740, 250));
    cues->resize(900, 200);
    EXPECT_EQ(cues->size(), QSize(900, 250));
}

// On row 1 the cue and In TC columns locate to the clip's in time, and Out TC to its out time. The
// time is sent as digits without separators, so 01:00:01:00 becomes 01000100. Scene and Priority
// send nothing.
TEST_F(CuesForm, DoubleClickLocates) {
    cues->ShowTrack(0, 0);
    const struct {
        int col;
        QString typed; // the digits typed on the counter, or none
    } cases[] = {{ColCue, "01000100"},
                 {ColInTC, "01000100"},
                 {ColOutTC, "01000112"},
                 {ColScene, ""},
                 {ColPriority, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        // Cleared per case, so an empty list means this double click sent nothing.
        platform.scripts.clear();
        const QPoint p = grid->visualRect(Index(1, c.col)).center();
        // What a mouse sends for a double click; QTest's double click alone has no press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, p);
        if (c.typed.isEmpty()) {
            EXPECT_TRUE(platform.scripts.isEmpty());
        } else {
            ASSERT_EQ(platform.scripts.size(), 1);
            EXPECT_EQ(platform.scripts[0], ScriptText(LocateLines(c.typed)));
        }
    }
}

// Locate and play act only on a selected row. With row 1 selected they use its in time and its
// in-to-out range.
TEST_F(CuesForm, LocateAndPlayButtonsUseTheSelectedCue) {
    cues->ShowTrack(1, 1);
    QTest::mouseClick(Find<QPushButton>(cues.get(), "LocateToClipButton"), Qt::LeftButton);
    EXPECT_TRUE(platform.scripts.isEmpty()); // no cue selected
    grid->selectRow(1);
    QTest::mouseClick(Find<QPushButton>(cues.get(), "LocateToClipButton"), Qt::LeftButton);
    EXPECT_EQ(LastScript(), ScriptText(LocateLines("01:00:01:00")));
    QTest::mouseClick(Find<QPushButton>(cues.get(), "PlayClipButton"), Qt::LeftButton);
    EXPECT_EQ(LastScript(), ScriptText(PlayRangeLines("01:00:01:00", "01:00:01:12")));
}

// Showing another track commits the open cell editor to the track it was opened on, not to the new
// one.
TEST_F(CuesForm, SwitchingTrackCommitsTheOpenEdit) {
    cues->ShowTrack(0, 0);
    QWidget* editor = EditCell(0, ColNote);
    QTest::keyClicks(editor, "pending");
    cues->ShowTrack(1, 1);
    EXPECT_EQ(model.Note(0, 0), "pending");
    EXPECT_EQ(model.Note(1, 0), "");
}

// Every kind of edit undoes and redoes through the model, and the window follows.
TEST_F(CuesForm, UndoRedoEveryEdit) {
    cues->ShowTrack(0, 0);
    // Each value joins model and window state, so a change missing from either side is caught. The
    // character and tag cases also read a cue cell to catch renumbering.
    const struct {
        const char* name;
        std::function<void()> edit;
        std::function<QString()> value;
    } cases[] = {
        {"text", [&] { TypeInCell(0, ColText, "changed"); },
         [&] { return model.Name(0, 0) + "|" + Cell(0, ColText); }},
        {"note", [&] { TypeInCell(0, ColNote, "n"); },
         [&] { return model.Note(0, 0) + "|" + Cell(0, ColNote); }},
        {"flag", [&] { TypeInCell(0, ColFlag, "F"); },
         [&] { return model.Flag(0, 0) + "|" + Cell(0, ColFlag) + QString::number(model.FlagsCount(0)); }},
        {"priority", [&] { QTest::keyClick(EditCell(0, ColPriority), Qt::Key_Down); },
         [&] { return QString::number(model.Priority(0, 0)) + "|" + Cell(0, ColPriority); }},
        {"add", [&] { ToggleCell(0, ColAdd); },
         [&] {
             return QString::number(model.AddCount(0)) + Index(0, ColAdd).data(Qt::CheckStateRole).toString();
         }},
        {"tbw", [&] { ToggleCell(0, ColTBW); },
         [&] {
             return QString::number(model.TBWCount(0)) + Index(0, ColTBW).data(Qt::CheckStateRole).toString();
         }},
        {"character", [&] { TypeInEdit("characteredit", "ZED"); },
         [&] {
             return model.Character(0) + "|" + Find<QLineEdit>(cues.get(), "characteredit")->text() + "|" +
                    Cell(0, ColCue);
         }},
        {"actor", [&] { TypeInEdit("actoredit", "Someone"); },
         [&] { return model.Actor(0) + "|" + Find<QLineEdit>(cues.get(), "actoredit")->text(); }},
        {"tag", [&] { TypeInEdit("ADRTagcodeedit", "ZZ"); },
         [&] {
             return model.Tag(0) + "|" + Find<QLineEdit>(cues.get(), "ADRTagcodeedit")->text() + "|" +
                    Cell(2, ColCue);
         }},
    };
    QUndoStack& stack = history->Stack();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = c.value();
        c.edit();
        const QString after = c.value();
        EXPECT_NE(after, before);
        EXPECT_TRUE(model.Modified);
        // Undoing back to the clean state clears Modified and redo sets it again. The final undo
        // leaves the stack clean for the next case, so it ends at index 0.
        stack.undo();
        EXPECT_EQ(c.value(), before);
        EXPECT_FALSE(model.Modified);
        stack.redo();
        EXPECT_EQ(c.value(), after);
        EXPECT_TRUE(model.Modified);
        stack.undo();
    }
    EXPECT_EQ(stack.index(), 0);
    EXPECT_FALSE(model.Modified);
}

// The undo changes track 0 while track 1 is shown, so the header keeps showing MARY.
TEST_F(CuesForm, UndoOnAnotherTrackLeavesTheShownHeader) {
    cues->ShowTrack(0, 0);
    TypeInEdit("characteredit", "BOB");
    cues->ShowTrack(1, 1);
    history->Stack().undo();
    EXPECT_EQ(model.Character(0), "JOHN");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "characteredit")->text(), "MARY");
    // An edit made in the main window undoes the same way.
    history->SetTrackActor(0, "Main");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "actoredit")->text(), "Main"); // as the main window's event says
    // A different row shows track 1 again, so the header is rebuilt from the model. Undoing track
    // 0's actor then leaves it showing track 1's actor.
    cues->ShowTrack(1, 0);
    history->Stack().undo();
    EXPECT_EQ(model.Actor(0), "");
    EXPECT_EQ(Find<QLineEdit>(cues.get(), "actoredit")->text(), model.Actor(1));
}

// Reset empties the undo stack and clears Modified.
TEST_F(CuesForm, ResetAfterOpenClearsHistory) {
    cues->ShowTrack(0, 0);
    TypeInCell(0, ColNote, "n");
    history->Reset();
    EXPECT_FALSE(history->Stack().canUndo());
    EXPECT_FALSE(model.Modified);
}

} // namespace
