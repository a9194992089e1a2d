// The first worksheet of a .xlsx (libzip + pugixml) or .csv/.tsv file as text.
#include "CodePage.h"
#include "ImportExcel.h"
#include "LooplineError.h"
#include "NumberFormat.h"
#include "SheetBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>
#include <zip.h>

namespace {

// ---- .xlsx ----

// OOXML writes characters XML cannot hold as _xHHHH_.
QString DecodeXString(const char* s) {
    // The text is decoded from UTF-8 first and comes back unchanged when no "_x" occurs, so most
    // strings skip the character scan below.
    QString text = QString::fromUtf8(s);
    if (!text.contains(u"_x")) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A match needs seven characters: "_x", four hex digits and "_", all inside the text. For
        // example "_x0041_" becomes "A", and i then moves past the closing underscore.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            // When the four characters are not hex, the underscore is kept as ordinary text and
            // the scan goes on with the next character.
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Element names without their namespace prefix (some writers use "x:row").
const char* LocalName(const pugi::xml_node& n) {
    // strrchr finds the last colon, so "x:row" gives "row", and a name with no prefix is returned
    // whole.
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local) {
    return std::strcmp(LocalName(n), local) == 0;
}

// Returns the first child whose local name matches, or an empty node that tests false. A chained
// lookup through a missing element therefore yields empty nodes rather than failing.
pugi::xml_node Child(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (Is(c, local)) return c;
    return {};
}

// Text of a string item: its <t>, or the <t> of each rich-text run; phonetic runs are left out.
QString StringItemText(const pugi::xml_node& si) {
    // Runs are joined as raw UTF-8 and decoded once, so escapes are handled over the whole item's
    // text.
    QByteArray utf8;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        // Only direct <t> and <r> children count; any other child, such as a phonetic run, adds
        // nothing.
        if (Is(c, "t")) {
            utf8 += c.text().get();
        } else if (Is(c, "r")) {
            utf8 += Child(c, "t").text().get();
        }
    }
    return DecodeXString(utf8.constData());
}

class TZip {
  public:
    // libzip reads straight from bytes, and the final 0 tells it not to free them. The QByteArray
    // must therefore outlive this object; ReadXlsx keeps it alive as its parameter.
    explicit TZip(const QByteArray& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* src =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (src) {
            archive = zip_open_from_source(src, ZIP_RDONLY, &error);
            // When opening fails, the archive has not taken over the source, so it is freed here.
            if (!archive) zip_source_free(src);
        }
        if (!archive) {
            const int code = zip_error_code_zip(&error);
            QString why = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            // Failures are told apart from the most specific to the most general: an OLE signature
            // first, then a missing zip signature, then libzip's own message.
            if (bytes.startsWith("\xD0\xCF\x11\xE0")) {
                // An OLE container: a password-protected workbook or an old .xls under a new name.
                if (bytes.contains(QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 31)))
                    throw ELooplineError("the workbook is encrypted (password-protected); save it without a "
                                         "password and import it again");
                throw ELooplineError(
                    "the file is an Excel 97-2003 workbook, not an .xlsx; rename it to .xls");
            }
            // Data that starts with the zip local-header signature but is still rejected as no zip
            // falls through to the damaged-archive message.
            if (code == ZIP_ER_NOZIP && !bytes.startsWith("PK\x03\x04"))
                throw ELooplineError("not an .xlsx workbook (the file is not a zip archive)");
            throw ELooplineError("the workbook's zip archive is damaged or truncated (" + why + ")");
        }
        zip_error_fini(&error);
    }
    // zip_discard closes the read-only archive without writing anything back.
    ~TZip() {
        if (archive) zip_discard(archive);
    }
    // A copy would discard the same archive a second time, so copying is forbidden.
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    bool Has(const QString& name) const {
        // Names are looked up as UTF-8, and a negative index means the part is absent.
        return zip_name_locate(archive, name.toUtf8().constData(), 0) >= 0;
    }

