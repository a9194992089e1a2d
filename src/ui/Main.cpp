/*
 * Builds the main window: commands as QActions, with menus and buttons acting as views of them, a
 * track grid showing TTrackGridModel through a sort proxy, an information panel, totals and a
 * clickable status line. Grid rows are counted from 1, with row 0 standing for the header, and
 * tracks are mapped to rows through the track number column. Loads run through TGuiLoadHost and
 * exports through TGuiExportHost, which locks the window for the run. The model's hooks are set in
 * SubscribeToModel and cleared in the destructor. Secondary windows are either handed in by
 * setters or made on first use, and commands run inside Guarded so errors become message boxes.
 */
#include "Main.h"

#include "BkpRestoreJSON.h"
#include "ChoiceDelegate.h"
#include "Conform.h"
#include "EditHistory.h"
#include "ExportCheck.h"
#include "ExportLists.h"
#include "ExportRun.h"
#include "FormChanges.h"
#include "FormCheck.h"
#include "FormControl.h"
#include "FormErrors.h"
#include "FormExportProgress.h"
#include "FormFeetFramesRate.h"
#include "FormImportExcel.h"
#include "FormPreferences.h"
#include "FormScenes.h"
#include "LoadFile.h"
#include "LoadVersion.h"
#include "LooplineError.h"
#include "OrnData.h"
#include "OrnPrefs.h"
#include "ProToolsLive.h"
#include "Recovery.h"
#include "Style.h"
#include "TimeFormats.h"
#include "TrackGrid.h"
#include "VersionCheck.h"
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace {
// Styles pick buttons by their stylename property. A stylesheet is not re-applied when a dynamic
// property changes, so unpolish followed by polish makes the new style take effect at once.
void SetButtonStyle(QPushButton* button, const QString& style) {
    button->setProperty("stylename", style);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// Sets only the text colour, as #rrggbb from QColor::name, and replaces any earlier stylesheet on
// the label.
void SetTextColour(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

// Shows the load's progress in the progress window.
class TGuiLoadHost : public TLoadHost {
  public:
    // columnsForm may be null. The progress window is made on the first ShowProgress, so a load
    // that reports nothing opens no window.
    TGuiLoadHost(QWidget* owner, TImportExcelForm* columnsForm) : owner(owner), columnsForm(columnsForm) {}
    // The host lives on the stack of the load call, so leaving that call, by return or by
    // exception, closes any progress window it opened.
    ~TGuiLoadHost() override { CloseProgress(); }
    void ShowProgress(const QStringList& lines) override {
        // Later calls reuse the same window and replace its messages.
        if (!form) form = new Texportprogressform(owner, QStringLiteral("Loading"));
        form->SetMessages(lines);
        form->ShowIndicator();
        form->ShowCentred(400, 120);
        // Draw it, but take no user input into a model that is being loaded.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void CloseProgress() override {
        if (form) form->close();
    }
    void ProcessPendingEvents() override {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // With no column form, the mapping is accepted unchanged as the loader filled it in.
    bool MapColumns(const QString& fileName, const TSheet& sheet, TColumnMapping& mapping) override {
        return !columnsForm || columnsForm->Execute(fileName, sheet, mapping);
    }
    TAnswer AskFeetFramesRate(const QString& fileName, double& rate) override {
        // While a progress window is open, the rate dialog is parented to it so it comes up above
        // it. A cancelled dialog gives Cancelled and leaves rate untouched.
        const std::optional<double> given = ::AskFeetFramesRate(form ? form.data() : owner, fileName);
        if (!given) return TAnswer::Cancelled;
        rate = *given;
        return TAnswer::Given;
    }

  private:
    QWidget* owner;
    // QPointer members become null when the form they point at is deleted, so the checks above
    // skip a deleted window.
    QPointer<TImportExcelForm> columnsForm;
    QPointer<Texportprogressform> form;
};

// The export run's window side: progress window, locking, status line.
class TGuiExportHost : public TExportHost {
  public:
    // Made on the stack of actnFileExportExecute, so one host lasts exactly one export run.
    explicit TGuiExportHost(TMainForm& main) : main(main) {}
    void BeginExport() override {
        // The progress window is parented to the main window, so it stays with it.
        form = new Texportprogressform(&main, QStringLiteral("Exporting"));
        // The status is cleared and the controls locked before the progress window appears, so no
        // command can start while the run begins.
        main.ShowStatus(QString());
        main.LockControls();
        form->ShowIndicator();
        form->ShowCentred(300, 600);
    }
    void Progress(const QString& text) override {
        if (form) form->AddMessage(text);
    }
    // Unlike the load host, this also processes user input. The locked controls and the locked
    // check in closeEvent keep that input from reaching the model.
    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
    void EndExport(bool completed) override {
        // Controls are unlocked whether or not the run completed.
        main.UnlockControls();
        if (form) form->close();
        // A run that stopped at a failing step does not claim to be complete.
        main.ShowStatus(completed ? QString::fromUtf8(ExportCompletedText) : QStringLiteral("Export failed"));
    }

  private:
    TMainForm& main;
    QPointer<Texportprogressform> form;
};
} // namespace

namespace {
// A session file of any kind the program opens.
QString ChooseSessionFile(QWidget* parent, const QString& caption, const QString& start) {
    // Five filters are offered. Without a selected-filter argument, the dialog starts with the
    // first one, the .ptx sessions.
    return QFileDialog::getOpenFileName(parent, caption, start,
                                        QStringLiteral("Pro Tools 10+ Sessions (*.ptx);;"
                                                       "Pro Tools Session Text Files (*.txt);;"
                                                       "Loopline Backup (*.json);;"
                                                       "Excel (*.xls *.xlsx);;"
                                                       "Cue Lists (*.csv *.tsv)"));
}
} // namespace

// Builds the real file and message dialogs that the main window calls through Dialogs. Each is a
// std::function, so another set can be put in its place. The open dialog fixes its caption,
// whereas ChooseVersionFile is ChooseSessionFile itself and takes the caption from its caller
// (compare and keep-numbers).
TMainDialogs PlatformDialogs() {
    TMainDialogs d;
    d.ChooseOpenFile = [](QWidget* parent, const QString& start) {
        return ChooseSessionFile(parent, QStringLiteral("Open"), start);
    };
    d.ChooseVersionFile = ChooseSessionFile;
    d.ChooseFolder = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    };
    d.ChooseBackupFile = [](QWidget* parent, const QString& start) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Backup"), start,
                                            QStringLiteral("Loopline Backup (*.json)"));
    };
    // Errors appear as a critical message box over the given parent.
    d.ShowError = [](QWidget* parent, const QString& message) {
        QMessageBox::critical(parent, QStringLiteral("Loopline"), message);
    };
    return d;
}

TMainForm::TMainForm(TOrnPTData& data, QWidget* parent)
    : QWidget(parent), data(data), session(*data.Session) {
    NameWindow(this, "MainForm", MainCaption(data.AppVersion));
    setFixedSize(1100, 700);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    setStyleSheet(WindowStyleSheet());
    setAttribute(Qt::WA_StyledBackground);

    // The grid shows gridModel through sortModel, and SortRole supplies the values that sorting
    // compares, apart from the displayed text.
    gridModel = new TTrackGridModel(session, *data.History, this);
    sortModel = new QSortFilterProxyModel(this);
    sortModel->setSourceModel(gridModel);
    sortModel->setSortRole(SortRole);
    sortModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Rows stay where they are after an edit; only a header click re-sorts.
    sortModel->setDynamicSortFilter(false);

    // Order matters below. The buttons made in CreateControls bind to the actions made first.
    // Outside macOS, CreateMenus puts its bar into the layout that CreateControls creates.
    recovery = new TRecoveryKeeper(session, RecoveryFolder(), this);
    CreateActions();
    CreateControls();
    CreateMenus();
    // Tab order is set only once every control exists.
    SetTabOrderByLayout(this);
    // SetProductPage sets VersionButton's tooltip, so it must follow CreateControls.
    SetProductPage(ProductPageURL());
    SubscribeToModel();
    // Undo and redo of a track field: the grid redraws the row (the ETA has no event of its own).
    connect(data.History.get(), &TEditHistory::TrackChanged, this,
            [this](int track) { gridModel->RefreshTrack(track); });
    connect(data.History.get(), &TEditHistory::SessionChanged, this, [this] {
        for (int t = 0; t < session.TrackCount(); ++t)
            gridModel->RefreshTrack(t);
        UpdateClashDisplay();
        UpdateTotals();
    });

    // The timer calls UpdateActions ten times a second, so enabled states follow the model and the
    // secondary windows even where nothing else calls UpdateActions.
    actionTimer = new QTimer(this);
    actionTimer->setInterval(100);
    connect(actionTimer, &QTimer::timeout, this, &TMainForm::UpdateActions);
    actionTimer->start();
    // Shows whatever the model holds at start, which may be no loaded session at all.
    RefreshSessionView();
    UpdateActions();
}

