// Every window driven from the keyboard alone, and read as an assistive client reads it.
#include "FormCheck.h"
#include "FormControl.h"
#include "FormCues.h"
#include "FormErrors.h"
#include "FormExportProgress.h"
#include "FormImportExcel.h"
#include "FormPreferences.h"
#include "FormScenes.h"
#include "TrackGrid.h"
#include "UiFixture.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

#include <map>

namespace {

// Collects Qt's warnings while it lives (Qt reports two actions on one key as an ambiguous overload).
class TWarnings {
  public:
    TWarnings() { previous = qInstallMessageHandler(&TWarnings::Handle); }
    ~TWarnings() { qInstallMessageHandler(previous); }
    static QStringList& Seen() {
        static QStringList seen;
        return seen;
    }

  private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg) Seen() << message;
    }
    QtMessageHandler previous;
};

// The control that takes the focus for a widget: a spin box's line edit or a tab widget's bar count as
// the spin box and the tab widget.
QWidget* Control(QWidget* w) {
    while (w && w->parentWidget() && w->parentWidget()->focusProxy() == w)
        w = w->parentWidget();
    return w;
}

QString NameOf(QWidget* w) {
    return w ? (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                          : w->objectName())
             : QStringLiteral("(none)");
}

// Every control of the window that Tab should reach now: shown, enabled and taking focus by Tab (of a
// group of exclusive radio buttons Qt lets one take Tab; the arrows move within the group).
QStringList TabStops(QWidget* window) {
    QStringList stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !w->isEnabled()) continue;
        if (w->focusProxy() || w->window() != window) continue;
        if (qobject_cast<QAbstractItemView*>(w->parentWidget())) continue; // an open cell editor
        const QString name = NameOf(Control(w));
        if (!stops.contains(name)) stops << name;
    }
    return stops;
}

// Presses Tab (or Shift+Tab) in the window from `start` until the focus comes back to it; the controls
// passed, in order, each once.
QStringList TabCycle(QWidget* start, bool backwards = false) {
    start->setFocus(Qt::TabFocusReason);
    QStringList cycle{NameOf(Control(QApplication::focusWidget()))};
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        const QString now = NameOf(Control(QApplication::focusWidget()));
        if (now == cycle.first()) return cycle;
        if (now != cycle.last()) cycle << now; // a time edit takes Tab from section to section first
    }
    cycle << QStringLiteral("(no way back)");
    return cycle;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

QString AccessibleText(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(t) : QStringLiteral("(no interface)");
}

class Keyboard : public TWindowTest {
  protected:
    void SetUp() override {
        TWindowTest::SetUp();
        Main().OpenSessionFile(ExampleSession);
        Activate(&Main());
        Main().TrackGrid->setFocus();
    }
    // Brings a window to the front as a click on it would.
    void Activate(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << NameOf(window).toStdString();
    }
    // A key as the keyboard sends it: to an open menu, else to the focus widget of the active window.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    QTableView* CueGrid() { return windows.Cues->findChild<QTableView*>("ClipsGrid"); }
    int IncludedCount() {
        int n = 0;
        for (int t = 0; t < Session().TrackCount(); ++t)
            n += Session().GetIncluded(t);
        return n;
    }
    TWarnings warnings;
};

