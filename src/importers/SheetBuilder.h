#pragma once
// The sheet a spreadsheet reader fills cell by cell, within the limits a cue list can have.

#include "ImportExcel.h"
#include "LooplineError.h"

#include <algorithm>

class TSheetBuilder {
  public:
    // Sets a cell; the sheet grows to hold it (an empty text changes nothing).
    void Set(int64_t row, int64_t column, const QString& text) {
        if (row < 0 || row >= MaxSheetRows) throw TooManyRows();
        if (column >= MaxSheetColumns) throw TooManyColumns(column);
        if (text.isEmpty() || column < 0) return;
        while (sheet.Rows.size() <= row)
            sheet.Rows.append(QStringList());
        QStringList& r = sheet.Rows[row];
        while (r.size() <= column)
            r.append(QString());
        r[column] = text;
        sheet.ColumnCount = std::max<int32_t>(sheet.ColumnCount, int32_t(column + 1));
    }
    void AppendRow(QStringList cells) {
        if (sheet.Rows.size() >= MaxSheetRows) throw TooManyRows();
        if (cells.size() > MaxSheetColumns) throw TooManyColumns(cells.size() - 1);
        sheet.ColumnCount = std::max<int32_t>(sheet.ColumnCount, int32_t(cells.size()));
        sheet.Rows.append(std::move(cells));
    }
    // A merged range (0-based, inclusive): its first cell's value shows in every cell of it.
    // Ranges outside the sheet's limits or backwards are ignored.
    void Merge(int64_t firstRow, int64_t firstColumn, int64_t lastRow, int64_t lastColumn) {
        if (firstRow < 0 || firstColumn < 0 || firstRow > lastRow || firstColumn > lastColumn ||
            lastRow >= MaxSheetRows || lastColumn >= MaxSheetColumns)
            return;
        merges.append({int32_t(firstRow), int32_t(firstColumn), int32_t(lastRow), int32_t(lastColumn)});
    }
    TSheet Take() {
        // Ranges are cut to the rows that hold data, and their cells are counted so that
        // overlapping huge ranges cannot run away.
        constexpr int64_t MaxMergedCells = 4000000;
        int64_t mergedCells = 0;
        for (const TRange& m : merges) {
            const QString value = sheet.Cell(m.firstRow, m.firstColumn);
            if (value.isEmpty()) continue;
            const int32_t lastRow = std::min<int32_t>(m.lastRow, int32_t(sheet.Rows.size()) - 1);
            for (int32_t r = m.firstRow; r <= lastRow; ++r) {
                mergedCells += m.lastColumn - m.firstColumn + 1;
                if (mergedCells > MaxMergedCells)
                    throw ELooplineError(
                        QString("the sheet's merged ranges cover more than %1 cells").arg(MaxMergedCells));
                QStringList& cells = sheet.Rows[r];
                while (cells.size() <= m.lastColumn)
                    cells.append(QString());
                for (int32_t c = m.firstColumn; c <= m.lastColumn; ++c)
                    if (cells[c].isEmpty()) cells[c] = value;
                sheet.ColumnCount = std::max<int32_t>(sheet.ColumnCount, int32_t(cells.size()));
            }
        }
        merges.clear();
        return std::move(sheet);
    }

    static ELooplineError TooManyRows() {
        return ELooplineError(
            QString("the sheet has more than %1 rows, more than a cue list can have").arg(MaxSheetRows));
    }
    static ELooplineError TooManyColumns(int64_t column) {
        return ELooplineError(
            QString("the sheet has a value in column %1, beyond the %2 columns a cue list can have")
                .arg(column + 1)
                .arg(MaxSheetColumns));
    }

  private:
    struct TRange {
        int32_t firstRow, firstColumn, lastRow, lastColumn;
    };
    TSheet sheet;
    QList<TRange> merges;
};