TMainForm::~TMainForm() {
    // The model outlives the window; its events must not reach a window that is gone.
    session.OnModificationChanged = nullptr;
    session.OnTotalsChanged = nullptr;
    // These clear every hook that SubscribeToModel sets. A hook added there needs clearing here
    // too.
    session.OnFlagCountEdited = session.OnAddCountEdited = session.OnTBWCountEdited = nullptr;
    session.OnCuesCharacterEdited = session.OnCuesActorEdited = session.OnCuesTagEdited = nullptr;
}

// The form is not owned here. While it is null, ExportFilter falls back to the default filter and
// actnPrefsExecute does nothing.
void TMainForm::SetPreferencesForm(Tpreferencesform* form) {
    preferencesForm = form;
}
void TMainForm::SetImportExcelForm(TImportExcelForm* form) {
    importExcelForm = form;
}

// Fills the scene list at once and enables its action without waiting for the timer.
void TMainForm::SetScenesForm(TScenesForm* form) {
    scenesForm = form;
    if (form) form->RefreshScenes();
    UpdateActions();
}

// Makes a named action with its shortcut, hint and command, and adds it to this window.
// ApplicationShortcut lets the shortcut fire while any window of the program is active, such as
// the cue or check window. A command passed in runs inside Guarded, so a thrown error becomes a
// message box. A null slot leaves the connection to the caller.
QAction* TMainForm::MakeAction(const char* name, const QString& text, const QKeySequence& key,
                               const QString& hint, void (TMainForm::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::ApplicationShortcut);
    // Only the commands given a role move to the macOS application menu.
    a->setMenuRole(QAction::NoRole);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (slot)
        connect(a, &QAction::triggered, this, [this, slot] { Guarded([this, slot] { (this->*slot)(); }); });
    // An action's shortcut works only while the action is added to a widget; this window holds all
    // of them.
    addAction(a);
    return a;
}

// Every command is a QAction. The buttons made in CreateControls and the menus made in CreateMenus
// only trigger these actions and mirror their state.
void TMainForm::CreateActions() {
    // Qt::CTRL is the Command key on macOS.
    actnFileOpen =
        MakeAction("actnFileOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O),
                   "Opens a Pro Tools .ptx session or session text export file or Loopline JSON backup",
                   &TMainForm::actnFileOpenExecute);
    actnFileOpenProTools = MakeAction(
        "actnFileOpenProTools", "Open from &Pro Tools", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
        "Opens the session that is open in the running Pro Tools, through its scripting server "
        "(Pro Tools 2022.12 or later)",
        &TMainForm::actnFileOpenProToolsExecute);
    actnProToolsWriteCueNumbers =
        MakeAction("actnProToolsWriteCueNumbers", "&Write cue numbers into clip names", {},
                   "Write the cue numbers of the current track into its clip names in the running Pro Tools, "
                   "through its scripting server (Pro Tools 2023.3 or later)",
                   &TMainForm::actnProToolsWriteCueNumbersExecute);
    actnFileBackup = MakeAction("actnFileBackup", "&Backup", QKeySequence(Qt::CTRL | Qt::Key_B),
                                "Backs up the loaded session (including any editing) as a Loopline JSON file",
                                &TMainForm::actnFileBackupExecute);
    actnFileExport = MakeAction("actnFileExport", "&Export...", QKeySequence(Qt::CTRL | Qt::Key_E),
                                "Export the selected tracks using options set in Preferences",
                                &TMainForm::actnFileExportExecute);
    actnFileCheck = MakeAction("actnFileCheck", "&Check", QKeySequence(Qt::CTRL | Qt::Key_K),
                               "Check the selected tracks for what would go wrong in the recording room: "
                               "duplicate cue numbers, cues without text or streamer, clashing report names",
                               &TMainForm::actnFileCheckExecute);
    actnFileCompare =
        MakeAction("actnFileCompare", "Compare &with...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                   "List what changed between another version of this session (as the paperwork was printed) "
                   "and this one",
                   &TMainForm::actnFileCompareExecute);
    actnFileKeepNumbers = MakeAction("actnFileKeepNumbers", "&Keep cue numbers from...",
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
                                     "Number the cues against an earlier version of this session: its cues "
                                     "keep their numbers, new cues get free numbers between them, and its "
                                     "annotations are carried over",
                                     &TMainForm::actnFileKeepNumbersExecute);
    actnPrefs = MakeAction("actnPrefs", "&Prefs...", QKeySequence(Qt::CTRL | Qt::Key_P),
                           "Set the various Text / Excel / PDF / MIDI export preferences",
                           &TMainForm::actnPrefsExecute);
    actnProToolsCreatePTRegions =
        MakeAction("actnProToolsCreatePTRegions", "Create PT &Regions", QKeySequence(Qt::CTRL | Qt::Key_R),
                   "Create region groups of cues of current track on the selected Pro Tools track",
                   &TMainForm::actnProToolsCreatePTRegionsExecute);
    actnProToolsCreatePTMarkers =
        MakeAction("actnProToolsCreatePTMarkers", "Create PT &Markers", QKeySequence(Qt::CTRL | Qt::Key_M),
                   "Create Markers of cues of current track in Pro Tools",
                   &TMainForm::actnProToolsCreatePTMarkersExecute);
    actnSelectionAll = MakeAction("actnSelectionAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A),
                                  "Check all tracks in the track grid", &TMainForm::actnSelectionAllExecute);
    actnSelectionNone =
        MakeAction("actnSelectionNone", "Select &None", QKeySequence(Qt::CTRL | Qt::Key_N),
                   "Uncheck all tracks in the track grid", &TMainForm::actnSelectionNoneExecute);
    actnSelectionNotHeld =
        MakeAction("actnSelectionNotHeld", "Select not &Held/Shot", QKeySequence(Qt::CTRL | Qt::Key_H),
                   "Check all tracks in the track grid that haven't been Held/Shot (Held/Shot track names "
                   "start with ##)",
                   &TMainForm::actnSelectionNotHeldExecute);
    actnSelectionToggle = MakeAction(
        "actnSelectionToggle", "Select &Toggle", QKeySequence(Qt::CTRL | Qt::Key_T),
        "Toggle the Check status of all tracks in the track grid", &TMainForm::actnSelectionToggleExecute);
    // Undo and redo are made by the edit history rather than by MakeAction, and no button shows
    // them.
    std::tie(actnEditUndo, actnEditRedo) = data.History->AddUndoActions(this);
    // Quit has no slot of its own: it closes the window, so closeEvent decides whether the program
    // may end.
    actnFileQuit = MakeAction("actnFileQuit", "&Quit", QKeySequence::Quit, "Close Loopline", nullptr);
    connect(actnFileQuit, &QAction::triggered, this, &QWidget::close);
    actnStoreSupervisor =
        MakeAction("actnStoreSupervisor", "&Store Supervisor as Default", {},
                   "Store the supervisor here as a default", &TMainForm::StoreSupervisorClick);
    actnWindowMain = MakeAction("actnWindowMain", "&Main Window", QKeySequence(Qt::CTRL | Qt::Key_0),
                                "Bring the main window to the front with the track grid in focus",
                                &TMainForm::ShowMainWindow);
    actnWindowCues = MakeAction("actnWindowCues", "&Cues / Clips", QKeySequence(Qt::CTRL | Qt::Key_1),
                                "View the individual cues / clips of the selected track. You can leave the "
                                "window open and step through tracks",
                                &TMainForm::ClipsCuesButtonClick);
    actnWindowScenes = MakeAction("actnWindowScenes", "&Scene List", QKeySequence(Qt::CTRL | Qt::Key_2),
                                  "View the scene list - derived from the =SceneNos= track (if any)",
                                  &TMainForm::ScenesButtonClick);
    actnWindowRemote =
        MakeAction("actnWindowRemote", "Pro Tools &Remote", QKeySequence(Qt::CTRL | Qt::Key_3),
                   "Somewhat clunky control of Pro Tools for creating / editing / reviewing clips "
                   "and regions groups in Pro Tools",
                   &TMainForm::PTControlButtonClick);
    actnWindowProblems = MakeAction(
        "actnWindowProblems", "Import &Errors...", QKeySequence(Qt::CTRL | Qt::Key_4),
        "List the problems met on the last import (the status line's details)", &TMainForm::StatusLabelClick);
    actnHelpWebsite = MakeAction("actnHelpWebsite", "Loopline &Website", {},
                                 "Click this button to go to the website to obtain the latest version",
                                 &TMainForm::VersionButtonClick);
    actnHelpAbout =
        MakeAction("actnHelpAbout", "&About Loopline", {}, "Loopline's version", &TMainForm::AboutBox);
    // Only these three take macOS application-menu roles; MakeAction gave every other action
    // NoRole.
    actnPrefs->setMenuRole(QAction::PreferencesRole);
    actnFileQuit->setMenuRole(QAction::QuitRole);
    actnHelpAbout->setMenuRole(QAction::AboutRole);
}

