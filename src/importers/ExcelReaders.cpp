// The first worksheet of a .xlsx (libzip + pugixml), .xls (FreeXL) or .csv/.tsv file as text.
#include "CodePage.h"
#include "ImportExcel.h"
#include "LooplineError.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <freexl.h>
#include <memory>
#include <pugixml.hpp>
#include <zip.h>

namespace {

// ---- sheet building shared by the readers ----

ELooplineError TooManyRows() {
    return ELooplineError(
        QString("the sheet has more than %1 rows, more than a cue list can have").arg(MaxSheetRows));
}

ELooplineError TooManyColumns(int64_t column) {
    return ELooplineError(
        QString("the sheet has a value in column %1, beyond the %2 columns a cue list can have")
            .arg(column + 1)
            .arg(MaxSheetColumns));
}

class TSheetBuilder {
  public:
    // Sets a cell; the sheet grows to hold it (an empty text changes nothing).
    void Set(int64_t row, int64_t column, const QString& text) {
        if (row < 0 || row >= MaxSheetRows) throw TooManyRows();
        if (column >= MaxSheetColumns) throw TooManyColumns(column);
        if (text.isEmpty()) return;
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
    TSheet Take() { return std::move(sheet); }

  private:
    TSheet sheet;
};

// ---- .xlsx ----

// OOXML writes characters XML cannot hold as _xHHHH_.
QString DecodeXString(const char* s) {
    QString text = QString::fromUtf8(s);
    if (!text.contains(u"_x")) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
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
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local) {
    return std::strcmp(LocalName(n), local) == 0;
}

pugi::xml_node Child(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (Is(c, local)) return c;
    return {};
}

// Text of a string item: its <t>, or the <t> of each rich-text run; phonetic runs are left out.
QString StringItemText(const pugi::xml_node& si) {
    QByteArray utf8;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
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
    explicit TZip(const QByteArray& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* src =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (src) {
            archive = zip_open_from_source(src, ZIP_RDONLY, &error);
            if (!archive) zip_source_free(src);
        }
        if (!archive) {
            const int code = zip_error_code_zip(&error);
            QString why = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            if (bytes.startsWith("\xD0\xCF\x11\xE0")) {
                // An OLE container: a password-protected workbook or an old .xls under a new name.
                if (bytes.contains(QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 31)))
                    throw ELooplineError("the workbook is encrypted (password-protected); save it without a "
                                         "password and import it again");
                throw ELooplineError(
                    "the file is an Excel 97-2003 workbook, not an .xlsx; rename it to .xls");
            }
            if (code == ZIP_ER_NOZIP && !bytes.startsWith("PK\x03\x04"))
                throw ELooplineError("not an .xlsx workbook (the file is not a zip archive)");
            throw ELooplineError("the workbook's zip archive is damaged or truncated (" + why + ")");
        }
        zip_error_fini(&error);
    }
    ~TZip() {
        if (archive) zip_discard(archive);
    }
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    bool Has(const QString& name) const {
        return zip_name_locate(archive, name.toUtf8().constData(), 0) >= 0;
    }

    // The uncompressed part, never more than MaxXlsxPartBytes whatever the directory claims.
    QByteArray Read(const QString& name) const {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(archive, n.constData(), 0, &st) != 0)
            throw ELooplineError(QString("the workbook has no part \"%1\"").arg(name));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw ELooplineError("the workbook is encrypted (password-protected)");
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(MaxXlsxPartBytes)) throw TooLarge(name);
        zip_file_t* f = zip_fopen(archive, n.constData(), 0);
        if (!f)
            throw ELooplineError(
                QString("cannot open the part \"%1\" (%2)").arg(name, zip_strerror(archive)));
        QByteArray out;
        out.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 1 << 24)));
        char buffer[1 << 16];
        for (;;) {
            const zip_int64_t got = zip_fread(f, buffer, sizeof buffer);
            if (got < 0) {
                const QString why = QString::fromUtf8(zip_file_strerror(f));
                zip_fclose(f);
                throw ELooplineError(QString("the part \"%1\" is damaged or truncated (%2)").arg(name, why));
            }
            if (got == 0) break;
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
    static ELooplineError TooLarge(const QString& name) {
        return ELooplineError(
            QString("the part \"%1\" unpacks to more than %2 MB, the limit for a workbook part")
                .arg(name)
                .arg(MaxXlsxPartBytes / (1024 * 1024)));
    }
    zip_t* archive = nullptr;
};

