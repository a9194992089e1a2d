/*
 * Builds a one-sheet .xlsx with libxlsxwriter in a temporary file, then reads the finished file
 * back as bytes. The row and column counters start at -1, so AddRow and NextCell move them onto
 * the cell that AddText, AddNumber and AddImage then write. Column widths are collected and
 * applied only in Close, while row heights are written at once. Formats are cached per style, and
 * every library error goes through Check or Fail, which throw ELooplineError. Close must come
 * last: it hands the workbook to workbook_close, and the destructor only frees a workbook that was
 * never closed.
 */
#include "XlsxWorkbook.h"

#include "LooplineError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace {
QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Pixels as Excel measures columns in its default font (7 pixels a character and 5 of padding)
// and rows (in points, 0.75 a pixel).
double ColumnWidthFromPixels(double pixels) {
    // Worked values: 75 pixels give (75 - 5) / 7 = 10 characters, and 6 pixels give 0.5; at 12
    // pixels both formulas give 1.
    return pixels <= 12 ? pixels / 12.0 : (pixels - 5) / 7.0;
}

double RowHeightFromPixels(double pixels) {
    return pixels * 0.75;
}

// libxlsxwriter reads the image size when the image is inserted; the scale it then takes is
// relative to that size at the image's resolution, so the size asked for is reached through it.
lxw_object_properties* LastImage(lxw_worksheet* sheet) {
    // Walks the whole list and keeps its last entry; AddImage treats that entry as the image it
    // has just inserted.
    lxw_object_properties* last = nullptr;
    lxw_object_properties* p;
    STAILQ_FOREACH(p, sheet->image_props, list_pointers) {
        last = p;
    }
    return last;
}

bool ForbiddenInSheetName(QChar c) {
    return c.unicode() < 0x20 || QStringView(u"[]:*?/\\").contains(c);
}
} // namespace

TXlsxWorkbook::TXlsxWorkbook(const QString& reportPath, const QString& sheetName, bool withImages)
    : reportPath(reportPath) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/loopline-XXXXXX.xlsx"));
    // The file must outlive close(), because libxlsxwriter reopens it by name.
    file.setAutoRemove(false);
    if (!file.open())
        throw ELooplineError(QStringLiteral("Cannot write \"%1\": no temporary file: %2")
                                 .arg(Shown(reportPath), file.errorString()));
    tempPath = file.fileName();
    file.close();
    lxw_workbook_options options{};
    // Constant memory is on only without images.
    options.constant_memory = withImages ? LXW_FALSE : LXW_TRUE;
    workbook = workbook_new_opt(QFile::encodeName(tempPath).constData(), &options);
    // sheet stays null when the workbook could not be made, so one test covers both failures.
    if (workbook) sheet = workbook_add_worksheet(workbook, WorksheetName(sheetName).toUtf8().constData());
    if (!sheet) {
        // The constructor is about to throw, so the destructor will not run; the cleanup has to
        // happen here.
        if (workbook) lxw_workbook_free(workbook);
        QFile::remove(tempPath);
        Fail(QStringLiteral("cannot start the workbook"));
    }
    // Equal sessions give equal files when the build asks for a fixed time.
    const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
    if (!epoch.isEmpty()) {
        lxw_doc_properties properties{};
        // The value is read as seconds; text that is not a number gives 0.
        properties.created = time_t(epoch.toLongLong());
        workbook_set_properties(workbook, &properties);
    }
}

TXlsxWorkbook::~TXlsxWorkbook() {
    if (workbook) lxw_workbook_free(workbook); // a workbook given up on is never written
    QFile::remove(tempPath);
}

void TXlsxWorkbook::Fail(const QString& what, int error) const {
    QString message = QStringLiteral("Cannot write \"%1\": %2").arg(Shown(reportPath), what);
    if (error != LXW_NO_ERROR)
        message += QStringLiteral(" (%1)").arg(QString::fromUtf8(lxw_strerror(lxw_error(error))));
    throw ELooplineError(message);
}

void TXlsxWorkbook::Check(int error, const char* what) const {
    if (error != LXW_NO_ERROR)
        Fail(QStringLiteral("%1 in row %2, column %3").arg(QLatin1String(what)).arg(row + 1).arg(column + 1),
             error);
}

lxw_format* TXlsxWorkbook::Format(TCellStyle style) {
    // The default style uses the library's default format, so plain cells add no format.
    if (style == TCellStyle()) return nullptr;
    // Each distinct style is added to the workbook once.
    auto it = formats.find(style);
    if (it != formats.end()) return it->second;
    lxw_format* format = workbook_add_format(workbook);
    if (style.Points > 0) format_set_font_size(format, style.Points);
    if (style.Indented) format_set_indent(format, 1);
    formats.emplace(style, format);
    return format;
}