void TMainForm::CreateMenus() {
#ifdef Q_OS_MACOS
    // One menu bar for every window of the application, as macOS shows it.
    sharedMenuBar = std::make_unique<QMenuBar>(nullptr);
    // The parentless bar is owned by sharedMenuBar and goes with this window.
    MenuBar = sharedMenuBar.get();
#else
    MenuBar = new QMenuBar(this);
    // layout() is the layout CreateControls made. Before that it would be null.
    layout()->setMenuBar(MenuBar);
#endif
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    FileMenu = MenuBar->addMenu(QStringLiteral("&File"));
    FileMenu->addActions({actnFileOpen, actnFileOpenProTools, actnFileBackup, actnFileExport, actnFileCheck});
    FileMenu->addSeparator();
    FileMenu->addActions({actnFileCompare, actnFileKeepNumbers});
    FileMenu->addSeparator();
    FileMenu->addAction(actnPrefs);
    FileMenu->addSeparator();
    FileMenu->addAction(actnFileQuit);

    EditMenu = MenuBar->addMenu(QStringLiteral("&Edit"));
    EditMenu->addActions({actnEditUndo, actnEditRedo});
    EditMenu->addSeparator();
    EditMenu->addActions({actnSelectionAll, actnSelectionNone, actnSelectionNotHeld, actnSelectionToggle});
    EditMenu->addSeparator();
    EditMenu->addAction(actnStoreSupervisor);

    // Sorting, as a click on a column header does.
    ViewMenu = MenuBar->addMenu(QStringLiteral("&View"));
    QMenu* sortMenu = ViewMenu->addMenu(QStringLiteral("Sort Tracks &By"));
    sortMenu->setObjectName(QStringLiteral("SortMenu"));
    // One entry per track column, captioned with the column's header. SortTracksBy decides the
    // direction, so choosing the same entry again flips it.
    for (int c = 0; c < TrackColumnCount; ++c) {
        QAction* a = sortMenu->addAction(TrackColumnHeader(c));
        a->setMenuRole(QAction::NoRole);
        connect(a, &QAction::triggered, this, [this, c] { SortTracksBy(c); });
    }

    ProToolsMenu = MenuBar->addMenu(QStringLiteral("&Pro Tools"));
    ProToolsMenu->addActions(
        {actnProToolsCreatePTRegions, actnProToolsCreatePTMarkers, actnProToolsWriteCueNumbers});

    WindowMenu = MenuBar->addMenu(QStringLiteral("&Window"));
    WindowMenu->addAction(actnWindowMain);
    WindowMenu->addSeparator();
    WindowMenu->addActions({actnWindowCues, actnWindowScenes, actnWindowRemote, actnWindowProblems});

    HelpMenu = MenuBar->addMenu(QStringLiteral("&Help"));
    HelpMenu->addActions({actnHelpWebsite, actnHelpAbout});
}

// Makes a button that triggers the action, so a click runs the same Guarded command as the menu
// and the shortcut. Without text, the caption is the action's text minus the mnemonic ampersand:
// "&Open..." becomes "Open...". follow copies the action's enabled and visible state on every
// change, starting now, so UpdateActions drives the buttons too.
QPushButton* TMainForm::ActionButton(const char* name, QAction* action, const QString& text) {
    auto* b =
        Named(new QPushButton(text.isEmpty() ? QString(action->text()).remove(u'&') : text, this), name);
    b->setToolTip(action->toolTip());
    b->setAutoDefault(false);
    SetButtonStyle(b, QStringLiteral("buttonstyle"));
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    const auto follow = [b, action] {
        b->setEnabled(action->isEnabled());
        b->setVisible(action->isVisible());
    };
    connect(action, &QAction::changed, b, follow);
    follow();
    return b;
}