TEST_F(Keyboard, OneActionOwnsEachShortcutAndEveryCommandIsInAMenu) {
    ASSERT_NE(Main().MenuBar, nullptr);
    QStringList titles;
    for (QAction* m : Main().MenuBar->actions())
        titles << m->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Pro Tools", "&Window", "&Help"}));

    // Every action of every window, the secondary windows being the main window's children.
    std::map<QString, QStringList> owners;
    for (QAction* a : Main().findChildren<QAction*>())
        for (const QKeySequence& key : a->shortcuts())
            owners[key.toString()] << a->objectName();
    for (const auto& [key, actions] : owners)
        EXPECT_EQ(actions.size(), 1) << key.toStdString() << ": " << actions.join(", ").toStdString();
    EXPECT_EQ(owners["Ctrl+Z"], QStringList{"actnEditUndo"});
    EXPECT_EQ(owners["Ctrl+Shift+Z"], QStringList{"actnEditRedo"});

    // Each command with a shortcut is in a menu, and works whichever window is active.
    for (QAction* a : Main().findChildren<QAction*>()) {
        if (a->shortcut().isEmpty()) continue;
        bool inMenu = false;
        for (QObject* o : a->associatedObjects())
            inMenu = inMenu || qobject_cast<QMenu*>(o);
        EXPECT_TRUE(inMenu) << a->objectName().toStdString();
        EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut) << a->objectName().toStdString();
    }
    // macOS moves these three to the application menu; no other command moves.
    EXPECT_EQ(Main().actnPrefs->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(Main().actnFileQuit->menuRole(), QAction::QuitRole);
    EXPECT_EQ(Main().actnHelpAbout->menuRole(), QAction::AboutRole);
    for (QAction* a : {Main().actnFileOpen, Main().actnEditUndo, Main().actnSelectionAll,
                       Main().actnWindowCues, Main().actnHelpWebsite})
        EXPECT_EQ(a->menuRole(), QAction::NoRole) << a->objectName().toStdString();
}

TEST_F(Keyboard, UndoRedoAndSelectionShortcutsWorkInEveryWindow) {
    // A note typed in the cue window: F2 on the cell, the text, Return.
    Press(Qt::Key_Down);
    const int track = Main().SelectedTrack();
    const QString note = Session().Note(track, 0);
    Press(Qt::Key_1, Qt::ControlModifier);
    Activate(windows.Cues);
    CueGrid()->setFocus();
    CueGrid()->setCurrentIndex(CueGrid()->model()->index(0, ColNote));
    Press(Qt::Key_F2);
    Press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "take two");
    Press(Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits on a queued call
    ASSERT_EQ(Session().Note(track, 0), "take two");

    Main().actnSelectionAll->trigger();
    Main().UpdateActions();
    Main().actnFileCheck->trigger();
    Main().actnWindowScenes->trigger();
    Main().actnWindowRemote->trigger();
    ASSERT_NE(Main().CheckForm(), nullptr);

    const std::pair<QWidget*, QWidget*> windowsAndFocus[] = {
        {&Main(), Main().TrackGrid},
        {windows.Cues, CueGrid()},
        {windows.Scenes, windows.Scenes->findChild<QTableWidget*>("ScenesGrid")},
        {windows.Control, windows.Control->findChild<QListWidget*>("ReasonsListbox")},
        {Main().CheckForm(), Main().CheckForm()->findinglist},
    };
    for (const auto& [window, focus] : windowsAndFocus) {
        SCOPED_TRACE(NameOf(window).toStdString());
        Activate(window);
        focus->setFocus();
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Session().Note(track, 0), note);
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Session().Note(track, 0), "take two");
        Press(Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(IncludedCount(), 0);
        Press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(IncludedCount(), Session().TrackCount());
        Press(Qt::Key_0, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Main(); }));
        EXPECT_EQ(NameOf(QApplication::focusWidget()), "TrackGrid");
    }
    for (const QString& w : TWarnings::Seen())
        EXPECT_FALSE(w.contains("Ambiguous")) << w.toStdString();
}