    // The uncompressed part, never more than MaxXlsxPartBytes whatever the directory claims.
    QByteArray Read(const QString& name) const {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        // zip_stat only fills the fields it marks in st.valid, so the encryption check and the
        // size check each test their bit first.
        if (zip_stat(archive, n.constData(), 0, &st) != 0)
            throw ELooplineError(QString("the workbook has no part \"%1\"").arg(name));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw ELooplineError("the workbook is encrypted (password-protected)");
        // The size in the directory is only a first check; the loop below counts the bytes
        // actually unpacked.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(MaxXlsxPartBytes)) throw TooLarge(name);
        zip_file_t* f = zip_fopen(archive, n.constData(), 0);
        if (!f)
            throw ELooplineError(
                QString("cannot open the part \"%1\" (%2)").arg(name, zip_strerror(archive)));
        QByteArray out;
        // At most 16 MiB is reserved up front, so a huge claimed size cannot force a large
        // allocation before any data has been read.
        out.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 1 << 24)));
        char buffer[1 << 16];
        for (;;) {
            // Reads 64 KiB at a time into a stack buffer. A negative count is a read or
            // decompression error, and zero is the end of the part.
            const zip_int64_t got = zip_fread(f, buffer, sizeof buffer);
            if (got < 0) {
                const QString why = QString::fromUtf8(zip_file_strerror(f));
                zip_fclose(f);
                throw ELooplineError(QString("the part \"%1\" is damaged or truncated (%2)").arg(name, why));
            }
            if (got == 0) break;
            // The limit is checked before each append, so out never holds more than
            // MaxXlsxPartBytes.
            if (out.size() + got > MaxXlsxPartBytes) {
                zip_fclose(f);
                throw TooLarge(name);
            }
            out.append(buffer, qsizetype(got));
        }
        zip_fclose(f);
        return out;
    }

  private:
    // The limit is shown in whole megabytes, by integer division.
    static ELooplineError TooLarge(const QString& name) {
        return ELooplineError(
            QString("the part \"%1\" unpacks to more than %2 MB, the limit for a workbook part")
                .arg(name)
                .arg(MaxXlsxPartBytes / (1024 * 1024)));
    }
    zip_t* archive = nullptr;
};

void ParseXml(pugi::xml_document& doc, QByteArray& bytes, const QString& part, unsigned options) {
    // The parse works in place: pugixml rewrites bytes, and the document's strings point into
    // them. bytes must therefore stay alive and unchanged for as long as doc is used.
    const pugi::xml_parse_result r = doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()), options);
    if (!r)
        throw ELooplineError(QString("the part \"%1\" is not well-formed XML (%2 at byte %3)")
                                 .arg(part, r.description())
                                 .arg(r.offset));
}

// "xl/worksheets/sheet1.xml" from a relationship target relative to "xl/".
QString ResolveTarget(const QString& target) {
    // A leading slash means a path from the archive root, so "/xl/styles.xml" gives
    // "xl/styles.xml".
    if (target.startsWith(u'/')) return target.mid(1);
    // Any other target is relative to "xl/". For example, "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and "../xl/x.xml" climbs to the root and back down to
    // "xl/x.xml".
    QStringList parts = QString("xl/" + target).split(u'/');
    QStringList out;
    for (const QString& p : parts) {
        if (p == u"..") {
            // A ".." at the root is dropped instead of leaving the archive.
            if (!out.isEmpty()) out.removeLast();
        } else if (p != u"." && !p.isEmpty()) {
            out.append(p);
        }
    }
    return out.join(u'/');
}

struct TStyles {
    // Formats is indexed by position in cellXfs, which is the number a cell's "s" attribute holds.
    QList<QString> Formats; // per cell style: the number format code
    bool Date1904 = false;
};