// Needs the actions from CreateActions, and creates the window's layout, which CreateMenus then
// uses on platforms other than macOS.
void TMainForm::CreateControls() {
    // Command buttons.
    ButtonBar = new QWidget(this);
    ButtonBar->setObjectName(QStringLiteral("ButtonBar"));
    auto* bar = new QHBoxLayout(ButtonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    openbutton = ActionButton("openbutton", actnFileOpen);
    BackupButton = ActionButton("BackupButton", actnFileBackup);
    ExportButton = ActionButton("ExportButton", actnFileExport);
    SetButtonStyle(ExportButton, QStringLiteral("buttonstylegreen"));
    CheckButton = ActionButton("CheckButton", actnFileCheck);
    CompareButton = ActionButton("CompareButton", actnFileCompare);
    KeepNumbersButton = ActionButton("KeepNumbersButton", actnFileKeepNumbers);
    PrefsButton = ActionButton("PrefsButton", actnPrefs);
    SelectAllButton = ActionButton("SelectAllButton", actnSelectionAll);
    DeselectAllButton = ActionButton("DeselectAllButton", actnSelectionNone);
    SelectUnheldButton = ActionButton("SelectUnheldButton", actnSelectionNotHeld);
    ToggleSelectionButton = ActionButton("ToggleSelectionButton", actnSelectionToggle);
    CreateRegionsButton = ActionButton("CreateRegionsButton", actnProToolsCreatePTRegions);
    CreateMarkersButton = ActionButton("CreateMarkersButton", actnProToolsCreatePTMarkers);
    ClipsCuesButton = ActionButton("ClipsCuesButton", actnWindowCues);
    ScenesButton = ActionButton("ScenesButton", actnWindowScenes);
    PTControlButton = ActionButton("PTControlButton", actnWindowRemote);
    // Shows the version check's outcome, which assistive tools read as its name.
    VersionButton = ActionButton("VersionButton", actnHelpWebsite);
    // The button starts blank; CheckVersion later fills it with the check's outcome or the
    // program's own version.
    VersionButton->setText(QString());
    VersionButton->setAccessibleName(QString());
    VersionButton->setMinimumWidth(220);

    for (QPushButton* b : {openbutton, BackupButton, ExportButton, CheckButton, PrefsButton})
        bar->addWidget(b);
    bar->addSpacing(16);
    for (QPushButton* b : {ScenesButton, ClipsCuesButton, PTControlButton})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(VersionButton);
    // Selection and Pro Tools commands sit under the grid.
    auto* selection = new QHBoxLayout;
    for (QPushButton* b : {SelectAllButton, DeselectAllButton, SelectUnheldButton, ToggleSelectionButton})
        selection->addWidget(b);
    selection->addSpacing(16);
    for (QPushButton* b : {CreateRegionsButton, CreateMarkersButton})
        selection->addWidget(b);
    // Versions of the session.
    selection->addSpacing(16);
    for (QPushButton* b : {CompareButton, KeepNumbersButton})
        selection->addWidget(b);
    selection->addStretch(1);

    // Track grid.
    TrackGrid = Named(new TGridView(this), "TrackGrid", QStringLiteral("Tracks"));
    // The view shows the proxy, so its row numbers are proxy rows. RowToTrack and TrackToRow map
    // them to tracks through the track number column.
    TrackGrid->setModel(sortModel);
    // The mins-per-cue cell offers "" and 1 .. 15.
    TrackGrid->setItemDelegateForColumn(ColTimeEstimate,
                                        new TChoiceDelegate(TChoiceDelegate::EmptyAndNumbers(15),
                                                            QStringLiteral("timeestimateeditor"),
                                                            QStringLiteral("Mins p/Cue"), false, TrackGrid));
    TrackGrid->setSortingEnabled(true);
    TrackGrid->setShowGrid(false);
    TrackGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TrackGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    TrackGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed starts an edit on typing. eventFilter holds the plain space bar back, so it
    // toggles inclusion instead of opening an editor.
    TrackGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    TrackGrid->verticalHeader()->hide();
    TrackGrid->verticalHeader()->setDefaultSectionSize(22);
    // The column widths were set for a compact font; keep texts such as "inactive" whole.
    QFont gridFont = TrackGrid->font();
    // Example: a 13-point font becomes 11.7 points.
    gridFont.setPointSizeF(gridFont.pointSizeF() * 0.9);
    TrackGrid->setFont(gridFont);
    TrackGrid->setStyleSheet(QStringLiteral("QTableView::item { border-bottom: 1px solid #4C4C4C; }"));
    for (int c = 0; c < TrackColumnCount; ++c)
        TrackGrid->setColumnWidth(c, TrackColumnWidth(c));
    TrackGrid->setAcceptDrops(true);
    TrackGrid->viewport()->setAcceptDrops(true);
    // The viewport receives drags and drops and the grid itself receives key events; eventFilter
    // handles both.
    TrackGrid->viewport()->installEventFilter(this);
    TrackGrid->installEventFilter(this);
    connect(TrackGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { EmitSelectedTrack(); });
    // A re-sort moves the current track to another row, and the cue window is given that row
    // number, so the selection is sent again after every layout change.
    connect(sortModel, &QAbstractItemModel::layoutChanged, this, [this] { EmitSelectedTrack(); });
    // Only name and tag edits can change the clash counts.
    connect(gridModel, &TTrackGridModel::TrackEdited, this, [this](int, int column) {
        if (column == ColTrackName || column == ColAdrTag) UpdateClashDisplay();
    });

    // Information panel.
    const auto value = [this](const char* name, const QString& captionText) {
        auto* l = ValueLabel(new QLabel(this), name, captionText);
        l->setMinimumWidth(60);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    // textEdited fires only for typing, not for setText. Filling the edits in RefreshSessionView
    // therefore records no edit, while each keystroke writes all fields back through
    // ProductionEdited.
    const auto edit = [this](const char* name, const QString& captionText) {
        auto* e = Named(new QLineEdit(this), name, captionText);
        connect(e, &QLineEdit::textEdited, this, &TMainForm::ProductionEdited);
        return e;
    };
    filenamelabel = value("filenamelabel", "Filename");
    processedtrackcountlabel = value("processedtrackcountlabel", "Processed Track Count");
    tclabel = value("tclabel", "Start TC");
    tcformatlabel = value("tcformatlabel", "TC format");
    timeslabel = value("timeslabel", "Times");
    sessiontrackcountlabel = value("sessiontrackcountlabel", "Session Track Count");
    markerslabel = value("markerslabel", "Markers");
    sceneslabel = value("sceneslabel", "Scenes");
    adrtrackcountlabel = value("adrtrackcountlabel", "ADR Track Count");
    tagclashlabel = value("tagclashlabel", "ADR Tag Name clashes");
    tracknameclashlabel = value("tracknameclashlabel", "Character/Trackname clashes");
    titleedit = edit("titleedit", "Title");
    directoredit = edit("directoredit", "Director");
    supervisoredit = edit("supervisoredit", "Supervisor");
    episodeedit = edit("episodeedit", "Episode");
    reeledit = edit("reeledit", "Reel");
    cutedit = edit("cutedit", "Cut");
    versionedit = edit("versionedit", "Version");
    notesedit = edit("notesedit", "Notes");
    StoreSupervisor =
        ActionButton("StoreSupervisor", actnStoreSupervisor, QStringLiteral("<- Store as default"));
    timepercuecombobox = Named(new QComboBox(this), "timepercuecombobox", "Default minutes per cue");
    timepercuecombobox->addItem(QStringLiteral("1 minute"));
    for (int m = 2; m <= 15; ++m)
        timepercuecombobox->addItem(QStringLiteral("%1 minutes").arg(m));
    timepercuecombobox->setToolTip("Default value for how many minutes a cue will take to record - can be "
                                   "overridden on a track and cue basis");
    // The preference stores the list index, not minutes: index 0 is 1 minute and index 4 is 5
    // minutes.
    timepercuecombobox->setCurrentIndex(Prefs().CueEstimate.Value());
    connect(timepercuecombobox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means the list has no current item, and it is not stored.
        if (index < 0) return;
        Prefs().CueEstimate.SetValue(index);
        UpdateTotals();
    });

    auto* info = new QGridLayout;
    info->setHorizontalSpacing(8);
    info->setVerticalSpacing(3);
    // Puts a right-aligned caption in column c and the widget in column c + 1. The times row
    // reuses timescaption, so ShowTimes can hide that very caption.
    const auto row = [&](int r, int c, const QString& text, QWidget* w, int span = 1) {
        info->addWidget(w == timeslabel ? timescaption : Caption(text, w, this), r, c, Qt::AlignRight);
        info->addWidget(w, r, c + 1, 1, span);
    };
    row(0, 0, "Filename:", filenamelabel, 5);
    row(1, 0, "Processed Track Count:", processedtrackcountlabel);
    row(2, 0, "Session Track Count:", sessiontrackcountlabel);
    row(3, 0, "Start TC:", tclabel);
    row(4, 0, "TC format:", tcformatlabel);
    row(5, 0, "Markers:", markerslabel);
    // Shown only for a session whose times were converted from another format.
    timescaption = Caption("Times:", timeslabel, this);
    row(6, 0, "Times:", timeslabel, 3);
    row(1, 2, "Scenes:", sceneslabel);
    row(2, 2, "ADR Track Count:", adrtrackcountlabel);
    row(3, 2, "ADR Tag Name clashes:", tagclashlabel);
    row(4, 2, "Character/Trackname clashes:", tracknameclashlabel);
    info->addWidget(Caption("Default minutes per cue", timepercuecombobox, this), 5, 2, Qt::AlignRight);
    info->addWidget(timepercuecombobox, 5, 3);
    row(0, 6, "Title:", titleedit, 3);
    row(1, 6, "Director:", directoredit, 3);
    row(2, 6, "Supervisor:", supervisoredit);
    info->addWidget(StoreSupervisor, 2, 8, 1, 2);
    row(3, 6, "Episode:", episodeedit);
    row(3, 8, "Reel:", reeledit);
    row(4, 6, "Cut:", cutedit);
    row(4, 8, "Version:", versionedit);
    row(5, 6, "Notes:", notesedit, 3);
    // Columns 1, 7 and 9 hold values and share the spare width, while caption columns keep their
    // natural size.
    info->setColumnStretch(1, 1);
    info->setColumnStretch(7, 2);
    info->setColumnStretch(9, 2);

    // Totals, edited indicator and status line.
    etatotallabel = value("etatotallabel", "Total minutes");
    clipcountlabel = value("clipcountlabel", "Total clips");
    addcountlabel = value("addcountlabel", "Total ADD");
    tbwcountlabel = value("tbwcountlabel", "Total TBW");
    flagcountlabel = value("flagcountlabel", "Total flagged");
    auto* totals = new QHBoxLayout;
    totals->addWidget(Caption("Totals for selected tracks:", nullptr, this));
    // Each total gets a caption linked to its label, 10 pixels after the previous pair.
    for (auto [text, label] : {std::pair{"Time:", etatotallabel},
                               {"Clips:", clipcountlabel},
                               {"ADD:", addcountlabel},
                               {"TBW:", tbwcountlabel},
                               {"Flags:", flagcountlabel}}) {
        totals->addSpacing(10);
        totals->addWidget(Caption(text, label, this));
        totals->addWidget(label);
    }
    totals->addStretch(1);
    // Stays hidden until OnModificationChanged reports a modified session.
    editedlabel = Named(new QLabel(QStringLiteral("Session Has Been Edited"), this), "editedlabel",
                        QStringLiteral("Session Has Been Edited"));
    editedlabel->setStyleSheet(QStringLiteral("color: #FFA500; font-weight: bold;"));
    editedlabel->hide();
    totals->addWidget(editedlabel);

    statuslabel = ValueLabel(new QLabel(this), "statuslabel", QStringLiteral("Status"));
    SetFontPoints(statuslabel, 13.5);
    statuslabel->setCursor(Qt::PointingHandCursor);
    statuslabel->setMinimumHeight(24);
    // The filter turns a mouse release on the status line into StatusLabelClick.
    statuslabel->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 6);
    layout->setSpacing(6);
    layout->addWidget(ButtonBar);
    layout->addWidget(TrackGrid, 1);
    layout->addLayout(selection);
    layout->addLayout(info);
    layout->addLayout(totals);
    layout->addWidget(statuslabel);
}