void ParseXml(pugi::xml_document& doc, QByteArray& bytes, const QString& part, unsigned options) {
    const pugi::xml_parse_result r = doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()), options);
    if (!r)
        throw ELooplineError(QString("the part \"%1\" is not well-formed XML (%2 at byte %3)")
                                 .arg(part, r.description())
                                 .arg(r.offset));
}

// "xl/worksheets/sheet1.xml" from a relationship target relative to "xl/".
QString ResolveTarget(const QString& target) {
    if (target.startsWith(u'/')) return target.mid(1);
    QStringList parts = QString("xl/" + target).split(u'/');
    QStringList out;
    for (const QString& p : parts) {
        if (p == u"..") {
            if (!out.isEmpty()) out.removeLast();
        } else if (p != u"." && !p.isEmpty()) {
            out.append(p);
        }
    }
    return out.join(u'/');
}

// ---- number formats: dates and times shown as a user sees them ----

QString BuiltinDateFormat(int id) {
    switch (id) {
    case 14:
        return "mm-dd-yy";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "h:mm";
    case 21:
        return "h:mm:ss";
    case 22:
        return "m/d/yy h:mm";
    case 45:
        return "mm:ss";
    case 46:
        return "[h]:mm:ss";
    case 47:
        return "mm:ss.0";
    default:
        return {};
    }
}

// The first section of a format code, and whether it shows a date or a time.
bool IsDateFormat(const QString& code) {
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0) return false;
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" || inner == u"s" ||
                inner == u"ss")
                return true;
            i = close;
        } else if (c == u';') {
            return false;
        } else {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's') return true;
        }
    }
    return false;
}

QString Pad(int64_t v, int width) {
    return QString::number(v).rightJustified(width, u'0');
}

// Renders a date/time serial with the tokens of an Excel format code.
QString FormatDateTime(double serial, const QString& code, bool date1904) {
    const int64_t totalMs = int64_t(std::llround(serial * 86400000.0));
    int64_t days = totalMs / 86400000;
    int64_t ms = totalMs % 86400000;
    if (ms < 0) {
        ms += 86400000;
        --days;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);

    // Tokens first, so "m" can be told apart: minutes right after an hour or before seconds.
    struct TToken {
        QString text;
        bool literal;
    };
    QList<TToken> tokens;
    bool ampm = false;
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code[i];
        const QChar l = c.toLower();
        if (c == u';') break;
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            tokens.append({code.mid(i + 1, end - i - 1), true});
            i = end + 1;
        } else if (c == u'\\' && i + 1 < code.size()) {
            tokens.append({QString(code[i + 1]), true});
            i += 2;
        } else if (c == u'_' && i + 1 < code.size()) {
            tokens.append({" ", true});
            i += 2;
        } else if (c == u'*' && i + 1 < code.size()) {
            i += 2;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            const qsizetype end = close < 0 ? code.size() : close;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                tokens.append({"[" + inner + "]", false});
            i = end + 1;
        } else if (code.mid(i, 5).toUpper() == u"AM/PM") {
            tokens.append({"AM/PM", false});
            ampm = true;
            i += 5;
        } else if (code.mid(i, 3).toUpper() == u"A/P") {
            tokens.append({"A/P", false});
            ampm = true;
            i += 3;
        } else if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's') {
            qsizetype j = i;
            while (j < code.size() && code[j].toLower() == l)
                ++j;
            tokens.append({code.mid(i, j - i).toLower(), false});
            i = j;
        } else if (c == u'.' && i + 1 < code.size() && code[i + 1] == u'0') {
            qsizetype j = i + 1;
            while (j < code.size() && code[j] == u'0')
                ++j;
            tokens.append({code.mid(i, j - i), false});
            i = j;
        } else {
            tokens.append({QString(c), true});
            ++i;
        }
    }

    const int64_t hours = ms / 3600000;
    const int64_t minutes = ms / 60000 % 60;
    const int64_t seconds = ms / 1000 % 60;
    QString out;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const TToken& t = tokens[k];
        if (t.literal) {
            out += t.text;
            continue;
        }
        const QString& s = t.text;
        // Whether the nearest non-literal token in a direction is of this unit ("h", "[h]", ...).
        auto near = [&](QChar unit, int direction) {
            for (qsizetype j = k + direction; j >= 0 && j < tokens.size(); j += direction) {
                if (tokens[j].literal) continue;
                const QString& u = tokens[j].text;
                return u.startsWith(unit) || (u.size() > 1 && u[0] == u'[' && u[1] == unit);
            }
            return false;
        };
        if (s.startsWith(u'[')) {
            const QChar unit = s[1];
            const int width = int(s.size() - 2);
            if (unit == u'h') out += Pad(days * 24 + hours, width);
            if (unit == u'm') out += Pad((days * 24 + hours) * 60 + minutes, width);
            if (unit == u's') out += Pad(((days * 24 + hours) * 60 + minutes) * 60 + seconds, width);
        } else if (s.startsWith(u'y')) {
            out += s.size() <= 2 ? Pad(date.year() % 100, 2) : Pad(date.year(), 4);
        } else if (s.startsWith(u'm')) {
            if (s.size() <= 2 && (near(u'h', -1) || near(u's', 1)))
                out += Pad(minutes, int(s.size()));
            else if (s.size() <= 2)
                out += Pad(date.month(), int(s.size()));
            else if (s.size() == 3)
                out += QLocale::c().monthName(date.month(), QLocale::ShortFormat);
            else
                out += QLocale::c().monthName(date.month(), QLocale::LongFormat);
        } else if (s.startsWith(u'd')) {
            if (s.size() <= 2)
                out += Pad(date.day(), int(s.size()));
            else
                out += QLocale::c().dayName(date.dayOfWeek(),
                                            s.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (s.startsWith(u'h')) {
            int64_t h = hours;
            if (ampm) h = h % 12 == 0 ? 12 : h % 12;
            out += Pad(h, std::min<int>(int(s.size()), 2));
        } else if (s.startsWith(u's')) {
            out += Pad(seconds, std::min<int>(int(s.size()), 2));
        } else if (s.startsWith(u'.')) {
            const int digits = std::min<int>(int(s.size() - 1), 3);
            out += "." + Pad(ms % 1000, 3).left(digits);
        } else if (s == u"AM/PM") {
            out += hours < 12 ? "AM" : "PM";
        } else if (s == u"A/P") {
            out += hours < 12 ? "A" : "P";
        }
    }
    return out;
}

