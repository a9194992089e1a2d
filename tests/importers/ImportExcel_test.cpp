// Spreadsheet import: the readers, the column proposal, the conversion and the load.
#include "ImportExcel.h"
#include "LoadFile.h"
#include "LooplineError.h"
#include "NumberFormat.h"
#include "SheetFixtures.h"
#include "common/TestSupport.h"

#include <QProcess>
#include <cstring>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Gives a std::string, so a QString result can be compared by content with a const char*
// expectation and can be matched with HasSubstr.
std::string S(const QString& s) {
    return s.toStdString();
}

// ---- readers ----

class SheetReaders : public ::testing::Test {
  protected:
    // Each test gets its own temporary directory. QTemporaryDir removes it with its contents when
    // the fixture is destroyed, so file names such as "cues.xls" never clash between tests.
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

// One table of cells is written twice, once with shared strings and once with inline strings, and
// both workbooks must read the same. Numbers become their shortest text (3.0 reads as "3"),
// booleans become TRUE and FALSE, a time reads as hh:mm:ss and a date as dd/mm/yyyy.
TEST_F(SheetReaders, XlsxSharedAndInlineStringsNumbersBooleansAndDates) {
    // The third row is empty and the fourth is the longest, with six cells. A null QVariant leaves
    // a hole before "last".
    const TSheetRows rows = {
        {QString("Character"), QString("In"), QString("Take"), QString("OK"), QString("Day")},
        {QString("Bob"), QTime(1, 0, 10), 3.0, true, QDate(2026, 12, 14)},
        {},
        {QString("  Ann  "), QString("01:00:12:05"), 2.5, false, QVariant(), QString("last")},
    };
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const QString path = Path(inlineStrings ? "inline.xlsx" : "shared.xlsx");
        // The third argument picks inline strings instead of the shared string table.
        WriteWorkbook(path, rows, inlineStrings);
        const TSheet sheet = ReadSheetFile(path);
        // The empty row keeps its place, so the rows still line up with the sheet's row numbers.
        ASSERT_EQ(sheet.Rows.size(), 4);
        // ColumnCount is the width of the widest row: six cells, from the fourth row, although the
        // header has five.
        EXPECT_EQ(sheet.ColumnCount, 6);
        EXPECT_EQ(sheet.Rows[0], QStringList({"Character", "In", "Take", "OK", "Day"}));
        // QTime(1, 0, 10) reads as "01:00:10" and QDate(2026, 12, 14) as "14/12/2026"; a cell
        // holding true reads as "TRUE".
        EXPECT_EQ(sheet.Rows[1], QStringList({"Bob", "01:00:10", "3", "TRUE", "14/12/2026"}));
        EXPECT_TRUE(sheet.Rows[2].isEmpty());
        // The padding spaces of "  Ann  " are kept, and the null cell reads as an empty string
        // because a later cell in the row has a value.
        EXPECT_EQ(sheet.Rows[3], QStringList({"  Ann  ", "01:00:12:05", "2.5", "FALSE", "", "last"}));
    }
}

TEST_F(SheetReaders, XlsxMergedCellsRowGapsPrefixesEscapesAndFormats) {
    // Written by hand: what libxlsxwriter does not write (prefixed elements, rich text,
    // skipped row numbers, built-in and custom date formats, merged ranges).
    const QByteArray sst =
        "<si><t>Bob</t></si><si><r><t>Hel</t></r><r><t xml:space=\"preserve\">lo </t></r>"
        "<rPh><t>x</t></rPh></si><si><t>a_x000D_b</t></si><si><t xml:space=\"preserve\"> </t></si>";
    // Style index 0 is General, 1 is the custom [h]:mm:ss format numbered 164, 2 is built-in
    // format 14 and 3 is built-in format 2. The s attribute of a cell picks one of these by its
    // position in cellXfs.
    const QByteArray styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss;@\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
        "<xf numFmtId=\"2\"/></cellXfs>";
    // The elements carry an "x:" namespace prefix, rows 1 and 3 are missing, row 5 has no cells,
    // and A2:A5 is a merged range. The reader must go by the r attributes, not by the order of the
    // rows.
    const QByteArray sheetXml =
        "<x:sheetData xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:row r=\"2\"><x:c r=\"A2\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"C2\" "
        "t=\"s\"><x:v>1</x:v></x:c></x:row>"
        "<x:row r=\"4\"><x:c r=\"B4\" s=\"1\"><x:v>1.0416782407407407</x:v></x:c>"
        "<x:c r=\"C4\" s=\"2\"><x:v>46005</x:v></x:c><x:c r=\"D4\" s=\"3\"><x:v>7</x:v></x:c>"
        "<x:c r=\"E4\" t=\"s\"><x:v>2</x:v></x:c><x:c r=\"F4\" t=\"str\"><x:f>A1</x:f><x:v>calc</x:v></x:c>"
        "<x:c r=\"G4\" t=\"e\"><x:v>#N/A</x:v></x:c><x:c r=\"H4\" t=\"s\"><x:v>3</x:v></x:c></x:row>"
        "<x:row r=\"5\"/></x:sheetData>"
        "<x:mergeCells xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:mergeCell ref=\"A2:A5\"/></x:mergeCells>";
    // MinimalXlsx wraps the sheet, shared strings and styles parts into a workbook that ReadXlsx
    // reads from memory, with no file on disk.
    const TSheet sheet = ReadXlsx(MinimalXlsx(sheetXml, sst, styles));
    ASSERT_EQ(sheet.Rows.size(), 4); // the empty fifth row adds nothing
    // Row 1 is absent from the XML and reads as an empty row.
    EXPECT_TRUE(sheet.Rows[0].isEmpty());
    // The rich-text entry joins its runs into "Hello " and leaves out the phonetic run. C2 is the
    // third cell, so B2 reads as an empty string.
    EXPECT_EQ(sheet.Rows[1], QStringList({"Bob", "", "Hello "}));
    EXPECT_EQ(sheet.Rows[2], QStringList({"Bob"})); // merged down from A2
    EXPECT_EQ(sheet.Rows[3],
              QStringList({"Bob", "25:00:01", "12-14-25", "7.00", "a\rb", "calc", "#N/A", " "}));
}

// The legacy reader must read a workbook made by a real writer. Only the first worksheet is read,
// so the "Second" sheet's cell must not appear.
TEST_F(SheetReaders, XlsWrittenByXlwt) {
    // An empty result means no python3 has the named modules, so the test is skipped rather than
    // failed.
    const QString python = PythonWith("xlwt");
    if (python.isEmpty()) GTEST_SKIP() << "python3-xlwt is not installed (scripts/bootstrap installs it)";
    const QString path = Path("cues.xls");
    const QString error = RunPython(python, R"(import sys, xlwt, datetime
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Cues")
for c, t in enumerate(["Character", "Tag", "TC In", "Dialogue"]):
    ws.write(0, c, t)
ws.write(1, 0, "Hélène")
ws.write(1, 1, "HD")
ws.write(1, 2, "01:00:10:00")
ws.write(1, 3, "Où es-tu ?")
ws.write(2, 0, "Bob")
ws.write(2, 1, 7)
ws.write(2, 2, 2.5)
ws.write(2, 3, datetime.time(1, 0, 12), xlwt.easyxf(num_format_str="hh:mm:ss"))
wb.add_sheet("Second").write(0, 0, "not read")
wb.save(sys.argv[1])
)",
                                    {path});
    // RunPython returns the error output, which is empty on success. It is printed, so a failing
    // script shows why.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TSheet sheet = ReadSheetFile(path);
    ASSERT_EQ(sheet.Rows.size(), 3);
    EXPECT_EQ(sheet.Rows[0], QStringList({"Character", "Tag", "TC In", "Dialogue"}));
    // The accented texts must come back intact as Unicode.
    EXPECT_EQ(sheet.Rows[1], QStringList({QString::fromUtf8("Hélène"), "HD", "01:00:10:00",
                                          QString::fromUtf8("Où es-tu ?")}));
    // 7 reads as "7" and 2.5 as "2.5"; the time written with format hh:mm:ss reads as "01:00:12".
    EXPECT_EQ(sheet.Rows[2], QStringList({"Bob", "7", "2.5", "01:00:12"}));
}

