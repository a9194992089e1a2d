#pragma once
// The cue window: the clips of one track, one cue per row, with the cue attributes that do not
// come from the track editable, and the track's character, actor and tag in its header.

#include "PTSession.h"

#include <QAbstractTableModel>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TControlForm;
class TEditHistory;

// What the cue window needs of the main window.
class ICuesHost {
  public:
    virtual ~ICuesHost() = default;
    // Moves the track grid's selection by delta rows; its selection handler then shows the track.
    virtual void MoveTrackSelection(int delta) = 0;
};

enum TCuesColumn {
    ColCue,
    ColInTC,
    ColOutTC,
    ColText,
    ColNote,
    ColAdd,
    ColTBW,
    ColFlag,
    ColScene,
    ColPriority
};
constexpr int CuesColumnCount = 10;

// The clips of the shown track, read straight from the model, so showing a track costs
// nothing per clip. Edits go through the edit history.
class TCuesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    TCuesModel(TPTSessionData& model, TEditHistory& history, QObject* parent = nullptr);

    void SetTrack(int32_t track); // -1 for none
    int32_t Track() const { return track; }
    bool TrackValid() const { return track >= 0 && track < model.TrackCount(); }
    void RefreshColumn(int column);
    void RefreshRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    TPTSessionData& model;
    TEditHistory& history;
    int32_t track = -1;
    int32_t rows = 0;
};

class TCuesForm : public QWidget {
    Q_OBJECT
  public:
    TCuesForm(TPTSessionData& model, TEditHistory& history, ICuesHost& host, TControlForm& remote,
              QWidget* parent = nullptr);
    ~TCuesForm() override;

    void ShowTrack(int32_t track, int32_t row);
    void ResetTrack();
    void FillHeader();
    void RefreshCueNumbers();

    int32_t ShownTrack() const { return cues.Track(); }
    int32_t ShownRow() const { return shownRow; }

  private:
    bool TrackValid() const { return cues.TrackValid(); }
    void SetHeaderEnabled(bool enabled);
    // Commits and closes the grid's open editor, if any.
    void EndEdit();
    int SelectedClip() const;
    void CommitCharacter();
    void CommitActor();
    void CommitTag();
    void DoubleClicked(const QModelIndex& index);

    TPTSessionData& model;
    TEditHistory& history;
    ICuesHost& host;
    TControlForm& remote;
    TCuesModel cues;
    int32_t shownRow = -1;
    bool Updating = false;

    QLineEdit* characteredit;
    QLineEdit* actoredit;
    QLineEdit* ADRTagcodeedit;
    QLabel* clipcountlabel;
    QPushButton* prevtrackbutton;
    QPushButton* nexttrackbutton;
    QTableView* ClipsGrid;
    QPushButton* LocateToClipButton;
    QPushButton* PlayClipButton;
};
