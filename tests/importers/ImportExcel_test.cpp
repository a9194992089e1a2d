// Spreadsheet import: the readers, the column proposal, the conversion and the load.
#include "ImportExcel.h"
#include "LoadFile.h"
#include "LooplineError.h"
#include "SheetFixtures.h"
#include "common/TestSupport.h"

#include <QProcess>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::string S(const QString& s) {
    return s.toStdString();
}

// ---- readers ----

class SheetReaders : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(SheetReaders, XlsxSharedAndInlineStringsNumbersBooleansAndDates) {
    const TSheetRows rows = {
        {QString("Character"), QString("In"), QString("Take"), QString("OK"), QString("Day")},
        {QString("Bob"), QTime(1, 0, 10), 3.0, true, QDate(2026, 12, 14)},
        {},
        {QString("  Ann  "), QString("01:00:12:05"), 2.5, false, QVariant(), QString("last")},
    };
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const QString path = Path(inlineStrings ? "inline.xlsx" : "shared.xlsx");
        WriteWorkbook(path, rows, inlineStrings);
        const TSheet sheet = ReadSheetFile(path);
        ASSERT_EQ(sheet.Rows.size(), 4);
        EXPECT_EQ(sheet.ColumnCount, 6);
        EXPECT_EQ(sheet.Rows[0], QStringList({"Character", "In", "Take", "OK", "Day"}));
        EXPECT_EQ(sheet.Rows[1], QStringList({"Bob", "01:00:10", "3", "TRUE", "14/12/2026"}));
        EXPECT_TRUE(sheet.Rows[2].isEmpty());
        EXPECT_EQ(sheet.Rows[3], QStringList({"  Ann  ", "01:00:12:05", "2.5", "FALSE", "", "last"}));
    }
}

TEST_F(SheetReaders, XlsxMergedCellsRowGapsPrefixesEscapesAndFormats) {
    // Written by hand: what libxlsxwriter does not write (prefixed elements, rich text,
    // skipped row numbers, built-in and custom date formats, merged ranges).
    const QByteArray sst =
        "<si><t>Bob</t></si><si><r><t>Hel</t></r><r><t xml:space=\"preserve\">lo </t></r>"
        "<rPh><t>x</t></rPh></si><si><t>a_x000D_b</t></si><si><t xml:space=\"preserve\"> </t></si>";
    const QByteArray styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss;@\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
        "<xf numFmtId=\"2\"/></cellXfs>";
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
    const TSheet sheet = ReadXlsx(MinimalXlsx(sheetXml, sst, styles));
    ASSERT_EQ(sheet.Rows.size(), 4); // the empty fifth row adds nothing
    EXPECT_TRUE(sheet.Rows[0].isEmpty());
    EXPECT_EQ(sheet.Rows[1], QStringList({"Bob", "", "Hello "}));
    EXPECT_EQ(sheet.Rows[2], QStringList({"Bob"})); // merged down from A2
    EXPECT_EQ(sheet.Rows[3], QStringList({"Bob", "25:00:01", "12-14-25", "7", "a\rb", "calc", "#N/A", " "}));
}

TEST_F(SheetReaders, XlsWrittenByXlwt) {
    QString python;
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(py, {"-c", "import xlwt"});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            python = py;
            break;
        }
    }
    if (python.isEmpty()) GTEST_SKIP() << "python3-xlwt is not installed (scripts/bootstrap installs it)";
    const QString path = Path("cues.xls");
    QProcess p;
    p.start(python, {"-c", R"(import sys, xlwt, datetime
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
                     path});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const TSheet sheet = ReadSheetFile(path);
    ASSERT_EQ(sheet.Rows.size(), 3);
    EXPECT_EQ(sheet.Rows[0], QStringList({"Character", "Tag", "TC In", "Dialogue"}));
    EXPECT_EQ(sheet.Rows[1], QStringList({QString::fromUtf8("Hélène"), "HD", "01:00:10:00",
                                          QString::fromUtf8("Où es-tu ?")}));
    EXPECT_EQ(sheet.Rows[2], QStringList({"Bob", "7", "2.5", "01:00:12"}));
}

struct TTextCase {
    const char* name;
    QByteArray bytes;
    QList<QStringList> rows;
};

class DelimitedText : public ::testing::TestWithParam<TTextCase> {};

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
        TTextCase{"blank lines", "a\n\nb\n", {{"a"}, {""}, {"b"}}}),
    [](const auto& info) {
        return std::string(info.param.name) == "blank lines" ? "blanklines" : info.param.name;
    });

// ---- bad files: result 2, the reason, and the open session untouched ----