void TMainForm::SubscribeToModel() {
    // When modified, the recovery keeper notes the change. When it becomes unmodified, the
    // recovery file is dropped and the history marks this point as saved.
    session.OnModificationChanged = [this](bool modified) {
        editedlabel->setVisible(modified);
        if (modified) {
            recovery->NoteChange();
        } else {
            recovery->Discard();
            data.History->NoteSaved();
        }
    };
    session.OnTotalsChanged = [this] {
        UpdateTotals();
        UpdateActions();
    };
    // Builds a hook that redraws one cell, the given column of the edited track, and ignores the
    // new count it is passed.
    const auto countColumn = [this](int column) {
        return [this, column](int32_t track, int32_t) { gridModel->RefreshTrack(track, column, column); };
    };
    session.OnFlagCountEdited = countColumn(ColFlagCount);
    session.OnAddCountEdited = countColumn(ColAdds);
    session.OnTBWCountEdited = countColumn(ColTbwCount);
    session.OnCuesCharacterEdited = [this](int32_t track, const QString&) {
        gridModel->RefreshTrack(track, ColTrackName, ColTrackName);
    };
    session.OnCuesActorEdited = [this](int32_t track, const QString&) {
        gridModel->RefreshTrack(track, ColActor, ColActor);
    };
    // A tag edit can create or remove a clash, so the counts are redone as well.
    session.OnCuesTagEdited = [this](int32_t track, const QString&) {
        gridModel->RefreshTrack(track, ColAdrTag, ColAdrTag);
        UpdateClashDisplay();
    };
}

// Runs a command and turns an ELooplineError or a std::exception into an error box through
// Dialogs.ShowError, so a failing command leaves the window running. Exceptions of any other type
// are not caught. Changes the command made before throwing stay in place.
void TMainForm::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const ELooplineError& e) {
        Dialogs.ShowError(this, e.Message);
    } catch (const std::exception& e) {
        Dialogs.ShowError(this, QString::fromLocal8Bit(e.what()));
    }
}

// status keeps text and suffix apart for StatusColour. The tooltip is cleared here, so any failure
// text must be set after this call, as OpenSessionFile does.
void TMainForm::ShowStatus(const QString& text, const QString& suffix) {
    status = {text, suffix};
    statuslabel->setText(text + suffix);
    SetTextColour(statuslabel, StatusColour(status));
    statuslabel->setToolTip(QString());
}

// Counts as a grid with a header row: one more than the proxy rows, so 1 means no tracks. Callers
// test for more than 1 before using a track row.
int TMainForm::GridRowCount() const {
    return sortModel->rowCount() + 1;
}

// Grid rows start at 1, with row 0 as the header. The track is the number in the track number
// column minus one. Example: grid row 3 is proxy row 2, and if its number cell reads 7 the track
// is 6. A row out of range or a non-numeric cell gives -1.
int TMainForm::RowToTrack(int row) const {
    if (row < 1 || row > sortModel->rowCount()) return -1;
    bool ok = false;
    const int n = sortModel->index(row - 1, ColTrackNumber).data().toString().toInt(&ok);
    return ok ? n - 1 : -1;
}

// The inverse, by linear search over the proxy rows. Track 6 is found where the number cell reads
// 7, say proxy row 2, and 3 is returned. When no row holds the track, it returns 0, the header
// row.
int TMainForm::TrackToRow(int track) const {
    const QString number = QString::number(track + 1);
    for (int r = 0; r < sortModel->rowCount(); ++r)
        if (sortModel->index(r, ColTrackNumber).data().toString() == number) return r + 1;
    return 0;
}

// Returns -1 when the grid has no current cell.
int TMainForm::SelectedTrack() const {
    const QModelIndex current = TrackGrid->currentIndex();
    return current.isValid() ? RowToTrack(current.row() + 1) : -1;
}

// Keeps the current column, so the cursor moves only between rows. A track with no row is ignored.
void TMainForm::SelectTrack(int track) {
    const int row = TrackToRow(track);
    if (row < 1) return;
    const QModelIndex index = sortModel->index(
        row - 1, TrackGrid->currentIndex().isValid() ? TrackGrid->currentIndex().column() : 0);
    TrackGrid->setCurrentIndex(index);
    TrackGrid->scrollTo(index);
}

// Nothing is sent while the grid has no track rows.
void TMainForm::EmitSelectedTrack() {
    if (GridRowCount() > 1) Q_EMIT SelectedTrackChanged(SelectedTrack());
}

// Recomputes every enabled state from locked, the grid, the model, the secondary windows and the
// product page. While locked, every action set here except the website one is disabled.
void TMainForm::UpdateActions() {
    const bool hasTrackRow = !locked && GridRowCount() > 1;
    actnFileOpen->setEnabled(!locked);
    actnFileOpenProTools->setEnabled(!locked);
    actnProToolsWriteCueNumbers->setEnabled(hasTrackRow);
    actnPrefs->setEnabled(!locked);
    actnFileExport->setEnabled(!locked && ExportEnabled(session));
    // Check is allowed exactly when export is.
    actnFileCheck->setEnabled(actnFileExport->isEnabled());
    for (QAction* a :
         {actnFileBackup, actnProToolsCreatePTRegions, actnProToolsCreatePTMarkers, actnSelectionAll,
          actnSelectionNone, actnSelectionNotHeld, actnSelectionToggle, actnFileCompare, actnFileKeepNumbers})
        a->setEnabled(hasTrackRow);
    // The secondary windows are enabled once they exist.
    actnWindowCues->setEnabled(!locked && cuesForm);
    actnWindowScenes->setEnabled(!locked && scenesForm);
    actnWindowRemote->setEnabled(!locked && controlForm);
    actnWindowProblems->setEnabled(!locked && !session.Problems.isEmpty());
    actnHelpWebsite->setEnabled(!productPage.isEmpty());
}

// locked is set before UpdateActions reads it. recovery->Hold(true) here is matched by Hold(false)
// in UnlockControls.
void TMainForm::LockControls() {
    locked = true;
    recovery->Hold(true);
    UpdateActions();
    // The grid is disabled outright, because editing a cell needs no action.
    TrackGrid->setEnabled(false);
    // The undo stack enables these by itself; nothing may change the model while an export reads it.
    actnEditUndo->setEnabled(false);
    actnEditRedo->setEnabled(false);
}

void TMainForm::UnlockControls() {
    locked = false;
    recovery->Hold(false);
    TrackGrid->setEnabled(true);
    // Undo and redo come back only as far as the stack allows, rather than both being enabled.
    actnEditUndo->setEnabled(data.History->Stack().canUndo());
    actnEditRedo->setEnabled(data.History->Stack().canRedo());
    UpdateActions();
}