TStyles ReadStyles(const TZip& zip, const QString& part) {
    TStyles styles;
    // Without a styles part the list stays empty, so every cell looks up an empty format code.
    if (part.isEmpty() || !zip.Has(part)) return styles;
    QByteArray bytes = zip.Read(part);
    pugi::xml_document doc;
    ParseXml(doc, bytes, part, pugi::parse_default);
    const pugi::xml_node root = doc.first_child();
    QHash<int, QString> custom;
    // Custom formats are gathered first, keyed by id, so that each cellXfs entry can resolve its
    // id.
    for (pugi::xml_node f = Child(root, "numFmts").first_child(); f; f = f.next_sibling())
        if (Is(f, "numFmt"))
            custom.insert(f.attribute("numFmtId").as_int(),
                          QString::fromUtf8(f.attribute("formatCode").value()));
    for (pugi::xml_node xf = Child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
        if (!Is(xf, "xf")) continue;
        const int id = xf.attribute("numFmtId").as_int();
        // A custom format with the same id wins; otherwise BuiltinNumberFormat supplies the code
        // for that id.
        styles.Formats.append(custom.value(id, BuiltinNumberFormat(id)));
    }
    return styles;
}

} // namespace

// Finds the first sheet, the shared strings and the styles through the workbook and its
// relationships, falling back to the usual part names. It then stores each cell's text at its row
// and column and spreads merged ranges. Every problem found throws ELooplineError.
TSheet ReadXlsx(const QByteArray& bytes) {
    TZip zip(bytes);

    // The first sheet of the workbook, through its relationship.
    QString sheetPart, stringsPart, stylesPart;
    bool date1904 = false;
    if (zip.Has("xl/workbook.xml")) {
        QByteArray wb = zip.Read("xl/workbook.xml");
        pugi::xml_document doc;
        ParseXml(doc, wb, "xl/workbook.xml", pugi::parse_default);
        const pugi::xml_node root = doc.first_child();
        // The 1904 date system is on only for "1" or "true"; any other value, or a missing
        // attribute, leaves it off.
        const pugi::xml_attribute d = Child(root, "workbookPr").attribute("date1904");
        date1904 = d && (std::strcmp(d.value(), "1") == 0 || std::strcmp(d.value(), "true") == 0);
        QString firstId;
        for (pugi::xml_node s = Child(root, "sheets").first_child(); s; s = s.next_sibling()) {
            if (!Is(s, "sheet")) continue;
            // The relationship id is found by the local name "id" under any namespace prefix.
            for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
                const char* n = a.name();
                const char* colon = std::strrchr(n, ':');
                if (colon && std::strcmp(colon + 1, "id") == 0) firstId = QString::fromUtf8(a.value());
            }
            // Only the first <sheet> element is read.
            break;
        }
        if (zip.Has("xl/_rels/workbook.xml.rels")) {
            QByteArray rels = zip.Read("xl/_rels/workbook.xml.rels");
            pugi::xml_document rd;
            ParseXml(rd, rels, "xl/_rels/workbook.xml.rels", pugi::parse_default);
            for (pugi::xml_node r = rd.first_child().first_child(); r; r = r.next_sibling()) {
                const QString type = QString::fromUtf8(r.attribute("Type").value());
                const QString target = ResolveTarget(QString::fromUtf8(r.attribute("Target").value()));
                // The first sheet is matched by its relationship Id; the other relationships are
                // recognised by how their Type ends.
                if (!firstId.isEmpty() && QString::fromUtf8(r.attribute("Id").value()) == firstId)
                    sheetPart = target;
                else if (type.endsWith(u"/sharedStrings"))
                    stringsPart = target;
                else if (type.endsWith(u"/styles"))
                    stylesPart = target;
            }
        }
    }
    // When no relationship names the sheet, "xl/worksheets/sheet1.xml" is tried. Strings and
    // styles fall back to their usual names and are used only if present.
    if (sheetPart.isEmpty() && zip.Has("xl/worksheets/sheet1.xml")) sheetPart = "xl/worksheets/sheet1.xml";
    if (stringsPart.isEmpty()) stringsPart = "xl/sharedStrings.xml";
    if (stylesPart.isEmpty()) stylesPart = "xl/styles.xml";
    // A zip that has "[Content_Types].xml" is reported as a package without a worksheet; one
    // without it is not taken for a workbook at all.
    if (sheetPart.isEmpty() || !zip.Has(sheetPart))
        throw ELooplineError(zip.Has("[Content_Types].xml")
                                 ? "the workbook has no worksheet"
                                 : "not an .xlsx workbook (no workbook part in the zip)");

    QStringList shared;
    if (zip.Has(stringsPart)) {
        QByteArray sst = zip.Read(stringsPart);
        pugi::xml_document doc;
        // Keep cells that hold only blanks.
        ParseXml(doc, sst, stringsPart, pugi::parse_default | pugi::parse_ws_pcdata);
        for (pugi::xml_node si = doc.first_child().first_child(); si; si = si.next_sibling())
            if (Is(si, "si")) shared.append(StringItemText(si));
    }
    TStyles styles = ReadStyles(zip, stylesPart);
    // The date system comes from the workbook part, so it is set after the styles have been read.
    styles.Date1904 = date1904;

    QByteArray sheetBytes = zip.Read(sheetPart);
    pugi::xml_document doc;
    ParseXml(doc, sheetBytes, sheetPart, pugi::parse_default | pugi::parse_ws_pcdata);
    const pugi::xml_node worksheet = doc.first_child();

    TSheetBuilder out;
    // rowIndex and column start at -1 so that an element without a reference lands right after the
    // previous one, at 0 if it is the first.
    int64_t rowIndex = -1;
    for (pugi::xml_node row = Child(Child(worksheet, "sheetData"), "row"); row; row = row.next_sibling()) {
        if (!Is(row, "row")) continue;
        const int64_t r = row.attribute("r").as_llong(0);
        // "r" is 1-based: r="5" puts the row at index 4. A missing or non-positive r takes the
        // next index.
        rowIndex = r > 0 ? r - 1 : rowIndex + 1;
        // The row index is bounded by MaxSheetRows before any cell of the row is stored.
        if (rowIndex < 0 || rowIndex >= MaxSheetRows) throw TSheetBuilder::TooManyRows();
        int64_t column = -1;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!Is(c, "c")) continue;
            const char* ref = c.attribute("r").value();
            int64_t col = 0;
            bool letters = false;
            // Only leading capital letters count, in base 26 with A=1: "C5" gives 3 and "AB7"
            // gives 28. The loop stops once col passes MaxSheetColumns, so a long run of letters
            // cannot overflow.
            for (const char* p = ref; *p >= 'A' && *p <= 'Z' && col <= MaxSheetColumns; ++p) {
                col = col * 26 + (*p - 'A' + 1);
                letters = true;
            }
            // The column is zero-based, so "C5" lands at 2; a reference without letters follows
            // the previous cell.
            column = letters ? col - 1 : column + 1;
            const std::string_view type = c.attribute("t").value();
            QString text;
            if (type == "inlineStr") {
                text = StringItemText(Child(c, "is"));
            } else {
                const pugi::xml_node v = Child(c, "v");
                // A non-inline cell without a <v> element stores nothing, so a styled but empty
                // cell leaves the builder untouched.
                if (!v) continue;
                const char* value = v.text().get();
                if (type == "s") {
                    // as_llong(-1) turns a non-numeric index into -1, which fails the range check.
                    const long long i = v.text().as_llong(-1);
                    if (i < 0 || i >= shared.size())
                        throw ELooplineError(
                            QString("cell %1 refers to shared string %2, but the workbook has %3")
                                .arg(QString::fromUtf8(ref))
                                .arg(i)
                                .arg(shared.size()));
                    text = shared[qsizetype(i)];
                } else if (type == "b") {
                    // A boolean cell reads "TRUE" only for "1"; any other value reads "FALSE".
                    text = std::strcmp(value, "1") == 0 ? "TRUE" : "FALSE";
                } else if (type == "str" || type == "e") {
                    text = DecodeXString(value);
                } else {
                    bool ok = false;
                    // The remaining cells are numbers. Text that does not parse as a double is
                    // stored as written. A number is formatted with its cell style's format code,
                    // and a style index past the list gives an empty code.
                    const double number = QByteArray(value).toDouble(&ok);
                    const int style = c.attribute("s").as_int(0);
                    if (!ok)
                        text = QString::fromUtf8(value);
                    else
                        text = FormatCellNumber(number, styles.Formats.value(style), styles.Date1904);
                }
            }
            // Each cell is handed over with its own coordinates, so gaps and out-of-order cells
            // are left to the builder.
            out.Set(rowIndex, column, text);
        }
    }

    // A merged range shows its first cell's value across the range.
    for (pugi::xml_node m = Child(Child(worksheet, "mergeCells"), "mergeCell"); m; m = m.next_sibling()) {
        // A reference needs exactly two ends, as in "A1:C3"; a single-cell reference is skipped.
        const QStringList ends = QString::fromUtf8(m.attribute("ref").value()).split(u':');
        if (ends.size() != 2) continue;
        int64_t rc[2][2];
        bool good = true;
        for (int e = 0; e < 2; ++e) {
            int64_t col = 0;
            qsizetype k = 0;
            const QString& s = ends[e];
            // Each end splits into its letters and the row number after them. "C3" gives column 3
            // and row 3, stored zero-based as 2 and 2.
            for (; k < s.size() && s[k] >= u'A' && s[k] <= u'Z' && col <= MaxSheetColumns; ++k)
                col = col * 26 + (s[k].unicode() - u'A' + 1);
            bool ok = false;
            const int64_t row = s.mid(k).toLongLong(&ok);
            // An end without letters, with trailing text after the digits, or with a row outside 1
            // to MaxSheetRows makes the whole range unusable.
            good = good && ok && col >= 1 && row >= 1 && row <= MaxSheetRows;
            rc[e][0] = row - 1;
            rc[e][1] = col - 1;
        }
        if (good) out.Merge(rc[0][0], rc[0][1], rc[1][0], rc[1][1]);
    }
    return out.Take();
}