void TXlsxWorkbook::AddRow() {
    ++row;
    column = -1;
    afterNumber = false;
    // Check reports the row 1-based, so reaching LXW_ROW_MAX shows that count plus one.
    if (row >= int(LXW_ROW_MAX)) Check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, "too many rows");
}

void TXlsxWorkbook::NextCell(bool number) {
    ++column;
    afterNumber = number;
}

void TXlsxWorkbook::AddText(const QString& text, double fontPoints) {
    // Taken before NextCell resets afterNumber. AddNumber(3) then AddText("kg") indents "kg",
    // while an empty text after a number stays unindented.
    const bool indented = afterNumber && !text.isEmpty();
    NextCell(false);
    // A negative size is clamped to 0, the default font.
    Check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                                 Format({std::max(fontPoints, 0.0), indented})),
          "cannot write a text");
}

void TXlsxWorkbook::AddNumber(double value) {
    NextCell(true);
    Check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr),
          "cannot write a number");
}

void TXlsxWorkbook::SetColumnWidth(double pixels) {
    // Before the first cell there is no column to size.
    if (column < 0) return;
    // Columns skipped in between get 0, the default width.
    if (widths.size() <= size_t(column)) widths.resize(size_t(column) + 1, 0);
    widths[size_t(column)] = pixels;
}

void TXlsxWorkbook::SetRowHeight(double pixels) {
    if (row < 0) return;
    Check(worksheet_set_row(sheet, lxw_row_t(row), RowHeightFromPixels(pixels), nullptr),
          "cannot set the row height");
}

int TXlsxWorkbook::AddImage(const QString& path, int offsetX, int offsetY, int width, int height) {
    lxw_image_options options{};
    options.x_offset = offsetX;
    options.y_offset = offsetY;
    options.x_scale = options.y_scale = 1;
    options.description = const_cast<char*>("");
    const lxw_error error =
        worksheet_insert_image_opt(sheet, lxw_row_t(std::max(row, 0)), lxw_col_t(std::max(column, 0)),
                                   QFile::encodeName(path).constData(), &options);
    if (error != LXW_NO_ERROR) Fail(QStringLiteral("cannot place the image \"%1\"").arg(Shown(path)), error);
    lxw_object_properties* image = LastImage(sheet);
    if (!image || image->width <= 0 || image->height <= 0)
        Fail(QStringLiteral("the image \"%1\" has no size").arg(Shown(path)), LXW_ERROR_IMAGE_DIMENSIONS);
    if (width <= 0 || height <= 0) {
        width = int(image->width);
        height = int(image->height);
    }
    // The placed size is the image's size times the scale, taken at 96 pixels per inch.
    image->x_scale = width * image->x_dpi / (96.0 * image->width);
    image->y_scale = height * image->y_dpi / (96.0 * image->height);
    // This is the requested height, or the image's own height when no size was given.
    return height;
}

QByteArray TXlsxWorkbook::Close() {
    // Only columns given a positive width are set.
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), ColumnWidthFromPixels(widths[c]),
                                 nullptr);
    lxw_workbook* done = workbook;
    // Nulled before closing, so the destructor never frees it again, even when Fail throws.
    workbook = nullptr;
    const lxw_error error = workbook_close(done);
    if (error != LXW_NO_ERROR) Fail(QStringLiteral("cannot save the workbook"), error);
    QFile written(tempPath);
    // The temporary file is removed by the destructor, whether or not this read succeeds.
    if (!written.open(QIODevice::ReadOnly))
        throw ELooplineError(QStringLiteral("Cannot write \"%1\": the workbook was not saved: %2")
                                 .arg(Shown(reportPath), written.errorString()));
    return written.readAll();
}

QString TXlsxWorkbook::WorksheetName(const QString& title) {
    QString name = title;
    for (QChar& c : name)
        if (ForbiddenInSheetName(c)) c = u'_';
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    if (name.size() > 31) {
        name.truncate(31);
        // A cut at 31 units can split a surrogate pair, so a lone high surrogate left at the end
        // is dropped.
        if (name.back().isHighSurrogate()) name.chop(1);
        while (!name.isEmpty() &&
               (name.endsWith(u'\'') || name.back().isSpace())) // a cut leaves no trailing blank either
            name.chop(1);
    }
    // A title made only of apostrophes, such as "'''", ends up here.
    if (name.isEmpty()) return QStringLiteral("Sheet1");
    // The match ignores case, so "history" becomes "history_".
    if (name.compare(u"History", Qt::CaseInsensitive) == 0) name += u'_';
    return name;
}