// Hand-made BIFF8 records of the kinds python3-xlwt does not write.
TEST_F(SheetReaders, XlsRecordKinds) {
    // Row, column and style index, each a 16-bit little-endian value, make the header of every
    // cell record built below.
    auto cell = [](uint16_t row, uint16_t column, uint16_t xf) {
        return Le16(row) + Le16(column) + Le16(xf);
    };
    // Copies the double's eight bytes as they lie in memory, to be the cached result of a formula
    // record.
    auto number = [](double v) {
        QByteArray b(8, '\0');
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    // A formula record holds the cell header with style 0, an 8-byte cached result and six more
    // zero bytes. The reader takes its text from the result bytes alone.
    auto formula = [&](uint16_t row, uint16_t column, const QByteArray& value) {
        return BiffRecord(0x0006, cell(row, column, 0) + value + QByteArray(6, '\0'));
    };
    // Cell styles: 0 General, 1 the custom format 164, 2 the built-in "0.00".
    const QByteArray globals = BiffRecord(0x041E, Le16(164) + BiffString("00\":\"00\":\"00\":\"00")) +
                               BiffRecord(0x00E0, Le16(0) + Le16(0) + QByteArray(16, '\0')) +
                               BiffRecord(0x00E0, Le16(0) + Le16(164) + QByteArray(16, '\0')) +
                               BiffRecord(0x00E0, Le16(0) + Le16(2) + QByteArray(16, '\0'));
    // Each sheet record below is paired with one expected row of the read sheet.
    QByteArray sheet;
    // Row 0 has a single text cell, read as it stands.
    sheet += BiffRecord(0x0204, cell(0, 0, 0) + BiffString("plain label"));
    // MULRK: an integer RK, a hundredth RK, and an RK of a double's high bits (2.5).
    sheet += BiffRecord(0x00BD, Le16(1) + Le16(0) + Le16(1) + Le32((1080000u << 2) | 2) + Le16(0) +
                                    Le32((1234u << 2) | 3) + Le16(2) + Le32(0x40040000u) + Le16(2));
    // A formula whose cached result is the number 7 reads as "7".
    sheet += formula(2, 0, number(7));
    // This formula's result is a string that comes in the record after it, so the reader must keep
    // the pending cell until that record arrives. The expected text is "from a formula".
    sheet += formula(2, 1, QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8)) +
             BiffRecord(0x0207, BiffString("from a formula"));
    // By the expected row, this result reads as TRUE and the next one as "#N/A".
    sheet += formula(2, 2, QByteArray("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8));
    sheet += formula(2, 3, QByteArray("\x02\x00\x2A\x00\x00\x00\xFF\xFF", 8));
    // Two records in row 3, expected as FALSE and "#DIV/0!".
    sheet += BiffRecord(0x0205, cell(3, 0, 0) + QByteArray("\x00\x00", 2)) +
             BiffRecord(0x0205, cell(3, 1, 0) + QByteArray("\x07\x01", 2));
    // A chart inside the sheet brings records of its own, which are not cells of the sheet.
    sheet += BiffRecord(0x0809, Le16(0x0600) + Le16(0x0020) + QByteArray(12, '\0')) +
             BiffRecord(0x0204, cell(9, 9, 0) + BiffString("chart")) + BiffRecord(0x000A, {});
    // "merged" at row 4, column 0 and "after" at row 5, column 2, then a merge range. The expected
    // rows show it copying "merged" into both columns of rows 4 and 5, while "after" stays in
    // column 2.
    sheet += BiffRecord(0x0204, cell(4, 0, 0) + BiffString("merged")) +
             BiffRecord(0x0204, cell(5, 2, 0) + BiffString("after")) +
             BiffRecord(0x00E5, Le16(1) + Le16(4) + Le16(5) + Le16(0) + Le16(1));
    // CompoundFile stores the BIFF stream under the name "Workbook", as a real .xls file holds it.
    const TSheet read = ReadXls(CompoundFile("Workbook", BiffWorkbook(globals, sheet)));
    // Six rows: if the chart's own cell at row 9, column 9 were read, the sheet would have ten
    // rows.
    ASSERT_EQ(read.Rows.size(), 6);
    EXPECT_EQ(read.Rows[0], QStringList({"plain label"}));
    // Worked values: the first cell uses style 1 (the custom format), so 1080000 shows as
    // "01:08:00:00". The second uses General, so 1234/100 shows as "12.34". The third uses "0.00",
    // so 2.5 shows as "2.50".
    EXPECT_EQ(read.Rows[1], QStringList({"01:08:00:00", "12.34", "2.50"}));
    EXPECT_EQ(read.Rows[2], QStringList({"7", "from a formula", "TRUE", "#N/A"}));
    EXPECT_EQ(read.Rows[3], QStringList({"FALSE", "#DIV/0!"}));
    EXPECT_EQ(read.Rows[4], QStringList({"merged", "merged"}));
    EXPECT_EQ(read.Rows[5], QStringList({"merged", "merged", "after"}));
}

// Long strings split over CONTINUE records, merged cells and numbers as python3-xlwt writes them.
TEST_F(SheetReaders, XlsLongStringsAndMergesWrittenByXlwt) {
    // Four hundred rows of distinct strings fill the shared string table, and two 18000-character
    // texts (six characters × 3000) must be split over several records. One of them has a
    // character outside Latin-1.
    const QString python = PythonWith("xlwt");
    if (python.isEmpty()) GTEST_SKIP() << "python3-xlwt is not installed (scripts/bootstrap installs it)";
    const QString path = Path("long.xls");
    const QString error = RunPython(python, R"(import sys, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Cues")
for r in range(400):
    ws.write(r, 0, "line %d " % r + "x" * 40)
ws.write(400, 0, "Ωmega " * 3000)
ws.write(401, 0, "plain " * 3000)
ws.write_merge(402, 403, 0, 2, "merged")
ws.write(404, 0, -1234.5)
ws.write(404, 1, 123456789012)
ws.write(404, 2, True)
wb.save(sys.argv[1])
)",
                                    {path});
    // The script's error output is printed if it failed.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TSheet sheet = ReadSheetFile(path);
    // 405 rows, indices 0 to 404: the two merged rows take indices 402 and 403.
    ASSERT_EQ(sheet.Rows.size(), 405);
    // value(0) returns an empty string rather than failing if the row is shorter than expected.
    EXPECT_EQ(sheet.Rows[399].value(0), "line 399 " + QString(40, u'x'));
    EXPECT_EQ(sheet.Rows[400].value(0), QString::fromUtf8("Ωmega ").repeated(3000));
    EXPECT_EQ(sheet.Rows[401].value(0), QString("plain ").repeated(3000));
    // write_merge over rows 402–403 and columns 0–2 must fill all six cells with the one value.
    EXPECT_EQ(sheet.Rows[402], QStringList({"merged", "merged", "merged"}));
    EXPECT_EQ(sheet.Rows[403], QStringList({"merged", "merged", "merged"}));
    // 123456789012 must read in full, not in exponent notation, and the boolean reads as "TRUE".
    EXPECT_EQ(sheet.Rows[404], QStringList({"-1234.5", "123456789012", "TRUE"}));
}

// A number is read as the text its cell's format shows.
TEST(NumberFormats, Codes) {
    // Each case is a value, a format code and the exact expected text, including padding spaces.
    const struct {
        double value;
        const char* code;
        const char* text;
    } cases[] = {
        {1080000, "00000000", "01080000"},
        {1080000, "00\":\"00\":\"00\":\"00", "01:08:00:00"},
        {1001000, "00\\:00\\:00\\:00", "01:00:10:00"},
        {12345678901, "00\":\"00", "123456789:01"}, // more digits than places: the first takes them
        {7, "0.00", "7.00"},
        {3, "000", "003"},
        {0.5, "#.##", ".5"},
        {2.5, "0.0?", "2.5 "},
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {1234567, "#,##0,", "1,235"},
        {-5, "0;(0)", "(5)"},
        {0, "0;-0;\"none\"", "none"},
        {-2, "0;;", ""},
        {0.25, "0%", "25%"},
        {12345, "0.00E+00", "1.23E+04"},
        {9.996, "0.00E+00", "1.00E+01"},
        {0.00012, "0.0E+0", "1.2E-4"},
        {12345, "##0.0E+0", "12.3E+3"},
        {5, "\"Cue \"0", "Cue 5"},
        {5, "[Red]0.0_)", "5.0 "},
        {5, "[$€-407] 0", "€ 5"},
        {150, "[>=100]\"big\";0", "big"},
        {5, "[>=100]\"big\";0", "5"},
        {42, "@", "42"},
        {42, "General", "42"},
        {2.5, "", "2.5"},
        {12.5, "# ?/?", "12.5"},
        {0.0423611111, "hh:mm:ss", "01:01:00"},
        {1.0416782407407407, "[h]:mm:ss", "25:00:01"},
        {46005, "dd/mm/yyyy", "14/12/2025"},
        {46005.75, "m/d/yy h:mm AM/PM", "12/14/25 6:00 PM"},
        {0.5, "[Magenta]hh:mm", "12:00"},
        {-1, "hh:mm", "-1"},
        {1e300, "hh:mm", "1e+300"},
    };
    // The format code is printed on failure, so it is clear which case went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(S(FormatCellNumber(c.value, QString::fromUtf8(c.code), false)), c.text) << c.code;
    // With the 1904 base, serial 0 is 1 January 1904.
    EXPECT_EQ(FormatCellNumber(0, "d/m/yyyy", true), "1/1/1904");
    // A 300-character code is not applied: the number falls back to its plain text "5".
    EXPECT_EQ(FormatCellNumber(5, QString(300, u'0'), false), "5"); // longer than Excel allows
    // Built-in format 14 is "mm-dd-yy", the one the xlsx test's "12-14-25" relies on. Unknown
    // numbers such as 200 give an empty code.
    EXPECT_EQ(BuiltinNumberFormat(14), "mm-dd-yy");
    EXPECT_EQ(BuiltinNumberFormat(200), "");
}

