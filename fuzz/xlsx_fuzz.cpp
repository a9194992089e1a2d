// libFuzzer target: the .xlsx reader (zip archive, workbook relationships, shared strings,
// styles and number formats, sheet XML), then the column proposal and the conversion of
// whatever it read.
// An input whose first byte is odd is not a zip: the rest holds the XML parts, separated by
// "\n--\n" (sheet, shared strings, styles, workbook, relationships), and is zipped here
// uncompressed, so mutations reach the XML layer instead of failing the archive's checksums.
#include "LooplineError.h"
#include "SheetFuzz.h"

#include <zip.h>

namespace {
QByteArray ZipOfParts(const QByteArray& text) {
    static const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};
    const QList<QByteArray> parts = text.split('\n');
    QList<QByteArray> files(1);
    for (const QByteArray& line : parts) {
        if (line == "--" && files.size() < 5)
            files.append(QByteArray());
        else
            files.last() += line + '\n';
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (qsizetype i = 0; i < files.size(); ++i) {
        zip_source_t* s = zip_source_buffer(archive, files[i].constData(), zip_uint64_t(files[i].size()), 0);
        const zip_int64_t index = zip_file_add(archive, names[i], s, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    QByteArray out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(qsizetype(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    TSheet sheet;
    try {
        sheet = ReadXlsx(data[0] % 2 ? ZipOfParts(input) : input);
    } catch (const ELooplineError&) {
        return 0; // refused with a message: fine
    }
    CheckSheet(sheet, data[0]);
    return 0;
}
