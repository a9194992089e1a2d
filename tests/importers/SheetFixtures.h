#pragma once
// Spreadsheets for the spreadsheet reader tests: workbooks written with libxlsxwriter (an
// independent writer), zip archives with hand-made parts for what it cannot write, and
// python3-xlwt and python3-openpyxl scripts.

#include "importers/XlsWriter.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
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