QString FormatNumber(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(int64_t(v));
    return QString::number(v, 'g', 15);
}

struct TStyles {
    QList<QString> DateFormats; // per cell style: the date format code, or empty
    bool Date1904 = false;
};

TStyles ReadStyles(const TZip& zip, const QString& part) {
    TStyles styles;
    if (part.isEmpty() || !zip.Has(part)) return styles;
    QByteArray bytes = zip.Read(part);
    pugi::xml_document doc;
    ParseXml(doc, bytes, part, pugi::parse_default);
    const pugi::xml_node root = doc.first_child();
    QHash<int, QString> custom;
    for (pugi::xml_node f = Child(root, "numFmts").first_child(); f; f = f.next_sibling())
        if (Is(f, "numFmt"))
            custom.insert(f.attribute("numFmtId").as_int(),
                          QString::fromUtf8(f.attribute("formatCode").value()));
    for (pugi::xml_node xf = Child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
        if (!Is(xf, "xf")) continue;
        const int id = xf.attribute("numFmtId").as_int();
        const QString code = custom.value(id, BuiltinDateFormat(id));
        styles.DateFormats.append(IsDateFormat(code) ? code : QString());
    }
    return styles;
}

} // namespace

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
        const pugi::xml_attribute d = Child(root, "workbookPr").attribute("date1904");
        date1904 = d && (std::strcmp(d.value(), "1") == 0 || std::strcmp(d.value(), "true") == 0);
        QString firstId;
        for (pugi::xml_node s = Child(root, "sheets").first_child(); s; s = s.next_sibling()) {
            if (!Is(s, "sheet")) continue;
            for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
                const char* n = a.name();
                const char* colon = std::strrchr(n, ':');
                if (colon && std::strcmp(colon + 1, "id") == 0) firstId = QString::fromUtf8(a.value());
            }
            break;
        }
        if (zip.Has("xl/_rels/workbook.xml.rels")) {
            QByteArray rels = zip.Read("xl/_rels/workbook.xml.rels");
            pugi::xml_document rd;
            ParseXml(rd, rels, "xl/_rels/workbook.xml.rels", pugi::parse_default);
            for (pugi::xml_node r = rd.first_child().first_child(); r; r = r.next_sibling()) {
                const QString type = QString::fromUtf8(r.attribute("Type").value());
                const QString target = ResolveTarget(QString::fromUtf8(r.attribute("Target").value()));
                if (!firstId.isEmpty() && QString::fromUtf8(r.attribute("Id").value()) == firstId)
                    sheetPart = target;
                else if (type.endsWith(u"/sharedStrings"))
                    stringsPart = target;
                else if (type.endsWith(u"/styles"))
                    stylesPart = target;
            }
        }
    }
    if (sheetPart.isEmpty() && zip.Has("xl/worksheets/sheet1.xml")) sheetPart = "xl/worksheets/sheet1.xml";
    if (stringsPart.isEmpty()) stringsPart = "xl/sharedStrings.xml";
    if (stylesPart.isEmpty()) stylesPart = "xl/styles.xml";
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
    styles.Date1904 = date1904;

    QByteArray sheetBytes = zip.Read(sheetPart);
    pugi::xml_document doc;
    ParseXml(doc, sheetBytes, sheetPart, pugi::parse_default | pugi::parse_ws_pcdata);
    const pugi::xml_node worksheet = doc.first_child();

    TSheetBuilder out;
    int64_t rowIndex = -1;
    for (pugi::xml_node row = Child(Child(worksheet, "sheetData"), "row"); row; row = row.next_sibling()) {
        if (!Is(row, "row")) continue;
        const int64_t r = row.attribute("r").as_llong(0);
        rowIndex = r > 0 ? r - 1 : rowIndex + 1;
        if (rowIndex < 0 || rowIndex >= MaxSheetRows) throw TooManyRows();
        int64_t column = -1;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!Is(c, "c")) continue;
            const char* ref = c.attribute("r").value();
            int64_t col = 0;
            bool letters = false;
            for (const char* p = ref; *p >= 'A' && *p <= 'Z' && col <= MaxSheetColumns; ++p) {
                col = col * 26 + (*p - 'A' + 1);
                letters = true;
            }
            column = letters ? col - 1 : column + 1;
            const std::string_view type = c.attribute("t").value();
            QString text;
            if (type == "inlineStr") {
                text = StringItemText(Child(c, "is"));
            } else {
                const pugi::xml_node v = Child(c, "v");
                if (!v) continue;
                const char* value = v.text().get();
                if (type == "s") {
                    const long long i = v.text().as_llong(-1);
                    if (i < 0 || i >= shared.size())
                        throw ELooplineError(
                            QString("cell %1 refers to shared string %2, but the workbook has %3")
                                .arg(QString::fromUtf8(ref))
                                .arg(i)
                                .arg(shared.size()));
                    text = shared[qsizetype(i)];
                } else if (type == "b") {
                    text = std::strcmp(value, "1") == 0 ? "TRUE" : "FALSE";
                } else if (type == "str" || type == "e") {
                    text = DecodeXString(value);
                } else {
                    bool ok = false;
                    const double number = QByteArray(value).toDouble(&ok);
                    const int style = c.attribute("s").as_int(0);
                    if (!ok)
                        text = QString::fromUtf8(value);
                    else if (style >= 0 && style < styles.DateFormats.size() &&
                             !styles.DateFormats[style].isEmpty())
                        text = FormatDateTime(number, styles.DateFormats[style], styles.Date1904);
                    else
                        text = FormatNumber(number);
                }
            }
            out.Set(rowIndex, column, text);
        }
    }

    // A merged range shows its first cell's value across the range. Ranges are cut to the rows
    // that hold data, and their cells are counted so that overlapping huge ranges cannot run away.
    TSheet sheet = out.Take();
    constexpr int64_t MaxMergedCells = 4000000;
    int64_t mergedCells = 0;
    for (pugi::xml_node m = Child(Child(worksheet, "mergeCells"), "mergeCell"); m; m = m.next_sibling()) {
        const QStringList ends = QString::fromUtf8(m.attribute("ref").value()).split(u':');
        if (ends.size() != 2) continue;
        int32_t rc[2][2];
        bool good = true;
        for (int e = 0; e < 2; ++e) {
            int64_t col = 0, row = 0;
            qsizetype k = 0;
            const QString& s = ends[e];
            for (; k < s.size() && s[k] >= u'A' && s[k] <= u'Z' && col <= MaxSheetColumns; ++k)
                col = col * 26 + (s[k].unicode() - u'A' + 1);
            bool ok = false;
            row = s.mid(k).toLongLong(&ok);
            good = good && ok && col >= 1 && col <= MaxSheetColumns && row >= 1 && row <= MaxSheetRows;
            rc[e][0] = int32_t(row - 1);
            rc[e][1] = int32_t(col - 1);
        }
        if (!good || rc[0][0] > rc[1][0] || rc[0][1] > rc[1][1]) continue;
        const QString value = sheet.Cell(rc[0][0], rc[0][1]);
        if (value.isEmpty()) continue;
        const int32_t lastRow = std::min<int32_t>(rc[1][0], int32_t(sheet.Rows.size()) - 1);
        for (int32_t r = rc[0][0]; r <= lastRow; ++r) {
            mergedCells += rc[1][1] - rc[0][1] + 1;
            if (mergedCells > MaxMergedCells)
                throw ELooplineError(
                    QString("the sheet's merged ranges cover more than %1 cells").arg(MaxMergedCells));
            QStringList& cells = sheet.Rows[r];
            for (int32_t col = rc[0][1]; col <= rc[1][1]; ++col) {
                while (cells.size() <= col)
                    cells.append(QString());
                if (cells[col].isEmpty()) cells[col] = value;
            }
            sheet.ColumnCount = std::max<int32_t>(sheet.ColumnCount, int32_t(cells.size()));
        }
    }
    return sheet;
}

