#pragma once
// The check window: the findings of the pre-export checker under one summary row per code
// (its severity and count), which expands to the code's findings; a double-click on a
// finding asks the main window to show its track (and cue).

#include "ExportCheck.h"

#include <QAbstractItemModel>
#include <QDialog>

class QLabel;
class QTreeView;

enum TCheckColumn {
    CheckColSeverity,
    CheckColCode,
    CheckColCharacter,
    CheckColCue,
    CheckColTimecode,
    CheckColText
};
constexpr int CheckColumnCount = 6;

// Findings up to this many are shown with every code's row expanded.
constexpr int CheckExpandedFindings = 50;

// The column captions and the text of a finding's cell, as the CLI lists them.
QString CheckColumnCaption(int column);
QString CheckCellText(const TCheckFinding& finding, int column);
// The cells of a code's summary row: severity, the code with its count, and what the code means.
QString CheckCountCellText(const TCheckCount& count, int column);
// What a screen reader says for a summary row: "2 errors duplicate-cue-number: two cues share ...".
QString CheckCountAccessibleText(const TCheckCount& count);

// Two levels: a row per code that has findings, in the order of CheckCodes, with the code's
// findings, in the checker's order, below it.
class TCheckFindingsModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    using QAbstractItemModel::QAbstractItemModel;
    void SetFindings(const QList<TCheckFinding>& findings);
    // The finding of a row below a code, nullptr for a code's row.
    const TCheckFinding* Finding(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    struct TGroup {
        TCheckCount Count;
        QList<qsizetype> Findings;
    };
    QList<TCheckFinding> findings;
    QList<TGroup> groups;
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
    QTreeView* findinglist;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ActivateFinding(const QModelIndex& index);
    TCheckFindingsModel* model;
};
