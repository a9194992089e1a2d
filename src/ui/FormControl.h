#pragma once
// The remote-control window: composes a clip name from its fields, fetches and writes clip
// names in a running Pro Tools, and runs the Pro Tools operations of the other windows.

#include "OrnUtils.h"
#include "PTSession.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TPtslLink;

constexpr int MaxClipNameLength = 242;

// The form's fields as plain values; Priority and ETA are list indexes (0 = none).
struct TControlFields {
    QString Text, Note, Flag, Scene, CustomCue, CustomReason;
    int Priority = 0;
    int ETA = 0;
    bool TBW = false, Add = false, Extra = false, Sup = false, AP = false;
    TReasonFlags Reasons{};
};

// The clip name in markup order. Unlike the markup composer it neither shortens the text nor
// removes trailing full stops: the label warns, and sending strips the full stops.
QString ComposeControlOutput(const TControlFields& f);
QString CharCountText(const QString& output);
bool CharCountTooLong(const QString& output);
// The fields a fetched clip name fills.
TControlFields FieldsFromClipName(const QString& name);

class TControlForm : public QWidget {
    Q_OBJECT
  public:
    TControlForm(TPTSessionData& model, IRemotePlatform& platform, QWidget* parent = nullptr);

    // The windows brought back to the front after a command, main window first.
    void SetWindows(QWidget* mainWindow, QWidget* cuesWindow);
    // The scripting-server link: used where it is up and Pro Tools is recent enough, with the
    // keystrokes as the fallback.
    void SetLink(TPtslLink* link);
    // Writes the cue numbers of the track's clips into their names in Pro Tools (link only).
    void WriteCueNumbers(int track);

    void CreateMarkers(const QList<TMarkerData>& markers);
    void CreateADRRegionGroups(const QList<TRegionData>& regions);
    void LocateToTC(const QString& tc);
    void PlayRange(const QString& inTC, const QString& outTC);
    void RefreshReasonNames();
    void LoadFieldsFromClipboard();

    TControlFields Fields() const;
    void SetFields(const TControlFields& f);
    void ComposeOutput();

  private:
    void ClearText();
    void ClearTicks();
    void ClearAll();
    // The common calling order: running test, one script per step, status, windows to the front.
    // clearFirst empties the fields before the scripts; load fills them from the clipboard after.
    void RunCommand(const QList<QStringList>& steps, const char* failureText, QWidget* front,
                    bool clearFirst = false, bool load = false);
    void BringToFront(QWidget* last);
    // Connects when needed; true when the link is up on a Pro Tools of at least year.minor.
    // Shows the link in use either way.
    bool LinkUsable(int year, int minor);
    void SetClipText();
    QPushButton* AddButton(const char* name, const QString& text, const QString& style);

    TPTSessionData& model;
    IRemotePlatform& platform;
    QWidget* mainWindow = nullptr;
    QWidget* cuesWindow = nullptr;

    QPlainTextEdit* adrtext;
    QLineEdit* adrnoteedit;
    QLineEdit* adrflagedit;
    QLineEdit* adrsceneedit;
    QLineEdit* adrcustomcuenumberedit;
    QComboBox* prioritycombobox;
    QComboBox* etaoverridecombobox;
    QCheckBox* tbwcheckbox;
    QCheckBox* addlinecheckbox;
    QCheckBox* extracuecheckbox;
    QCheckBox* suppcuecheckbox;
    QCheckBox* appendcuecheckbox;
    QLineEdit* customreason;
    QListWidget* ReasonsListbox;
    QPlainTextEdit* adroutedit;
    QLabel* charcountlabel;
    QLabel* protoolsstatuslabel;
    QLabel* linklabel;
    TPtslLink* link = nullptr;
    // The name of the clip last fetched from Pro Tools: the clip a rename over the link finds.
    QString fetchedClipName;
    bool loading = false;
};
