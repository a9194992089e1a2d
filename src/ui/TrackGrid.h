#pragma once
// The track grid's model: one row per track of the session, the twelve columns of the main window.

#include "PTSession.h"

#include <QAbstractTableModel>

class TEditHistory;

enum TTrackColumn {
    ColTrackNumber,
    ColTrackName,
    ColActor,
    ColAdrTag,
    ColTimeEstimate,
    ColClipCount,
    ColAdds,
    ColTbwCount,
    ColFlagCount,
    ColActive,
    ColHold,
    ColInclude,
    TrackColumnCount
};

// Sorting compares this role: numbers for the count columns, lower-case text elsewhere.
constexpr int SortRole = Qt::UserRole + 1;

class TTrackGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Edits go through history, so they can be undone.
    TTrackGridModel(TPTSessionData& session, TEditHistory& history, QObject* parent = nullptr);

    // Shows the first `count` tracks of the session (0 empties the grid).
    void SetTrackCount(int count);
    // Redraws the given columns of a track's row, or of every row.
    void RefreshTrack(int track, int firstColumn = 0, int lastColumn = TrackColumnCount - 1);
    void RefreshColumn(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  Q_SIGNALS:
    // The user changed a value of a track through the grid.
    void TrackEdited(int track, int column);

  private:
    TPTSessionData& session;
    TEditHistory& history;
    int tracks = 0;
};

// Header texts of the grid, by column.
QString TrackColumnHeader(int column);
// Widths in points, by column.
int TrackColumnWidth(int column);
