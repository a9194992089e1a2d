#pragma once
// Shared by the spreadsheet fuzz targets: whatever sheet a reader gave is proposed a mapping and
// converted, and what comes out must hold.
#include "FuzzOptions.h"
#include "ImportExcel.h"

#include <cstdio>
#include <cstdlib>

inline void CheckSheet(const TSheet& sheet, uint8_t options) {
    ApplyLoadOptions(options); // the conversion reads preferences (reason names, cue prefix)
    if (sheet.Rows.size() > MaxSheetRows) std::abort();
    for (const QStringList& row : sheet.Rows)
        if (row.size() > sheet.ColumnCount || row.size() > MaxSheetColumns) std::abort();
    const TColumnMapping mapping = ProposeMapping(sheet);
    if (!MappingProblem(mapping).isEmpty()) return;
    const TExcelConversion converted = ConvertSheet(sheet, mapping, "fuzz", options & 64);
    auto label = [](const QString& tc) { return tc.size() == 11; };
    for (const TExcelTrackData& t : converted.Tracks)
        for (const TExcelClipData& c : t.Clips)
            if (!label(c.StartTC) || !label(c.EndTC) || c.EndTC < c.StartTC) {
                std::fprintf(stderr, "bad clip %s %s\n", qPrintable(c.StartTC), qPrintable(c.EndTC));
                std::abort();
            }
    for (const TExcelMarkerData& m : converted.Markers)
        if (!label(m.Location)) std::abort();
}