struct TBadCase {
    const char* name;
    const char* extension;
    std::function<QByteArray()> bytes;
    const char* reason;
};

QByteArray GoodXlsx() {
    return MinimalXlsx(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>In</t></is></c></row></sheetData>");
}

class BadSheets : public ::testing::TestWithParam<TBadCase> {
  protected:
    TTempPrefs prefs;
};

TEST_P(BadSheets, RefusedWithTheCauseAndTheSessionKept) {
    const TBadCase& c = GetParam();
    TPTSessionData session;
    ASSERT_EQ(
        LoadFile(session, WriteFile(prefs.Dir(), "good.csv", "Character,In\nBob,01:00:00:00\n"), ".csv"), 1);
    const QString path = WriteFile(prefs.Dir(), QString("bad") + c.extension, c.bytes());
    QString reason;
    EXPECT_EQ(LoadFile(session, path, c.extension, nullptr, &reason), 2);
    EXPECT_THAT(S(reason), HasSubstr(c.reason));
    ASSERT_EQ(session.TrackCount(), 1);
    EXPECT_EQ(session.Tracks[0].Character, "Bob");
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
                     return ZipParts({{"xl/worksheets/sheet1.xml", QByteArray(MaxXlsxPartBytes + 1, ' ')}});
                 },
                 "unpacks to more than 128 MB"},
        TBadCase{"MillionRows", ".xlsx",
                 [] {
                     return MinimalXlsx(
                         "<sheetData><row r=\"1000000\"><c r=\"A1000000\"><v>1</v></c></row></sheetData>");
                 },
                 "more than 250000 rows"},
        TBadCase{"TooManyCsvRows", ".csv", [] { return QByteArray(MaxSheetRows + 1, '\n'); },
                 "more than 250000 rows"},
        TBadCase{"WideRow", ".xlsx",
                 [] {
                     return MinimalXlsx(
                         "<sheetData><row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row></sheetData>");
                 },
                 "column 16384"},
        TBadCase{"HugeMerges", ".xlsx",
                 [] {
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
                     return ZipParts({{"[Content_Types].xml", "<Types/>"}});
                 },
                 "no worksheet"},
        TBadCase{"XlsGarbage", ".xls", [] { return QByteArray(4096, 'x'); }, "not an Excel 97-2003 workbook"},
        TBadCase{"XlsTruncated", ".xls", [] { return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8); },
                 "truncated"}),
    [](const auto& info) { return info.param.name; });

// ---- column proposal ----

TEST(ColumnProposal, HeaderWords) {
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
        {"Cue Number", ctNone},
        {"Duration", ctNone},
        {"", ctNone},
        {"Inside", ctNone},
        {"Priority", ctNone},
    };
    for (const auto& [title, type] : cases)
        EXPECT_EQ(ProposeColumnType(title), type) << title;
}

TEST(ColumnProposal, TypeNamesAndRates) {
    EXPECT_EQ(ExcelColumnTypeNames(),
              QStringList({"Column Type", "CHARACTER", "ACTOR", "TAG", "IN-TC", "OUT-TC", "TEXT", "NOTES"}));
    EXPECT_EQ(ColumnTypeFromName("-"), ctNone);
    EXPECT_EQ(ColumnTypeFromName("in-tc"), ctInTC);
    EXPECT_EQ(ColumnTypeFromName("INTC"), std::nullopt);
    EXPECT_EQ(FindExcelRate("29.97df"), FindExcelRate("29.97 Drop Frame"));
    EXPECT_TRUE(ExcelFrameRates().at(FindExcelRate("30df")).DropFrame);
    EXPECT_EQ(FindExcelRate("60"), -1);
}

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
    EXPECT_EQ(m.HeaderRow, 4);
    EXPECT_THAT(m.Types, ElementsAre(ctCharacter, ctInTC, ctOutTC, ctText, ctNotes, ctNone));
    EXPECT_EQ(ExcelFrameRates().at(m.RateIndex).Name, "30 Frame");
    EXPECT_EQ(m.StartTC, "00:59:58:00");
    EXPECT_EQ(MappingProblem(m), "");
}

struct TRateCase {
    QStringList starts;
    const char* rate;
    const char* start;
};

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
        const TColumnMapping m = ProposeMapping(sheet);
        EXPECT_EQ(ExcelFrameRates().at(m.RateIndex).Name, c.rate) << S(c.starts.join(' '));
        EXPECT_EQ(m.StartTC, c.start) << S(c.starts.join(' '));
    }
}

