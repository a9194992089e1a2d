#pragma once
// Spreadsheets for the spreadsheet reader tests: workbooks written with libxlsxwriter (an
// independent writer), and zip archives with hand-made parts for what it cannot write.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <xlsxwriter.h>
#include <zip.h>

// One cell: a QString is a text cell, a double a number, a bool a boolean, a QTime a time
// shown "hh:mm:ss", a QDate a date shown "dd/mm/yyyy"; an invalid QVariant leaves the cell empty.
using TSheetRows = QList<QList<QVariant>>;

// Writes the rows as the first worksheet. constantMemory makes libxlsxwriter write inline
// strings instead of the shared-string table.
inline void WriteWorkbook(const QString& path, const TSheetRows& rows, bool constantMemory = false) {
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.toUtf8().constData(), &options);
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Cues");
    lxw_format* timeFormat = workbook_add_format(wb);
    format_set_num_format(timeFormat, "hh:mm:ss");
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            if (v.typeId() == QMetaType::QString)
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(),
                                       nullptr);
            else if (v.typeId() == QMetaType::Double)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            else if (v.typeId() == QMetaType::Bool)
                worksheet_write_boolean(ws, lxw_row_t(r), lxw_col_t(c), v.toBool(), nullptr);
            else if (v.typeId() == QMetaType::QTime) {
                const QTime t = v.toTime();
                lxw_datetime dt = {0, 0, 0, t.hour(), t.minute(), double(t.second())};
                worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, timeFormat);
            } else if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
            }
        }
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// A zip archive of the given parts (name, bytes), deflated.
inline QByteArray ZipParts(const QList<std::pair<QString, QByteArray>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* s = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t i = zip_file_add(archive, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    }
    zip_close(archive);
    QByteArray out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    out.resize(qsizetype(size));
    zip_source_read(buffer, out.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// The smallest .xlsx around a worksheet's XML (sheetData and what follows it).
inline QByteArray MinimalXlsx(const QByteArray& sheetXml, const QByteArray& sharedStrings = {},
                              const QByteArray& styles = {}) {
    QList<std::pair<QString, QByteArray>> parts = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + sheetXml +
             "</worksheet>"},
    };
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml",
                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                          sharedStrings + "</sst>"});
    if (!styles.isEmpty())
        parts.append({"xl/styles.xml",
                      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                          styles + "</styleSheet>"});
    return ZipParts(parts);
}

// A python3 that can import the modules (python3-xlwt and python3-openpyxl write .xls and .xlsx
// fixtures); empty when there is none.
inline QString PythonWith(const QString& imports) {
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(py, {"-c", "import " + imports});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return py;
    }
    return {};
}

// Runs a python script with arguments; the error output when it fails.
inline QString RunPython(const QString& python, const QString& script, const QStringList& args) {
    QProcess p;
    p.start(python, QStringList{"-c", script} + args);
    if (!p.waitForFinished(60000)) return "python did not finish";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

// ---- Excel 97-2003 files built by hand, for what python3-xlwt does not write ----

inline QByteArray Le16(uint16_t v) {
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}
inline QByteArray Le32(uint32_t v) {
    return Le16(uint16_t(v & 0xFFFF)) + Le16(uint16_t(v >> 16));
}

// One BIFF record: type, length, data.
inline QByteArray BiffRecord(uint16_t type, const QByteArray& data) {
    return Le16(type) + Le16(uint16_t(data.size())) + data;
}

// A BIFF8 XLUnicodeString of 8-bit characters.
inline QByteArray BiffString(const QByteArray& latin1) {
    return Le16(uint16_t(latin1.size())) + QByteArray(1, '\0') + latin1;
}

// A workbook stream: the globals (BOF, what globals gives, one BOUNDSHEET, EOF), then the first
// worksheet (BOF, the sheet records, EOF).
inline QByteArray BiffWorkbook(const QByteArray& globals, const QByteArray& sheet,
                               uint16_t version = 0x0600) {
    auto bof = [&](uint16_t type) {
        return BiffRecord(0x0809, Le16(version) + Le16(type) + QByteArray(12, '\0'));
    };
    const QByteArray start = bof(0x0005) + globals;
    const QByteArray boundSheetTail =
        QByteArray(2, '\0') + QByteArray("\x01\x00S", 3); // visible worksheet "S"
    const qsizetype sheetAt = start.size() + 4 + 4 + boundSheetTail.size() + 4;
    return start + BiffRecord(0x0085, Le32(uint32_t(sheetAt)) + boundSheetTail) + BiffRecord(0x000A, {}) +
           bof(0x0010) + sheet + BiffRecord(0x000A, {});
}

// A compound file (512-byte sectors) holding one stream, padded with zeros (after the last
// record, as Excel pads) to the 4096 bytes below which it would go to the mini stream.
inline QByteArray CompoundFile(const QString& streamName, QByteArray stream) {
    stream.append(
        QByteArray(std::max<qsizetype>(4096, (stream.size() + 511) / 512 * 512) - stream.size(), '\0'));
    const uint32_t size = uint32_t(stream.size());
    const uint32_t dataSectors = uint32_t(stream.size() / 512);
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0') +
                        Le16(0x3E) + Le16(3) + Le16(0xFFFE) + Le16(9) + Le16(6) + QByteArray(6, '\0') +
                        Le32(0) + Le32(1) + Le32(1) + Le32(0) + Le32(4096) + Le32(0xFFFFFFFE) + Le32(0) +
                        Le32(0xFFFFFFFE) + Le32(0);
    header += Le32(0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        header += Le32(0xFFFFFFFF);
    QByteArray fat = Le32(0xFFFFFFFD) + Le32(0xFFFFFFFE); // the FAT itself, the directory (sector 1)
    for (uint32_t i = 0; i < dataSectors; ++i)
        fat += Le32(i + 1 < dataSectors ? 2 + i + 1 : 0xFFFFFFFE);
    fat.append(QByteArray(512 - fat.size(), '\xFF'));
    auto entry = [](const QString& name, uint8_t type, uint32_t start, uint32_t bytes) {
        QByteArray e;
        for (QChar c : name)
            e += Le16(c.unicode());
        e += Le16(0);
        e.append(QByteArray(64 - e.size(), '\0'));
        e += Le16(uint16_t((name.size() + 1) * 2)) + QByteArray(1, char(type)) + QByteArray(1, '\x01');
        e += Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le32(type == 5 ? 1 : 0xFFFFFFFF);
        e.append(QByteArray(0x74 - e.size(), '\0'));
        return e + Le32(start) + Le32(bytes) + Le32(0);
    };
    QByteArray dir = entry("Root Entry", 5, 0xFFFFFFFE, 0) + entry(streamName, 2, 2, size);
    dir.append(QByteArray(512 - dir.size(), '\0'));
    return header + fat + dir + stream;
}