// Copies all eight edits into session.Info on any single change, so the model always matches the
// panel.
void TMainForm::ProductionEdited() {
    TSessionData& i = session.Info;
    i.Title = titleedit->text();
    i.Director = directoredit->text();
    i.Supervisor = supervisoredit->text();
    i.Note = notesedit->text();
    i.Episode = episodeedit->text();
    i.Reel = reeledit->text();
    i.Cut = cutedit->text();
    i.Version = versionedit->text();
    // Typed text is an edit like any other: the close question asks and the recovery file keeps it.
    data.History->NoteUnrecordedEdit();
}

void TMainForm::UpdateTotals() {
    etatotallabel->setText(MinutesText(session.TotalMinutes()));
    clipcountlabel->setText(QString::number(session.TotalCueCount()));
    addcountlabel->setText(QString::number(session.TotalAddCount()));
    tbwcountlabel->setText(QString::number(session.TotalTBWCount()));
    flagcountlabel->setText(QString::number(session.TotalFlagCount()));
}

// Besides the two counts, the ADR track count is redone, and the name and tag columns are redrawn
// for every row, not just the edited one.
void TMainForm::UpdateClashDisplay() {
    const TSessionData& i = session.Info;
    tagclashlabel->setText(QString::number(i.TagClashCount));
    SetTextColour(tagclashlabel, ClashColour(i.TagClashCount > 0));
    tracknameclashlabel->setText(QString::number(i.CharacterClashCount));
    SetTextColour(tracknameclashlabel, ClashColour(i.CharacterClashCount > 0));
    adrtrackcountlabel->setText(QString::number(session.ADRTrackCount()));
    gridModel->RefreshColumn(ColTrackName);
    gridModel->RefreshColumn(ColAdrTag);
}

void TMainForm::FillTrackRow(int track) {
    gridModel->RefreshTrack(track);
}

void TMainForm::RefreshIncludeColumn() {
    gridModel->RefreshColumn(ColInclude);
}

// An empty text hides both the value and its caption.
void TMainForm::ShowTimes(const QString& text) {
    timeslabel->setText(text);
    timeslabel->setVisible(!text.isEmpty());
    timescaption->setVisible(!text.isEmpty());
}

// The supervisor field gets the stored default instead of being cleared.
void TMainForm::ClearInfoPanel() {
    ShowTimes(QString());
    for (QLabel* l : {filenamelabel, processedtrackcountlabel, tclabel, tcformatlabel, sessiontrackcountlabel,
                      markerslabel, sceneslabel, adrtrackcountlabel, tagclashlabel, tracknameclashlabel})
        l->clear();
    for (QLineEdit* e : {titleedit, directoredit, episodeedit, reeledit, cutedit, versionedit, notesedit})
        e->clear();
    supervisoredit->setText(Prefs().DefaultSupervisor.Value());
}

// Rebuilds the whole view from the model. The secondary windows are reset, the sort is cleared and
// the grid is emptied; a loaded session then has its cues numbered and the grid and panel
// refilled.
void TMainForm::RefreshSessionView() {
    if (cuesForm) cuesForm->ResetTrack();
    if (scenesForm) scenesForm->RefreshScenes();
    // A new session shows its tracks in their own order.
    TrackGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    sortModel->sort(-1);
    // The grid is emptied and -1 sent before any row of the new session exists. The cue window's
    // connection ignores -1.
    gridModel->SetTrackCount(0);
    Q_EMIT SelectedTrackChanged(-1);
    // Totals show zero until UpdateTotals next runs.
    etatotallabel->setText(QStringLiteral("00:00"));
    for (QLabel* l : {clipcountlabel, addcountlabel, tbwcountlabel, flagcountlabel})
        l->setText(QStringLiteral("0"));
    const TSessionData& i = session.Info;
    if (!i.Loaded) {
        ClearInfoPanel();
        editedlabel->hide();
        UpdateActions();
        return;
    }
    // Cues are numbered before the grid is given the track count.
    session.NumberAllCues();
    gridModel->SetTrackCount(session.TrackCount());
    filenamelabel->setText(i.FileName);
    sessiontrackcountlabel->setText(QString::number(i.ReportedTrackCount));
    processedtrackcountlabel->setText(QString::number(session.TrackCount()));
    tclabel->setText(i.StartTC);
    tcformatlabel->setText(i.TCFormat);
    ShowTimes(ConvertedTimesText(i.SourceTimeFormat));
    titleedit->setText(i.Title);
    directoredit->setText(i.Director);
    supervisoredit->setText(i.Supervisor);
    episodeedit->setText(i.Episode);
    reeledit->setText(i.Reel);
    cutedit->setText(i.Cut);
    versionedit->setText(i.Version);
    notesedit->setText(i.Note);
    UpdateClashDisplay();
    markerslabel->setText(QString::number(session.MarkerListCount()));
    sceneslabel->setText(QString::number(session.SceneListCount()));
    // Makes the first proxy row current, in the name column, which sends the first
    // SelectedTrackChanged for the new session.
    if (session.TrackCount() > 0) TrackGrid->setCurrentIndex(sortModel->index(0, ColTrackName));
    UpdateActions();
}

// Loads path into the session by extension: .json through the backup restore, anything else
// through LoadFile with a GUI load host. Returns true only for result 1. The status line shows the
// outcome and its tooltip the failure text, and the view is rebuilt whatever happened.
bool TMainForm::OpenSessionFile(const QString& path) {
    ShowStatus(QString());
    // Lets the cleared status line paint before a load that may take a while, without taking user
    // input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString ext = FileExtension(path);
    QString failure;
    bool opened = false;
    try {
        if (ext == u".json") {
            const uint8_t result = RestoreJSONBackup(session, path);
            opened = result == 1;
            // Runs after every restore attempt, successful or not.
            if (preferencesForm) preferencesForm->LoadReasonEdits();
            if (result == 1) {
                const TStatus s = RestoreStatus(int(session.Problems.size()));
                ShowStatus(s.Text, s.Suffix);
            } else {
                // A backup without a session restores nothing; say so rather than "completed".
                ShowStatus(QStringLiteral("Import Failed"));
                failure = QStringLiteral("the backup holds no session");
            }
        } else {
            // host closes its progress window when this block ends, before the status is set.
            TGuiLoadHost host(this, importExcelForm);
            // The loader may fill failure; it ends up in the status line's tooltip.
            const uint8_t result = LoadFile(session, path, ext, &host, &failure);
            opened = result == 1;
            const TStatus s = LoadStatus(result, int(session.Problems.size()));
            ShowStatus(s.Text, s.Suffix);
        }
    } catch (const ELooplineError& e) {
        ShowStatus(QStringLiteral("Import Failed"));
        failure = e.Message;
    } catch (const std::exception& e) {
        ShowStatus(QStringLiteral("Import Failed"));
        failure = QString::fromLocal8Bit(e.what());
    }
    // Set after ShowStatus, which clears the tooltip.
    statuslabel->setToolTip(failure);
    // A load that replaced the model (even one that failed after clearing it) leaves it unmodified: the
    // history starts again. A declined or refused one leaves the model and its edits as they were.
    if (!session.Modified) data.History->Reset();
    RefreshSessionView();
    activateWindow();
    TrackGrid->setFocus();
    return opened;
}

// Asks about each recovery file left in the recovery folder, one box per file. Restore opens the
// file as a session; on success, the remaining files are not asked about this time and true is
// returned. Discard deletes the file. Escape counts as Later.
bool TMainForm::OfferRecovery() {
    for (TLeftRecovery& left : LeftRecoveries(RecoveryFolder())) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Loopline"), RecoveryQuestion(left),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("RecoveryBox"));
        QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
        QPushButton* later = box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        restore->setObjectName(QStringLiteral("RestoreButton"));
        discard->setObjectName(QStringLiteral("DiscardButton"));
        later->setObjectName(QStringLiteral("LaterButton"));
        box.setDefaultButton(restore);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == discard) {
            QFile::remove(left.File.Path);
        } else if (box.clickedButton() == restore && OpenSessionFile(left.File.Path)) {
            // The edits are still unsaved: the close question asks, and this window keeps
            // them in the same file from now on.
            data.History->MarkUnsaved();
            recovery->Adopt(std::move(left.File));
            return true;
        }
        // Later (or a file that could not be restored): offered again at the next start.
    }
    return false;
}

