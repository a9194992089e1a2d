#pragma once
// The check window: the findings of the pre-export checker, one per row; a double-click on a
// finding asks the main window to show its track (and cue).

#include "ExportCheck.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QTableView;

enum TCheckColumn {
    CheckColSeverity,
    CheckColCode,
    CheckColCharacter,
    CheckColCue,
    CheckColTimecode,
    CheckColText
};
constexpr int CheckColumnCount = 6;

// The column captions and the text of a finding's cell, as the CLI lists them.
QString CheckColumnCaption(int column);
QString CheckCellText(const TCheckFinding& finding, int column);

class TCheckFindingsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetFindings(const QList<TCheckFinding>& findings);
    const TCheckFinding& Finding(int row) const { return findings[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QList<TCheckFinding> findings;
};

class TCheckForm : public QDialog {
    Q_OBJECT
  public:
    explicit TCheckForm(QWidget* owner);
    void ShowFindings(const QList<TCheckFinding>& findings);

  Q_SIGNALS:
    // A finding was double-clicked: its track and clip (-1 when none).
    void FindingActivated(int track, int clip);

  public:
    QLabel* summarylabel;
    QTableView* findinglist;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ActivateFinding(const QModelIndex& index);
    TCheckFindingsModel* model;
};