// The same cells in an .xlsx written by openpyxl and an .xls written by xlwt read the same,
// and timecodes kept as formatted numbers load as the timecodes shown.
TEST_F(SheetReaders, FormattedNumbersReadTheSameInXlsxAndXls) {
    // Each row is written with the same values and format codes to both file types. Tuples carry a
    // value and its format; None leaves the cell unwritten.
    const QString python = PythonWith("xlwt, openpyxl");
    if (python.isEmpty()) GTEST_SKIP() << "python3-xlwt or python3-openpyxl is not installed";
    const QString error = RunPython(python, R"(import sys, xlwt, openpyxl
rows = [("Character", "Amount", "TC In", "TC Out", "Priority", "Day"),
        ("Bob", 42, (1080000, '00":"00":"00":"00'), (1080210, "00000000"), (2, "0"), (46005, "dd/mm/yyyy")),
        ("Ann", (-1234.5, "#,##0.00"), (0.0423611111, "hh:mm:ss"), None, (7, "0"), (7, "0.00"))]
xl = openpyxl.Workbook()
ws = xl.active
old = xlwt.Workbook()
os = old.add_sheet("Cues")
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is None:
            continue
        value, fmt = v if isinstance(v, tuple) else (v, None)
        cell = ws.cell(row=r + 1, column=c + 1, value=value)
        if fmt:
            cell.number_format = fmt
            os.write(r, c, value, xlwt.easyxf(num_format_str=fmt))
        else:
            os.write(r, c, value)
xl.save(sys.argv[1])
old.save(sys.argv[2])
)",
                                    {Path("cues.xlsx"), Path("cues.xls")});
    // If the script fails, the test stops here and its error output is printed.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Worked values: 1080000 with '00":"00":"00":"00' shows as "01:08:00:00", 1080210 with
    // "00000000" as "01080210", and 0.0423611111 days with hh:mm:ss as "01:01:00" (1 hour 1
    // minute). The skipped cell reads as "".
    const QList<QStringList> expected = {{"Character", "Amount", "TC In", "TC Out", "Priority", "Day"},
                                         {"Bob", "42", "01:08:00:00", "01080210", "2", "14/12/2025"},
                                         {"Ann", "-1,234.50", "01:01:00", "", "7", "7.00"}};
    // Keeps the loads that follow from using the normal preferences.
    TTempPrefs prefs;
    for (const char* name : {"cues.xlsx", "cues.xls"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadSheetFile(Path(name)).Rows, expected);
        TPTSessionData session;
        // mid(4) cuts "cues" off the name, so the extension passed is ".xlsx" or ".xls". A result
        // of 1 means the file loaded.
        ASSERT_EQ(LoadFile(session, Path(name), QString(name).mid(4)), 1);
        EXPECT_TRUE(session.Problems.isEmpty());
        ASSERT_EQ(session.TrackCount(), 2);
        EXPECT_EQ(session.Tracks[0].Clips[0].StartTC, "01:08:00:00");
        // The eight-digit "01080210" is read as a timecode, 01:08:02:10.
        EXPECT_EQ(session.Tracks[0].Clips[0].EndTC, "01:08:02:10");
        EXPECT_EQ(session.Tracks[0].Clips[0].Priority, 2);
        // "01:01:00", which has no frames, loads as 01:01:00:00.
        EXPECT_EQ(session.Tracks[1].Clips[0].StartTC, "01:01:00:00");
    }
}

// One delimited-text case: a test name, the raw file bytes and the rows expected back.
struct TTextCase {
    const char* name;
    QByteArray bytes;
    QList<QStringList> rows;
};

class DelimitedText : public ::testing::TestWithParam<TTextCase> {};