void TMainForm::actnFileOpenExecute() {
    const QString file = Dialogs.ChooseOpenFile(this, LastOpenFolder);
    if (file.isEmpty()) return;
    // The folder is remembered with a trailing slash as the start of the next open, compare and
    // keep-numbers dialogs.
    LastOpenFolder = QFileInfo(file).absolutePath() + u'/';
    OpenSessionFile(file);
}

void TMainForm::actnFileOpenProToolsExecute() {
    ShowStatus(QString());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString failure;
    TGuiLoadHost host(this, importExcelForm);
    // The session text is read whole before the model is cleared: a failure leaves it as it was.
    if (LoadFromProTools(session, *data.ProToolsLink, &host, &failure) != 1) {
        // The model was left untouched, so the history is not reset on this path.
        ShowStatus(QStringLiteral("Open from Pro Tools failed: ") + failure);
        statuslabel->setToolTip(failure);
        return;
    }
    // Success reuses LoadStatus with result 1, so the status reads as it would for a file load.
    const TStatus s = LoadStatus(1, int(session.Problems.size()));
    ShowStatus(s.Text, s.Suffix);
    data.History->Reset();
    RefreshSessionView();
    activateWindow();
    TrackGrid->setFocus();
}

// Suggests the production prefix as the file name, inside the last output folder if there is one.
// Returns false when the dialog is cancelled. If WriteJSONBackup throws, the exception goes to the
// caller's Guarded. In both cases the stack is not marked clean.
bool TMainForm::Backup() {
    QString start = ProductionPrefix(session);
    if (!LastOutputFolder.isEmpty()) start = QDir(LastOutputFolder).filePath(start);
    const QString chosen = Dialogs.ChooseBackupFile(this, start);
    if (chosen.isEmpty()) return false;
    // The backup folder also becomes the starting folder of the next export.
    LastOutputFolder = QFileInfo(chosen).absolutePath();
    WriteJSONBackup(session, BackupFilePath(chosen));
    // A clean stack records the backup as the saved state.
    data.History->Stack().setClean();
    return true;
}

void TMainForm::actnFileBackupExecute() {
    Backup();
}

void TMainForm::actnFileExportExecute() {
    const QString folder = Dialogs.ChooseFolder(
        this, QStringLiteral("Select / create folder to output files"), LastOutputFolder);
    if (folder.isEmpty()) return;
    // The export folder is remembered for the next export and backup.
    LastOutputFolder = folder;
    TGuiExportHost host(*this);
    ExportSession(session, folder, ExportFilter(), host);
}

// Without a preferences window the default filter applies, so export and check still run.
TExportFilter TMainForm::ExportFilter() const {
    return preferencesForm ? preferencesForm->ExportFilter() : TExportFilter{};
}

TCheckForm* TMainForm::CheckForm() const {
    return checkForm;
}

// Findings are recomputed on every call. The window is made once and kept, and its activation
// signal is connected only once.
void TMainForm::actnFileCheckExecute() {
    const QList<TCheckFinding> findings = CheckSession(session, ExportFilter());
    if (!checkForm) {
        checkForm = new TCheckForm(this);
        connect(checkForm, &TCheckForm::FindingActivated, this, &TMainForm::ShowFinding);
    }
    checkForm->ShowFindings(findings);
    checkForm->show();
    checkForm->raise();
}

// SelectTrack ignores a track the grid does not show, so comparing SelectedTrack to the track
// confirms it really became current before the cue window is used. A clip below 0 is a track-level
// finding. Any path that cannot show the clip ends at the main window.
void TMainForm::ShowFinding(int track, int clip) {
    SelectTrack(track);
    // A cue shows in the cue window, opened if need be; a track in the grid. Either comes to the front,
    // above the check window, with the keyboard there.
    if (clip >= 0 && cuesForm && SelectedTrack() == track) {
        // ClipsCuesButtonClick shows the window and loads the selected track into it.
        if (!cuesForm->isVisible()) ClipsCuesButtonClick();
        // Only a window now showing this track gets the clip selected.
        if (cuesForm->ShownTrack() == track) {
            cuesForm->SelectClip(clip);
            cuesForm->raise();
            cuesForm->activateWindow();
            return;
        }
    }
    ShowMainWindow();
}

