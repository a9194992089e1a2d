// libFuzzer target: the .xlsx reader (zip archive, workbook relationships, shared strings,
// styles, sheet XML), then the column proposal and the conversion of whatever it read.
#include "ImportExcel.h"
#include "LooplineError.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TSheet sheet;
    try {
        sheet = ReadXlsx(bytes);
    } catch (const ELooplineError&) {
        return 0; // refused with a message: fine
    }
    if (sheet.Rows.size() > MaxSheetRows) std::abort();
    for (const QStringList& row : sheet.Rows)
        if (row.size() > sheet.ColumnCount) std::abort();
    const TColumnMapping mapping = ProposeMapping(sheet);
    if (!MappingProblem(mapping).isEmpty()) return 0;
    const TExcelConversion converted = ConvertSheet(sheet, mapping, "fuzz", size % 2);
    for (const TExcelTrackData& t : converted.Tracks)
        for (const TExcelClipData& c : t.Clips)
            if (c.StartTC.size() != 11 || c.EndTC < c.StartTC) {
                std::fprintf(stderr, "bad clip %s %s\n", qPrintable(c.StartTC), qPrintable(c.EndTC));
                std::abort();
            }
    return 0;
}