TEST(ColumnProposal, MappingProblems) {
    TColumnMapping m;
    m.Types = {ctCharacter, ctText};
    EXPECT_EQ(MappingProblem(m), "no column is IN-TC");
    m.Types = {ctInTC, ctText, ctText};
    EXPECT_EQ(MappingProblem(m), "more than one column is TEXT");
    m.Types = {ctInTC};
    m.StartTC = "soon";
    EXPECT_THAT(S(MappingProblem(m)), HasSubstr("\"soon\""));
}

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
    for (const char* text :
         {"", "01:00", "1:00:10:05:06", "01:60:00:00", "01:00:61:00", "0100100", "x1:00:00:00",
          "01:00:10:005", "01:00:10:05.456", "01::10:05", "011:00:10:05", "１:00:00:00"})
        EXPECT_FALSE(ReadCellTimecode(text)) << text;
    EXPECT_EQ(CellName(0, 0), "A1");
    EXPECT_EQ(CellName(11, 4), "E12");
    EXPECT_EQ(CellName(0, 27), "AB1");
}

// ---- conversion and load ----

class SheetLoad : public ::testing::Test {
  protected:
    TTempPrefs prefs;
    TPTSessionData session;

    uint8_t LoadCsv(const QByteArray& text, TLoadHost* host = nullptr) {
        return LoadFile(session, WriteFile(prefs.Dir(), "list.csv", text), ".csv", host);
    }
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

TEST_F(SheetLoad, RowsBecomeCuesOnTheirCharactersTrack) {
    ASSERT_EQ(LoadCsv("Character,Actor,Tag,TC In,TC Out,Dialogue,Notes\n"
                      "Bob,Al Smith,BB,01:00:20:00,01:00:22:12,Second line,\n"
                      "Ann [young],,AN,01:00:05:00,,Hello there [TBW],soft {very}\n"
                      "Bob,Al Smith,BB,01:00:10:00,01:00:11:00,\"Where, were you\",quiet\n"
                      ",,,01:00:30:00,01:00:31:00,Nobody's,\n"),
              1);
    session.NumberAllCues();
    EXPECT_EQ(Characters(), QStringList({"Bob", "Ann (young)", "list"}));
    const TTrackData& bob = Track("Bob");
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
    EXPECT_EQ(bob.Clips[1].DurationTC, "00:00:02:12");
    EXPECT_EQ(bob.Clips[1].CueNumber, "BB002");
    // Markup in the text is read as markup; a missing OUT-TC gives a cue of no length.
    const TTrackData& ann = Track("Ann (young)");
    ASSERT_EQ(ann.Clips.size(), 1);
    EXPECT_TRUE(ann.Clips[0].TBW);
    EXPECT_EQ(ann.TBWCount, 1);
    EXPECT_EQ(ann.Clips[0].Name, "Hello there ");
    EXPECT_EQ(ann.Clips[0].Note, "soft (very)");
    EXPECT_EQ(ann.Clips[0].EndTC, "01:00:05:00");
    EXPECT_EQ(ann.Clips[0].DurationTC, "00:00:00:00");
    // A row without a character goes to the track named after the file; it is still an ADR track.
    EXPECT_TRUE(Track("list").IsADRTrack);
    EXPECT_EQ(Track("list").Tag, "");
    EXPECT_EQ(session.Info.SessionName, "list");
    EXPECT_EQ(session.Info.TCFormat, "24 Frame");
    EXPECT_EQ(session.Info.StartTC, "01:00:00:00");
    EXPECT_TRUE(session.Problems.isEmpty());
}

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
    ASSERT_EQ(session.Problems.size(), 5);
    auto expect = [&](int i, int row, const char* text, const char* cell) {
        EXPECT_EQ(session.Problems[i].LineNumber, row);
        EXPECT_EQ(session.Problems[i].TrackName, "Bob []");
        EXPECT_EQ(S(session.Problems[i].ErrorText), text);
        EXPECT_EQ(S(session.Problems[i].LineText), cell);
    };
    expect(0, 3, "row 3: OUT-TC cell C3 is before the IN-TC; the cue has no length", "01:00:09:00");
    expect(1, 4, "row 4: IN-TC cell B4 is not a timecode", "01:00:1O:00");
    expect(2, 5, "row 5: IN-TC cell B5 has frame 27, beyond the 25 frames of 25 Frame", "01:00:12:27");
    expect(3, 6, "row 6: OUT-TC cell C6 is not a timecode; the cue has no length", "soon");
    expect(4, 7, "row 7 has no IN-TC (cell B7 is empty)", "No start");
    // The rows with a readable IN-TC are cues; the repeated title row and the empty row are not.
    ASSERT_EQ(session.TrackCount(), 1);
    EXPECT_EQ(session.Tracks[0].Clips.size(), 2);
    EXPECT_EQ(session.Tracks[0].Clips[0].EndTC, "01:00:10:00");
}