TEST_F(Keyboard, SecondaryWindowsAndTheProblemsOpenFromTheKeyboard) {
    Press(Qt::Key_Down); // the second track
    const int track = Main().SelectedTrack();
    Press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(windows.Cues->isVisible());
    EXPECT_EQ(windows.Cues->ShownTrack(), track);
    Activate(windows.Cues);
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_FALSE(windows.Cues->isVisible());
    for (auto [key, window] :
         {std::pair<Qt::Key, QWidget*>{Qt::Key_2, windows.Scenes}, {Qt::Key_3, windows.Control}}) {
        Activate(&Main());
        Press(key, Qt::ControlModifier);
        EXPECT_TRUE(window->isVisible()) << NameOf(window).toStdString();
        Activate(window);
        Press(key, Qt::ControlModifier);
        EXPECT_FALSE(window->isVisible()) << NameOf(window).toStdString();
    }

    // The problems of the load, which the status line's click also shows; Escape closes the window.
    Activate(&Main());
    Main().UpdateActions();
    QString title;
    int rows = 0;
    OnNextModal([&](QWidget* w) {
        Activate(w);
        title = w->windowTitle();
        rows = w->findChild<QTableWidget*>("errorlist")->rowCount();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    Press(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(title, "Import Errors");
    EXPECT_EQ(rows, Session().Problems.size());
}

TEST_F(Keyboard, MenusOpenFromTheKeyboard) {
    // Alt+V, then down the View menu into "Sort Tracks By", to "Clips".
    Press(Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    Press(Qt::Key_Right); // opens the submenu of the first entry
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QApplication::activePopupWidget() &&
               QApplication::activePopupWidget()->objectName() == "SortMenu";
    }));
    for (int c = 0; c < ColClipCount; ++c)
        Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(Main().TrackGrid->horizontalHeader()->sortIndicatorSection(), int(ColClipCount));
    // Fewest clips first, as a click on the header sorts.
    EXPECT_EQ(Cell(1, ColTrackName).data().toString(), QString("Dialogue Guide"));
}

TEST_F(Keyboard, TabWalksTheMainWindowInReadingOrderAndLeavesTheGrid) {
    Main().actnSelectionAll->trigger();
    Main().SetProductPage("https://loopline.example/");
    Main().UpdateActions();
    const QStringList order = {"openbutton",
                               "BackupButton",
                               "ExportButton",
                               "CheckButton",
                               "PrefsButton",
                               "ScenesButton",
                               "ClipsCuesButton",
                               "PTControlButton",
                               "VersionButton",
                               "TrackGrid",
                               "SelectAllButton",
                               "DeselectAllButton",
                               "SelectUnheldButton",
                               "ToggleSelectionButton",
                               "CreateRegionsButton",
                               "CreateMarkersButton",
                               "CompareButton",
                               "KeepNumbersButton",
                               "timepercuecombobox",
                               "titleedit",
                               "directoredit",
                               "supervisoredit",
                               "StoreSupervisor",
                               "episodeedit",
                               "reeledit",
                               "cutedit",
                               "versionedit",
                               "notesedit"};
    EXPECT_EQ(Sorted(TabStops(&Main())), Sorted(order));
    EXPECT_EQ(TabCycle(Main().openbutton), order);
    QStringList back = order;
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(TabCycle(Main().openbutton, true), back);

    // Inside the grid the arrows move between cells; Tab goes on to the next control.
    Main().TrackGrid->setFocus();
    const QModelIndex start = Main().TrackGrid->currentIndex();
    Press(Qt::Key_Right);
    EXPECT_EQ(Main().TrackGrid->currentIndex().column(), start.column() + 1);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Main().SelectAllButton);
    // Space on a focused button runs its command.
    Press(Qt::Key_Space);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Space);
    EXPECT_EQ(IncludedCount(), 0);
}

TEST_F(Keyboard, TabWalksEverySecondaryWindowOnceAround) {
    Press(Qt::Key_Down); // a track with one before it: "<" is enabled
    Main().actnSelectionAll->trigger();
    Main().UpdateActions();
    Main().actnFileCheck->trigger();
    Main().actnWindowCues->trigger();
    ASSERT_GT(windows.Cues->ShownTrack(), -1);
    Main().actnWindowScenes->trigger();
    Main().actnWindowRemote->trigger();

    const std::pair<QWidget*, QString> firstControls[] = {
        {windows.Cues, "characteredit"},
        {windows.Scenes, "ScenesGrid"},
        {windows.Control, "adrtext"},
        {Main().CheckForm(), "findinglist"},
    };
    for (const auto& [window, first] : firstControls) {
        SCOPED_TRACE(NameOf(window).toStdString());
        Activate(window);
        QWidget* start = window->findChild<QWidget*>(first);
        ASSERT_NE(start, nullptr);
        QStringList cycle = TabCycle(start);
        EXPECT_EQ(Sorted(cycle), Sorted(TabStops(window)));
        EXPECT_EQ(cycle.removeDuplicates(), 0); // each control once
    }
    // The cue window: header, grid, then its two Pro Tools buttons.
    Activate(windows.Cues);
    EXPECT_EQ(TabCycle(windows.Cues->findChild<QWidget*>("characteredit")),
              QStringList({"characteredit", "actoredit", "prevtrackbutton", "nexttrackbutton",
                           "ADRTagcodeedit", "ClipsGrid", "LocateToClipButton", "PlayClipButton"}));
    // The remote window's text takes no tab: Tab leaves it.
    Activate(windows.Control);
    auto* text = windows.Control->findChild<QWidget*>("adrtext");
    text->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(NameOf(QApplication::focusWidget()), "adrnoteedit");
    EXPECT_EQ(windows.Control->Fields().Text, "");
}

