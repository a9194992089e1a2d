// The workbooks are read back by openpyxl (tests/exporters/xlsx_grid.py) and compared as whole
// grids: one line per row, texts quoted, numbers bare, font sizes other than 11 after "@".
#include "ExportExcel.h"
#include "ExportFixture.h"
#include "ExportLists.h"
#include "ExportRun.h"
#include "LoadFile.h"
#include "LooplineError.h"
#include "XlsxWorkbook.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>

namespace {
// The folder and name prefix of the master ADR workbooks; tests append the workbook name to out +
// Master.
const QString Master = "/MASTER SUMMARY TBW ADD FLAG/Night Run EP_101 ";
const QString Music = "/MUSIC/Night Run EP_101 ";
// Cases compare an image setting against this path to decide which cases expect an image anchor.
const QString Branding = QStringLiteral(LOOPLINE_TEST_DATA "/branding.png"); // 40 x 20 pixels at 144 dpi

// The first Python that has openpyxl.
QString Python() {
    // The search runs once per test process because the result is held in a function-local static.
    // The environment override is tried first, then a fixed path, then whatever "python3" resolves
    // to. An empty result means no interpreter could import openpyxl.
    static const QString found = [] {
        for (const QString& candidate : {qEnvironmentVariable("LOOPLINE_PYTHON"),
                                         QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            // An unset LOOPLINE_PYTHON gives an empty candidate, which is skipped.
            if (candidate.isEmpty()) continue;
            QProcess p;
            p.start(candidate, {"-c", "import openpyxl"});
            // A candidate counts only if it started, finished in time and exited normally with
            // code 0 after the import; an interpreter that is absent or lacks openpyxl is passed
            // over.
            if (p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

// The workbooks as xlsx_grid.py prints them, in the order given; the reader's complaint in
// the first place when it fails.
QStringList Grids(const QStringList& paths, bool styles = false) {
    // Each slot starts as a placeholder, so the list always has one entry per path, and a workbook
    // the reader skipped compares unequal instead of matching an empty expectation.
    QStringList grids;
    for (qsizetype i = 0; i < paths.size(); ++i)
        grids << "<not read>";
    // Only the first slot carries the reason, which is enough to make the first comparison fail
    // with a readable message.
    if (Python().isEmpty()) {
        grids[0] = "<no python3 with openpyxl>";
        return grids;
    }
    QProcess p;
    QStringList args{QStringLiteral(LOOPLINE_SOURCE_DIR "/tests/exporters/xlsx_grid.py")};
    // With --styles the grids also carry style marks such as ">1", which the indentation test
    // counts.
    if (styles) args << QStringLiteral("--styles");
    p.start(Python(), args + paths);
    // All workbooks in one call go to a single reader process, so the wait is longer than the
    // default; a whole export run can be read at once.
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The reader's standard error is put in the first slot so that the failure shows what went
        // wrong.
        grids[0] = "<openpyxl failed: " + QString::fromUtf8(p.readAllStandardError()) + ">";
        return grids;
    }
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The reader prints each workbook after a line "== <path>", and the path must match the
        // argument exactly.
        const QString mark = "== " + paths[i] + u'\n';
        const qsizetype from = text.indexOf(mark);
        // A path with no section in the output keeps its "<not read>" placeholder.
        if (from < 0) continue;
        const qsizetype to = text.indexOf("\n== ", from + mark.size());
        // A section runs to just past the newline before the next "== " line, or to the end. For
        // example, with "== a\nX\n== b\nY\n", a has from 0, a mark of 5 characters and to 6, so
        // the length is 6+1-0-5 = 2 and the section is "X\n"; b's section runs to the end and is
        // "Y\n".
        grids[i] = text.mid(from + mark.size(), to < 0 ? -1 : to + 1 - from - mark.size());
    }
    return grids;
}

// A shorthand for reading one workbook when only one is needed.
QString Grid(const QString& path) {
    return Grids({path}).front();
}

// "unzip -tq" checks every entry of the archive; it gives 0 when all entries test whole, and the
// function gives -1 when unzip did not exit normally.
int UnzipTest(const QString& path) {
    QProcess p;
    p.start("unzip", {"-tq", path});
    p.waitForFinished();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every line, the last included, ends in '\n', as the reader prints it, so expected grids can be
// joined by simple concatenation.
QString Lines(std::initializer_list<const char*> lines) {
    QString s;
    for (const char* l : lines)
        s += QString::fromUtf8(l) + u'\n';
    return s;
}

// Every workbook the fixture produces has one worksheet named after the title.
const char* const SheetLine = R"(sheets: ["Night Run"])";
// Branding rows with neither image nor text, then the list heading of the fixture.
const QString Heading =
    Lines({"@13", "", R"("Title: Night Run"@13)", "", R"("Episode: 101"@12)", "", R"("Director: Ann Lee"@12)",
           "", R"("Supervisor: Sam Poe"@12)", "", R"("Start Timecode:" | "01:00:00:00")",
           R"("Timecode Format:" | "25 Frame")", "", ""});
// The widths of the per-character lists, in which column E holds the text.
const char* const ADRWidths = "widths: A=100 B=100 C=100 D=100 E=800 F=400 G=400 H=75 I=200 J=50 K=50 L=50";
// The timecode-order lists put three character columns in front, so the text moves from E to H.
const char* const ADRWidthsWithCharacter =
    "widths: A=200 B=150 C=150 D=100 E=100 F=100 G=100 H=800 I=400 J=400 K=75 L=200 M=50 N=50 O=50";
// The expected rows below are positional against these twelve titles: Note, Flag, Priority,
// Reason(s), Scene, ADD and TBW follow the text.
const char* const ADRTitles = R"("Cue Number" | "Start Time" | "End Time" | "Duration" | "Text" | "Note" | )"
                              R"~("Flag" | "Priority" | "Reason(s)" | "Scene" | "ADD" | "TBW")~";
const QString ADRTitlesWithCharacter =
    QStringLiteral(R"("Track/Character Name" | "Character Code" | "Actor Name" | )") + ADRTitles;
// Each character section begins with a blank row and then label-tab-value rows for name, code and
// actor.
const QString John =
    Lines({"", R"("Character Name:\tJOHN")", R"("Character Code:\tJN")", R"("Actor Name:\tJane Doe")"});
const QString ONeil =
    Lines({"", R"("Character Name:\tMR. O'NEIL")", R"("Character Code:\tON")", R"("Actor Name:\tBob Roe")"});
// A track without a character is headed by its track name and an empty comments row.
const QString Walla = Lines({"", R"("Track Name:\tWalla")", R"("Comments:\t")"});
// Lists in timecode order have one merged section in place of one section per track.
const QString Merged = Lines({"", R"("Track Name:\tMERGED TRACK:")",
                              R"("Comments:\tTHIS IS A MERGED TRACK OF MULTIPLE PRO TOOLS TRACKS")"});
// The only "Y" is in the ADD column, so this cue appears in the ADD lists.
const char* const JN001 =
    R"("JN001" | "01:00:10:00" | "01:00:12:05" | "00:00:02:05" | "Where were you.L" |  |  | 3 |  |  | "Y")";
// Flagged "red" with priority 0 and marked TBW.
const char* const JN002 =
    R"("JN002" | "01:02:00:00" | "01:02:03:00" | "00:00:03:00" | "Not again" |  | "red" | 0 |  |  |  | "Y")";
// Trailing empty cells are not printed, so this row stops at priority 9.
const char* const JN003 = R"("JN003" | "01:00:05:00" | "01:00:06:12" | "00:00:01:12" | "Run-02" |  |  | 9)";
// The blank inside the custom cue number is kept in the cell.
const char* const ON5A =
    R"("ON5 A" | "01:00:07:00" | "01:00:08:00" | "00:00:02:00" | "Hey: you/there" |  |  | 1 |  |  | "Y")";
// A track without a character code is numbered with three digits only.
const char* const W001 = R"("001" | "01:00:30:00" | "01:00:40:00" | "00:00:10:00" | "crowd" |  |  | 0)";

// The "heights:" line stays empty while there is no branding image to enlarge row 1.
QString Head(const QString& widths) {
    return QString::fromUtf8(SheetLine) + u'\n' + widths + u'\n' + "heights: \n";
}

// Prepends the character cells that timecode-order rows carry ahead of the ADR columns.
QString WithCharacter(const char* character, const char* row) {
    return QString::fromUtf8(character) + " | " + QString::fromUtf8(row);
}
} // namespace

// A test fixture whose Export runs all four workbook writers in a row.
class TExcelExportTest : public TExportTest {
  protected:
    // The export lists are rebuilt on every call, so a test can change preferences or the filter
    // and export again into the same folder, overwriting the workbooks.
    void Export(const TExportFilter& filter = {}) {
        PrepareExportLists(session, filter);
        TPTExcelExport writer(session);
        writer.WriteMusicWorkbook(out);
        writer.WriteTimelineMusicWorkbook(out);
        writer.WriteADRWorkbooks(out);
        writer.WriteCharacterWorkbooks(out);
    }
};

TEST_F(TExcelExportTest, Summary) {
    FillFixture(session);
    // JOHN shows 7 minutes per cue and 3 cues, so 7 × 3 = 21 gives "00:21". The other two rows use
    // the default of 2 + 1 = 3 minutes, so the total is 21 + 3 + 3 = 27, giving "00:27".
    session.Tracks[0].ETA = 7;
    Prefs().CueEstimate.SetValue(2);
    Export();
    // ETA 0 shows the default minutes per cue, "Cue Estimate" + 1, as a number; the totals row
    // starts with three empty cells.
    EXPECT_EQ(
        Grid(out + Master + "ADR SUMMARY.xlsx"),
        Head("widths: A=300 B=150 C=300 D=100 E=75 F=75 G=75 H=75") +
            Lines({"@13", "", R"("Title: Night Run"@13)",
                   R"("Episode: 101"@12 | "Reel: "@12 | "Cut: "@12 | "Version: "@12)",
                   R"("Director: Ann Lee"@12 | "Supervisor: Sam Poe"@12)", R"("Notes: "@12)",
                   R"("Start Timecode: 01:00:00:00" | "Timecode Format: 25 Frame")", "",
                   R"("Character Name" | "Character Code" | "Actor Name" | "Mins Per Cue" | "Total Cues" | )"
                   R"~("(ADD)" | "(TBW)" | "Hr:Min")~",
                   R"("JOHN" | "JN" | "Jane Doe" | 7 | 3 | 1 | 1 | "00:21")",
                   R"("MR. O'NEIL" | "ON" | "Bob Roe" | 3 | 1 | 1 | 0 | "00:03")",
                   R"( |  |  | 3 | 1 | 0 | 0 | "00:03")", R"( |  |  | "Total:" | 5 | 2 | 1 | "00:27")"}));
}

TEST_F(TExcelExportTest, ADRListsInCharacterAndTimecodeOrder) {
    FillFixture(session);
    // The timecode-order list takes code and actor from each clip; without this, JOHN's actor cell
    // is empty there, as the ADD/TBW test shows.
    for (TClipData& c : session.Tracks[0].Clips) {
        c.Tag = "JN";
        c.Actor = "Jane Doe";
    }
    Export();
    const QString titles = QString::fromUtf8(ADRTitles) + u'\n';
    // In character order, sections follow the tracks and clips keep their stored order. In
    // timecode order, all rows are sorted by start: JN003 at 01:00:05, ON5A at 07, JN001 at 10,
    // W001 at 30, JN002 at 01:02.
    EXPECT_EQ(Grid(out + Master + "ADR LIST CHARACTER ORDER.xlsx"),
              Head(ADRWidths) + Heading + John + titles + Lines({JN001, JN002, JN003}) + ONeil + titles +
                  Lines({ON5A}) + Walla + titles + Lines({W001}));
    EXPECT_EQ(Grid(out + Master + "ADR LIST TIMECODE ORDER.xlsx"),
              Head(ADRWidthsWithCharacter) + Heading + Merged + ADRTitlesWithCharacter + u'\n' +
                  WithCharacter(R"("JOHN" | "JN" | "Jane Doe")", JN003) + u'\n' +
                  WithCharacter(R"("MR. O'NEIL" | "ON" | )", ON5A) + u'\n' +
                  WithCharacter(R"("JOHN" | "JN" | "Jane Doe")", JN001) + u'\n' +
                  WithCharacter(R"("Walla" |  | )", W001) + u'\n' +
                  WithCharacter(R"("JOHN" | "JN" | "Jane Doe")", JN002) + u'\n');
}

TEST_F(TExcelExportTest, AddAndTBWListsKeepTheHeadsOfCharactersWithoutSuchCues) {
    FillFixture(session);
    // In the ADD and TBW lists every section keeps its heading and column titles even when it has
    // no matching cue, as the Walla section and O'Neil's TBW section show.
    Export();
    const QString titles = QString::fromUtf8(ADRTitles) + u'\n';
    const QString timecodeHead =
        Head(ADRWidthsWithCharacter) + Heading + Merged + ADRTitlesWithCharacter + u'\n';
    // One reader process reads all four workbooks.
    const QStringList grids = Grids({out + Master + "ADR ADD LIST CHARACTER ORDER.xlsx",
                                     out + Master + "ADR TBW LIST CHARACTER ORDER.xlsx",
                                     out + Master + "ADR LIST ADD TIMECODE ORDER.xlsx",
                                     out + Master + "ADR LIST TBW TIMECODE ORDER.xlsx"});
    EXPECT_EQ(grids[0], Head(ADRWidths) + Heading + John + titles + Lines({JN001}) + ONeil + titles +
                            Lines({ON5A}) + Walla + titles);
    EXPECT_EQ(grids[1],
              Head(ADRWidths) + Heading + John + titles + Lines({JN002}) + ONeil + titles + Walla + titles);
    EXPECT_EQ(grids[2], timecodeHead + WithCharacter(R"("MR. O'NEIL" | "ON" | )", ON5A) + u'\n' +
                            WithCharacter(R"("JOHN" | "JN" | )", JN001) + u'\n');
    EXPECT_EQ(grids[3], timecodeHead + WithCharacter(R"("JOHN" | "JN" | )", JN002) + u'\n');
}

TEST_F(TExcelExportTest, CharacterWorkbooksAndTheirGroupedCopies) {
    FillFixture(session);
    Export();
    const QString john = out + "/EXCEL/Night Run EP_101 Jane Doe (JOHN) .xlsx";
    // The Walla track has neither actor nor character, so its name keeps the empty fields: two
    // blanks and "()".
    const QString walla = out + "/EXCEL/Night Run EP_101  () .xlsx";
    const QStringList grids = Grids({john, walla});
    const QString titles = QString::fromUtf8(ADRTitles) + u'\n';
    EXPECT_EQ(grids[0], Head(ADRWidths) + Heading + John + titles + Lines({JN001, JN002, JN003}));
    EXPECT_EQ(grids[1], Head(ADRWidths) + Heading + Walla + titles + Lines({W001}));
    // Three files: JOHN, MR. O'NEIL and the Walla track.
    EXPECT_EQ(QDir(out + "/EXCEL").entryList(QDir::Files).size(), 3); // the excluded track has none
    for (const QString& name : QDir(out + "/EXCEL").entryList(QDir::Files)) {
        // chopped(6) removes " .xlsx", so each grouped copy lives in a folder named after its file
        // and must match it byte for byte.
        const QString grouped = out + "/GROUPED BY CHARACTER/" + name.chopped(6) + "/" + name;
        EXPECT_EQ(ReadAll(grouped), ReadAll(out + "/EXCEL/" + name)) << name.toStdString();
    }
}

TEST_F(TExcelExportTest, MusicListsInTrackAndTimecodeOrder) {
    FillFixture(session);
    session.Tracks[2].Clips[0].DurationTC = "00:02:10:05"; // MM:SS rounds a started second up
    // The music lists have no cue columns. The track-order list uses the character sections, while
    // the timecode-order list adds a Track Name column to one merged section, sorted by start as
    // in the ADR list.
    Export();
    const QStringList grids =
        Grids({out + Music + "MUSIC LIST TRACK ORDER.xlsx", out + Music + "MUSIC LIST TIMECODE ORDER.xlsx"});
    const char* const titles =
        R"("Start Time" | "End Time" | "Source Time" | "Duration" | "MM:SS" | "Clipname")";
    EXPECT_EQ(
        grids[0],
        Head("widths: A=100 B=100 C=100 D=100 E=50 F=800") + Heading + John +
            Lines(
                {titles,
                 R"("01:00:10:00" | "01:00:12:05" | "00:10:00:00" | "00:00:02:05" | "00:03" | "Where were you.L")",
                 R"("01:02:00:00" | "01:02:03:00" | "00:00:00:00" | "00:00:03:00" | "00:03" | "Not again")",
                 R"("01:00:05:00" | "01:00:06:12" | "00:00:00:00" | "00:00:01:12" | "00:02" | "Run-02")"}) +
            ONeil +
            Lines(
                {titles,
                 R"("01:00:07:00" | "01:00:08:00" | "00:00:00:00" | "00:00:02:00" | "00:02" | "Hey: you/there")"}) +
            Walla +
            Lines({titles,
                   R"("01:00:30:00" | "01:00:40:00" | "00:00:00:00" | "00:02:10:05" | "02:11" | "crowd")"}));
    EXPECT_EQ(
        grids[1],
        Head("widths: A=150 B=100 C=100 D=100 E=100 F=50 G=800") + Heading + Merged +
            Lines(
                {R"("Track Name" | "Start Time" | "End Time" | "Source Time" | "Duration" | "MM:SS" | "Clipname")",
                 R"("JOHN" | "01:00:05:00" | "01:00:06:12" | "00:00:00:00" | "00:00:01:12" | "00:02" | "Run-02")",
                 R"("MR. O'NEIL" | "01:00:07:00" | "01:00:08:00" | "00:00:00:00" | "00:00:02:00" | "00:02" | "Hey: you/there")",
                 R"("JOHN" | "01:00:10:00" | "01:00:12:05" | "00:10:00:00" | "00:00:02:05" | "00:03" | "Where were you.L")",
                 R"("Walla" | "01:00:30:00" | "01:00:40:00" | "00:00:00:00" | "00:02:10:05" | "02:11" | "crowd")",
                 R"("JOHN" | "01:02:00:00" | "01:02:03:00" | "00:00:00:00" | "00:00:03:00" | "00:03" | "Not again")"}));
}

TEST_F(TExcelExportTest, HideSwitchesAndSuffixRemoval) {
    FillHidingFixture(session);
    // Under the hiding fixture the widths and section heads are missing and the row pattern
    // changes, and clip names lose ".L" and "-02": "Where were you.L" becomes "Where were you" and
    // "Run-02" becomes "Run".
    Export();
    // The reel is shown in the file names as "REEL_2".
    const QString base = out + "/MASTER SUMMARY TBW ADD FLAG/Night Run EP_101 REEL_2 ";
    const QStringList grids = Grids({base + "ADR LIST CHARACTER ORDER.xlsx",
                                     out + "/MUSIC/Night Run EP_101 REEL_2 MUSIC LIST TIMECODE ORDER.xlsx",
                                     base + "ADR SUMMARY.xlsx"});
    const QString heading =
        Lines({"@13", "", R"("Title: Night Run"@13)", "", R"("Episode: 101"@12)", "", R"("Reel: 2"@12)", "",
               R"("Notes: Temp mix"@12)", "", R"("Start Timecode:" | "01:00:00:00")",
               R"("Timecode Format:" | "25 Frame")", "", ""});
    EXPECT_EQ(
        grids[0],
        Head("widths: ") + heading +
            Lines(
                {R"("JN001" | "01:00:10:00" | "01:00:12:05" | "00:00:02:05" | "Where were you" |  |  | 3 |  |  | "Y")",
                 JN002, R"("JN003" | "01:00:05:00" | "01:00:06:12" | "00:00:01:12" | "Run" |  |  | 9)", ON5A,
                 W001}));
    EXPECT_EQ(
        grids[1],
        Head("widths: ") + heading +
            Lines(
                {R"("JOHN" | "01:00:05:00" | "01:00:06:12" | "00:00:00:00" | "00:00:01:12" | "00:02" | "Run")",
                 R"("MR. O'NEIL" | "01:00:07:00" | "01:00:08:00" | "00:00:00:00" | "00:00:02:00" | "00:02" | "Hey: you/there")",
                 R"("JOHN" | "01:00:10:00" | "01:00:12:05" | "00:10:00:00" | "00:00:02:05" | "00:03" | "Where were you")",
                 R"("Walla" | "01:00:30:00" | "01:00:40:00" | "00:00:00:00" | "00:00:10:00" | "00:10" | "crowd")",
                 R"("JOHN" | "01:02:00:00" | "01:02:03:00" | "00:00:00:00" | "00:00:03:00" | "00:03" | "Not again")"}));
    // The summary keeps its column titles.
    EXPECT_TRUE(grids[2].contains("\n\"Character Name\" | \"Character Code\" | ")) << grids[2].toStdString();
}

TEST_F(TExcelExportTest, SectionNameAndCommentsHideIndependently) {
    FillFixture(session);
    const QString path = out + Master + "ADR LIST CHARACTER ORDER.xlsx";
    const QString titles = QString::fromUtf8(ADRTitles) + u'\n';
    // O'Neil's only cue falls outside the range, so his whole section, heading included,
    // disappears from the list.
    const TExportFilter late{0, true, "01:00:30:00", false, ""}; // JN002 and the crowd
    Prefs().HideSectionTrackName.SetValue(true);
    Export(late);
    // With the track name hidden, JOHN's section loses its whole heading, and Walla's comments row
    // follows JN002 directly without a blank row before it.
    EXPECT_EQ(Grid(path), Head(ADRWidths) + Heading + titles + Lines({JN002, R"("Comments:\t")"}) + titles +
                              Lines({W001}));
    Prefs().HideSectionTrackName.SetValue(false);
    Prefs().HideSectionTrackComments.SetValue(true);
    Export(late);
    // With the comments hidden, Walla's heading keeps its blank row and name row but loses its
    // comments row.
    EXPECT_EQ(Grid(path), Head(ADRWidths) + Heading + John + titles +
                              Lines({JN002, "", R"("Track Name:\tWalla")"}) + titles + Lines({W001}));
}

TEST_F(TExcelExportTest, BrandingTextAndImage) {
    FillFixture(session);
    // One branding setting together with what the top of each workbook should then look like.
    struct TCase {
        QString Image;
        int Width, Height;
        QString Text;
        QString Expected; // from the row heights to the title row; %1 the image's lower right corner
        QString ListCorner, SummaryCorner; // column A is 100 pixels wide in the lists, 300 in the summary
    };
    // The cases are no branding at all, an image file that does not exist but has text, an image
    // with a stored size, and an image left at its own size.
    const TCase cases[] = {
        {"", 0, 0, "", Lines({"heights: ", "@13", ""}), "", ""},
        {out + "/missing.png", 120, 40, "Loopline Post", Lines({"heights: ", R"("Loopline Post"@13)", ""}),
         "", ""},
        // The image row is 40 + 10 pixels high, so the image ends at the top of row 2.
        {Branding, 120, 40, "Loopline Post\ncall 555",
         Lines({"heights: 1=50", "image: A1 +10+10 to %1 120x40", "", R"("Loopline Post\ncall 555"@13)", ""}),
         "B2 +30+0", "A2 +130+0"},
        // No stored size: the image's own.
        {Branding, 0, 0, "", Lines({"heights: 1=30", "image: A1 +10+10 to %1 40x20", "", "@13", ""}),
         "A2 +50+0", "A2 +50+0"},
    };
    // Each case exports anew into the same folder, overwriting the workbooks of the previous case.
    for (const TCase& c : cases) {
        Prefs().BrandingImage.SetValue(c.Image);
        Prefs().BrandingImageWidth.SetValue(c.Width);
        Prefs().BrandingImageHeight.SetValue(c.Height);
        Prefs().BrandingText.SetValue(c.Text);
        Export();
        const QStringList grids =
            Grids({out + Master + "ADR LIST CHARACTER ORDER.xlsx",
                   out + "/EXCEL/Night Run EP_101 Jane Doe (JOHN) .xlsx", out + Master + "ADR SUMMARY.xlsx"});
        for (qsizetype g = 0; g < grids.size(); ++g) {
            // Keeps what lies above the title row, and the next line then drops the sheet and
            // width lines before "heights:".
            const QString top = grids[g].left(grids[g].indexOf("\"Title: "));
            // The first two grids are lists, where column A is 100 px wide; the third is the
            // summary, with A at 300 px. For example, 10 + 120 = 130 px ends 30 px into column B
            // in a list but inside A in the summary.
            const QString expected =
                c.Image == Branding ? c.Expected.arg(g < 2 ? c.ListCorner : c.SummaryCorner) : c.Expected;
            EXPECT_EQ(top.mid(top.indexOf("heights:")), expected) << c.Image.toStdString() << " " << g;
        }
    }
}

TEST_F(TExcelExportTest, BrandingFileThatIsNoImageEndsTheStepNamingIt) {
    FillFixture(session);
    // A file with a .png name but bytes that are no image.
    const QString logo = tmp.path() + "/logo.png";
    QFile f(logo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    Prefs().BrandingImage.SetValue(logo);
    PrepareExportLists(session, {});
    try {
        // The music workbook is the first to place the branding image, so the error must come from
        // it.
        TPTExcelExport(session).WriteMusicWorkbook(out);
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.contains("logo.png")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("MUSIC LIST TRACK ORDER.xlsx")) << e.Message.toStdString();
    }
    // The failed step leaves no partly written workbook behind.
    EXPECT_FALSE(QFile::exists(out + Music + "MUSIC LIST TRACK ORDER.xlsx"));
}

TEST_F(TExcelExportTest, WorkbookThatCannotBeSavedEndsTheStepNamingIt) {
    FillFixture(session);
    PrepareExportLists(session, {});
    const QString blocked = out + Master + "ADR LIST TIMECODE ORDER.xlsx";
    // A directory at the target path makes the final save fail after the workbook has been built.
    ASSERT_TRUE(QDir().mkpath(blocked)); // a folder where the workbook should go
    // TMPDIR is pointed at an empty folder so that temporary files left by the failed save can be
    // seen; it is restored below so that later tests are unaffected.
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const QString temp = tmp.path() + "/temp";
    QDir().mkpath(temp);
    qputenv("TMPDIR", temp.toUtf8());
    try {
        TPTExcelExport(session).WriteADRWorkbooks(out);
        // ADD_FAILURE, unlike FAIL, does not return from the test, so TMPDIR is still restored.
        ADD_FAILURE() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(blocked))) << e.Message.toStdString();
    }
    hadTemp ? qputenv("TMPDIR", oldTemp) : qunsetenv("TMPDIR");
    EXPECT_TRUE(QDir(temp).isEmpty()) << QDir(temp).entryList().join(' ').toStdString();
    // What was saved is whole.
    EXPECT_EQ(UnzipTest(out + Master + "ADR LIST CHARACTER ORDER.xlsx"), 0);
    const QString master = out + "/MASTER SUMMARY TBW ADD FLAG/";
    // At least two workbooks were saved before the error, and each must pass the zip test.
    EXPECT_GE(QDir(master).entryList(QDir::Files).size(), 2);
    for (const QString& name : QDir(master).entryList(QDir::Files))
        EXPECT_EQ(UnzipTest(master + name), 0) << name.toStdString();
}

TEST(TXlsxWorkbook, WorksheetNames) {
    const struct {
        QString Title, Expected;
    } cases[] = {
        {"Night Run", "Night Run"},
        {"", "Sheet1"},
        {"Q1: Cut/Final [v2]*?\\", "Q1_ Cut_Final _v2____"},
        {"Tab\there", "Tab_here"},
        {"'Quoted'", "Quoted"},
        {"'''", "Sheet1"},
        {"History", "History_"},
        {"HISTORY", "HISTORY_"},
        {"History of Night", "History of Night"},
        {"A Title Much Longer Than Excel Allows", "A Title Much Longer Than Excel"}, // no trailing blank
        {QString(29, u'x') + " 'y", QString(29, u'x')},
        {QString(40, u' '), "Sheet1"},
        {QString(30, u'x') + QString::fromUtf8("\xF0\x9F\x8E\xAC"),
         QString(30, u'x')}, // no half surrogate pair
        {QString(30, u'x') + "'y", QString(30, u'x')},
        {QString::fromUtf8("Kärlek på färjan"), QString::fromUtf8("Kärlek på färjan")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXlsxWorkbook::WorksheetName(c.Title), c.Expected) << c.Title.toStdString();
}

TEST_F(TExcelExportTest, TitleThatIsNoSheetNameStillGivesAWorkbook) {
    FillFixture(session);
    // The file name keeps "[v2]" while ':' and '/' become '_'. The sheet name also replaces the
    // brackets and is cut to its first 31 characters, "Q1_ Cut_Final _v2_ of a title f". The title
    // cell shows the text unchanged.
    session.Info.Title = "Q1: Cut/Final [v2] of a title far too long";
    Export();
    const QString path =
        out + "/MUSIC/Q1_ Cut_Final [v2] of a title far too long EP_101 MUSIC LIST TRACK ORDER.xlsx";
    const QString grid = Grid(path);
    EXPECT_TRUE(grid.startsWith(R"(sheets: ["Q1_ Cut_Final _v2_ of a title f"])")) << grid.toStdString();
    EXPECT_TRUE(grid.contains(R"("Title: Q1: Cut/Final [v2] of a title far too long"@13)"))
        << grid.toStdString();
}

TEST_F(TExcelExportTest, EveryWorkbookOfARunOpens) {
    FillFixture(session);
    // Every other output is switched off, so the run writes only workbooks and the progress lines
    // are those of the four Excel steps.
    for (auto* item : {&Prefs().ExportADRTextFiles, &Prefs().ExportMusicTextFiles, &Prefs().ExportMIDIFiles,
                       &Prefs().ExportJSONFile, &Prefs().ExportMasterPDF, &Prefs().ExportActorPDF,
                       &Prefs().ExportDetailedPDF, &Prefs().ExportEngineerPDF, &Prefs().ZipSession})
        item->SetValue(false);
    Prefs().BrandingImage.SetValue(Branding);
    Prefs().BrandingText.SetValue("Loopline Post");
    // Records each progress text in order so the whole sequence can be compared.
    class THost : public TExportHost {
      public:
        void Progress(const QString& text) override { Lines << text; }
        QStringList Lines;
    } host;
    // ExportSession returns the folder that the run wrote into, which is walked below.
    const QString e = ExportSession(session, out, {}, host);
    EXPECT_EQ(
        host.Lines,
        (QStringList{"Prepared tracks", "Exporting Music Excel file...", "Completed Music Excel",
                     "Exporting Timecode Order Music Excel file...", "Completed Timecode Order Music Excel",
                     "Exporting ADR Excel file...", "Completed ADR Excel",
                     "Exporting character Excel files...", "Completed character Excels"}));
    QStringList workbooks;
    QDirIterator it(e, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        workbooks << it.next();
    // 15 files: 2 music lists, 7 master workbooks (the summary and six ADR lists), 3 character
    // workbooks and their 3 grouped copies.
    EXPECT_EQ(workbooks.size(), 2 + 7 + 3 + 3);
    for (const QString& w : workbooks) {
        EXPECT_TRUE(w.endsWith(".xlsx")) << w.toStdString();
        EXPECT_EQ(UnzipTest(w), 0) << w.toStdString();
    }
    // Branding is on here, so this also checks that every workbook of the run opens with its
    // image.
    for (const QString& grid : Grids(workbooks))
        EXPECT_TRUE(grid.startsWith("sheets: [\"Night Run\"]\n")) << grid.toStdString();
}

TEST(TXlsxWorkbook, TextLongerThanACellHoldsEndsTheWorkbookNamingFileAndCell) {
    TXlsxWorkbook book("/out/list.xlsx", "Night Run");
    book.AddRow();
    book.AddText("fine");
    book.AddRow();
    // 32767 characters still fit, and one more is refused.
    book.AddText(QString(32767, u'x')); // the most a cell holds
    try {
        // This is the second text of row 2, so the error names row 2, column 2, together with the
        // workbook path in native separators.
        book.AddText(QString(32768, u'x'));
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.startsWith(
            QDir::toNativeSeparators("Cannot write \"/out/list.xlsx\": cannot write a text "
                                     "in row 2, column 2")))
            << e.Message.toStdString();
    }
}

// The ADR list in timecode order, written by the exporter and read back with the mapping the
// spreadsheet reader proposes, as the window and the command line load it.
TEST_F(TExcelExportTest, TimecodeOrderAdrListRoundTripsThroughTheSpreadsheetReader) {
    FillFixture(session);
    // Each track here keeps its clips in time order, starts at 1 and has no custom cue, so the
    // numbers come back the same whether the list's cue numbers are read or given anew.
    TTrackData& john = session.Tracks[0];
    // Comparing the start texts sorts by time because every timecode has the same fixed
    // HH:MM:SS:FF width.
    std::sort(john.Clips.begin(), john.Clips.end(),
              [](const TClipData& a, const TClipData& b) { return a.StartTC.Text() < b.StartTC.Text(); });
    for (TClipData& c : john.Clips) {
        c.Tag = "JN";
        c.Actor = "Jane Doe";
    }
    john.Clips[0].Note = "off mic";
    john.Clips[2].Note = "quiet, close";
    // O'Neil's cue is numbered from 1 with no custom cue, so the numbering done on reading gives
    // the same number.
    session.Tracks[1].CueSeed = 1;
    session.Tracks[1].Clips[0].CustomCue.clear();
    session.Tracks[1].Clips[0].Note = "Hélène's line";
    Export();

    // What the list carries: each row of an included track, keyed on its start.
    struct TRow {
        QString Character, CueNumber, EndTC, Name, Note;
    };
    // On the export side, excluded tracks are skipped and a track without a character is keyed
    // under its track name, which is what the list shows. The loaded session is taken as read.
    // Keys are start texts, so two clips with the same start would collapse into one entry.
    const auto rows = [](const TPTSessionData& s, bool fromExport) {
        QMap<QString, TRow> byStart;
        for (const TTrackData& t : s.Tracks) {
            if (fromExport && !t.Included) continue;
            // A track without a character is listed under its track name.
            const QString character = t.Character.isEmpty() && fromExport ? t.Name : t.Character;
            for (const TClipData& c : t.Clips)
                byStart.insert(c.StartTC, {character, c.CueNumber, c.EndTC, c.Name, c.Note});
        }
        return byStart;
    };
    const QMap<QString, TRow> written = rows(session, true);
    // Three JOHN cues, one O'Neil cue and the Walla cue; the excluded track is not counted.
    ASSERT_EQ(written.size(), 5);

    TPTSessionData loaded;
    ASSERT_EQ(LoadFile(loaded, out + Master + "ADR LIST TIMECODE ORDER.xlsx", ".xlsx"), 1);
    // Cue numbers are assigned after loading, so they can be compared with the written ones.
    loaded.NumberAllCues();
    EXPECT_TRUE(loaded.Problems.isEmpty());
    EXPECT_EQ(loaded.Info.StartTC, "01:00:00:00");
    EXPECT_EQ(loaded.Info.TCFormat, "25 Frame");
    const QMap<QString, TRow> read = rows(loaded, false);
    // Every start written must be read back, and nothing more.
    ASSERT_EQ(read.keys(), written.keys());
    for (auto it = written.begin(); it != written.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const TRow& a = it.value();
        const TRow& b = read[it.key()];
        EXPECT_EQ(b.Character, a.Character);
        EXPECT_EQ(b.CueNumber, a.CueNumber);
        EXPECT_EQ(b.EndTC, a.EndTC);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.Note, a.Note);
    }
}

TEST_F(TExcelExportTest, ATextRightOfANumberIsIndentedWithTheValuesKept) {
    FillFixture(session);
    session.Tracks[0].Clips[0].CustomReason = "Noise";
    Export();
    const QString list = out + Master + "ADR LIST TIMECODE ORDER.xlsx";
    // Read with style marks, so ">1" shows which cells are indented.
    const QStringList grids = Grids({list, out + Master + "ADR SUMMARY.xlsx"}, true);
    // The reason after the priority and the time after the TBW count; nothing else moves.
    EXPECT_TRUE(grids[0].contains(R"("JOHN" | "JN" |  | "JN001" | "01:00:10:00" | "01:00:12:05" | )"
                                  R"("00:00:02:05" | "Where were you.L" |  |  | 3 | "Noise" >1 |  | "Y")"))
        << grids[0].toStdString();
    EXPECT_TRUE(grids[0].contains(R"( | "Run-02" |  |  | 9)"
                                  "\n"))
        << grids[0].toStdString();
    // With the default estimate of 5 minutes per cue, JOHN's 3 cues give "00:15", and the total is
    // 15 + 5 + 5 = 25 minutes.
    EXPECT_TRUE(grids[1].contains(R"("JOHN" | "JN" | "Jane Doe" | 5 | 3 | 1 | 1 | "00:15" >1)"))
        << grids[1].toStdString();
    EXPECT_TRUE(grids[1].contains(R"( |  |  | "Total:" | 5 | 2 | 1 | "00:25" >1)")) << grids[1].toStdString();
    // Only "Noise" in the list is indented; in the summary the Hr:Min cell of the three character
    // rows and of the totals row is indented, four in all.
    EXPECT_EQ(grids[0].count(">1"), 1);
    EXPECT_EQ(grids[1].count(">1"), 4);
    // The values read as the part gives them, tabs in the section heads included.
    const QString plain = Grid(list);
    EXPECT_TRUE(plain.contains(Merged)) << plain.toStdString();
    EXPECT_TRUE(plain.contains(R"( | 3 | "Noise" |  | "Y")")) << plain.toStdString();
}
