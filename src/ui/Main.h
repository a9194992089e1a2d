#pragma once
// The main window: the track grid, the session's information panel and every main command.

#include "ExportLists.h"
#include "FormCues.h"
#include "UiRules.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class TOrnPTData;
class TPTSessionData;
class TRecoveryKeeper;
class TCheckForm;
class TChangesForm;
class TScenesForm;
class TControlForm;
class TImportExcelForm;
class TTrackGridModel;
class TVersionCheck;
class Texportprogressform;
class Tpreferencesform;

// The file and message dialogs of the main window; tests replace them.
struct TMainDialogs {
    // An existing session file, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& startFolder)> ChooseOpenFile;
    // A folder (ChooseFolder), or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& startFolder)> ChooseFolder;
    // A backup path, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& startPath)> ChooseBackupFile;
    // Another version of the session, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& startFolder)>
        ChooseVersionFile;
    // The application's error box (also used for a failed version request).
    std::function<void(QWidget* parent, const QString& message)> ShowError;
};
TMainDialogs PlatformDialogs();

class TMainForm : public QWidget, public ICuesHost {
    Q_OBJECT
  public:
    explicit TMainForm(TOrnPTData& data, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The windows created after this one at start-up.
    void SetPreferencesForm(Tpreferencesform* form);
    void SetScenesForm(TScenesForm* form);
    void SetCuesForm(TCuesForm* form);
    void SetControlForm(TControlForm* form);

    // The cue window's "<" and ">": moves the grid's current row.
    void MoveTrackSelection(int delta) override;
    void SetImportExcelForm(TImportExcelForm* form);

    TMainDialogs Dialogs = PlatformDialogs();

    // Opens a session or restores a backup; true when the model now holds what the file held.
    bool OpenSessionFile(const QString& path);
    // At start: offers the recovery files that windows left behind, newest first. True when
    // one was restored (it is then this window's edited session).
    bool OfferRecovery();
    // The window's recovery file of unsaved edits.
    TRecoveryKeeper& Recovery() { return *recovery; }
    void RefreshSessionView();
    void FillTrackRow(int track);
    void UpdateTotals();
    void UpdateClashDisplay();
    void LockControls();
    void UnlockControls();
    void ShowStatus(const QString& text, const QString& suffix = {});
    TStatus Status() const { return status; }

    // Grid rows as the user sees them: 0 is the header row, 1.. the tracks in display order.
    int GridRowCount() const;
    int RowToTrack(int row) const;   // -1 when the row shows no track
    int TrackToRow(int track) const; // 0 when not shown
    // The track of the grid's current row, or -1.
    int SelectedTrack() const;
    // Makes the track's row the grid's current row (nothing when it is not shown).
    void SelectTrack(int track);

    // Enabling rules of every action; runs on a 100 ms timer.
    void UpdateActions();

    // Starts the version request against url (no request when it is empty).
    void CheckVersion(const QString& url);

    // The product page the version button opens (a deployment setting); without one the button only
    // shows the version.
    void SetProductPage(const QString& url);

    // A finding of the check window: the cue window shows its cue, or the grid its track.
    void ShowFinding(int track, int clip);
    // Sorts the grid by a column as a click on its header does.
    void SortTracksBy(int column);

    QString LastOpenFolder;
    QString LastOutputFolder;

    TPTSessionData& Session() { return session; }

  Q_SIGNALS:
    // The grid's current track changed (-1: none); the cue window follows it.
    void SelectedTrackChanged(int track);

  public Q_SLOTS:
    void actnFileOpenExecute();
    void actnFileOpenProToolsExecute();
    void actnFileBackupExecute();
    void actnFileExportExecute();
    void actnFileCheckExecute();
    void actnFileCompareExecute();
    void actnFileKeepNumbersExecute();
    void actnPrefsExecute();
    void actnSelectionAllExecute();
    void actnSelectionNoneExecute();
    void actnSelectionNotHeldExecute();
    void actnSelectionToggleExecute();
    void StatusLabelClick();
    void ScenesButtonClick();
    void ClipsCuesButtonClick();
    void PTControlButtonClick();
    void actnProToolsCreatePTRegionsExecute();
    void actnProToolsCreatePTMarkersExecute();
    void actnProToolsWriteCueNumbersExecute();
    void VersionButtonClick();
    void StoreSupervisorClick();
    void ShowMainWindow();
    void AboutBox();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Backup command; true when a backup was written.
    bool Backup();
    // Opens another version of the session into `other`; false (after saying why) when it cannot.
    bool OpenOtherVersion(TPTSessionData& other, const QString& path);
    void ShowChanges(const QString& title, const TChangeList& changes);
    // Runs an action body; an error reaches the error box.
    void Guarded(const std::function<void()>& body);
    TExportFilter ExportFilter() const;
    void CreateActions();
    void CreateControls();
    void CreateMenus();
    void SubscribeToModel();
    void ProductionEdited();
    void RefreshIncludeColumn();
    void EmitSelectedTrack();
    void ClearInfoPanel();
    // The "Times:" row: the text, or hidden when it is empty.
    void ShowTimes(const QString& text);
    // A command of the whole application: its shortcut works in whichever window is active (unless a
    // modal window blocks this one), so no other window may own an action on the same keys.
    QAction* MakeAction(const char* name, const QString& text, const QKeySequence& key, const QString& hint,
                        void (TMainForm::*slot)());
    // A button that runs an action and follows its enabled state; text: the action's, without its mnemonic,
    // unless given (the mnemonics belong to the menus).
    QPushButton* ActionButton(const char* name, QAction* action, const QString& text = {});

    TOrnPTData& data;
    TPTSessionData& session;
    TTrackGridModel* gridModel;
    QSortFilterProxyModel* sortModel;
    QTimer* actionTimer;
    TVersionCheck* versionCheck = nullptr;
    TRecoveryKeeper* recovery;
    QPointer<Tpreferencesform> preferencesForm;
    QPointer<TScenesForm> scenesForm;
    QPointer<TCheckForm> checkForm;
    QPointer<TChangesForm> changesForm;
    QPointer<TCuesForm> cuesForm;
    QPointer<TControlForm> controlForm;
    QPointer<TImportExcelForm> importExcelForm;
    bool locked = false;
    TStatus status;
    QString productPage;
    // macOS: the one menu bar of every window has no parent window.
    std::unique_ptr<QMenuBar> sharedMenuBar;

  public:
    // Controls, by their names in the window's description.
    QTableView* TrackGrid;
    QAction *actnFileOpen, *actnFileBackup, *actnFileExport, *actnPrefs, *actnProToolsCreatePTRegions,
        *actnProToolsCreatePTMarkers, *actnSelectionAll, *actnSelectionNone, *actnSelectionNotHeld,
        *actnSelectionToggle;
    QPushButton *openbutton, *BackupButton, *ExportButton, *PrefsButton, *SelectAllButton, *DeselectAllButton,
        *SelectUnheldButton, *ToggleSelectionButton, *CreateRegionsButton, *CreateMarkersButton,
        *ClipsCuesButton, *ScenesButton, *PTControlButton, *VersionButton, *StoreSupervisor;
    QLabel *filenamelabel, *processedtrackcountlabel, *tclabel, *tcformatlabel, *sessiontrackcountlabel,
        *markerslabel, *sceneslabel, *adrtrackcountlabel, *tagclashlabel, *tracknameclashlabel, *editedlabel,
        *statuslabel, *etatotallabel, *clipcountlabel, *addcountlabel, *tbwcountlabel, *flagcountlabel,
        *timeslabel, *timescaption;
    QLineEdit *titleedit, *directoredit, *supervisoredit, *episodeedit, *reeledit, *cutedit, *versionedit,
        *notesedit;
    QComboBox* timepercuecombobox;
    // The row of command buttons; other commands add their buttons here (Tab follows the row).
    QWidget* ButtonBar;
    // The menu bar: every command is an action (made by MakeAction) in one of these menus.
    QMenuBar* MenuBar;
    QMenu *FileMenu, *EditMenu, *ViewMenu, *ProToolsMenu, *WindowMenu, *HelpMenu;
    QAction *actnEditUndo, *actnEditRedo, *actnFileQuit, *actnStoreSupervisor, *actnWindowMain,
        *actnWindowCues, *actnWindowScenes, *actnWindowRemote, *actnWindowProblems, *actnHelpWebsite,
        *actnHelpAbout;
    // The pre-export check, beside Export; its window is created when first needed.
    QAction* actnFileCheck;
    QPushButton* CheckButton;
    TCheckForm* CheckForm() const;
    // Two versions of the session: the changes since another version, and its cue numbers kept.
    QAction *actnFileCompare, *actnFileKeepNumbers;
    // The running Pro Tools over its scripting server: open its session, number its clips.
    QAction *actnFileOpenProTools, *actnProToolsWriteCueNumbers;
    QPushButton *CompareButton, *KeepNumbersButton;
    TChangesForm* ChangesForm() const;
};