TEST_F(Keyboard, TabWalksEveryPageOfThePreferences) {
    int pages = 0;
    OnNextModal([&](QWidget* w) {
        Activate(w);
        auto* tabs = w->findChild<QTabWidget*>("tabs");
        for (int page = 0; page < tabs->count(); ++page) {
            SCOPED_TRACE(tabs->tabText(page).toStdString());
            tabs->setFocus();
            if (page > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // the next page
            ASSERT_EQ(tabs->currentIndex(), page);
            const QStringList cycle = TabCycle(tabs);
            EXPECT_EQ(Sorted(cycle), Sorted(TabStops(w)));
            EXPECT_EQ(cycle.last(), "okbutton");
            ++pages;
        }
        QTest::keyClick(w, Qt::Key_Escape);
    });
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(pages, 8);
}

TEST_F(Keyboard, ProblemsWindowTabsFromItsListToClose) {
    QStringList cycle, stops;
    OnNextModal([&](QWidget* w) {
        Activate(w);
        cycle = TabCycle(w->findChild<QWidget*>("errorlist"));
        stops = TabStops(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    Press(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(cycle, QStringList({"errorlist", "okbutton"}));
    EXPECT_EQ(Sorted(stops), Sorted(cycle));
}

// A spreadsheet opens with its proposal; the first Return accepts it. The type lists open from the
// keyboard too, and leave Return to the window once closed.
TEST_F(Keyboard, ImportWindowTakesReturnAsOk) {
    const QString csv = WriteFile(tmp.path(), "list.csv",
                                  "Who,TC In,Line\n"
                                  "Bob,01:00:10:00,Where were you\n");
    bool popupAtOpen = true;
    QStringList cycle, stops;
    // If Return is not taken, the test fails rather than waits.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, windows.ImportExcel, &QDialog::reject);
    OnNextModal([&](QWidget* w) {
        Activate(w);
        auto& form = *windows.ImportExcel;
        // Give a wrongly opened list the time to drop down.
        QTest::qWait(50);
        popupAtOpen = QApplication::activePopupWidget() != nullptr;
        guard.start(2000);
        cycle = TabCycle(form.excelgrid);
        stops = TabStops(w);
        // Column A "Who" becomes CHARACTER: F2 on its type cell, one down, Return.
        form.excelgrid->setFocus();
        form.excelgrid->setCurrentIndex(form.excelgrid->model()->index(0, 0));
        Press(Qt::Key_F2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget()->findChild<QAbstractItemView*>(), Qt::Key_Down);
        QTest::keyClick(QApplication::activePopupWidget()->findChild<QAbstractItemView*>(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
        Press(Qt::Key_Return);
    });
    Main().OpenSessionFile(csv);
    EXPECT_FALSE(popupAtOpen);
    EXPECT_EQ(Main().Status().Text, "Import Completed");
    ASSERT_EQ(Session().TrackCount(), 1);
    EXPECT_EQ(Session().Tracks[0].Character, "Bob");
    EXPECT_EQ(cycle, QStringList({"excelgrid", "frameratecombobox", "starttcedit", "headerrowspinbox",
                                  "cancelbutton", "okbutton"}));
    EXPECT_EQ(Sorted(stops), Sorted(cycle));
}

TEST_F(Keyboard, ReturnOnACheckFindingShowsItsCueInFront) {
    Main().actnSelectionAll->trigger();
    Main().UpdateActions();
    Press(Qt::Key_K, Qt::ControlModifier);
    TCheckForm* form = Main().CheckForm();
    ASSERT_NE(form, nullptr);
    Activate(form);
    ASSERT_FALSE(windows.Cues->isVisible());
    QAbstractItemView* list = form->findinglist;
    list->setFocus();
    // The first row is the code of an error of a cue (end before start); Down goes to its finding.
    ASSERT_EQ(list->currentIndex().row(), 0);
    ASSERT_FALSE(list->currentIndex().parent().isValid());
    Press(Qt::Key_Down);
    const auto& findings = *static_cast<TCheckFindingsModel*>(list->model());
    ASSERT_NE(findings.Finding(list->currentIndex()), nullptr);
    const TCheckFinding first = *findings.Finding(list->currentIndex());
    ASSERT_GE(first.Clip, 0);
    Press(Qt::Key_Return);
    EXPECT_TRUE(form->isVisible()); // Return opened the cue; it did not close the window
    ASSERT_TRUE(windows.Cues->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == windows.Cues; }));
    EXPECT_EQ(windows.Cues->ShownTrack(), first.Track);
    EXPECT_EQ(CueGrid()->currentIndex().row(), first.Clip);
    EXPECT_EQ(QApplication::focusWidget(), CueGrid());
}

TEST_F(Keyboard, PriorityEditorOpensInSightAfterF2) {
    Press(Qt::Key_Down);
    Press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(windows.Cues->isVisible());
    QTableView* grid = CueGrid();
    ASSERT_EQ(windows.Cues->size(), QSize(850, 416));
    // At its first size every column fits, "Priority" whole.
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    const QRect room = grid->viewport()->rect();
    for (int c = 0; c < CuesColumnCount; ++c)
        EXPECT_TRUE(room.contains(grid->visualRect(grid->model()->index(0, c)))) << c;
    EXPECT_GE(grid->columnWidth(ColPriority),
              grid->horizontalHeader()->fontMetrics().horizontalAdvance("Priority") + 8);

    // At its smallest, with the priority cell current but scrolled out of sight, F2 brings it back.
    windows.Cues->resize(740, 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->horizontalScrollBar()->isVisible(); }));
    Activate(windows.Cues);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, ColPriority));
    grid->horizontalScrollBar()->setValue(0);
    ASSERT_FALSE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    Press(Qt::Key_F2);
    auto* editor = grid->findChild<QComboBox*>("priorityeditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    const QRect shown(editor->mapTo(grid->viewport(), QPoint(0, 0)), editor->size());
    EXPECT_TRUE(grid->viewport()->rect().contains(shown)) << shown.x() << "," << shown.y();
    Press(Qt::Key_Escape);
}

TEST_F(Keyboard, ReasonsShowWholeInTwoColumnsOfTen) {
    Press(Qt::Key_3, Qt::ControlModifier);
    auto* list = windows.Control->findChild<QListWidget*>("ReasonsListbox");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.Control));
    const QRect room = list->viewport()->rect();
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    for (int n = 0; n < ReasonCount; ++n) {
        QListWidgetItem* item = list->item(n);
        const QRect r = list->visualItemRect(item);
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_TRUE(room.contains(r));
        EXPECT_EQ(r.left() > room.width() / 4, n >= ReasonCount / 2); // ten on the left, ten on the right
        EXPECT_GE(r.width(), list->fontMetrics().horizontalAdvance(item->text()) + indicator + 8);
    }
}

