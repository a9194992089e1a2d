// libFuzzer target: the .csv/.tsv reader (encodings, separators, quotes, line ends), then the
// column proposal and the conversion of whatever it read. The first byte picks the options.
#include "LooplineError.h"
#include "SheetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TSheet sheet;
    try {
        sheet = ReadDelimitedText(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    } catch (const ELooplineError&) {
        return 0; // refused with a message: fine
    }
    CheckSheet(sheet, data[0]);
    return 0;
}
