// libFuzzer target: the .xls reader (compound file, BIFF8 records, shared strings split over
// CONTINUE records, number formats), then the column proposal and the conversion of whatever
// it read. An input whose first byte is odd is not a compound file: the rest is the workbook
// stream, put into one here, so mutations reach the records instead of the sector tables.
#include "LooplineError.h"
#include "SheetFuzz.h"
#include "importers/XlsWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    TSheet sheet;
    try {
        sheet = ReadXls(data[0] % 2 ? CompoundFile("Workbook", input) : input);
    } catch (const ELooplineError&) {
        return 0; // refused with a message: fine
    }
    CheckSheet(sheet, data[0]);
    return 0;
}