TEST_F(Keyboard, ValueLabelsReadOutWhatTheyShow) {
    // The main window after the load and a selection; the cue window on a track; the others after a change.
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_1, Qt::ControlModifier);
    Press(Qt::Key_K, Qt::ControlModifier);
    Press(Qt::Key_3, Qt::ControlModifier);
    auto* control = windows.Control;
    Activate(control);
    QTest::mouseClick(control->findChild<QPushButton*>("GetClipButton"), Qt::LeftButton); // no Pro Tools here
    windows.Preferences->separatorcharacteredit->setText("_");

    QList<QLabel*> labels = {Main().filenamelabel,
                             Main().processedtrackcountlabel,
                             Main().tclabel,
                             Main().tcformatlabel,
                             Main().sessiontrackcountlabel,
                             Main().markerslabel,
                             Main().sceneslabel,
                             Main().adrtrackcountlabel,
                             Main().tagclashlabel,
                             Main().tracknameclashlabel,
                             Main().statuslabel,
                             Main().etatotallabel,
                             Main().clipcountlabel,
                             Main().addcountlabel,
                             Main().tbwcountlabel,
                             Main().flagcountlabel,
                             Main().CheckForm()->summarylabel,
                             windows.Preferences->examplelabel};
    for (QWidget* window : {static_cast<QWidget*>(windows.Cues), static_cast<QWidget*>(windows.Scenes),
                            static_cast<QWidget*>(control)})
        for (QLabel* l : window->findChildren<QLabel*>())
            if (!l->objectName().isEmpty()) labels << l;
    EXPECT_EQ(labels.size(), 18 + 1 + 1 + 3);
    for (QLabel* l : labels) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_FALSE(l->text().isEmpty());
        EXPECT_EQ(AccessibleText(l, QAccessible::Name), l->text());
        EXPECT_FALSE(AccessibleText(l, QAccessible::Description).isEmpty()); // the caption
    }
    EXPECT_EQ(AccessibleText(Main().statuslabel, QAccessible::Name),
              "1 Error(s) Encountered. Click for details");
    EXPECT_EQ(AccessibleText(Main().statuslabel, QAccessible::Description), "Status");
    EXPECT_EQ(AccessibleText(control->findChild<QLabel*>("protoolsstatuslabel"), QAccessible::Name),
              "Pro Tools isn't running");
    // After a change the name follows.
    control->findChild<QWidget*>("adrtext")->setFocus();
    Press(Qt::Key_O);
    EXPECT_EQ(AccessibleText(control->findChild<QLabel*>("charcountlabel"), QAccessible::Name),
              "Output text : 1 of max 242 chars");
}

