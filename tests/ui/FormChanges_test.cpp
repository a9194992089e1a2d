// Two versions in the window: "Compare with..." lists the changes as loopline-cli diff does, a
// change activated selects its track and cue, and "Keep cue numbers from..." numbers the open
// session against another version, undoably.
#include "ChangeReport.h"
#include "Conform.h"
#include "EditHistory.h"
#include "FormChanges.h"
#include "FormCues.h"
#include "LoadVersion.h"
#include "UiFixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
const QString Edited = QStringLiteral(LOOPLINE_TEST_DATA "/conform/ShortFilm_v2_SessionInfo.txt");

TEST(ChangeCells, ColumnsOfARow) {
    TChangeRow r;
    r.Change = "moved";
    r.Character = "Hélène Dubois (Camille Roux)";
    r.CueNumber = "HD012";
    r.OldTC = "01:03:25:06";
    r.NewTC = "01:03:26:06";
    r.What = "+24 frames (+00:00:01:00)";
    const QStringList expected{r.Change, r.Character, r.CueNumber, r.OldTC, r.NewTC, r.What};
    const QStringList captions{"Change", "Character", "Cue", "Old start", "New start", "What changed"};
    for (int c = 0; c < ChangeColumnCount; ++c) {
        EXPECT_EQ(ChangeCellText(r, c), expected[c]);
        EXPECT_EQ(ChangeColumnCaption(c), captions[c]);
    }
    EXPECT_EQ(ChangeCellText(r, ChangeColumnCount), QString());
}

class TChangesFormTest : public TWindowTest {
  protected:
    void SetUp() override {
        TWindowTest::SetUp();
        Main().Dialogs.ChooseVersionFile = [this](QWidget*, const QString& caption, const QString&) {
            versionCaption = caption;
            return versionAnswer;
        };
    }
    QStringList Column(int column) {
        QStringList cells;
        const QAbstractItemModel* m = Main().ChangesForm()->changelist->model();
        for (int r = 0; r < m->rowCount(); ++r)
            cells << m->index(r, column).data().toString();
        return cells;
    }
    QStringList CueNumbers(int track) {
        QStringList n;
        for (const TClipData& c : Session().Tracks[track].Clips)
            n << c.CueNumber;
        return n;
    }
    QString versionAnswer, versionCaption;
};