// ReadDelimitedText gets no separator or encoding, so each case also checks that they are detected
// from the bytes alone.
TEST_P(DelimitedText, Rows) {
    const TSheet sheet = ReadDelimitedText(GetParam().bytes);
    EXPECT_EQ(sheet.Rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelimitedText,
    ::testing::Values(
        TTextCase{"comma", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        TTextCase{"semicolon", "a;b,c;d\r\n1;2\r\n", {{"a", "b,c", "d"}, {"1", "2"}}},
        TTextCase{"tab", "a\tb;c\n1\t2", {{"a", "b;c"}, {"1", "2"}}},
        TTextCase{"quotes",
                  "\"a, \"\"b\"\"\",\"line\nbreak\",\nx,\"\",y\n",
                  {{"a, \"b\"", "line\nbreak", ""}, {"x", "", "y"}}},
        TTextCase{"bom", "\xEF\xBB\xBFName,In\n", {{"Name", "In"}}},
        TTextCase{"utf8", "H\xC3\xA9l\xC3\xA8ne,1\n", {{QString::fromUtf8("Hélène"), "1"}}},
        TTextCase{"windows1252", "H\xE9l\xE8ne \x93hi\x94,1\n", {{QString::fromUtf8("Hélène “hi”"), "1"}}},
        TTextCase{"utf16",
                  QByteArray("\xFF\xFE"
                             "a\0\t\0b\0\n\0",
                             10),
                  {{"a", "b"}}},
        TTextCase{"blank lines", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        // A line break inside quotes is one, whatever the file's line ends.
        TTextCase{
            "crlfInQuotes", "a,\"line\r\nbreak\"\r\nb,\"x\ry\"\r\n", {{"a", "line\nbreak"}, {"b", "x\ny"}}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the one name with a space
        // is given without it.
        return std::string(info.param.name) == "blank lines" ? "blanklines" : info.param.name;
    });

// ---- bad files: result 2, the reason, and the open session untouched ----

struct TBadCase {
    // Names the test case and gives its extension, which is passed on as the file's type.
    const char* name;
    const char* extension;
    // A function rather than bytes, so each bad file is built only when its test runs.
    std::function<QByteArray()> bytes;
    // A piece of text that the refusal reason must contain.
    const char* reason;
};

// One inline-string cell "In" in a workbook that is otherwise valid. It is the base for the
// truncated and misnamed cases.
QByteArray GoodXlsx() {
    return MinimalXlsx(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>In</t></is></c></row></sheetData>");
}

class BadSheets : public ::testing::TestWithParam<TBadCase> {
  protected:
    TTempPrefs prefs;
};

// A good CSV is loaded first, so the test can show that a refused file leaves the session as it
// was.
TEST_P(BadSheets, RefusedWithTheCauseAndTheSessionKept) {
    const TBadCase& c = GetParam();
    TPTSessionData session;
    ASSERT_EQ(
        LoadFile(session, WriteFile(prefs.Dir(), "good.csv", "Character,In\nBob,01:00:00:00\n"), ".csv"), 1);
    // The bad file gets the case's extension, so the reader is chosen by name, not by content.
    const QString path = WriteFile(prefs.Dir(), QString("bad") + c.extension, c.bytes());
    QString reason;
    // No host is passed, and a result of 2 means refused; the reason is written into the string.
    EXPECT_EQ(LoadFile(session, path, c.extension, nullptr, &reason), 2);
    EXPECT_THAT(S(reason), HasSubstr(c.reason));
    ASSERT_EQ(session.TrackCount(), 1);
    EXPECT_EQ(session.Tracks[0].Character, "Bob");
    // The session still points at the earlier file, not at the refused one.
    EXPECT_THAT(S(session.Info.Path), HasSubstr("good.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSheets,
    ::testing::Values(
        TBadCase{"NotZip", ".xlsx", [] { return QByteArray("Character,In\n"); }, "not a zip archive"},
        TBadCase{"Truncated", ".xlsx", [] { return GoodXlsx().left(GoodXlsx().size() / 2); },
                 "damaged or truncated"},
        TBadCase{"Encrypted", ".xlsx",
                 [] {
                     QByteArray b("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
                     b += QByteArray(512, '\0') +
                          QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
                     return b;
                 },
                 "encrypted"},
        TBadCase{"ZipBomb", ".xlsx",
                 [] {
                     // A single part one byte over MaxXlsxPartBytes; the expected reason puts that
                     // limit at 128 MB.
                     return ZipParts({{"xl/worksheets/sheet1.xml", QByteArray(MaxXlsxPartBytes + 1, ' ')}});
                 },
                 "unpacks to more than 128 MB"},
        TBadCase{"MillionRows", ".xlsx",
                 [] {
                     // The row number alone, 1000000, is over the row limit, though the sheet has
                     // only one cell.
                     return MinimalXlsx(
                         "<sheetData><row r=\"1000000\"><c r=\"A1000000\"><v>1</v></c></row></sheetData>");
                 },
                 "more than 250000 rows"},
        TBadCase{"TooManyCsvRows", ".csv", [] { return QByteArray(MaxSheetRows + 1, '\n'); },
                 "more than 250000 rows"},
        TBadCase{"WideRow", ".xlsx",
                 [] {
                     // XFD is column 16384, the last a spreadsheet column can have; the reason
                     // names that column.
                     return MinimalXlsx(
                         "<sheetData><row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row></sheetData>");
                 },
                 "column 16384"},
        TBadCase{"HugeMerges", ".xlsx",
                 [] {
                     // Five thousand small rows, plus two merges of A1:AMJ5000. AMJ is column 1024
                     // (1×676 + 13×26 + 10), so each merge covers 1024 × 5000 = 5,120,000 cells,
                     // already over the 4000000 the reason names.
                     QByteArray rows, merges;
                     for (int r = 1; r <= 5000; ++r)
                         rows += QString("<row r=\"%1\"><c r=\"A%1\"><v>1</v></c></row>").arg(r).toUtf8();
                     for (int m = 0; m < 2; ++m)
                         merges += "<mergeCell ref=\"A1:AMJ5000\"/>";
                     return MinimalXlsx("<sheetData>" + rows + "</sheetData><mergeCells>" + merges +
                                        "</mergeCells>");
                 },
                 "merged ranges cover more than 4000000 cells"},
        TBadCase{
            "BadSharedIndex", ".xlsx",
            [] { return MinimalXlsx("<sheetData><row><c t=\"s\"><v>5</v></c></row></sheetData>", "<si/>"); },
            "shared string 5"},
        TBadCase{"BadXml", ".xlsx", [] { return MinimalXlsx("<sheetData><row>"); }, "not well-formed XML"},
        TBadCase{"EmptyCsv", ".csv", [] { return QByteArray("\n\n"); }, "the sheet is empty"},
        TBadCase{"NoSheet", ".xlsx",
                 [] {
                     // A valid archive with a content-types part but no worksheet part.
                     return ZipParts({{"[Content_Types].xml", "<Types/>"}});
                 },
                 "no worksheet"},
        TBadCase{"XlsGarbage", ".xls", [] { return QByteArray(4096, 'x'); }, "not an Excel 97-2003 workbook"},
        TBadCase{"XlsTruncated", ".xls", [] { return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8); },
                 "truncated"},
        TBadCase{"XlsStreamCutShort", ".xls",
                 [] { return CompoundFile("Workbook", BiffWorkbook({}, {})).left(2000); }, "truncated"},
        TBadCase{"XlsEncrypted", ".xls",
                 [] { return CompoundFile("Workbook", BiffWorkbook(BiffRecord(0x002F, Le16(1)), {})); },
                 "encrypted"},
        TBadCase{"XlsExcel95", ".xls", [] { return CompoundFile("Book", BiffWorkbook({}, {}, 0x0500)); },
                 "Excel 5.0/95"},
        TBadCase{"XlsBadSharedIndex", ".xls",
                 [] {
                     // A cell refers to shared string 3 while the globals hold no strings.
                     return CompoundFile(
                         "Workbook",
                         BiffWorkbook({}, BiffRecord(0x00FD, Le16(0) + Le16(0) + Le16(0) + Le32(3))));
                 },
                 "shared string 3"},
        TBadCase{"XlsxNamedXls", ".xls", [] { return GoodXlsx(); }, "rename it to .xlsx"},
        // Not text: NUL bytes, bytes no candidate encoding has, control characters.
        TBadCase{"BinaryCsv", ".csv", [] { return QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16); },
                 "not text: byte 9 is a NUL byte"},
        TBadCase{"Utf16WithoutBom", ".tsv", [] { return QByteArray("I\0n\0\t\0B\0o\0b\0\n\0", 14); },
                 "UTF-16 text needs its byte-order mark"},
        TBadCase{"NeitherEncoding", ".csv", [] { return QByteArray("Name,In\n\x81\xFF,1\n"); },
                 "byte 9 (0x81) is neither UTF-8 nor Windows-1252"},
        TBadCase{"ControlCharacter", ".csv", [] { return QByteArray("Name,In\n\x01\x02,1\n"); },
                 "character 9 is the control character 0x01"}),
    [](const auto& info) { return info.param.name; });

// ---- column proposal ----

TEST(ColumnProposal, HeaderWords) {
    // A title is matched regardless of case ("ROLE", "ADD"), with notes in parentheses ignored
    // ("TC-In (29.97)"). It is matched as a whole phrase: "Character Code" is TAG even though it
    // starts with "Character", and "Inside" is not IN even though it starts with "In".
    const std::pair<const char*, TColumnType> cases[] = {
        {"Character", ctCharacter},
        {"ROLE", ctCharacter},
        {"Track/Character Name", ctCharacter},
        {"Actor", ctActor},
        {"Talent", ctActor},
        {"Actor Name", ctActor},
        {"Tag", ctTag},
        {"Code", ctTag},
        {"Character Code", ctTag},
        {"In", ctInTC},
        {"Start", ctInTC},
        {"TC In", ctInTC},
        {"TC-In (29.97)", ctInTC},
        {"Start Time", ctInTC},
        {"Out", ctOutTC},
        {"End", ctOutTC},
        {"TC Out", ctOutTC},
        {"End Time", ctOutTC},
        {"Dialogue", ctText},
        {"Line", ctText},
        {"Text", ctText},
        {"Dialogue (English)", ctText},
        {"Note", ctNotes},
        {"Comments", ctNotes},
        {"Cue Number", ctCue},
        {"Cue", ctCue},
        {"Priority", ctPriority},
        {"ADD", ctAdd},
        {"TBW", ctTBW},
        {"Flag", ctFlag},
        {"Reason(s)", ctReasons},
        {"Reasons", ctReasons},
        {"Scene", ctScene},
        {"Duration", ctNone},
        {"", ctNone},
        {"Inside", ctNone},
    };
    // The title is printed on failure, so the failing case is easy to find.
    for (const auto& [title, type] : cases)
        EXPECT_EQ(ProposeColumnType(title), type) << title;
}

TEST(ColumnProposal, TypeNamesAndRates) {
    // The first entry is the heading of the type column, not a type; the type names follow in the
    // order of the enum values.
    EXPECT_EQ(ExcelColumnTypeNames(),
              QStringList({"Column Type", "CHARACTER", "ACTOR", "TAG", "IN-TC", "OUT-TC", "TEXT", "NOTES",
                           "CUE", "PRIORITY", "ADD", "TBW", "FLAG", "REASONS", "SCENE"}));
    // Names are matched regardless of case; "-" means no type, and a name without its hyphen is
    // not accepted.
    EXPECT_EQ(ColumnTypeFromName("reasons"), ctReasons);
    EXPECT_EQ(ColumnTypeFromName("-"), ctNone);
    EXPECT_EQ(ColumnTypeFromName("in-tc"), ctInTC);
    EXPECT_EQ(ColumnTypeFromName("INTC"), std::nullopt);
    // A rate can be found by a short name or by its full name. An unknown rate gives -1, so
    // callers must check for it before indexing ExcelFrameRates().
    EXPECT_EQ(FindExcelRate("29.97df"), FindExcelRate("29.97 Drop Frame"));
    EXPECT_TRUE(ExcelFrameRates().at(FindExcelRate("30df")).DropFrame);
    EXPECT_EQ(FindExcelRate("60"), -1);
}

// The header row is found below heading lines. The heading gives the rate and the start timecode,
// and a second column titled "Character" is left as NONE, because each type goes to one column.
TEST(ColumnProposal, HeaderRowAfterHeadingsOneColumnPerType) {
    TSheet sheet;
    sheet.Rows = {{"Title: Night Run"},
                  {"Start Timecode:", "00:59:58:00"},
                  {"Timecode Format:", "30 Frame"},
                  {},
                  {"Character", "In", "Out", "Line", "Notes", "Character"},
                  {"Bob", "01:00:00:00", "01:00:01:00", "Hi"}};
    sheet.ColumnCount = 6;
    const TColumnMapping m = ProposeMapping(sheet);
    // Index 4 counts from 0, so the four rows above it (title, start, format and a blank line) are
    // heading lines.
    EXPECT_EQ(m.HeaderRow, 4);
    EXPECT_THAT(m.Types, ElementsAre(ctCharacter, ctInTC, ctOutTC, ctText, ctNotes, ctNone));
    EXPECT_EQ(ExcelFrameRates().at(m.RateIndex).Name, "30 Frame");
    EXPECT_EQ(m.StartTC, "00:59:58:00");
    // An empty text means the mapping can be used as it is.
    EXPECT_EQ(MappingProblem(m), "");
}

// Expected rate name and start timecode for a list of IN timecodes under a "TC In" header.
struct TRateCase {
    QStringList starts;
    const char* rate;
    const char* start;
};

// With no heading, the rate and start come from the IN cells. The highest frame sets the rate (23
// gives 24 Frame, 24 gives 25 Frame, 29 gives 29.97 Frame) and ";" means drop frame. The start is
// the earliest IN's hour, so the second case starts at 09:00:00:00, from 09:59:00:00, not from the
// first row.
TEST(ColumnProposal, RateAndStartFromTheData) {
    const TRateCase cases[] = {
        {{"01:00:00:23", "01:00:02:10"}, "24 Frame", "01:00:00:00"},
        {{"10:00:00:24", "09:59:00:00"}, "25 Frame", "09:00:00:00"},
        {{"01:00:00:29"}, "29.97 Frame", "01:00:00:00"},
        {{"01:00:00;12"}, "29.97 Drop Frame", "01:00:00:00"},
        {{"not a timecode"}, "25 Frame", "00:00:00:00"},
    };
    for (const TRateCase& c : cases) {
        TSheet sheet;
        sheet.Rows.append(QStringList{"TC In", "Character"});
        for (const QString& s : c.starts)
            sheet.Rows.append(QStringList{s, "Bob"});
        sheet.ColumnCount = 2;
        // The mapping is proposed from the cells alone, each time on a new sheet.
        const TColumnMapping m = ProposeMapping(sheet);
        // The joined IN cells are printed on failure, to tell which case failed.
        EXPECT_EQ(ExcelFrameRates().at(m.RateIndex).Name, c.rate) << S(c.starts.join(' '));
        EXPECT_EQ(m.StartTC, c.start) << S(c.starts.join(' '));
    }
}

// MappingProblem checks a mapping made by hand, one problem at a time, and returns the first one
// it finds as text.
TEST(ColumnProposal, MappingProblems) {
    TColumnMapping m;
    m.Types = {ctCharacter, ctText};
    EXPECT_EQ(MappingProblem(m), "no column is IN-TC");
    m.Types = {ctInTC, ctText, ctText};
    EXPECT_EQ(MappingProblem(m), "more than one column is TEXT");
    m.Types = {ctInTC};
    m.StartTC = "soon";
    // An unreadable start is quoted in the message as it was given.
    EXPECT_THAT(S(MappingProblem(m)), HasSubstr("\"soon\""));
    m.StartTC = "24:00:00:00";
    EXPECT_EQ(MappingProblem(m),
              "the start timecode 24:00:00:00 has hour 24; a timecode's hours go from 00 to 23");
    m.StartTC = "01:01:00:00";
    m.RateIndex = FindExcelRate("29.97df");
    // In drop frame, frames 00 and 01 are skipped at each minute not divisible by ten, so
    // 01:01:00;00 does not exist. The message shows the start with ";" for the drop-frame rate.
    EXPECT_EQ(MappingProblem(m),
              "the start timecode 01:01:00:00: 01:01:00;00 does not exist in 29.97 drop frame");
}

// ReadCellTimecode takes the usual ways of typing a timecode. Spaces are trimmed, one-digit fields
// are padded, ";" and "." separate like ":", a two-digit subframe is dropped, eight bare digits
// are split into pairs and a missing frame field means 00. Hour 25 is accepted here; the hour
// range is checked only on load.
TEST(CellTimecode, Forms) {
    const std::pair<const char*, const char*> good[] = {
        {"01:00:10:05", "01:00:10:05"}, {" 1:0:10:5 ", "01:00:10:05"},  {"01:00:10;05", "01:00:10:05"},
        {"01:00:10.05", "01:00:10:05"}, {"01.00.10.05", "01:00:10:05"}, {"01:00:10:05.45", "01:00:10:05"},
        {"01001005", "01:00:10:05"},    {"01:00:10", "01:00:10:00"},    {"25:00:01", "25:00:01:00"},
    };
    for (const auto& [text, tc] : good) {
        const auto r = ReadCellTimecode(text);
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(TimecodeToText(*r), tc) << text;
    }
    // Refused: too few or too many fields, minute 60, second 61, seven bare digits, a letter,
    // three-digit frames or hours, three-digit subframes, an empty field and a full-width digit.
    for (const char* text :
         {"", "01:00", "1:00:10:05:06", "01:60:00:00", "01:00:61:00", "0100100", "x1:00:00:00",
          "01:00:10:005", "01:00:10:05.456", "01::10:05", "011:00:10:05", "１:00:00:00"})
        EXPECT_FALSE(ReadCellTimecode(text)) << text;
    // CellName takes a zero-based row and column: row 11, column 4 is E12, and column 27 is AB.
    EXPECT_EQ(CellName(0, 0), "A1");
    EXPECT_EQ(CellName(11, 4), "E12");
    EXPECT_EQ(CellName(0, 27), "AB1");
}

// ---- conversion and load ----

class SheetLoad : public ::testing::Test {
  protected:
    // One session serves the whole test. Each load writes list.csv again and loads it into this
    // same session.
    TTempPrefs prefs;
    TPTSessionData session;

    // Returns LoadFile's result: 1 loaded, 2 refused, 0 cancelled by the host.
    uint8_t LoadCsv(const QByteArray& text, TLoadHost* host = nullptr) {
        return LoadFile(session, WriteFile(prefs.Dir(), "list.csv", text), ".csv", host);
    }
    // Returns the first track with that character. If there is none, it records a failure and
    // returns an empty static track, so the test goes on instead of crashing.
    const TTrackData& Track(const QString& character) {
        for (const auto& t : session.Tracks)
            if (t.Character == character) return t;
        ADD_FAILURE() << "no track " << S(character);
        static TTrackData none;
        return none;
    }
    QStringList Characters() const {
        QStringList out;
        for (const auto& t : session.Tracks)
            out << t.Character;
        return out;
    }
};

// The unnamed row goes last even though its timecode is the latest of all rows.
TEST_F(SheetLoad, RowsBecomeCuesOnTheirCharactersTrack) {
    ASSERT_EQ(LoadCsv("Character,Actor,Tag,TC In,TC Out,Dialogue,Notes\n"
                      "Bob,Al Smith,BB,01:00:20:00,01:00:22:12,Second line,\n"
                      "Ann [young],,AN,01:00:05:00,,Hello there [TBW],soft {very}\n"
                      "Bob,Al Smith,BB,01:00:10:00,01:00:11:00,\"Where, were you\",quiet\n"
                      ",,,01:00:30:00,01:00:31:00,Nobody's,\n"),
              1);
    session.NumberAllCues();
    // Track order follows the first row of each character. "[young]" becomes "(young)", because
    // square brackets are markup in a track name.
    EXPECT_EQ(Characters(), QStringList({"Bob", "Ann (young)", "list"}));
    const TTrackData& bob = Track("Bob");
    // The track name is built as character, then the tag in brackets, then the actor in braces.
    EXPECT_EQ(bob.Name, "Bob [BB] {Al Smith}");
    EXPECT_EQ(bob.Tag, "BB");
    EXPECT_EQ(bob.Actor, "Al Smith");
    EXPECT_TRUE(bob.IsADRTrack);
    ASSERT_EQ(bob.Clips.size(), 2);
    // Timecode order on the track, numbered as any session.
    EXPECT_EQ(bob.Clips[0].StartTC, "01:00:10:00");
    EXPECT_EQ(bob.Clips[0].EndTC, "01:00:11:00");
    EXPECT_EQ(bob.Clips[0].DurationTC, "00:00:01:00");
    EXPECT_EQ(bob.Clips[0].Name, "Where, were you");
    EXPECT_EQ(bob.Clips[0].Note, "quiet");
    EXPECT_EQ(bob.Clips[0].CueNumber, "BB001");
    EXPECT_EQ(bob.Clips[1].StartTC, "01:00:20:00");
    // 01:00:22:12 minus 01:00:20:00 gives 00:00:02:12.
    EXPECT_EQ(bob.Clips[1].DurationTC, "00:00:02:12");
    EXPECT_EQ(bob.Clips[1].CueNumber, "BB002");
    // Markup in the text is read as markup; a missing OUT-TC gives a cue of no length.
    const TTrackData& ann = Track("Ann (young)");
    ASSERT_EQ(ann.Clips.size(), 1);
    EXPECT_TRUE(ann.Clips[0].TBW);
    EXPECT_EQ(ann.TBWCount, 1);
    // "[TBW]" sets the flag and is taken out of the text, which keeps its trailing space; braces
    // in the note become parentheses.
    EXPECT_EQ(ann.Clips[0].Name, "Hello there ");
    EXPECT_EQ(ann.Clips[0].Note, "soft (very)");
    EXPECT_EQ(ann.Clips[0].EndTC, "01:00:05:00");
    EXPECT_EQ(ann.Clips[0].DurationTC, "00:00:00:00");
    // A row without a character goes to the track named after the file; it is still an ADR track.
    EXPECT_TRUE(Track("list").IsADRTrack);
    EXPECT_EQ(Track("list").Tag, "");
    EXPECT_EQ(session.Info.SessionName, "list");
    // With no heading, the highest frame, 12, gives 24 Frame, and the earliest IN, 01:00:05:00,
    // gives the start 01:00:00:00.
    EXPECT_EQ(session.Info.TCFormat, "24 Frame");
    EXPECT_EQ(session.Info.StartTC, "01:00:00:00");
    EXPECT_TRUE(session.Problems.isEmpty());
}

// Rows count from 1 including the heading line, so the first cue row is row 3. Each problem names
// the row, the column type and the cell.
TEST_F(SheetLoad, UnreadableTimecodesBecomeProblemLines) {
    ASSERT_EQ(LoadCsv("Timecode Format:,25 Frame\n"
                      "Character,TC In,TC Out,Dialogue\n"
                      "Bob,01:00:10:00,01:00:09:00,Backwards\n"
                      "Bob,01:00:1O:00,,Letter O\n"
                      "Bob,01:00:12:27,,Frame too high\n"
                      "Bob,01:00:13:00,soon,Bad out\n"
                      "Bob,,,No start\n"
                      "Bob,TC In,,\n"
                      ",,,\n"),
              1);
    // Seven data rows give five problems. The repeated title row and the empty row give none.
    ASSERT_EQ(session.Problems.size(), 5);
    auto expect = [&](int i, int row, const char* text, const char* cell) {
        EXPECT_EQ(session.Problems[i].LineNumber, row);
        // The character's tag is empty, so the track name has empty brackets.
        EXPECT_EQ(session.Problems[i].TrackName, "Bob []");
        EXPECT_EQ(S(session.Problems[i].ErrorText), text);
        // LineText is the offending cell; when the IN cell is empty, it is the row's text instead.
        EXPECT_EQ(S(session.Problems[i].LineText), cell);
    };
    expect(0, 3, "row 3: OUT-TC cell C3 is before the IN-TC; the cue has no length", "01:00:09:00");
    expect(1, 4, "row 4: IN-TC cell B4 is not a timecode", "01:00:1O:00");
    // Frames run 00 to 24 at 25 frames, so 27 is refused and the row gives no cue.
    expect(2, 5, "row 5: IN-TC cell B5 has frame 27, beyond the 25 frames of 25 Frame", "01:00:12:27");
    expect(3, 6, "row 6: OUT-TC cell C6 is not a timecode; the cue has no length", "soon");
    // A row with no IN-TC gives no cue, only this problem.
    expect(4, 7, "row 7 has no IN-TC (cell B7 is empty)", "No start");
    // The rows with a readable IN-TC are cues; the repeated title row and the empty row are not.
    ASSERT_EQ(session.TrackCount(), 1);
    EXPECT_EQ(session.Tracks[0].Clips.size(), 2);
    // Only rows 3 and 6 keep their cues. The backwards OUT of row 3 was dropped, so its end equals
    // its start.
    EXPECT_EQ(session.Tracks[0].Clips[0].EndTC, "01:00:10:00");
}

// The typed columns fill the fields markup tags give, so numbering, counts and exports treat
// the cues as any other; marker rows of our own lists become the session's markers.
TEST_F(SheetLoad, TypedColumnsFillTheCueFieldsAndMarkerRowsBecomeMarkers) {
    // Every typed column is present. The last two rows are markers: one on a track named for
    // markers, and one on a character's row, with "Marker:" cue numbers.
    ASSERT_EQ(LoadCsv("Character,Tag,In,Out,Text,Notes,Cue Number,Priority,ADD,TBW,Flag,Reason(s),Scene\n"
                      "Bob,BB,01:00:10:00,01:00:11:00,Wait ] for [ me,quiet,BB012,2,Y,,check sync,"
                      "\"plane overhead, Clarity, Noise\",12A\n"
                      "Bob,BB,01:00:20:00,,Two,,7,,N,x,,\"R3, r20\",\n"
                      "Bob,BB,01:00:30:00,,Three,,,P,no,TRUE,,\"Noise, wind\",\n"
                      "MARKERS TRACK,,01:00:00:00,,FFOA,,Marker:1,,,,,,\n"
                      "Ann,,01:00:05:00,,Reel change,at the cut,Marker:7,,,,,,\n"),
              1);
    session.NumberAllCues();
    // Ann's only row is a marker row, so Ann gets no track; the markers are kept on the MARKERS
    // track.
    EXPECT_EQ(Characters(), QStringList({"MARKERS", "Bob"}));
    ASSERT_EQ(session.Markers.size(), 2);
    EXPECT_EQ(session.Markers[0].Number, 1);
    EXPECT_EQ(session.Markers[0].Location, "01:00:00:00");
    EXPECT_EQ(session.Markers[0].Name, "FFOA");
    // The marker's number comes from the digits after "Marker:", and its comments come from the
    // row's NOTES cell.
    EXPECT_EQ(session.Markers[1].Number, 7);
    EXPECT_EQ(session.Markers[1].Name, "Reel change");
    EXPECT_EQ(session.Markers[1].Comments, "at the cut");
    // A marker row is also kept as a clip that holds its "Marker:" cue number.
    EXPECT_EQ(session.Tracks[0].Clips[1].CueNumber, "Marker:7");

    const TTrackData& bob = Track("Bob");
    // Three cue rows for Bob, in timecode order.
    ASSERT_EQ(bob.Clips.size(), 3);
    struct TExpected {
        const char* name;
        const char* cue;
        int16_t priority;
        bool add, tbw;
        const char* flag;
        const char* customReason;
        QList<int> reasons;
        const char* scene;
    } expected[] = {
        {"Wait ] for [ me", "BB012", 2, true, false, "check sync", "plane overhead", {1, 2}, "12A"},
        {"Two", "BB7", 0, false, true, "", "", {3, 20}, ""},
        {"Three", "BB001", 0, false, true, "", "Noise, wind", {}, ""},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TClipData& c = bob.Clips[i];
        const TExpected& e = expected[i];
        EXPECT_EQ(S(c.Name), e.name);
        EXPECT_EQ(S(c.CueNumber), e.cue);
        EXPECT_EQ(c.Priority, e.priority);
        EXPECT_EQ(c.Add, e.add);
        EXPECT_EQ(c.TBW, e.tbw);
        EXPECT_EQ(S(c.Flag), e.flag);
        EXPECT_EQ(S(c.CustomReason), e.customReason);
        // Reasons are indexed from 1 to ReasonCount. Each one is checked, so an unexpected reason
        // also fails.
        for (int n = 1; n <= ReasonCount; ++n)
            EXPECT_EQ(c.Reasons[n], e.reasons.contains(n)) << n;
        EXPECT_EQ(S(c.Scene), e.scene);
        // A cue is scene-tagged exactly when its expected scene text is not empty.
        EXPECT_EQ(c.SceneTagged, *e.scene != 0);
    }
    EXPECT_EQ(bob.Clips[0].Note, "quiet");
    // "BB012" is stored as the custom cue "012", with the character's tag taken off. The bare "7"
    // becomes "BB7", and the cue with no number is numbered BB001.
    EXPECT_EQ(bob.Clips[0].CustomCue, "012"); // numbering puts the tag before it again
    // Only the first row's "Y" counts as ADD; "N" and "no" do not. TBW is set by "x" and by
    // "TRUE".
    EXPECT_EQ(bob.AddCount, 1);
    EXPECT_EQ(bob.TBWCount, 2);
    EXPECT_EQ(bob.FlagsCount, 1);
    ASSERT_EQ(session.Problems.size(), 1);
    EXPECT_EQ(S(session.Problems[0].ErrorText),
              "row 4: PRIORITY cell H4 is not a whole number; the cue has no priority");
    EXPECT_EQ(session.Problems[0].LineText, "P");
}

// Rows of a character list take their character, tag and actor from the section heads above
// them, and the heading's production information reaches the session.
TEST_F(SheetLoad, SectionHeadsAndHeadingOfOurOwnLists) {
    // A "Name:\tvalue" head sits in one cell, because the comma is the separator. It sets the
    // character, tag and actor of the rows that follow, up to the next head. "Title:" and
    // "Episode:" lines go to the session's information.
    ASSERT_EQ(LoadCsv("Title: Night Run\n"
                      "Episode: 101\n"
                      "Start Timecode:,00:59:58:00\n"
                      "Timecode Format:,25 Frame\n"
                      "\n"
                      "Character Name:\tHélène\n"
                      "Character Code:\tHD\n"
                      "Actor Name:\tMarie\n"
                      "Cue Number,Start Time,End Time,Text\n"
                      "HD001,01:00:01:00,01:00:02:00,One\n"
                      "Track Name:\tNarrator\n"
                      "Comments:\tread slowly\n"
                      "Cue Number,Start Time,End Time,Text\n"
                      "Narrator001,01:00:03:00,01:00:04:00,Two\n"),
              1);
    EXPECT_EQ(session.Info.Title, "Night Run");
    EXPECT_EQ(session.Info.Episode, "101");
    EXPECT_EQ(session.Info.StartTC, "00:59:58:00");
    // Two section heads give two tracks, though each section repeats the header row.
    ASSERT_EQ(session.TrackCount(), 2);
    EXPECT_EQ(session.Tracks[0].Name, "Hélène [HD] {Marie}");
    EXPECT_EQ(session.Tracks[1].Character, "Narrator");
    // A "Track Name:" head without a code gives an empty tag, yet the cue keeps its given number.
    EXPECT_EQ(session.Tracks[1].Tag, "");
    session.NumberAllCues();
    EXPECT_EQ(session.Tracks[0].Clips[0].CueNumber, "HD001");
    EXPECT_EQ(session.Tracks[1].Clips[0].CueNumber, "Narrator001");
    EXPECT_TRUE(session.Problems.isEmpty());
}

// Drop-frame lists keep ";" before the frames as a session-info export does; labels that
// drop frame skips and hours from 24 are problem lines naming the row and the cell.
TEST_F(SheetLoad, TimecodesAtTheirRate) {
    const struct {
        const char* format;
        const char* in;
        const char* out;
        const char* start; // of the cue, or the problem line
        const char* end;
        const char* duration;
    } cases[] = {
        {"29.97 Drop Frame", "01:00:10;00", "01:00:12;15", "01:00:10;00", "01:00:12;15", "00:00:02;15"},
        {"29.97 Drop Frame", "01:00:59:29", "01:01:00:02", "01:00:59;29", "01:01:00;02", "00:00:00;01"},
        {"29.97 Drop Frame", "01:10:00;00", "", "01:10:00;00", "01:10:00;00", "00:00:00;00"},
        {"29.97 Drop Frame", "01:01:00;00", "",
         "row 4: IN-TC cell B4: 01:01:00;00 does not exist in 29.97 drop frame"},
        {"29.97 Drop Frame", "01:00:10;00", "01:02:00;01",
         "row 4: OUT-TC cell C4: 01:02:00;01 does not exist in 29.97 drop frame; the cue has no length"},
        {"30 Drop Frame", "00:01:00;01", "",
         "row 4: IN-TC cell B4: 00:01:00;01 does not exist in 30 drop frame"},
        {"29.97 Frame", "01:01:00:00", "", "01:01:00:00", "01:01:00:00", "00:00:00:00"},
        {"25 Frame", "23:59:59:24", "", "23:59:59:24", "23:59:59:24", "00:00:00:00"},
        {"25 Frame", "24:00:00:00", "",
         "row 4: IN-TC cell B4 has hour 24; a timecode's hours go from 00 to 23"},
        {"25 Frame", "25:00:00:00", "",
         "row 4: IN-TC cell B4 has hour 25; a timecode's hours go from 00 to 23"},
        {"25 Frame", "01:00:00:00", "24:00:00:00",
         "row 4: OUT-TC cell C4 has hour 24; a timecode's hours go from 00 to 23; the cue has no length"},
    };
    // The trace names the format and the two cells, since the same session is reloaded for each
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.in + " " + c.out);
        ASSERT_EQ(
            LoadCsv(QString("Timecode Format:,%1\nStart Timecode:,00:59:58:00\nCharacter,In,Out\nBob,%2,%3\n")
                        .arg(c.format, c.in, c.out)
                        .toUtf8()),
            1);
        // Drop-frame rates show ";" before the frames, the start timecode too.
        const bool drop = QString(c.format).contains("Drop");
        EXPECT_EQ(session.Info.StartTC, drop ? "00:59:58;00" : "00:59:58:00");
        // The problem cases leave end null.
        if (!c.end) {
            ASSERT_EQ(session.Problems.size(), 1);
            EXPECT_EQ(S(session.Problems[0].ErrorText), c.start);
            continue;
        }
        EXPECT_TRUE(session.Problems.isEmpty());
        ASSERT_EQ(session.TrackCount(), 1);
        const TClipData& clip = session.Tracks[0].Clips[0];
        EXPECT_EQ(S(clip.StartTC), c.start);
        EXPECT_EQ(S(clip.EndTC), c.end);
        EXPECT_EQ(S(clip.DurationTC), c.duration);
    }
}

// The same drop-frame cue from a session-info export and from a list: the same texts.
TEST_F(SheetLoad, DropFrameAsInASessionInfoExport) {
    QByteArray info =
        "SESSION NAME:\tDF\nSAMPLE RATE:\t48000.000000\nBIT DEPTH:\t24-bit\n"
        "SESSION START TIMECODE:\t00:59:58;00\nTIMECODE FORMAT:\t29.97 Drop Frame\n"
        "# OF AUDIO TRACKS:\t1\n# OF AUDIO CLIPS:\t1\n# OF AUDIO FILES:\t0\n\n\n"
        "T R A C K  L I S T I N G\nTRACK NAME:\tBob [BB]\nCOMMENTS:\t\nUSER DELAY:\t0 Samples\n"
        "STATE: \nCHANNEL \tEVENT   \tCLIP NAME\tSTART TIME    \tEND TIME      \tDURATION      \tSTATE\n"
        "1\t1\tHi\t   01:00:10;00\t   01:00:12;15\t   00:00:02;15\tUnmuted\n\n\n";
    TPTSessionData fromText;
    ASSERT_EQ(LoadFile(fromText, WriteFile(prefs.Dir(), "df.txt", info), ".txt"), 1);
    ASSERT_EQ(
        LoadCsv(
            "Start Timecode:,00:59:58;00\nCharacter,Tag,In,Out,Text\nBob,BB,01:00:10;00,01:00:12;15,Hi\n"),
        1);
    EXPECT_EQ(session.Info.TCFormat, fromText.Info.TCFormat);
    EXPECT_EQ(session.Info.StartTC, fromText.Info.StartTC);
    const TClipData& a = fromText.Tracks[0].Clips[0];
    const TClipData& b = session.Tracks[0].Clips[0];
    EXPECT_EQ(b.StartTC, a.StartTC);
    EXPECT_EQ(b.EndTC, a.EndTC);
    EXPECT_EQ(b.DurationTC, a.DurationTC);
}

// A line break in a cell is one blank of the cue's text, a CRLF too.
TEST_F(SheetLoad, LineBreaksInCells) {
    // Inside quotes, a CRLF and a lone LF each become one space.
    ASSERT_EQ(LoadCsv("Character,In,Text\r\nBob,01:00:00:00,\"one\r\ntwo\nthree\"\r\n"), 1);
    EXPECT_EQ(session.Tracks[0].Clips[0].Name, "one two three");
}

// By default, rows whose character, tag or actor differ go to separate tracks, with the trailing
// space of "BOB " trimmed. The preference keys tracks on the character alone, ignoring case and
// spaces.
TEST_F(SheetLoad, MergeExcelTrackKeysTracksOnTheCharacterAlone) {
    const QByteArray csv = "Character,Tag,Actor,In\n"
                           "Bob,,,01:00:01:00\n"
                           "BOB ,BB,Al,01:00:02:00\n"
                           "Bob,BX,Ed,01:00:03:00\n"
                           "Ann,AN,,01:00:04:00\n";
    ASSERT_EQ(LoadCsv(csv), 1);
    EXPECT_EQ(Characters(), QStringList({"Bob", "BOB", "Bob", "Ann"}));
    // Three "Bob" tracks give a clash count of two.
    EXPECT_EQ(session.Info.CharacterClashCount, 2);

    // The preference is set on the fixture's temporary preferences, so it ends with the test.
    prefs->MergeExceltrack.SetValue(true);
    ASSERT_EQ(LoadCsv(csv), 1);
    EXPECT_EQ(Characters(), QStringList({"Bob", "Ann"}));
    // The merged track keeps the first row's character and takes the tag and actor from the first
    // row that has them.
    EXPECT_EQ(session.Tracks[0].Name, "Bob [BB] {Al}");
    EXPECT_EQ(session.Tracks[0].Clips.size(), 3);
}

// A host that counts MapColumns calls and lets each test decide through map. Returning false
// cancels the load; progress calls are ignored.
class TMappingHost : public TLoadHost {
  public:
    std::function<bool(const TSheet&, TColumnMapping&)> map;
    int calls = 0;
    void ShowProgress(const QStringList&) override {}
    void CloseProgress() override {}
    bool MapColumns(const QString&, const TSheet& sheet, TColumnMapping& mapping) override {
        ++calls;
        return map(sheet, mapping);
    }
};

// The host gets the sheet and the proposal before anything is converted. Its answer decides
// between cancel (0), load (1) and refusal (2), and the session is kept unless the load succeeds.
TEST_F(SheetLoad, TheHostSeesTheSheetAndTheProposalAndDecides) {
    const QByteArray csv = "Who,When,What\nBob,01:00:01:00,Hi\n";
    ASSERT_EQ(LoadCsv("Character,In\nAnn,01:00:00:00\n"), 1);

    TMappingHost cancel;
    cancel.map = [](const TSheet& sheet, TColumnMapping& m) {
        EXPECT_EQ(sheet.Rows.size(), 2);
        // Who, When and What match no type, so no header row is proposed and every column is NONE.
        EXPECT_EQ(m.HeaderRow, -1); // no title names a type
        EXPECT_THAT(m.Types, ElementsAre(ctNone, ctNone, ctNone));
        return false;
    };
    EXPECT_EQ(LoadCsv(csv, &cancel), 0);
    EXPECT_EQ(cancel.calls, 1);
    EXPECT_EQ(Characters(), QStringList({"Ann"})); // untouched

    TMappingHost choose;
    choose.map = [](const TSheet&, TColumnMapping& m) {
        m.Types = {ctCharacter, ctInTC, ctText};
        m.HeaderRow = 0;
        // The host's choices are used as given: picking drop frame turns its start "00:59:58:00"
        // into "00:59:58;00".
        m.RateIndex = FindExcelRate("29.97df");
        m.StartTC = "00:59:58:00";
        return true;
    };
    ASSERT_EQ(LoadCsv(csv, &choose), 1);
    EXPECT_EQ(Characters(), QStringList({"Bob"}));
    EXPECT_EQ(session.Tracks[0].Clips[0].Name, "Hi");
    EXPECT_EQ(session.Info.TCFormat, "29.97 Drop Frame");
    EXPECT_TRUE(session.Info.DropFrame);
    EXPECT_EQ(session.Info.StartTC, "00:59:58;00");

    TMappingHost noInTC;
    noInTC.map = [](const TSheet&, TColumnMapping& m) {
        m.Types = {ctCharacter, ctNone, ctText};
        return true;
    };
    QString reason;
    // A mapping changed by the host is still checked, and an unusable one refuses the file with
    // the reason.
    EXPECT_EQ(LoadFile(session, WriteFile(prefs.Dir(), "list.csv", csv), ".csv", &noInTC, &reason), 2);
    EXPECT_EQ(reason, "the column types cannot be used: no column is IN-TC");
    EXPECT_EQ(Characters(), QStringList({"Bob"}));
}

// Every spreadsheet extension gets the same importer type.
TEST_F(SheetLoad, ExtensionsSelectTheSpreadsheetReader) {
    for (const char* ext : {".xlsx", ".xls", ".csv", ".tsv"})
        EXPECT_NE(dynamic_cast<TOrnEXCEL*>(CreateImporter(ext).get()), nullptr) << ext;
    // The extension is matched as given: upper case finds no importer, so callers must pass lower
    // case.
    EXPECT_EQ(CreateImporter(".XLSX"), nullptr);
}

// Row i gets hour 1 + i/3600, minute i/60 % 60 and second i % 60. Odd rows are Bob, even rows are
// Ann.
TEST_F(SheetLoad, FiveThousandRowWorkbook) {
    TSheetRows rows = {{QString("Character"), QString("In"), QString("Line")}};
    for (int i = 0; i < 5000; ++i)
        rows.append({QString(i % 2 ? "Bob" : "Ann"),
                     QString("%1:%2:%3:00")
                         .arg(1 + i / 3600, 2, 10, QChar('0'))
                         .arg(i / 60 % 60, 2, 10, QChar('0'))
                         .arg(i % 60, 2, 10, QChar('0')),
                     QString("Line %1").arg(i)});
    const QString path = prefs.Dir() + "/big.xlsx";
    WriteWorkbook(path, rows);
    ASSERT_EQ(LoadFile(session, path, ".xlsx"), 1);
    // Ann's row comes first, so Bob's track is the second.
    ASSERT_EQ(session.TrackCount(), 2);
    EXPECT_EQ(session.Tracks[0].Clips.size() + session.Tracks[1].Clips.size(), 5000);
    EXPECT_EQ(session.Tracks[1].Clips.last().Name, "Line 4999");
    // i = 4999 gives hour 1 + 1 = 2, minute 83 % 60 = 23 and second 19, so the last cue starts at
    // "02:23:19:00".
    EXPECT_EQ(session.Tracks[1].Clips.last().StartTC, "02:23:19:00");
}

// The ADR list in timecode order as the spreadsheet reports lay it out, written from a
// session and read back with the proposed mapping.
TEST_F(SheetLoad, RoundTripOfTheTimecodeOrderAdrList) {
    TPTSessionData original;
    {
        QByteArray csv = "Character,Tag,Actor,In,Out,Text,Notes\n"
                         "Hélène Dubois,HD,Marie Curie,01:00:10:00,01:00:12:05,Où es-tu,quiet\n"
                         "Hélène Dubois,HD,Marie Curie,01:02:00:10,01:02:03:00,Come back,\n"
                         "Bob,BB,,01:01:00:00,01:01:01:24,\"Wait, what\",off mic\n";
        // Numbering gives the cue numbers written to the workbook and later compared.
        ASSERT_EQ(LoadFile(original, WriteFile(prefs.Dir(), "orig.csv", csv), ".csv"), 1);
        original.NumberAllCues();
    }
    // The header row is found below blank lines, heading lines and a section head that has no
    // character name of its own.
    TSheetRows rows = {{QString("")},
                       {},
                       {QString("Title: Night Run")},
                       {},
                       {QString("Start Timecode:"), QString("00:59:59:00")},
                       {QString("Timecode Format:"), QString("25 Frame")},
                       {},
                       {},
                       {},
                       {QString("Track Name:\tMERGED TRACK:")},
                       {QString("Comments:\t")},
                       {QString("Track/Character Name"), QString("Character Code"), QString("Actor Name"),
                        QString("Cue Number"), QString("Start Time"), QString("End Time"),
                        QString("Duration"), QString("Text"), QString("Note"), QString("Flag"),
                        QString("Priority"), QString("Reason(s)"), QString("Scene"), QString("ADD"),
                        QString("TBW")}};
    // One row per cue, track by track. Priority is written as a number, so the reader must turn it
    // back into a whole number.
    for (const TTrackData& t : original.Tracks)
        for (const TClipData& c : t.Clips)
            rows.append({t.Character, t.Tag, t.Actor, c.CueNumber, c.StartTC.Text(), c.EndTC.Text(), c.DurationTC.Text(), c.Name,
                         c.Note, c.Flag, double(c.Priority), c.ReasonText, c.Scene, QString(c.Add ? "Y" : ""),
                         QString(c.TBW ? "Y" : "")});
    const QString path = prefs.Dir() + "/ADR LIST TIMECODE ORDER.xlsx";
    WriteWorkbook(path, rows);

    // Nothing is mapped by hand: the proposal alone must find the header row, the rate and the
    // start.
    ASSERT_EQ(LoadFile(session, path, ".xlsx"), 1);
    session.NumberAllCues();
    EXPECT_EQ(session.Info.StartTC, "00:59:59:00");
    EXPECT_EQ(session.Info.TCFormat, "25 Frame");
    EXPECT_TRUE(session.Problems.isEmpty());
    // Tracks are compared in order, so the load must rebuild them in the order they were written.
    ASSERT_EQ(session.TrackCount(), original.TrackCount());
    for (int t = 0; t < original.TrackCount(); ++t) {
        const TTrackData& a = original.Tracks[t];
        const TTrackData& b = session.Tracks[t];
        EXPECT_EQ(b.Character, a.Character);
        EXPECT_EQ(b.Tag, a.Tag);
        EXPECT_EQ(b.Actor, a.Actor);
        ASSERT_EQ(b.Clips.size(), a.Clips.size());
        for (int c = 0; c < a.Clips.size(); ++c) {
            EXPECT_EQ(b.Clips[c].CueNumber, a.Clips[c].CueNumber);
            EXPECT_EQ(b.Clips[c].StartTC, a.Clips[c].StartTC);
            EXPECT_EQ(b.Clips[c].EndTC, a.Clips[c].EndTC);
            EXPECT_EQ(b.Clips[c].DurationTC, a.Clips[c].DurationTC);
            EXPECT_EQ(b.Clips[c].Name, a.Clips[c].Name);
            EXPECT_EQ(b.Clips[c].Note, a.Clips[c].Note);
        }
    }
}

} // namespace