// ---- .csv / .tsv ----

namespace {
ELooplineError NotText(const QString& why) {
    return ELooplineError("the file is not text: " + why);
}

// The first character that no text file holds: NUL and the control characters other than
// tab, line breaks, vertical tab, form feed and the DOS end-of-file mark; -1 when there is none.
qsizetype ControlCharacterAt(QStringView text) {
    // Scans UTF-16 code units and returns the zero-based index of the first one that is not
    // allowed.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\v' && c != u'\f' && c != u'\r' && c != 0x1A)
            return i;
    }
    return -1;
}

// Text in UTF-16 with a byte-order mark, UTF-8 (with or without one) or Windows-1252.
QString DecodeText(const QByteArray& bytes) {
    QString text;
    // Either byte-order mark selects the matching UTF-16 byte order, and the mark itself is
    // skipped.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Excel's "Unicode Text" export.
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = d.decode(QByteArrayView(bytes).sliced(2));
        // UTF-16 needs an even byte count; an odd count or any decoding error rejects the file.
        if (d.hasError() || bytes.size() % 2 != 0)
            throw NotText("it starts as UTF-16 but is not valid UTF-16");
    } else {
        // A UTF-8 byte-order mark is skipped, and byte positions in messages add it back so that
        // they count from the start of the file.
        const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        const QByteArrayView body = QByteArrayView(bytes).sliced(bom);
        if (const qsizetype nul = body.indexOf('\0'); nul >= 0) {
            // A NUL byte never occurs in UTF-8 or Windows-1252 text. When at least a third of the
            // bytes are NUL, the message adds the byte-order-mark hint, since plain ASCII text
            // written as UTF-16 is about half zero bytes.
            const bool utf16 = body.count('\0') * 3 >= body.size();
            throw NotText(QString("byte %1 is a NUL byte%2")
                              .arg(bom + nul + 1)
                              .arg(utf16 ? " (UTF-16 text needs its byte-order mark)" : ""));
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(body);
        // Text that is not valid UTF-8 is read as Windows-1252, unless it holds one of the five
        // byte values that code page leaves undefined.
        if (utf8.hasError()) {
            // Bytes that Windows-1252 leaves undefined make the file neither.
            for (qsizetype i = 0; i < body.size(); ++i) {
                const auto b = static_cast<unsigned char>(body[i]);
                if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
                    throw NotText(QString("byte %1 (0x%2) is neither UTF-8 nor Windows-1252")
                                      .arg(bom + i + 1)
                                      .arg(b, 2, 16, QChar(u'0')));
            }
            text = DecodeCodePage(body.toByteArray(), CodePageWindows1252);
        }
    }
    // The control-character check runs on the decoded text, so it covers all three encodings; its
    // position is 1-based.
    if (const qsizetype at = ControlCharacterAt(text); at >= 0)
        throw NotText(QString("character %1 is the control character 0x%2")
                          .arg(at + 1)
                          .arg(text[at].unicode(), 2, 16, QChar(u'0')));
    return text;
}
} // namespace