TEST_F(TChangesFormTest, CommandsAreThereWhenASessionIs) {
    EXPECT_EQ(Main().CompareButton->accessibleName(), QString("Compare with..."));
    EXPECT_EQ(Main().KeepNumbersButton->accessibleName(), QString("Keep cue numbers from..."));
    EXPECT_EQ(Main().actnFileCompare->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    EXPECT_EQ(Main().actnFileKeepNumbers->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    WaitForActions();
    EXPECT_FALSE(Main().actnFileCompare->isEnabled());
    EXPECT_FALSE(Main().actnFileKeepNumbers->isEnabled());
    Main().OpenSessionFile(Edited);
    WaitForActions();
    EXPECT_TRUE(Main().CompareButton->isEnabled());
    EXPECT_TRUE(Main().KeepNumbersButton->isEnabled());
}

TEST_F(TChangesFormTest, CompareListsWhatTheCommandLinePrintsAndSelectsTheCue) {
    Main().OpenSessionFile(Edited);
    WaitForActions();
    versionAnswer = ExampleSession;
    QTest::keyClick(&Main(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(versionCaption, "Compare with");
    TChangesForm* form = Main().ChangesForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    // The rows and counts of the change list loopline-cli diff prints for the two files.
    TPTSessionData older, newer;
    ASSERT_EQ(LoadVersion(older, ExampleSession), 1);
    ASSERT_EQ(LoadVersion(newer, Edited), 1);
    const TChangeList expected = DiffSessions(older, newer);
    const QList<TChangeRow> rows = ChangeRows(expected);
    QStringList what, cues;
    for (const TChangeRow& r : rows)
        what << r.What, cues << r.CueNumber;
    EXPECT_EQ(Column(ChangeColWhat), what);
    EXPECT_EQ(Column(ChangeColCue), cues);
    EXPECT_EQ(form->summarylabel->text(), CountsText(CountChanges(expected)));
    EXPECT_EQ(form->titlelabel->text(), "Changes from ShortFilm_SessionInfo.txt to this session");
    EXPECT_EQ(form->windowTitle(), "Changes");
    // Tab leaves the list for the Close button and comes back.
    form->changelist->setFocus();
    QTest::keyClick(form->changelist, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<QWidget*>("okbutton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->changelist);
    // Comparing changes nothing in the open session.
    EXPECT_FALSE(Session().Modified);
    EXPECT_TRUE(Session().Info.NumbersKeptFrom.isEmpty());

    // Return on a row from the keyboard: the removed cue's character is selected in the grid.
    const int removed = int(Column(ChangeColChange).indexOf("removed"));
    ASSERT_GT(removed, 0);
    QSignalSpy activated(form, &TChangesForm::ChangeActivated);
    for (int i = 0; i < removed; ++i)
        QTest::keyClick(form->changelist, Qt::Key_Down);
    QTest::keyClick(form->changelist, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][1].toInt(), -1); // no cue of this version
    EXPECT_EQ(Session().Tracks[Main().SelectedTrack()].Character, QString::fromUtf8("Hélène Dubois"));

    // With the cue window showing the track, the added cue is selected there.
    QTest::mouseClick(Main().ClipsCuesButton, Qt::LeftButton);
    ASSERT_TRUE(windows.Cues->isVisible());
    const int added = int(Column(ChangeColCue).indexOf("HD002A"));
    ASSERT_GE(added, 0);
    const QRect r = form->changelist->visualRect(form->changelist->model()->index(added, ChangeColWhat));
    QTest::mouseClick(form->changelist->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(form->changelist->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(activated.size(), 2);
    const int track = activated[1][0].toInt(), clip = activated[1][1].toInt();
    EXPECT_EQ(Session().Tracks[track].Clips[clip].Name.simplified(), "Wait, I forgot my bag.");
    const QModelIndexList selected =
        windows.Cues->findChild<QTableView*>("ClipsGrid")->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), clip);
}

TEST_F(TChangesFormTest, KeepNumbersIsUndoable) {
    Main().OpenSessionFile(Edited);
    WaitForActions();
    int hd = -1;
    for (int t = 0; t < Session().TrackCount(); ++t)
        if (Session().Tracks[t].Tag == "HD") hd = t;
    ASSERT_GE(hd, 0);
    const QStringList sequential = CueNumbers(hd);
    ASSERT_EQ(sequential[2], "HD003"); // the inserted line, numbered in sequence

    versionAnswer = ExampleSession;
    QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(versionCaption, "Keep cue numbers from");
    const QStringList kept = CueNumbers(hd);
    EXPECT_EQ(kept.mid(0, 4), QStringList({"HD001", "HD002", "HD002A", "HD003"}));
    EXPECT_EQ(Session().Info.NumbersKeptFrom, ExampleSession);
    EXPECT_TRUE(Session().Modified);
    EXPECT_TRUE(Main().editedlabel->isVisible());
    TChangesForm* form = Main().ChangesForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->titlelabel->text(), "Cue numbers kept from ShortFilm_SessionInfo.txt");
    EXPECT_TRUE(form->summarylabel->text().contains("1 conflict"))
        << form->summarylabel->text().toStdString();
    EXPECT_TRUE(Main().statuslabel->text().startsWith("Cue numbers kept from"));

    // Escape closes the list; Undo in the main window takes the numbering back.
    QTest::keyClick(form->changelist, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTest::keyClick(&Main(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CueNumbers(hd), sequential);
    EXPECT_TRUE(Session().Info.NumbersKeptFrom.isEmpty());
    EXPECT_TRUE(Session().Changes.Characters.isEmpty());
    EXPECT_FALSE(Session().Modified);
    QTest::keyClick(&Main(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(CueNumbers(hd), kept);
    EXPECT_EQ(Session().Info.NumbersKeptFrom, ExampleSession);
}

TEST_F(TChangesFormTest, AVersionThatCannotBeReadLeavesTheSessionAlone) {
    Main().OpenSessionFile(Edited);
    WaitForActions();
    versionAnswer = WriteFile(tmp.path(), "notes.doc", "not a session");
    QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("notes.doc: unknown format")) << errors[0].toStdString();
    versionAnswer = WriteFile(tmp.path(), "broken.json", "{\"Tracks\": [");
    QTest::keyClick(&Main(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].contains("broken.json")) << errors[1].toStdString();
    EXPECT_FALSE(Session().Modified);
    EXPECT_TRUE(Session().Info.NumbersKeptFrom.isEmpty());
    EXPECT_EQ(Main().ChangesForm(), nullptr);
}

} // namespace