// Example: sorted ascending by column 2, choosing column 2 sorts descending. Choosing it again, or
// choosing any other column, sorts ascending.
void TMainForm::SortTracksBy(int column) {
    const QHeaderView* header = TrackGrid->horizontalHeader();
    const bool again =
        header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder;
    TrackGrid->sortByColumn(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TMainForm::ShowMainWindow() {
    // A minimised window is restored first, so raise and activateWindow have a window to bring
    // forward.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    TrackGrid->setFocus();
}

void TMainForm::StoreSupervisorClick() {
    // ClearInfoPanel puts this default into the supervisor field when no session is loaded.
    Prefs().DefaultSupervisor.SetValue(supervisoredit->text());
}

void TMainForm::AboutBox() {
    QMessageBox::about(
        this, QStringLiteral("About Loopline"),
        MainCaption(data.AppVersion) +
            QStringLiteral("\n\nADR cue sheets, lists, EDLs and MIDI files from Pro Tools sessions."));
}

// Loads path into other, a second session, leaving the open one untouched. 1 is success. 3 and 2
// each show an error, and 2 adds the loader's reason after a colon when there is one. Any other
// result fails silently.
bool TMainForm::OpenOtherVersion(TPTSessionData& other, const QString& path) {
    TGuiLoadHost host(this, importExcelForm);
    QString reason;
    const uint8_t result = LoadVersion(other, path, &host, &reason);
    if (result == 1) return true;
    if (result == 3)
        Dialogs.ShowError(this, QStringLiteral("%1: unknown format").arg(path));
    else if (result == 2)
        Dialogs.ShowError(this, QStringLiteral("%1: the file could not be read as a session%2")
                                    .arg(path, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    return false; // 0: the column mapping was cancelled
}

TChangesForm* TMainForm::ChangesForm() const {
    return changesForm;
}

// The changes window is made once; later calls replace its list and bring it to the front.
void TMainForm::ShowChanges(const QString& title, const TChangeList& changes) {
    if (!changesForm) {
        changesForm = new TChangesForm(this);
        // As a finding of the check: the cue in the cue window, the track in the grid.
        connect(changesForm, &TChangesForm::ChangeActivated, this, [this](int track, int clip) {
            // A change naming a track outside this session is ignored.
            if (track >= 0 && track < session.TrackCount()) ShowFinding(track, clip);
        });
    }
    changesForm->ShowChanges(title, changes);
    changesForm->show();
    changesForm->raise();
    changesForm->activateWindow();
}

void TMainForm::actnFileCompareExecute() {
    const QString file = Dialogs.ChooseVersionFile(this, QStringLiteral("Compare with"), LastOpenFolder);
    if (file.isEmpty()) return;
    // other lives only for the comparison, and DiffSessions goes from that version to this one.
    TPTSessionData other;
    if (!OpenOtherVersion(other, file)) return;
    ShowChanges(QStringLiteral("Changes from %1 to this session").arg(QFileInfo(file).fileName()),
                DiffSessions(other, session));
}

void TMainForm::actnFileKeepNumbersExecute() {
    const QString file =
        Dialogs.ChooseVersionFile(this, QStringLiteral("Keep cue numbers from"), LastOpenFolder);
    if (file.isEmpty()) return;
    TPTSessionData older;
    if (!OpenOtherVersion(older, file)) return;
    // The numbering runs inside ChangeNumbering under the name Keep Cue Numbers and is given the
    // older file's absolute path.
    data.History->ChangeNumbering(QStringLiteral("Keep Cue Numbers"), [&] {
        KeepNumbersFrom(session, older, QFileInfo(file).absoluteFilePath());
    });
    ShowStatus(QStringLiteral("Cue numbers kept from ") + QFileInfo(file).fileName());
    // Shows session.Changes as the numbering left it.
    ShowChanges(QStringLiteral("Cue numbers kept from %1").arg(QFileInfo(file).fileName()), session.Changes);
}

void TMainForm::actnPrefsExecute() {
    // Modal. What the dialog saves on close is read later through ExportFilter.
    if (preferencesForm) preferencesForm->exec();
}

void TMainForm::actnSelectionAllExecute() {
    // After the model changes, the include column is redrawn for every row; the other selection
    // commands below do the same.
    session.SelectAll();
    RefreshIncludeColumn();
}
void TMainForm::actnSelectionNoneExecute() {
    session.SelectNone();
    RefreshIncludeColumn();
}
void TMainForm::actnSelectionNotHeldExecute() {
    session.SelectNotHeld();
    RefreshIncludeColumn();
}
void TMainForm::actnSelectionToggleExecute() {
    session.ToggleSelection();
    RefreshIncludeColumn();
}

void TMainForm::StatusLabelClick() {
    // Nothing opens without recorded problems, which matches the disabled Import Errors action.
    if (session.Problems.isEmpty()) return;
    auto* form = new Terrorform(session, this);
    form->exec();
}

void TMainForm::ScenesButtonClick() {
    if (!scenesForm) return;
    scenesForm->setVisible(!scenesForm->isVisible());
}

// Enables the cue window action at once and makes the window follow the grid's current track while
// it is shown. A hidden window, or a track of -1, is left alone. The row passed is the 1-based
// grid row.
void TMainForm::SetCuesForm(TCuesForm* form) {
    cuesForm = form;
    UpdateActions();
    // The cue window follows the grid's current row while it is shown.
    connect(this, &TMainForm::SelectedTrackChanged, form, [this](int track) {
        if (cuesForm && cuesForm->isVisible() && track >= 0)
            cuesForm->ShowTrack(track, TrackGrid->currentIndex().row() + 1);
    });
}

void TMainForm::SetControlForm(TControlForm* form) {
    controlForm = form;
    UpdateActions();
}

// Steps the current row by delta and keeps the column. A step past the first or last row does
// nothing.
void TMainForm::MoveTrackSelection(int delta) {
    const QModelIndex current = TrackGrid->currentIndex();
    const int row = (current.isValid() ? current.row() : 0) + delta;
    if (row < 0 || row >= sortModel->rowCount()) return;
    TrackGrid->setCurrentIndex(sortModel->index(row, current.isValid() ? current.column() : ColTrackName));
}

// Toggles the window. On show, it loads the selected track, if there is one, together with its
// 1-based grid row.
void TMainForm::ClipsCuesButtonClick() {
    if (!cuesForm) return;
    if (cuesForm->isVisible()) {
        cuesForm->hide();
        return;
    }
    cuesForm->show();
    if (GridRowCount() > 1 && SelectedTrack() >= 0)
        cuesForm->ShowTrack(SelectedTrack(), TrackGrid->currentIndex().row() + 1);
}

void TMainForm::PTControlButtonClick() {
    if (controlForm) controlForm->setVisible(!controlForm->isVisible());
}

// These three commands act on the current track through the control window, and do nothing without
// either of them.
void TMainForm::actnProToolsCreatePTRegionsExecute() {
    const int track = SelectedTrack();
    if (controlForm && track >= 0) controlForm->CreateADRRegionGroups(RegionsForTrack(session, track));
}

void TMainForm::actnProToolsCreatePTMarkersExecute() {
    const int track = SelectedTrack();
    if (controlForm && track >= 0) controlForm->CreateMarkers(MarkersForTrack(session, track));
}

void TMainForm::actnProToolsWriteCueNumbersExecute() {
    const int track = SelectedTrack();
    if (controlForm && track >= 0) controlForm->WriteCueNumbers(track);
}

void TMainForm::VersionButtonClick() {
    // Opens the page in the system's default handler for the address.
    if (!productPage.isEmpty()) QDesktopServices::openUrl(QUrl(productPage));
}

void TMainForm::SetProductPage(const QString& url) {
    productPage = url;
    // A button that says "click" does something when clicked.
    actnHelpWebsite->setEnabled(!url.isEmpty());
    VersionButton->setToolTip(url.isEmpty() ? QString() : actnHelpWebsite->toolTip());
}

// The checker and its two connections are made on the first call only; later calls just start it
// again. Finished writes the outcome's text and style onto the button, and Failed shows an error.
void TMainForm::CheckVersion(const QString& url) {
    if (!versionCheck) {
        versionCheck = new TVersionCheck(this);
        connect(versionCheck, &TVersionCheck::Finished, this, [this](const TVersionResult& r) {
            VersionButton->setText(r.Text);
            SetButtonStyle(VersionButton, r.Style);
        });
        connect(versionCheck, &TVersionCheck::Failed, this, [this](const QString& message) {
            Dialogs.ShowError(this, QStringLiteral("Couldn't Get Version Info ") + message);
        });
    }
    if (url.isEmpty()) {
        // No version address in this build: show our own version, neutrally.
        VersionButton->setText(data.AppVersion.isEmpty() ? QString() : "Version " + data.AppVersion);
        SetButtonStyle(VersionButton, QStringLiteral("buttonstyle"));
        return;
    }
    versionCheck->Start(url, data.AppVersion);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Nothing may close the window while an export is writing from the model.
    if (locked) {
        event->ignore();
        return;
    }
    // An unmodified session closes without asking, after the recovery keeper drops its file and
    // finishes any write in progress.
    if (!session.Modified) {
        recovery->Discard();
        recovery->WaitForWrite();
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Loopline"),
                    QStringLiteral("You have made changes, do you want to save them?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveChangesBox"));
    // No is the default button, and Escape means Cancel, which keeps the window open.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::Cancel);
    bool close = false;
    switch (box.exec()) {
    case QMessageBox::Yes: {
        // The edits are only given up once the backup is written.
        bool saved = false;
        // Backup returns false on a cancelled dialog, and Guarded catches a write error with saved
        // still false. Either way, the window stays open and the edits stay.
        Guarded([&] { saved = Backup(); });
        close = saved;
        break;
    }
    case QMessageBox::No:
        close = true;
        break;
    default:
        break;
    }
    if (close) {
        // The edits are saved or given up: no recovery file stays, not even one being written.
        recovery->Discard();
        recovery->WaitForWrite();
    }
    close ? event->accept() : event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A click on the status line opens the problems window, and the event goes no further.
    if (watched == statuslabel && event->type() == QEvent::MouseButtonRelease) {
        Guarded([this] { StatusLabelClick(); });
        return true;
    }
    // Both the press and the release of a plain space are taken, so the grid never starts an edit
    // from it. Other keys, and space with modifiers, pass on.
    if (watched == TrackGrid && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
        // Auto-repeated releases are ignored, so holding space down toggles only once.
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && GridRowCount() > 1) {
            const int t = SelectedTrack();
            if (t >= 0) {
                session.SetIncluded(t, !session.GetIncluded(t));
                // Only that track's include cell is redrawn.
                gridModel->RefreshTrack(t, ColInclude, ColInclude);
            }
        }
        return true; // the space bar toggles on release only
    }
    if (watched == TrackGrid->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QList<QUrl> urls = drag->mimeData()->urls();
            // Only a single local file is accepted. LinkAction tells the source that the file is
            // used where it is, not copied or moved.
            if (urls.size() == 1 && urls[0].isLocalFile()) {
                drag->setDropAction(Qt::LinkAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            if (urls.size() != 1 || !urls[0].isLocalFile()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::LinkAction);
            drop->accept();
            // The path is copied into the queued call, because the drop event is gone by the time
            // it runs.
            const QString path = urls[0].toLocalFile();
            // Opened once the drop has returned to the source.
            QMetaObject::invokeMethod(
                this, [this, path] { Guarded([this, path] { OpenSessionFile(path); }); },
                Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    // Every other event goes to the default handling.
    return QWidget::eventFilter(watched, event);
}