// Decodes the file, picks the separator from the first line, then splits the text into rows of
// fields with double-quote quoting, passing each row to the builder as it ends.
TSheet ReadDelimitedText(const QByteArray& bytes) {
    const QString text = DecodeText(bytes);

    // The separator is the one of tab, semicolon and comma that the first line uses most.
    QChar sep = u',';
    {
        int counts[3] = {0, 0, 0};
        bool quoted = false;
        // A quote toggles a flag, so separators inside a quoted field are not counted; the first
        // unquoted line break ends the count. For example, "a;b;c,d" counts two semicolons and one
        // comma, so the semicolon wins.
        for (QChar c : text) {
            if (c == u'"') quoted = !quoted;
            if (quoted) continue;
            if (c == u'\n' || c == u'\r') break;
            if (c == u'\t') ++counts[0];
            if (c == u';') ++counts[1];
            if (c == u',') ++counts[2];
        }
        // Tab wins ties when it occurs at all. Semicolon needs strictly more than comma. Comma is
        // the default, also for a line with none of the three.
        if (counts[0] > 0 && counts[0] >= counts[1] && counts[0] >= counts[2])
            sep = u'\t';
        else if (counts[1] > counts[2])
            sep = u';';
    }

    TSheetBuilder out;
    QStringList row;
    QString field;
    bool quoted = false, wasQuoted = false;
    const qsizetype n = text.size();
    // endField always appends, so an empty field between two separators still keeps its column.
    auto endField = [&] {
        row.append(field);
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, a doubled quote is one literal quote and a single quote closes
                // the field; any characters after the close are added as plain text.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == u'\r') {
                // A line break in a cell is one, whichever end of line the file uses.
                field += u'\n';
                if (i + 1 < n && text[i + 1] == u'\n') ++i;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            endField();
            // A CRLF ends one row, not two.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            out.AppendRow(std::move(row));
            row = QStringList();
        } else {
            field += c;
        }
    }
    // A last line without a final line break is still stored, and so is a lone quoted empty field
    // such as "". After a trailing line break nothing is left, so no empty row is added.
    if (!field.isEmpty() || wasQuoted || !row.isEmpty()) {
        endField();
        out.AppendRow(std::move(row));
    }
    return out.Take();
}

// Files over MaxXlsxPartBytes are rejected before reading. The reader is then chosen by extension:
// .xls and .xlsx have their own, and any other extension is read as delimited text.
TSheet ReadSheetFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ELooplineError("cannot open the file: " + f.errorString());
    if (f.size() > MaxXlsxPartBytes)
        throw ELooplineError(QString("the file is larger than %1 MB").arg(MaxXlsxPartBytes / (1024 * 1024)));
    const QByteArray bytes = f.readAll();
    // readAll returns no error flag of its own, so the device's error state is checked after it.
    if (f.error() != QFileDevice::NoError) throw ELooplineError("cannot read the file: " + f.errorString());
    if (ext == u"xls") return ReadXls(bytes);
    return ext == u"xlsx" ? ReadXlsx(bytes) : ReadDelimitedText(bytes);
}