// ---- .xls ----

namespace {
QString FreeXLError(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return "the file cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "not enough memory";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return "not an Excel 97-2003 workbook (no compound-file header)";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return "the file is truncated";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "the file holds no workbook stream";
    case FREEXL_UNSUPPORTED_CHARSET:
        return "the workbook's code page is not supported";
    case FREEXL_CRAFTED_FILE:
        return "the workbook is damaged";
    default:
        return QString("FreeXL refuses the workbook (error %1)").arg(code);
    }
}
} // namespace

TSheet ReadXls(const QString& path) {
    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    std::unique_ptr<const void, void (*)(const void*)> guard(handle, [](const void* h) {
        if (h) freexl_close(h);
    });
    if (opened != FREEXL_OK) throw ELooplineError(FreeXLError(opened));
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN)
        throw ELooplineError("the workbook is encrypted (password-protected)");
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw ELooplineError("the workbook has no worksheet");
    if (const int rc = freexl_select_active_worksheet(handle, 0); rc != FREEXL_OK)
        throw ELooplineError(FreeXLError(rc));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int rc = freexl_worksheet_dimensions(handle, &rows, &columns); rc != FREEXL_OK)
        throw ELooplineError(FreeXLError(rc));
    TSheetBuilder out;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = FormatNumber(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            out.Set(r, c, text);
        }
    }
    return out.Take();
}