TEST_F(Keyboard, WindowsReadAsWindowsByTheirTitles) {
    Texportprogressform progress(&Main(), "Exporting");
    const QList<QWidget*> all = {&Main(),         windows.Cues,        windows.Scenes,
                                 windows.Control, windows.Preferences, windows.ImportExcel,
                                 &progress};
    for (QWidget* w : all) {
        SCOPED_TRACE(NameOf(w).toStdString());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(w->windowTitle().isEmpty());
        EXPECT_EQ(iface->text(QAccessible::Name), w->windowTitle());
        const bool dialog = qobject_cast<QDialog*>(w) != nullptr;
        EXPECT_EQ(iface->role(), dialog ? QAccessible::Dialog : QAccessible::Window);
    }
    EXPECT_EQ(AccessibleText(&Main(), QAccessible::Name), QString("Loopline : Version ") + data->AppVersion);
    EXPECT_EQ(AccessibleText(&progress, QAccessible::Name), "Exporting");
}

TEST_F(Keyboard, VersionButtonOnlyActsWithAProductPage) {
    Main().SetProductPage(QString());
    Main().UpdateActions();
    EXPECT_FALSE(Main().VersionButton->isEnabled());
    EXPECT_FALSE(Main().actnHelpWebsite->isEnabled());
    EXPECT_FALSE(Main().VersionButton->toolTip().contains("Click"));
    Main().SetProductPage("https://loopline.example/");
    Main().UpdateActions();
    EXPECT_TRUE(Main().VersionButton->isEnabled());
    EXPECT_TRUE(Main().actnHelpWebsite->isEnabled());
    EXPECT_TRUE(Main().VersionButton->toolTip().contains("Click"));
}

} // namespace
