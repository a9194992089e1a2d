#pragma once
// The changes window: what changed between two versions of the session (the version chosen with
// "Compare with...", or the one whose numbers are kept), one change per row as loopline-cli diff
// lists them; a double-click (or Return) on a row asks the main window to show its track and cue.

#include "ChangeReport.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QTableView;

enum TChangeColumn {
    ChangeColChange,
    ChangeColCharacter,
    ChangeColCue,
    ChangeColOldTC,
    ChangeColNewTC,
    ChangeColWhat
};
constexpr int ChangeColumnCount = 6;

QString ChangeColumnCaption(int column);
QString ChangeCellText(const TChangeRow& row, int column);

class TChangeRowsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(const QList<TChangeRow>& rows);
    const TChangeRow& Row(int row) const { return rows[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QList<TChangeRow> rows;
};

class TChangesForm : public QDialog {
    Q_OBJECT
  public:
    explicit TChangesForm(QWidget* owner);
    // title: what the list is ("Compared with v1.txt", "Cue numbers kept from v1.txt").
    void ShowChanges(const QString& title, const TChangeList& changes);

  Q_SIGNALS:
    // A change was activated: the track and clip of the open session (-1 when none).
    void ChangeActivated(int track, int clip);

  public:
    QLabel* titlelabel;
    QLabel* summarylabel;
    QTableView* changelist;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ActivateChange(const QModelIndex& index);
    TChangeRowsModel* model;
};