// ---- .csv / .tsv ----

TSheet ReadDelimitedText(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Excel's "Unicode Text" export.
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = d.decode(bytes.mid(2));
    } else {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(body);
        if (utf8.hasError()) text = DecodeCodePage(body, CodePageWindows1252);
    }

    // The separator is the one of tab, semicolon and comma that the first line uses most.
    QChar sep = u',';
    {
        int counts[3] = {0, 0, 0};
        bool quoted = false;
        for (QChar c : text) {
            if (c == u'"') quoted = !quoted;
            if (quoted) continue;
            if (c == u'\n' || c == u'\r') break;
            if (c == u'\t') ++counts[0];
            if (c == u';') ++counts[1];
            if (c == u',') ++counts[2];
        }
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
    auto endField = [&] {
        row.append(field);
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            endField();
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            out.AppendRow(std::move(row));
            row = QStringList();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || wasQuoted || !row.isEmpty()) {
        endField();
        out.AppendRow(std::move(row));
    }
    return out.Take();
}

TSheet ReadSheetFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xls") return ReadXls(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ELooplineError("cannot open the file: " + f.errorString());
    if (f.size() > MaxXlsxPartBytes)
        throw ELooplineError(QString("the file is larger than %1 MB").arg(MaxXlsxPartBytes / (1024 * 1024)));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) throw ELooplineError("cannot read the file: " + f.errorString());
    return ext == u"xlsx" ? ReadXlsx(bytes) : ReadDelimitedText(bytes);
}