TEST_F(SheetLoad, MergeExcelTrackKeysTracksOnTheCharacterAlone) {
    const QByteArray csv = "Character,Tag,Actor,In\n"
                           "Bob,,,01:00:01:00\n"
                           "BOB ,BB,Al,01:00:02:00\n"
                           "Bob,BX,Ed,01:00:03:00\n"
                           "Ann,AN,,01:00:04:00\n";
    ASSERT_EQ(LoadCsv(csv), 1);
    EXPECT_EQ(Characters(), QStringList({"Bob", "BOB", "Bob", "Ann"}));
    EXPECT_EQ(session.Info.CharacterClashCount, 2);

    prefs->MergeExceltrack.SetValue(true);
    ASSERT_EQ(LoadCsv(csv), 1);
    EXPECT_EQ(Characters(), QStringList({"Bob", "Ann"}));
    EXPECT_EQ(session.Tracks[0].Name, "Bob [BB] {Al}");
    EXPECT_EQ(session.Tracks[0].Clips.size(), 3);
}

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

TEST_F(SheetLoad, TheHostSeesTheSheetAndTheProposalAndDecides) {
    const QByteArray csv = "Who,When,What\nBob,01:00:01:00,Hi\n";
    ASSERT_EQ(LoadCsv("Character,In\nAnn,01:00:00:00\n"), 1);

    TMappingHost cancel;
    cancel.map = [](const TSheet& sheet, TColumnMapping& m) {
        EXPECT_EQ(sheet.Rows.size(), 2);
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
        m.RateIndex = FindExcelRate("29.97df");
        m.StartTC = "00:59:00:00";
        return true;
    };
    ASSERT_EQ(LoadCsv(csv, &choose), 1);
    EXPECT_EQ(Characters(), QStringList({"Bob"}));
    EXPECT_EQ(session.Tracks[0].Clips[0].Name, "Hi");
    EXPECT_EQ(session.Info.TCFormat, "29.97 Drop Frame");
    EXPECT_TRUE(session.Info.DropFrame);
    EXPECT_EQ(session.Info.StartTC, "00:59:00:00");

    TMappingHost noInTC;
    noInTC.map = [](const TSheet&, TColumnMapping& m) {
        m.Types = {ctCharacter, ctNone, ctText};
        return true;
    };
    QString reason;
    EXPECT_EQ(LoadFile(session, WriteFile(prefs.Dir(), "list.csv", csv), ".csv", &noInTC, &reason), 2);
    EXPECT_EQ(reason, "the column types cannot be used: no column is IN-TC");
    EXPECT_EQ(Characters(), QStringList({"Bob"}));
}

TEST_F(SheetLoad, ExtensionsSelectTheSpreadsheetReader) {
    for (const char* ext : {".xlsx", ".xls", ".csv", ".tsv"})
        EXPECT_NE(dynamic_cast<TOrnEXCEL*>(CreateImporter(ext).get()), nullptr) << ext;
    EXPECT_EQ(CreateImporter(".XLSX"), nullptr);
}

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
    ASSERT_EQ(session.TrackCount(), 2);
    EXPECT_EQ(session.Tracks[0].Clips.size() + session.Tracks[1].Clips.size(), 5000);
    EXPECT_EQ(session.Tracks[1].Clips.last().Name, "Line 4999");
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
        ASSERT_EQ(LoadFile(original, WriteFile(prefs.Dir(), "orig.csv", csv), ".csv"), 1);
        original.NumberAllCues();
    }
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
    for (const TTrackData& t : original.Tracks)
        for (const TClipData& c : t.Clips)
            rows.append({t.Character, t.Tag, t.Actor, c.CueNumber, c.StartTC, c.EndTC, c.DurationTC, c.Name,
                         c.Note, c.Flag, double(c.Priority), c.ReasonText, c.Scene, QString(c.Add ? "Y" : ""),
                         QString(c.TBW ? "Y" : "")});
    const QString path = prefs.Dir() + "/ADR LIST TIMECODE ORDER.xlsx";
    WriteWorkbook(path, rows);

    ASSERT_EQ(LoadFile(session, path, ".xlsx"), 1);
    session.NumberAllCues();
    EXPECT_EQ(session.Info.StartTC, "00:59:59:00");
    EXPECT_EQ(session.Info.TCFormat, "25 Frame");
    EXPECT_TRUE(session.Problems.isEmpty());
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
