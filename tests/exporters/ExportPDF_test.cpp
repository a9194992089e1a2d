/*
 * Tests the PDF exporter by rendering cue sheets, summaries and list files, then reading the
 * results back with command-line PDF tools: pdftotext for word boxes, pdftoppm for pixels, and
 * pdffonts, pdfimages, pdfinfo and qpdf for fonts, images, metadata and outlines. TPdfText turns
 * the word boxes into page-numbered TWord records. Helpers such as One, Row, InkColour, Near and
 * Apart turn those records and pixels into assertions about place, size, colour and overlap.
 * TPDFTest builds on the export fixture: Sheet renders one character's chosen cues in a layout to
 * a fresh file, and tests set preferences or session fields before rendering. A global environment
 * creates the GUI application the writers need before any test runs, and some tests drive the
 * command-line exporter and compare hashes, outlines and document info.
 */
#include "AppVersion.h"
#include "ExportFixture.h"
#include "ExportLists.h"
#include "ExportPDF.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

namespace {
// The PDF writers need the GUI application's fonts.
class TGuiEnvironment : public ::testing::Environment {
  public:
    // Runs once before any test. The offscreen platform lets the writers get fonts without a
    // display, but a QT_QPA_PLATFORM the caller already set is kept. An application created
    // elsewhere is reused rather than replaced, and app then stays empty.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication holds on to argc and argv, which is why they are members that live as
        // long as app rather than locals of SetUp.
        if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Destroys the application only when this environment made it; reset on an empty pointer does
    // nothing.
    void TearDown() override { app.reset(); }

  private:
    // The command line passed to QGuiApplication: one argument, the writable name buffer, then the
    // null entry that ends argv.
    int argc = 1;
    char name[8] = "tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};
// Registering during static initialization puts the environment in place before the tests run;
// GoogleTest takes ownership of the pointer, and the variable exists only so the call runs.
[[maybe_unused]] auto* const GuiEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

// Liberation Sans lines are 1.117 of the font size high in pdftotext's boxes.
constexpr double LineFactor = (1854.0 + 434.0) / 2048.0;

// One word as pdftotext reports it, with its box in PDF points measured from the page's top-left
// corner, so Y0 is the top and Y1 the bottom.
struct TWord {
    int Page = 0; // from 1
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    QString Text;
    // The font size comes from the box height by inverting LineFactor: a box 17.875 points high
    // gives 17.875 / 1.117 ≈ 16.
    double Size() const { return (Y1 - Y0) / LineFactor; }
};

// Runs a tool and returns what it printed to standard output. The exit status and standard error
// are ignored, so a tool that cannot start, or that passes the 60-second wait, yields whatever
// output was read, often nothing.
QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words of a PDF with their boxes, as pdftotext finds them.
struct TPdfText {
    // Page sizes in points, in file order; index p - 1 holds page p.
    QList<QSizeF> Pages;
    // Every word in file order, each carrying the number of the page tag that came before it.
    QList<TWord> Words;

    explicit TPdfText(const QString& path) {
        // -bbox makes pdftotext print an XHTML page with one tag per page and one per word, and
        // '-' sends it to standard output instead of to a file.
        const QString xml = RunTool("pdftotext", {"-bbox", path, "-"});
        // One pattern matches both tags. A page match fills groups 1 and 2; a word match fills
        // groups 3 to 7 with xMin, yMin, xMax, yMax and the text. Being static, the pattern is
        // compiled once for all instances.
        static const QRegularExpression tag(
            R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
        for (auto it = tag.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            // A non-empty group 1 can only come from the page branch of the pattern.
            if (!m.captured(1).isEmpty()) {
                Pages.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
                continue;
            }
            QString text = m.captured(7);
            // pdftotext escapes markup characters in word text, and these replacements turn them
            // back so the text compares with what the exporter drew, e.g. 'A&amp;B' becomes 'A&B'.
            text.replace("&amp;", "&")
                .replace("&lt;", "<")
                .replace("&gt;", ">")
                .replace("&quot;", "\"")
                .replace("&apos;", "'");
            // Pages.size() is the number of page tags seen so far, which is the 1-based number of
            // the current page.
            Words.append({int(Pages.size()), m.captured(3).toDouble(), m.captured(4).toDouble(),
                          m.captured(5).toDouble(), m.captured(6).toDouble(), text});
        }
    }
    // Returns the words whose whole text equals text. A phrase with spaces never matches, because
    // pdftotext splits it into words. Page 0 searches every page.
    QList<TWord> Find(const QString& text, int page = 0) const {
        QList<TWord> r;
        for (const TWord& w : Words)
            if (w.Text == text && (page == 0 || w.Page == page)) r.append(w);
        return r;
    }
    // Records a non-fatal failure naming the word unless there is exactly one match. With no match
    // it returns a default TWord, so later checks fail on its zero box instead of crashing.
    TWord One(const QString& text, int page = 0) const {
        const QList<TWord> r = Find(text, page);
        EXPECT_EQ(r.size(), 1) << "\"" << text.toStdString() << "\" on page " << page;
        return r.value(0);
    }
    // Joins one page's words with spaces so contains() can look for phrases across word
    // boundaries; the order is pdftotext's reading order, not a sort by position.
    QString PageText(int page) const {
        QStringList t;
        for (const TWord& w : Words)
            if (w.Page == page) t << w.Text;
        return t.join(' ');
    }
    // The words whose tops are at y, left to right.
    QString Row(int page, double y) const {
        // The 2-point tolerance on the top lets words of different sizes on one row group
        // together; sorting by left edge then gives the row as it reads.
        QList<TWord> row;
        for (const TWord& w : Words)
            if (w.Page == page && std::abs(w.Y0 - y) < 2) row.append(w);
        std::sort(row.begin(), row.end(), [](const TWord& a, const TWord& b) { return a.X0 < b.X0; });
        QStringList t;
        for (const TWord& w : row)
            t << w.Text;
        return t.join(' ');
    }
    // "Page p of n" of every page, in order.
    QStringList PageNumbers() const {
        // A page without 'Page p of n' text yields an empty entry, keeping the list at one entry
        // per page.
        QStringList r;
        for (int p = 1; p <= Pages.size(); ++p) {
            const QRegularExpression number("Page (\\d+) of (\\d+)");
            // captured(0) is the whole match, e.g. 'Page 2 of 3'.
            r << number.match(PageText(p)).captured(0);
        }
        return r;
    }
};

QString Save(const QString& dir, const QString& name, const QByteArray& pdf) {
    // Writes the rendered bytes to dir/name, replacing any file already there. A failed open is
    // recorded as a test failure, but the path is still returned.
    const QString path = dir + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    return path;
}

// The colour the word is drawn in: the commonest colour of its dark pixels (the cores of the
// glyphs; edges are blended and a neighbour's descender is rarer).
QRgb InkColour(const QString& pdf, const TWord& w) {
    // The temporary file only reserves a unique base name. pdftoppm writes base + '.png' beside
    // it, because -singlefile drops the page-number suffix.
    QTemporaryFile png(QDir::tempPath() + "/inkXXXXXX");
    EXPECT_TRUE(png.open());
    const QString base = png.fileName();
    // At 144 dpi each PDF point (1/72 inch) is two pixels, which is why the word box is doubled
    // below. -f and -l render only the word's page.
    RunTool("pdftoppm", {"-png", "-r", "144", "-f", QString::number(w.Page), "-l", QString::number(w.Page),
                         "-singlefile", pdf, base});
    const QImage image(base + ".png");
    QFile::remove(base + ".png");
    QHash<QRgb, int> counts;
    // A box from x 15 to 60 points covers pixel columns 30 to 119.
    for (int y = int(w.Y0 * 2); y < int(w.Y1 * 2); ++y)
        for (int x = int(w.X0 * 2); x < int(w.X1 * 2); ++x) {
            // Masking drops the alpha byte, so the counts are keyed on the colour alone.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            // Only pixels darker than grey 170 count, which leaves out the paper and the faint
            // blended edges.
            if (qGray(c) < 170) ++counts[c];
        }
    // White is returned when the box holds no dark pixel, e.g. for a default word from a failed
    // One.
    QRgb best = qRgb(255, 255, 255);
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) best = it.key(), most = it.value();
    return best;
}

::testing::AssertionResult Near(QRgb actual, QRgb expected) {
    // Sums the channel differences: 0x00008B drawn and read back as 0x05058F differs by 5 + 5 + 4
    // = 14, within the 60 allowed for rendering blur.
    const int d = std::abs(qRed(actual) - qRed(expected)) + std::abs(qGreen(actual) - qGreen(expected)) +
                  std::abs(qBlue(actual) - qBlue(expected));
    if (d <= 60) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << QColor(actual).name().toStdString() << " is not " << QColor(expected).name().toStdString();
}

// The inked part of a word's line: below most of the ascender room, above most of the descent.
double InkTop(const TWord& w) {
    // For a box from y 100 to 120 the ink runs from 104 to 117.6. Text boxes include the gaps
    // above and below the line, and these trims leave them out so that stacked lines do not count
    // as touching.
    return w.Y0 + 0.2 * (w.Y1 - w.Y0);
}
double InkBottom(const TWord& w) {
    return w.Y1 - 0.12 * (w.Y1 - w.Y0);
}

// Two words that do not touch: at least a point of paper between their inked boxes.
::testing::AssertionResult Apart(const TWord& a, const TWord& b) {
    // The words are apart when either horizontal gap between the boxes, or either vertical gap
    // between the ink bands, is at least a point. Words on the same line therefore need only the
    // horizontal gap.
    if (a.X1 + 1 <= b.X0 || b.X1 + 1 <= a.X0 || InkBottom(a) + 1 <= InkTop(b) ||
        InkBottom(b) + 1 <= InkTop(a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << '"' << a.Text.toStdString() << "\" touches \"" << b.Text.toStdString() << '"';
}

// Expected ink colours, compared with Near rather than exactly.
constexpr QRgb DarkBlue = qRgb(0, 0, 0x8B), Brown = qRgb(0xA5, 0x2A, 0x2A), Red = qRgb(255, 0, 0),
               Green = qRgb(0, 0x80, 0), Black = qRgb(0, 0, 0), DarkGreen = qRgb(0, 0x64, 0),
               Grey = qRgb(0x80, 0x80, 0x80);

// Letter portrait, detailed layout: content from x 15 to 597, rows from y 111.
constexpr double L = 15, R = 597, DetailedTop = 111, ActorTop = 96;

// Fixture for rendering cue sheets. session, tmp and out come from TExportTest, and sheets numbers
// the files Sheet writes so each rendering keeps its own file.
class TPDFTest : public TExportTest {
  protected:
    // Fills the fixture session and builds its export lists. Call it first in tests that write
    // whole list folders or render session.ExportTracks.
    void Prepare() {
        FillFixture(session);
        PrepareExportLists(session, {});
    }
    // One entry of the given cues, drawn in the layout.
    TPdfText Sheet(const QList<TClipData>& cues, TSheetKind kind, QString* path = nullptr) {
        // A single ADR track for character JOHN that carries exactly the given cues, so the test
        // controls every row on the sheet.
        TTrackData t;
        t.Character = "JOHN";
        t.Actor = "Jane Doe";
        t.IsADRTrack = true;
        t.Clips = cues;
        // Only the engineer kind passes true as the first argument of RenderCueSheets. The two
        // zeros and the kind are passed through as they are.
        const QString file =
            Save(tmp.path(), QString("sheet%1.pdf").arg(++sheets),
                 TPDFExport(session).RenderCueSheets(kind == skEngineer, {TExportTrack(t)}, 0, 0, kind));
        if (path) *path = file;
        return TPdfText(file);
    }
    // A cue from the fixture's Cue helper with its cue number replaced; tests look cues up on the
    // sheet by this number.
    static TClipData Numbered(const QString& number, const QString& start, const QString& name) {
        TClipData c = Cue("JOHN", "JOHN", start, "01:00:20:00", name);
        c.CueNumber = number;
        return c;
    }
    // Path of a list file in the fixture session's lists folder, where every file name starts with
    // the session's episode prefix.
    QString ListFile(const QString& name) const {
        return out + "/MASTER SUMMARY TBW ADD FLAG/Night Run EP_101 " + name;
    }
    // Counter behind the sheetN.pdf names. It only grows, so a path returned by Sheet stays valid
    // for later checks in the same test.
    int sheets = 0;
};
} // namespace

// Each case starts from a fresh fixture and an emptied output folder, so a file left by an earlier
// case cannot satisfy its present list.
TEST_F(TPDFTest, ListFilesAreWrittenOnlyWhenTheyHaveSomethingToShow) {
    struct TCase {
        const char* name;
        std::function<void(TPTSessionData&)> change;
        QStringList present, absent;
    };
    // Every list file the three writers can produce; each case names which must exist and which
    // must not.
    const QStringList all{"ADR SUMMARY.pdf",
                          "ADR ADD LIST CHARACTER ORDER.pdf",
                          "ADR ADD LIST TIMECODE ORDER.pdf",
                          "ADR TBW LIST CHARACTER ORDER.pdf",
                          "ADR TBW LIST TIMECODE ORDER.pdf",
                          "ADR FLAGGED LIST TRACK ORDER.pdf",
                          "ADR FLAGGED LIST TIMECODE ORDER.pdf",
                          "MASTER LIST CHARACTER ORDER.pdf",
                          "MASTER LIST TIMECODE ORDER.pdf"};
    const TCase cases[] = {
        {"everything", [](TPTSessionData&) {}, all, {}},
        {"no flag, no TBW",
         [](TPTSessionData& s) {
             // Clearing this clip's flag and TBW mark and then recounting the track is expected to
             // empty the TBW and flagged lists while the ADD and master lists stay.
             s.Tracks[0].Clips[1].Flag.clear();
             s.Tracks[0].Clips[1].TBW = false;
             Recount(s.Tracks[0]);
         },
         {"ADR SUMMARY.pdf", "ADR ADD LIST CHARACTER ORDER.pdf", "ADR ADD LIST TIMECODE ORDER.pdf",
          "MASTER LIST CHARACTER ORDER.pdf", "MASTER LIST TIMECODE ORDER.pdf"},
         {"ADR TBW LIST CHARACTER ORDER.pdf", "ADR TBW LIST TIMECODE ORDER.pdf",
          "ADR FLAGGED LIST TRACK ORDER.pdf", "ADR FLAGGED LIST TIMECODE ORDER.pdf"}},
        {"nothing included", [](TPTSessionData& s) { s.SelectNone(); }, {}, all},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder before writing is what gives the absent checks their meaning.
        QDir(out).removeRecursively();
        session.Clear();
        FillFixture(session);
        // The change runs after the fixture is filled and before the export lists are built, so
        // the lists see it.
        c.change(session);
        PrepareExportLists(session, {});
        TPDFExport pdf(session);
        pdf.WriteGeneralPDFs(out);
        pdf.WriteMasterPDF(out);
        pdf.WriteMasterTimelinePDF(out);
        for (const QString& f : c.present)
            EXPECT_TRUE(QFile::exists(ListFile(f))) << f.toStdString();
        for (const QString& f : c.absent)
            EXPECT_FALSE(QFile::exists(ListFile(f))) << f.toStdString();
    }
}

// For each paper size and layout, every character gets a single-page file in its layout's folder,
// plus a byte-identical copy under the character's own folder.
TEST_F(TPDFTest, CharacterSheetsHaveTheirFoldersGroupedCopiesAndPageShapes) {
    Prepare();
    struct TCase {
        bool a4;
        const char* suffix;
        const char* folder;
        QSizeF size;
    };
    for (const TCase& c : {TCase{false, "ACTOR.pdf", "PDFS ACTOR", {612, 792}},
                           TCase{false, "DETAILED.pdf", "PDFS DETAILED", {612, 792}},
                           TCase{false, "ENGINEER.pdf", "PDFS ENGINEER", {792, 612}},
                           TCase{true, "ACTOR.pdf", "PDFS ACTOR", {595, 842}},
                           TCase{true, "ENGINEER.pdf", "PDFS ENGINEER", {842, 595}}}) {
        SCOPED_TRACE(c.suffix);
        // The paper preference is set before the writers are constructed. 1 is used for A4 and 0
        // for Letter, giving pages of 595 × 842 or 612 × 792 points, with the engineer layout
        // turned to landscape.
        Prefs().PDFPaperSize.SetValue(c.a4 ? 1 : 0);
        TPDFExport pdf(session);
        // All three writers run every time, but only the files in c.folder are checked for this
        // case.
        pdf.WriteActorPDFs(out);
        pdf.WriteDetailedPDFs(out);
        pdf.WriteEngineerPDFs(out);
        // ' ()' is the file-name part for the fixture track that has neither a character nor an
        // actor.
        for (const QString who : {"Jane Doe (JOHN)", "Bob Roe (MR. O_NEIL)", " ()"}) {
            const QString name = "Night Run EP_101 " + who + " " + c.suffix;
            const QString path = out + "/" + c.folder + "/" + name;
            const TPdfText text(path);
            ASSERT_EQ(text.Pages.size(), 1) << name.toStdString();
            EXPECT_EQ(text.Pages[0], c.size);
            // ReadAll compares whole files, so the grouped copy must match byte for byte.
            EXPECT_EQ(ReadAll(path),
                      ReadAll(out + "/GROUPED BY CHARACTER/Night Run EP_101 " + who + "/" + name));
        }
    }
}

// Twenty copies of the first clip make the first character's entry span three pages, and the page
// counter still restarts for each later entry.
TEST_F(TPDFTest, EachCharacterNumbersItsPagesFromOne) {
    FillFixture(session);
    for (int i = 0; i < 20; ++i) {
        TClipData c = session.Tracks[0].Clips[0];
        c.Name = QString("Line %1").arg(i);
        session.Tracks[0].Clips.append(c);
    }
    // Recount runs after the append so the track's counts include the new clips before the export
    // lists are built.
    Recount(session.Tracks[0]);
    PrepareExportLists(session, {});
    const QString path =
        Save(tmp.path(), "master.pdf",
             TPDFExport(session).RenderCueSheets(false, session.ExportTracks, 0, 2, skDetailed));
    const TPdfText text(path);
    // Five pages: three for the lengthened entry, then one for each of the other two tracks.
    EXPECT_EQ(text.PageNumbers(),
              (QStringList{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3", "Page 1 of 1", "Page 1 of 1"}));
    // The character line follows the entry.
    EXPECT_TRUE(text.PageText(3).contains("Char: JOHN"));
    EXPECT_TRUE(text.PageText(4).contains("Char: MR. O'NEIL"));
    EXPECT_TRUE(text.PageText(5).contains("Track:")); // a track without a character
    EXPECT_FALSE(text.PageText(5).contains("Char:"));
}

// Checks the position, size and colour of each header word on a detailed sheet, then which header
// lines the actor and timecode layouts keep or drop.
TEST_F(TPDFTest, HeaderLinesSitAtTheirPlaces) {
    Prepare();
    // The sample rate and note set here appear in the 'Fs:' line and in the note that follows it.
    session.Info.SampleRate = 48000;
    session.Info.Note = "mix";
    QString path;
    const TPdfText d = Sheet({Numbered("JN1", "01:00:10:00", "Hello")}, skDetailed, &path);
    struct TAt {
        const char* word;
        double x, y, size;
        QRgb colour;
    };
    // Each expected place is the word's top-left corner in points, e.g. 'Actor:' starts 250 points
    // right of the left content edge, on the 44-point line.
    for (const TAt& a :
         {TAt{"Night", L, 14, 16, Black}, TAt{"Episode:", L, 30, 14, Black},
          TAt{"Char:", L, 44, 14, qRgb(0x8B, 0, 0)}, TAt{"Actor:", L + 250, 44, 14, qRgb(0x8B, 0, 0)},
          TAt{"Cues:", L + 450, 44, 14, qRgb(0x8B, 0, 0)}, TAt{"Director:", L, 58, 14, Black},
          TAt{"Supervisor:", L + 250, 58, 14, Black}, TAt{"Fs:48000", L, 74, 12, Black},
          TAt{"Cue", L, 90, 14, Grey}, TAt{"Text", L + 130, 90, 14, Grey}, TAt{"Page", L, 765, 10, Black}}) {
        SCOPED_TRACE(a.word);
        // One also asserts that the header word is unique on the sheet, so a copy in a cue row
        // would fail the case.
        const TWord w = d.One(a.word);
        EXPECT_NEAR(w.X0, a.x, 1);
        EXPECT_NEAR(w.Y0, a.y, 1);
        EXPECT_NEAR(w.Size(), a.size, 0.2);
        EXPECT_TRUE(Near(InkColour(path, w), a.colour));
    }
    // The heading label keeps inside the right edge; the session note follows the sample-rate line.
    const TWord label = d.One("DETAILED");
    // The label must end inside the right content edge and start no more than 94 points to the
    // left of it.
    EXPECT_LE(label.X1, R + 0.5);
    EXPECT_GE(label.X0, R - 64 - 30);
    EXPECT_TRUE(Near(InkColour(path, label), DarkGreen));
    // The note sits to the right of the session start on the same line.
    EXPECT_GT(d.One("Note:").X0, d.One("Start:01:00:00:00").X1);
    for (const char* phrase :
         {"Episode: 101", "Char: JOHN", "Actor: Jane Doe", "Cues: 1", "Director: Ann Lee",
          "Supervisor: Sam Poe", "Fs:48000 T/C:25 Frame Session Start:01:00:00:00", "Note: mix"})
        EXPECT_TRUE(d.PageText(1).contains(phrase)) << phrase;
    EXPECT_TRUE(d.PageText(1).contains("Printed: "));

    // The actor layout has no sample-rate line, so its column titles rise to y 75 and its first
    // cue number to 94.
    const TPdfText a = Sheet({Numbered("JN1", "01:00:10:00", "Hello")}, skActor);
    EXPECT_TRUE(a.Find("Fs:48000").isEmpty());
    EXPECT_NEAR(a.One("Cue").Y0, 75, 1);
    EXPECT_NEAR(a.One("JN1").Y0, ActorTop - 2, 1);
    // The timecode layout drops the character line and moves the sample-rate line up to y 60.
    const TPdfText t = Sheet({Numbered("JN1", "01:00:10:00", "Hello")}, skTimeline);
    EXPECT_TRUE(t.Find("Char:").isEmpty());
    EXPECT_NEAR(t.One("Fs:48000").Y0, 60, 1);
}

// Each cue number is built to an exact length, and its font is expected to step down at the listed
// lengths. A number still too wide breaks across lines inside its 123.5-point box.
TEST_F(TPDFTest, LongCueNumbersGetSmaller) {
    const int lengths[] = {12, 13, 17, 18, 29, 30, 39, 40, 49, 50};
    const double sizes[] = {16, 15, 15, 13, 13, 10, 10, 9, 9, 7};
    QList<TClipData> cues;
    for (int len : lengths) {
        const QString prefix = QString("N%1x").arg(len);
        // For length 12, the prefix 'N12x' is padded with 8 'x' to make 12 characters. The
        // prefixes all differ, so each number's first piece can be found by its prefix.
        cues.append(Numbered(prefix + QString(len - prefix.size(), 'x'), "01:00:10:00", "Hi"));
    }
    const TPdfText text = Sheet(cues, skDetailed);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(lengths[i]);
        const QString prefix = QString("N%1x").arg(lengths[i]);
        // Only the first piece of a wrapped number is measured, because later pieces have no
        // prefix to find them by.
        const auto it = std::find_if(text.Words.begin(), text.Words.end(),
                                     [&](const TWord& w) { return w.Text.startsWith(prefix); });
        ASSERT_NE(it, text.Words.end());
        // E.g. 17 characters still get 15 points, while 18 drop to 13.
        EXPECT_NEAR(it->Size(), sizes[i], 0.2);
        EXPECT_LE(it->X1, L + 123.5 + 0.5); // wrapped at characters inside its box
    }
}

// Runs four combinations of ADD, TBW and the out-time preference, checking where the times go,
// their colours, and that exactly the right label shows.
TEST_F(TPDFTest, TimesAndAddTbwLabelsHaveTheirColours) {
    struct TCase {
        bool add, tbw, showOut;
        const char* label;
        QRgb colour;
    };
    for (const TCase& c : {TCase{true, true, true, "ADD/TBW", Red}, TCase{false, true, false, "TBW", Red},
                           TCase{true, false, false, "ADD", Green}, TCase{false, false, true, nullptr, 0}}) {
        SCOPED_TRACE(c.label ? c.label : "none");
        // ShowOutTC decides whether the end time is drawn; in the last case it is on and no label
        // is expected.
        Prefs().ShowOutTC.SetValue(c.showOut);
        TClipData cue = Numbered("JN1", "01:00:10:00", "Hello");
        cue.EndTC = "01:00:12:05";
        cue.Add = c.add;
        cue.TBW = c.tbw;
        QString path;
        const TPdfText text = Sheet({cue}, skDetailed, &path);
        const TWord start = text.One("01:00:10:00");
        EXPECT_NEAR(start.X0, L, 1);
        // The start time's top is 13 points into the row; the end time, when shown, is 15 points
        // lower.
        EXPECT_NEAR(start.Y0, DetailedTop + 13, 1);
        EXPECT_NEAR(start.Size(), 16, 0.2);
        EXPECT_TRUE(Near(InkColour(path, start), DarkBlue));
        if (c.showOut) {
            const TWord end = text.One("01:00:12:05");
            EXPECT_NEAR(end.X0, L, 1);
            EXPECT_NEAR(end.Y0, DetailedTop + 28, 1);
            EXPECT_TRUE(Near(InkColour(path, end), Brown));
        } else {
            EXPECT_TRUE(text.Find("01:00:12:05").isEmpty());
        }
        // Every label other than this case's must be missing; when there is no label, all three
        // must be.
        for (const char* other : {"ADD/TBW", "TBW", "ADD"})
            if (!c.label || QString(other) != c.label) {
                EXPECT_TRUE(text.Find(other).isEmpty()) << other;
            }
        if (c.label) {
            const TWord label = text.One(c.label);
            EXPECT_TRUE(Near(InkColour(path, label), c.colour));
            EXPECT_NEAR(label.Size(), 14, 0.2);
            // Clear of the times it would cover at its own place: beside them or under them.
            EXPECT_TRUE(Apart(label, start));
            if (c.showOut) {
                EXPECT_TRUE(Apart(label, text.One("01:00:12:05")));
            }
            // The label stays left of L + 130, where the script column starts.
            EXPECT_LE(label.X1, L + 130);
        }
    }
}

// A marker cue shows its name and comment as labelled lines in the script column of a cue sheet,
// but in the timecode list only its name appears, once.
TEST_F(TPDFTest, MarkerCuesShowNameAndCommentExceptOnTimecodeLists) {
    TClipData marker = Numbered("Marker:1", "01:00:00:00", "FFOA");
    marker.IsMarker = true;
    marker.Marker = "picture start";
    const TPdfText actor = Sheet({marker}, skActor);
    const TWord m = actor.One("Marker:");
    const TWord comment = actor.One("Comment:");
    EXPECT_NEAR(m.X0, L + 130, 1);
    EXPECT_NEAR(comment.X0, L + 130, 1);
    // A gap of more than 10 points means the comment starts a new line rather than following the
    // name.
    EXPECT_GT(comment.Y0, m.Y0 + 10); // on the next line
    EXPECT_TRUE(actor.PageText(1).contains("Marker: FFOA Comment: picture start"));
    const TPdfText timeline = Sheet({marker}, skTimeline);
    EXPECT_TRUE(timeline.Find("Comment:").isEmpty());
    EXPECT_TRUE(timeline.Find("Marker:").isEmpty());
    EXPECT_EQ(timeline.Find("FFOA").size(), 1);
}

// Scene lines are drawn only when ShowSceneInclips is on. Without them the row keeps its minimal
// height, and the next row follows 65 points below the first.
TEST_F(TPDFTest, SceneLinesOnlyWithTheSettingAndNoRoomWithout) {
    TClipData a = Numbered("JN1", "01:00:10:00", "Hello");
    a.Scene = "12";
    a.SceneDescription = "Harbour, dawn";
    const TClipData b = Numbered("JN2", "01:00:20:00", "Again");
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        Prefs().ShowSceneInclips.SetValue(on);
        const TPdfText text = Sheet({a, b}, skDetailed);
        // Find matches whole words, so 'Scene:12' must be drawn as one word with no space.
        EXPECT_EQ(text.Find("Scene:12").size(), on ? 1 : 0);
        EXPECT_EQ(text.Find("desc:").size(), on ? 1 : 0);
        if (on) {
            // The scene line starts 40 points into the row. The description must end within 4
            // points below the next number's top, that is, before that row's rule 2 points lower.
            EXPECT_NEAR(text.One("Scene:12").Y0, DetailedTop + 40, 1);
            EXPECT_LE(text.One("desc:").Y1, text.One("JN2").Y0 + 4); // inside its own row
        } else {
            // 111 + 65 - 2 = 174: the second row begins 65 points down, and its number sits 2
            // points above the row's rule.
            EXPECT_NEAR(text.One("JN2").Y0, DetailedTop + 65 - 2, 1);
        }
    }
}

// An engineer sheet on landscape Letter has a 3 × 8 grid of take numbers in the 160 points before
// the right margin, with the script wrapped to end left of it.
TEST_F(TPDFTest, EngineerSheetsCarryTheTakeGridAndANarrowerScript) {
    const QString words = QString("word ").repeated(60).trimmed();
    const TPdfText text = Sheet({Numbered("JN1", "01:00:10:00", words)}, skEngineer);
    // Landscape Letter is 792 points wide, and 15 is the margin.
    const double right = 792 - 15;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) {
            const int take = c + 1 + 8 * r;
            // Take numbers also match words elsewhere, e.g. the '1' of 'Cues: 1'; dropping words
            // left of the grid area keeps only the grid's own.
            QList<TWord> found = text.Find(QString::number(take));
            found.removeIf([&](const TWord& w) { return w.X0 < right - 160; });
            ASSERT_EQ(found.size(), 1) << take;
            // Each column is 20 points right of the last, and two-digit numbers start 3 points
            // earlier. E.g. take 10 is r 1, c 1: 777 - 153 + 20 - 3 = 641.
            EXPECT_NEAR(found[0].X0, right - 153 + 20 * c - (take > 9 ? 3 : 0), 1) << take;
            // The grid rows split the 65-point row height in three, so row 2 tops at 111 + 43.3 +
            // 5 ≈ 159.3.
            EXPECT_NEAR(found[0].Y0, DetailedTop + r * 65.0 / 3 + 5, 1) << take;
        }
    double scriptRight = 0;
    for (const TWord& w : text.Find("word"))
        scriptRight = std::max(scriptRight, w.X1);
    // The script ends left of the grid but within 100 points of it, so it is narrowed rather than
    // cut short.
    EXPECT_LE(scriptRight, right - 160);
    EXPECT_GT(scriptRight, right - 260);
}

// A 700-word cue overflows a page. Every word must appear once, somewhere inside the content area,
// and the next cue follows on the page after the one where the tall cue's note ends.
TEST_F(TPDFTest, ATallCueContinuesOnTheNextPagesWithNothingLost) {
    QStringList words;
    // The numbered words are unique, so a lost or duplicated line shows up as a word found zero
    // times or twice.
    for (int i = 0; i < 700; ++i)
        words << QString("w%1").arg(i);
    TClipData tall = Numbered("JN2", "01:00:20:00", words.join(' '));
    tall.Note = "note text";
    const TPdfText text =
        Sheet({Numbered("JN1", "01:00:10:00", "Before"), tall, Numbered("JN3", "01:00:30:00", "After")},
              skDetailed);
    ASSERT_GE(text.Pages.size(), 3);
    for (const QString& w : words)
        EXPECT_EQ(text.Find(w).size(), 1) << w.toStdString();
    for (const TWord& w : text.Words) {
        // Footer words below y 757 are skipped; the body must stay between 12 and 744 on the
        // 792-point page.
        if (w.Y0 > 757) continue; // the footer
        EXPECT_GE(w.Y0, 12) << w.Text.toStdString();
        EXPECT_LE(w.Y1, 792 - 50 + 2) << w.Text.toStdString();
        EXPECT_LE(w.X1, R + 0.5) << w.Text.toStdString();
    }
    EXPECT_EQ(text.Find("Note:note").size(), 1);
    // At least one continuation page shows '(continued)'.
    EXPECT_GE(text.Find("(continued)").size(), 1);
    EXPECT_EQ(text.One("Before").Page, 1);
    // 'text' is the last word of the note, so the third cue must start on the page after the tall
    // cue ends.
    EXPECT_EQ(text.One("After").Page, text.One("text").Page + 1);
}

// Fills every optional field on every clip so all parts of a row are drawn at once, then checks
// each layout for words that leave the page or overlap.
TEST_F(TPDFTest, NothingOverlapsAndNothingLeavesThePage) {
    FillFixture(session);
    Prefs().ShowOutTC.SetValue(true);
    for (TTrackData& t : session.Tracks) {
        for (TClipData& c : t.Clips) {
            c.Add = c.TBW = true;
            c.Priority = 7;
            c.Scene = "12A";
            c.SceneDescription = "Harbour at dawn, the ferry leaves without them";
            c.Reasons[1] = c.Reasons[4] = true;
            c.Note = "softer";
            c.Flag = "check";
            c.SuppCues = QStringList{"01:02:05:00"};
        }
        Recount(t);
    }
    PrepareExportLists(session, {});
    session.Info.Note = "Temp mix 3. Loop group on Thursday, bring the walla list.";
    session.Info.Reel = "2";
    session.Info.Cut = "4";
    session.Info.Version = "B";
    session.Info.Title = "A Title Long Enough To Reach The Label On The Right Of The Page Header";
    TPDFExport pdf(session);
    for (TSheetKind kind : {skActor, skDetailed, skEngineer, skTimeline}) {
        SCOPED_TRACE(int(kind));
        // The timecode layout renders the timeline list; the other layouts render the per-track
        // list.
        const auto& list = kind == skTimeline ? session.ExportTimeline : session.ExportTracks;
        const TPdfText text(
            Save(tmp.path(), "all.pdf", pdf.RenderCueSheets(kind == skEngineer, list, 0, 0, kind)));
        // Each pair of words on a page is compared once, because j starts after i.
        for (int i = 0; i < text.Words.size(); ++i) {
            const TWord& a = text.Words[i];
            const QSizeF page = text.Pages[a.Page - 1];
            EXPECT_TRUE(a.X0 >= 0 && a.X1 <= page.width() && a.Y0 >= 0 && a.Y1 <= page.height())
                << a.Text.toStdString();
            for (int j = i + 1; j < text.Words.size(); ++j) {
                const TWord& b = text.Words[j];
                if (b.Page != a.Page || (a.Text == "1" && b.Text == "1")) continue;
                // The inked part of a line: below the ascender room, above most of the descent.
                auto top = [](const TWord& w) { return w.Y0 + 0.2 * (w.Y1 - w.Y0); };
                auto bottom = [](const TWord& w) { return w.Y1 - 0.12 * (w.Y1 - w.Y0); };
                // An overlap needs more than half a point of shared width and a shared ink band;
                // boxes that merely touch do not count.
                const bool overlap =
                    a.X0 < b.X1 - 0.5 && b.X0 < a.X1 - 0.5 && top(a) < bottom(b) && top(b) < bottom(a);
                EXPECT_FALSE(overlap) << a.Text.toStdString() << " / " << b.Text.toStdString();
            }
        }
    }
}

// Checks the fixture's summary rows, with one track given its own minutes per cue: positions, row
// text, totals and the footnote, all on one landscape Letter page.
TEST_F(TPDFTest, SummaryRowsTotalsAndEmptyMinutes) {
    FillFixture(session);
    Prefs().CueEstimate.SetValue(4);
    // Track 1 gets its own 7 minutes per cue, which replaces the default in its row.
    session.Tracks[1].ETA = 7;
    PrepareExportLists(session, {});
    const QString path = Save(tmp.path(), "summary.pdf", TPDFExport(session).RenderSummary());
    const TPdfText text(path);
    ASSERT_EQ(text.Pages.size(), 1);
    EXPECT_EQ(text.Pages[0], QSizeF(792, 612));
    // 139 is the first row's top, under the header and the column titles; rows are 20 points
    // apart.
    const double top = 16 + 108 + 15;
    // JOHN: 3 cues of the default 5 minutes, no own minutes.
    const TWord john = text.One("JOHN");
    EXPECT_NEAR(john.X0, L, 1);
    EXPECT_NEAR(john.Y0, top + 5 - 2, 1);
    // The last field is cues times minutes, as hours and minutes: 3 × 5 gives 00:15, and 1 × 7
    // gives 00:07 on the next row.
    EXPECT_EQ(text.Row(1, john.Y0), "JOHN JN Jane Doe 3 1 1 00:15");
    EXPECT_EQ(text.Row(1, john.Y0 + 20), "MR. O'NEIL ON Bob Roe 7 1 1 00:07");
    EXPECT_NEAR(text.One("00:15").X0, L + 720, 1);
    // MR. O'NEIL has his own 7 minutes per cue.
    const TWord seven = text.One("7");
    EXPECT_NEAR(seven.X0, L + 450, 1);
    EXPECT_NEAR(seven.Y0, top + 20 + 5 - 2, 1);
    const TWord total = text.One("TOTAL:");
    EXPECT_NEAR(total.X0, L + 450, 1);
    // The total row sits 4 points below the end of the three 20-point rows.
    EXPECT_NEAR(total.Y0, top + 20 * 3 + 4 - 2, 1);
    EXPECT_TRUE(Near(InkColour(path, total), qRgb(0x8B, 0, 0)));
    // The totals include the third track, the one with no character, which adds 5 - 3 - 1 = 1 cue
    // and 27 - 15 - 7 = 5 minutes.
    EXPECT_EQ(text.Row(1, total.Y0), "TOTAL: 5 2 1 00:27");
    EXPECT_TRUE(text.PageText(1).contains("Default 5 minutes per cue (overridden by Mins per Cue column)"));
    const TWord label = text.One("SUMMARY");
    // The heading label stays inside the right margin of the 792-point page.
    EXPECT_LE(label.X1, 792 - 15 + 0.5);
}

// 43 entries at 20 rows a page give pages of 20, 20 and 3 rows, each with its own header, column
// titles and total row.
TEST_F(TPDFTest, SummaryRepeatsHeadingsAndTotalsOnEveryPage) {
    FillFixture(session);
    const TTrackData one = session.Tracks[0];
    for (int i = 0; i < 40; ++i) {
        TTrackData t = one;
        // Renaming makes each copy a separate character entry.
        t.Character = QString("C%1").arg(i);
        session.Tracks.append(t);
    }
    PrepareExportLists(session, {});
    ASSERT_EQ(session.ExportTracks.size(), 43);
    const TPdfText text(Save(tmp.path(), "summary.pdf", TPDFExport(session).RenderSummary()));
    ASSERT_EQ(text.Pages.size(), 3); // 20 rows a page on Letter landscape
    EXPECT_EQ(text.PageNumbers(), (QStringList{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    // The total on every page is the cue count of the whole export, not of that page.
    const QString totals = QString("TOTAL: %1").arg(session.ExportCueCount());
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(text.Row(p, text.One("TOTAL:", p).Y0).startsWith(totals)) << p;
        EXPECT_EQ(text.Find("Character", p).size(), 1);
        EXPECT_EQ(text.Find("Night", p).size(), 1);
    }
    // On page 3 the total follows the three remaining rows: 139 + 60 + 4 - 2 = 201.
    EXPECT_NEAR(text.One("TOTAL:", 3).Y0, 16 + 108 + 15 + 20 * (43 - 40) + 4 - 2, 1);
}

// A branding image is embedded in the summary only when the preference names a file that exists. A
// missing file or an empty setting gives no image, and the master list never carries one.
TEST_F(TPDFTest, BrandingImageOnlyInTheSummary) {
    Prepare();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    const QString image = tmp.path() + "/logo.png";
    ASSERT_TRUE(logo.save(image));
    auto images = [](const QString& pdf) {
        // pdfimages -list prints two header lines before one line per image.
        return RunTool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size() - 2;
    };
    // The settings run in order against the same output folder, and each run overwrites the files
    // of the one before.
    for (const QString& setting : {image, tmp.path() + "/deleted.png", QString()}) {
        Prefs().BrandingImage.SetValue(setting);
        TPDFExport pdf(session);
        pdf.WriteGeneralPDFs(out);
        pdf.WriteMasterPDF(out);
        EXPECT_EQ(images(ListFile("ADR SUMMARY.pdf")), setting == image ? 1 : 0) << setting.toStdString();
        EXPECT_EQ(images(ListFile("MASTER LIST CHARACTER ORDER.pdf")), 0);
    }
}

// With SOURCE_DATE_EPOCH set, renders made more than a second apart must match byte for byte, and
// the printed and metadata dates must come from the variable rather than the clock.
TEST_F(TPDFTest, SourceDateEpochMakesEqualExportsByteIdentical) {
    Prepare();
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    const QByteArray first =
        TPDFExport(session).RenderCueSheets(false, session.ExportTracks, 0, 2, skDetailed);
    const QByteArray summary = TPDFExport(session).RenderSummary();
    // Sleeping past a second boundary would expose any timestamp taken from the clock.
    QThread::msleep(1100);
    const QByteArray second =
        TPDFExport(session).RenderCueSheets(false, session.ExportTracks, 0, 2, skDetailed);
    const QByteArray summary2 = TPDFExport(session).RenderSummary();
    const QString footer = PrintDate();
    // The variable is removed before the expectations run, so a failing check cannot leave it set
    // for later tests.
    qunsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(first, second);
    EXPECT_EQ(summary, summary2);
    EXPECT_TRUE(footer.startsWith("14-Nov-2023 at ")) << footer.toStdString();
    const QString path = Save(tmp.path(), "d.pdf", first);
    const QString info = RunTool("pdfinfo", {"-isodates", path});
    EXPECT_TRUE(info.contains("2023-11-14T22:13:20")) << info.toStdString();
    EXPECT_TRUE(info.contains("Loopline:")) << info.toStdString();
    const TPdfText text(path);
    EXPECT_TRUE(text.PageText(1).contains("Printed: 14-Nov-2023 at "));
    // The footer names a web address only when the build names one; else it ends after the version.
    const QString footerRow = text.Row(1, text.One("Printed:", 1).Y0);
    // WebAddress is empty in builds that name no address, and the expected row then ends at the
    // version.
    const QString address = WebAddress().isEmpty() ? QString() : " - " + WebAddress();
    EXPECT_TRUE(footerRow.endsWith("Loopline - version " + AppVersion() + address))
        << footerRow.toStdString();
}

// Rows go onto a page while the running height stays below the page height of 100, and each page's
// rows have Top values stacked from 0.
TEST(PaginateCueRows, RowsFillPagesWithoutSplitting) {
    struct TCase {
        QList<double> heights;
        QList<QList<int>> pages;
    };
    // The empty case expects no pages at all, not one empty page.
    const TCase cases[] = {
        {{50, 49, 1}, {{0, 1}, {2}}}, // 99 + 1 is not below 100
        {{30, 30, 30, 9}, {{0, 1, 2, 3}}},
        {{99}, {{0}}},
        {{}, {}},
    };
    for (const TCase& c : cases) {
        QList<TCueRowLayout> rows;
        // Each row's Cue is its index and its height is h, so the expected pages are lists of row
        // indexes.
        for (double h : c.heights)
            rows.append({int32_t(rows.size()), 0, h, 0, 0, 0, h, {}});
        const QList<TCuePage> pages = PaginateCueRows(rows, 100, 10);
        QList<QList<int>> got;
        for (const TCuePage& p : pages) {
            got.append(QList<int>());
            double top = 0;
            for (const TCueRowLayout& r : p) {
                // Top restarts at 0 on every page and grows by each row's height, e.g. 0, 30, 60,
                // 90 in the second case.
                EXPECT_EQ(r.Top, top);
                top += r.Height;
                got.last().append(r.Cue);
            }
        }
        EXPECT_EQ(got, c.pages);
    }
}

// A 250-point row on a 100-point page is cut into slices, each ending at the deepest listed line
// bottom that fits, so no line of text is split.
TEST(PaginateCueRows, ARowTallerThanAPageIsCutUnderItsLines) {
    // The last list holds the row's line bottoms, in points from its top.
    TCueRowLayout tall{1, 0, 250, 0, 0, 0, 250, {20, 40, 90, 95, 180, 230, 250}};
    const QList<TCuePage> pages =
        PaginateCueRows({{0, 0, 30, 0, 0, 0, 30, {}}, tall, {2, 0, 30, 0, 0, 0, 30, {}}}, 100, 10);
    // Five pages: the 30-point row, three slices, then the next row on a page of its own.
    ASSERT_EQ(pages.size(), 5);
    EXPECT_EQ(pages[0].size(), 1);
    QList<std::pair<double, double>> slices;
    for (int p = 1; p <= 3; ++p) {
        ASSERT_EQ(pages[p].size(), 1);
        EXPECT_EQ(pages[p][0].Cue, 1);
        slices.append({pages[p][0].SliceTop, pages[p][0].SliceHeight});
    }
    // From 0, the deepest bottom within 100 is 95. From 95, it is 180 within 195, a slice 85 high.
    // What is left, from 180 to 250, is 70.
    EXPECT_EQ(slices, (QList<std::pair<double, double>>{{0, 95}, {95, 85}, {180, 70}}));
    EXPECT_EQ(pages[4][0].Cue, 2);
}

// The report fonts cover Latin accents, Greek, Cyrillic and the euro sign, but not a CJK ideograph
// or an emoji outside the Basic Multilingual Plane.
TEST(ReportFonts, CoverLatinGreekAndCyrillic) {
    for (char32_t c : {U'A', U'é', U'ø', U'λ', U'Ж', U'€'})
        EXPECT_TRUE(ReportFontsCanDraw(c)) << uint32_t(c);
    for (char32_t c : {U'\u65E5', U'\U0001F600'})
        EXPECT_FALSE(ReportFontsCanDraw(c)) << uint32_t(c);
}

// A character the report fonts lack is drawn with a system font. The check depends on pdffonts
// listing a DejaVu font, and the test skips otherwise.
TEST_F(TPDFTest, ACharacterTheReportFontsLackFallsBackToASystemFont) {
    const char32_t snowman = U'\u2603';
    ASSERT_FALSE(ReportFontsCanDraw(snowman));
    // The snowman stands as a word of its own between spaces, so Find can match it alone, and the
    // Cyrillic word is checked beside it.
    const QString name = QString("Ж snow ") + QChar(char16_t(snowman)) + " man";
    QString path;
    const TPdfText text = Sheet({Numbered("JN1", "01:00:10:00", name)}, skDetailed, &path);
    const QString fonts = RunTool("pdffonts", {path});
    if (!fonts.contains("DejaVu")) GTEST_SKIP() << "no system font with the character";
    EXPECT_EQ(text.Find(QString(QChar(char16_t(snowman)))).size(), 1) << text.PageText(1).toStdString();
    EXPECT_EQ(text.Find("Ж").size(), 1);
}

// Two runs of the command-line exporter on the same example, with the same SOURCE_DATE_EPOCH, must
// write the same set of PDFs with the same SHA-256 hashes.
TEST_F(TPDFTest, TwoExportRunsWithSourceDateEpochWriteIdenticalPdfs) {
    QStringList sums[2];
    for (int run = 0; run < 2; ++run) {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SOURCE_DATE_EPOCH", "1700000000");
        cli.setProcessEnvironment(env);
        // Each run writes to its own folder, so the second cannot reuse the first's files.
        const QString folder = tmp.path() + QString("/run%1").arg(run);
        cli.start(LOOPLINE_CLI,
                  {"export", LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt", "--out", folder,
                   "--settings", tmp.path() + "/cli.ini", "--quiet", "--pref", "Zip Session=false"});
        ASSERT_TRUE(cli.waitForFinished(120000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        QDirIterator it(folder, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keys are relative paths so the two folders can be compared; sorting removes the
            // directory iterator's order.
            sums[run] << QDir(folder).relativeFilePath(path) + " " +
                             QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex();
        }
        sums[run].sort();
    }
    // Requiring more than 30 PDFs keeps two runs that both wrote almost nothing from passing.
    EXPECT_GT(sums[0].size(), 30);
    EXPECT_EQ(sums[0], sums[1]);
}

namespace {
// stem0, stem1, ... for a note of words.
QStringList NumberedWords(const QString& stem, int count) {
    // E.g. stem 'w' with count 3 gives w0, w1 and w2; the unique words let One find each of them.
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << stem + QString::number(i);
    return words;
}
} // namespace

// A 45-word session note wraps onto several header lines within the page width, for each layout
// and paper size, and the column titles and rows move down below it.
TEST_F(TPDFTest, ALongSessionNoteWrapsAndTheHeaderGrows) {
    Prepare();
    const QStringList words = NumberedWords("note", 45);
    session.Info.Note = words.join(' ');
    struct TCase {
        TSheetKind kind;
        bool a4;
        double right;
    };
    for (const TCase& c : {TCase{skDetailed, false, R}, TCase{skDetailed, true, 595 - 15},
                           TCase{skEngineer, false, 792 - 15}, TCase{skTimeline, true, 595 - 15}}) {
        SCOPED_TRACE(QString("layout %1, A4 %2").arg(int(c.kind)).arg(c.a4).toStdString());
        Prefs().PDFPaperSize.SetValue(c.a4 ? 1 : 0);
        // The timecode layout renders the timeline list; the others render the per-track list.
        const QList<TExportTrack>& list =
            c.kind == skTimeline ? session.ExportTimeline : session.ExportTracks;
        QString path;
        const TPdfText text(
            Save(tmp.path(), "note.pdf",
                 TPDFExport(session).RenderCueSheets(c.kind == skEngineer, list, 0, 0, c.kind)));
        // Every word of the note is there once, inside the page's right edge, in reading order.
        const TWord label = text.One("Note:", 1);
        // Reading order is followed from the 'Note:' label: each word either starts a new line one
        // line height lower or sits right of the previous word.
        double lastY = label.Y0, lastX = label.X1;
        int lines = 1;
        for (const QString& w : words) {
            const TWord word = text.One(w, 1);
            EXPECT_LE(word.X1, c.right + 0.5) << w.toStdString();
            EXPECT_GE(word.X0, label.X0 - 0.5) << w.toStdString();
            if (word.Y0 > lastY + 1) {
                // 12 × LineFactor ≈ 13.4 points between wrapped lines of 12-point text.
                EXPECT_NEAR(word.Y0 - lastY, 12 * LineFactor, 0.5) << w.toStdString();
                ++lines;
            } else {
                EXPECT_GT(word.X0, lastX) << w.toStdString();
            }
            lastY = word.Y0, lastX = word.X1;
        }
        EXPECT_GE(lines, 2);
        // An ellipsis would mean the note was cut, and 45 words fit in full.
        EXPECT_FALSE(text.PageText(1).contains(QChar(0x2026))) << "nothing is cut";
        // The column titles and the rows start under the note's last line.
        const TWord titles = text.One("Cue", 1);
        EXPECT_GT(titles.Y0, lastY + 12 * LineFactor);
        EXPECT_NEAR(text.One("Text", 1).Y0, titles.Y0, 0.5);
        const TWord first = text.Find(c.kind == skTimeline ? "JN003" : "JN001", 1).value(0);
        EXPECT_GT(first.Y0, titles.Y1);
        // E.g. column titles at y 150 put the first cue number at 169.
        EXPECT_NEAR(first.Y0, titles.Y0 + 2 + 4 + 15 - 2, 1); // header bottom + 15 - 2
    }
}

// A note that would make the header taller than the page (which then could hold no cue, and
// whose pagination ran out of memory) keeps half the page for the cues.
TEST_F(TPDFTest, ASessionNoteTallerThanHalfThePageIsCutWithAnEllipsis) {
    // 2000 words cannot fit in half a page, so the note is cut with an ellipsis and the page still
    // holds cues.
    Prepare();
    session.Info.Note = NumberedWords("w", 2000).join(' ');
    const TPdfText text(
        Save(tmp.path(), "note.pdf",
             TPDFExport(session).RenderCueSheets(false, session.ExportTracks, 0, 0, skDetailed)));
    ASSERT_EQ(text.Pages.size(), 1);
    const TWord first = text.One("JN001", 1);
    EXPECT_GE(first.Y0, text.One("w0", 1).Y0 + 200); // the note took many lines,
    // and the note grew the header by at most half the page: the cues start above two thirds of it.
    EXPECT_LE(first.Y0, text.Pages[0].height() * 2 / 3);
    // U+2026 marks the cut, and the last word is left out.
    EXPECT_TRUE(text.PageText(1).contains(QChar(0x2026)));
    EXPECT_TRUE(text.Find("w1999", 1).isEmpty());
}

// The pixels of the page at 144 dpi.
QImage Render(const QString& pdf, int page) {
    // pdftoppm renders one page to base + '.png' at 2 pixels per point; the PNG is loaded into
    // memory and then removed.
    QTemporaryFile png(QDir::tempPath() + "/pageXXXXXX");
    EXPECT_TRUE(png.open());
    const QString base = png.fileName();
    RunTool("pdftoppm", {"-png", "-r", "144", "-f", QString::number(page), "-l", QString::number(page),
                         "-singlefile", pdf, base});
    const QImage image(base + ".png");
    QFile::remove(base + ".png");
    return image;
}

// The last text line of a cue row, full of descenders, must end above the next row's rule in each
// layout that draws a scene or note line under the script.
TEST_F(TPDFTest, TheLastLinesOfARowKeepTheirDescendersClearOfTheNextRow) {
    struct TCase {
        const char* name;
        TSheetKind kind;
        bool scene; // else only the note line is under the script
    };
    for (const TCase& c :
         {TCase{"detailed, scene", skDetailed, true}, TCase{"detailed, note", skDetailed, false},
          TCase{"engineer, scene", skEngineer, true}, TCase{"timecode list, scene", skTimeline, true},
          TCase{"timecode list, note", skTimeline, false}}) {
        SCOPED_TRACE(c.name);
        TClipData a = Numbered("JN1", "01:00:10:00", "Hello");
        if (c.scene)
            a.SceneDescription = "gypsy jig, quay pgqy gypsy jig";
        else
            a.Note = "gypsy jig, quay pgqy gypsy jig";
        a.Scene = "12";
        TClipData b = Numbered("JN2", "01:00:20:00", "Again");
        b.Character.clear(); // drawn across the rule in the timecode list
        QString path;
        const TPdfText text = Sheet({a, b}, c.kind, &path);
        // value(0) takes the first 'pgqy'; an empty result would give a zero box.
        const TWord last = text.Find("pgqy").value(0);
        const TWord next = text.One("JN2");
        // The next row's rule is 2 points under its number's top, and the number is drawn there.
        const double rule = next.Y0 + 2;
        // At least 1.5 points of paper must lie between the descenders and the rule.
        EXPECT_LE(last.Y1, rule - 1.5) << "the descenders end above the rule";
        EXPECT_TRUE(Apart(last, next));
        // No black ink on the rule's line across the script column: the rule runs under the text.
        const QImage page = Render(path, 1);
        // The script column runs from L + 130 to the right margin, or on engineer sheets to 160
        // points before the landscape edge, where the take grid sits.
        const double scriptLeft = L + 130, scriptRight = c.kind == skEngineer ? 792 - 15 - 160 : R;
        int inked = 0;
        // Five pixel rows around the rule, at 2 pixels per point, are scanned for ink darker than
        // grey 90.
        for (int y = int(rule * 2) - 2; y <= int(rule * 2) + 2; ++y)
            for (int x = int(scriptLeft * 2); x < int(scriptRight * 2); ++x)
                inked += qGray(page.pixel(x, y)) < 90;
        EXPECT_EQ(inked, 0);
    }
}

// At PDFFontSize 2, every layout and every combination of times, labels and priority keeps the
// words of the left column within 126 points of the margin, apart from each other and above the
// next row's rule.
TEST_F(TPDFTest, TheLeftColumnKeepsItsTextsApartAtTheLargestScript) {
    Prefs().PDFFontSize.SetValue(2);
    struct TCase {
        bool showOut, add, tbw;
        int priority;
    };
    const TCase cases[] = {{true, true, true, 7},
                           {true, false, true, 3},
                           {false, true, true, 7},
                           {false, true, false, 9},
                           {true, false, false, 0}};
    for (TSheetKind kind : {skDetailed, skEngineer, skTimeline, skActor}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(QString("layout %1, out %2, add %3, tbw %4, priority %5")
                             .arg(int(kind))
                             .arg(c.showOut)
                             .arg(c.add)
                             .arg(c.tbw)
                             .arg(c.priority)
                             .toStdString());
            Prefs().ShowOutTC.SetValue(c.showOut);
            TClipData cue = Numbered("JN1", "01:00:10:00", "Where were you");
            cue.EndTC = "01:00:12:05";
            cue.Add = c.add;
            cue.TBW = c.tbw;
            cue.Priority = c.priority;
            cue.Scene = "12A";
            cue.Reasons[1] = cue.Reasons[4] = true;
            cue.ReasonText = "Clarity, Script Change";
            TClipData next = Numbered("JN2", "01:00:20:00", "Again");
            const TPdfText text = Sheet({cue, next}, kind);
            const TWord number = text.One("JN1"), nextNumber = text.One("JN2");
            QList<TWord> column;
            for (const TWord& w : text.Words)
                if (w.X0 < L + 126 && w.Y0 >= number.Y0 && w.Y0 < nextNumber.Y0) column.append(w);
            ASSERT_GE(column.size(), 2);
            for (int i = 0; i < column.size(); ++i) {
                EXPECT_LE(column[i].X1, L + 126.5) << column[i].Text.toStdString();
                for (int j = i + 1; j < column.size(); ++j)
                    if (column[i].Y0 != column[j].Y0 || column[i].X1 + 6 > column[j].X0) {
                        EXPECT_TRUE(Apart(column[i], column[j]));
                    }
                // Ink must end a point above the next rule, which lies 2 points below the next
                // number's top.
                EXPECT_LE(InkBottom(column[i]) + 1, nextNumber.Y0 + 2) << column[i].Text.toStdString();
            }
            const TWord start = text.One("01:00:10:00");
            if (c.showOut) {
                // The end time keeps at least a 15-point line step below the start, less half a
                // point of tolerance.
                EXPECT_GE(text.One("01:00:12:05").Y0 - start.Y0, 15 - 0.5);
            }
            // The expected label follows the same precedence as in the colour test: both flags
            // first, then TBW, then ADD.
            const char* label = c.add && c.tbw ? "ADD/TBW" : c.tbw ? "TBW" : c.add ? "ADD" : nullptr;
            if (label) {
                EXPECT_EQ(text.Find(label).size(), 1);
            }
        }
    }
}

// A cue number too long for the left column breaks so that its numeric tail, with any suffix,
// stands alone on the last line, and the name before it fills the lines above.
TEST_F(TPDFTest, ALongCueNumberBreaksBetweenNameAndNumber) {
    struct TCase {
        const char* number;
        const char* name; // the lines above the number part, joined
        const char* counter;
    };
    const TCase cases[] = {
        {"Dialogue Guide001", "Dialogue Guide", "001"},
        {"Dialogue Guide012A", "Dialogue Guide", "012A"},
        {"Dialogue Guide003x2", "Dialogue Guide", "003x2"},
        {"Production Dialogue 2 Guide Track 0047", "Production Dialogue 2 Guide Track", "0047"},
        {"JN001", "", "JN001"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.number);
        const TPdfText text = Sheet({Numbered(c.number, "01:00:10:00", "Hello")}, skDetailed);
        QMap<double, QStringList> lines;
        // Words left of L + 124, from 4 points above the first row to 60 points into it, form the
        // number; times starting with '01:' are left out.
        for (const TWord& w : text.Words)
            if (w.X1 < L + 124 && w.Y0 > DetailedTop - 4 && w.Y0 < DetailedTop + 60 &&
                !w.Text.startsWith("01:"))
                lines[std::round(w.Y0)] << w.Text;
        ASSERT_FALSE(lines.isEmpty());
        // E.g. 'Dialogue Guide012A' puts '012A' alone on the last line.
        EXPECT_EQ(lines.last(), QStringList{c.counter});
        QStringList above;
        for (auto it = lines.begin(); it != std::prev(lines.end()); ++it)
            above << *it;
        // A short number such as 'JN001' stays whole, so nothing is above it and the joined text
        // is empty.
        EXPECT_EQ(above.join(' '), c.name);
        // The start time keeps clear of the number, under it.
        EXPECT_GT(text.One("01:00:10:00").Y0, lines.lastKey() + 10);
    }
}

// A sheet and a summary with a half-transparent logo must pass qpdf's structure check, embed only
// Liberation Sans subsets as CID TrueType with Unicode maps, and name the application as creator.
TEST_F(TPDFTest, WrittenPdfsAreValidAndEmbedSubsetFontsWithUnicodeMaps) {
    Prepare();
    QImage logo(40, 20, QImage::Format_ARGB32);
    // Half alpha makes the writer store a soft mask, which is counted as 'smask' at the end.
    logo.fill(QColor(0, 0, 255, 128)); // with an alpha mask
    const QString image = tmp.path() + "/logo.png";
    ASSERT_TRUE(logo.save(image));
    Prefs().BrandingImage.SetValue(image);
    TPDFExport pdf(session);
    const QString sheet =
        Save(tmp.path(), "sheet.pdf", pdf.RenderCueSheets(false, session.ExportTracks, 0, 2, skDetailed));
    const QString summary = Save(tmp.path(), "summary.pdf", pdf.RenderSummary());
    for (const QString& path : {sheet, summary}) {
        SCOPED_TRACE(path.toStdString());
        QProcess check;
        check.start("qpdf", {"--check", path});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        // Every font: a TrueType subset, embedded, with a map back to Unicode.
        const QStringList fonts = RunTool("pdffonts", {path}).split('\n', Qt::SkipEmptyParts).mid(2);
        ASSERT_GE(fonts.size(), 2);
        for (const QString& line : fonts) {
            // The six capital letters and '+' are the subset tag; the three 'yes' columns are
            // embedded, subset and Unicode map.
            EXPECT_TRUE(QRegularExpression(
                            "^[A-Z]{6}\\+LiberationSans(-Bold)? +CID TrueType +Identity-H +yes yes yes ")
                            .match(line)
                            .hasMatch())
                << line.toStdString();
        }
        const QString info = RunTool("pdfinfo", {path});
        EXPECT_TRUE(info.contains(QRegularExpression("Creator: +Loopline:"))) << info.toStdString();
    }
    // Only the summary is checked for the soft mask, since the logo appears there alone.
    EXPECT_EQ(RunTool("pdfimages", {"-list", summary}).count("smask"), 1);
}

namespace {
// The outline of a PDF as qpdf reads it: each entry's title, level and page (from 1), in order.
QStringList Outline(const QString& path) {
    // qpdf --json gives an 'outlines' array whose items carry title, destpageposfrom1 and kids. An
    // answer that does not parse yields an empty list.
    const QJsonDocument json = QJsonDocument::fromJson(RunTool("qpdf", {"--json", path}).toUtf8());
    QStringList entries;
    const std::function<void(const QJsonArray&, int)> walk = [&](const QJsonArray& items, int level) {
        for (const QJsonValue& item : items) {
            const QJsonObject o = item.toObject();
            // Two spaces of indent per level, so an hour reads 'Hour 01 @1' and a marker under it
            // starts with two spaces.
            entries << QString(level * 2, ' ') + o["title"].toString() + " @" +
                           QString::number(o["destpageposfrom1"].toInt());
            walk(o["kids"].toArray(), level + 1);
        }
    };
    walk(json["outlines"].toArray(), 0);
    return entries;
}

// A field of pdfinfo's answer, in UTF-8.
QString InfoField(const QString& path, const QString& field) {
    // pdfinfo prints 'Field:   value'; the part after the colon is trimmed, and '(none)' stands
    // for a field it did not print.
    for (const QString& line : RunTool("pdfinfo", {"-enc", "UTF-8", path}).split('\n'))
        if (line.startsWith(field + ":")) return line.mid(field.size() + 1).trimmed();
    return "(none)";
}

// The catalog's viewer preferences, as qpdf reads them.
bool DisplaysDocTitle(const QString& path) {
    const QString json = RunTool("qpdf", {"--json", path});
    // Searches qpdf's JSON text for the catalog's DisplayDocTitle entry set to true.
    return json.contains(QRegularExpression("\"/DisplayDocTitle\": true"));
}
} // namespace

// TimelineOutline makes an 'Hour hh' entry at the first cue of each hour and a level-1 entry for
// each marker under it, each pointing at a cue index, but only when the cues are in timecode
// order.
TEST(TimelineOutline, HoursWithTheirMarkerSectionsOnlyInTimecodeOrder) {
    // A cue, or with a number the cue of that marker.
    const auto cue = [](const QString& start, int marker = 0, const QString& name = {}) {
        TClipData c = Cue("T", "T", start, start, name);
        // A marker cue gets the number 'Marker:n'; the outline title adds the name after a space
        // when there is one.
        c.IsMarker = marker > 0;
        if (marker > 0) c.CueNumber = "Marker:" + QString::number(marker);
        return c;
    };
    TTrackData ordered;
    ordered.Clips = {cue("00:59:59:00"), cue("01:00:00:00", 1, "Reel start"),
                     cue("01:10:00:00"), cue("01:20:00:00", 2, "Pier"),
                     cue("02:00:00:00"), cue("02:00:00:00", 3)};
    // Entries are title, level and the cue's index in Clips: 'Marker:2 Pier' points at index 3,
    // and 'Hour 02' at index 4, the first of the two cues at 02:00:00:00.
    EXPECT_EQ(TimelineOutline(TExportTrack(ordered)), (QList<TOutlineEntry>{{"Hour 00", 0, 0},
                                                                            {"Hour 01", 0, 1},
                                                                            {"Marker:1 Reel start", 1, 1},
                                                                            {"Marker:2 Pier", 1, 3},
                                                                            {"Hour 02", 0, 4},
                                                                            {"Marker:3", 1, 5}}));
    // In priority order the hours are scattered: no sections.
    TTrackData byPriority;
    byPriority.Clips = {cue("01:10:00:00"), cue("01:00:00:00", 1, "Reel start"), cue("02:00:00:00")};
    // A 01:10 cue before a 01:00 cue is out of order, and then no entry is made at all, not even
    // for the hours.
    EXPECT_TRUE(TimelineOutline(TExportTrack(byPriority)).isEmpty());
    // An empty track also gives no entries.
    EXPECT_TRUE(TimelineOutline(TExportTrack(TTrackData())).isEmpty());
}

// Session text with brackets, a backslash and a non-BMP character must come back exactly from
// pdfinfo in the title and author, and qpdf must still find the file sound.
TEST_F(TPDFTest, TitlesOfAnyCharactersAreWrittenAsUtf16AndReadBack) {
    Prepare();
    // Brackets and a backslash would end or escape a literal string; the clef needs two UTF-16 units.
    session.Info.Title = QString::fromUtf8("Café (Noël) \\ Ω \xF0\x9D\x84\x9E");
    session.Info.Supervisor = QString::fromUtf8("Zoë Ångström");
    // The last argument gives the subject and the export track whose character and actor go into
    // the title.
    const QString path =
        Save(tmp.path(), "t.pdf",
             TPDFExport(session).RenderCueSheets(false, session.ExportTracks, 0, 0, skDetailed,
                                                 {"Detailed", &session.ExportTracks[0]}));
    // The title is the session title, then ', Episode 101: ', the character with the actor in
    // brackets, then ', ' and the subject.
    EXPECT_EQ(InfoField(path, "Title"),
              QString::fromUtf8("Café (Noël) \\ Ω \xF0\x9D\x84\x9E, Episode 101: JOHN (Jane Doe), Detailed"));
    EXPECT_EQ(InfoField(path, "Author"), QString::fromUtf8("Zoë Ångström"));
    EXPECT_EQ(InfoField(path, "Subject"), "Detailed");
    // The producer is the application name followed by AppVersion.
    EXPECT_EQ(InfoField(path, "Producer"), "Loopline " + AppVersion());
    QProcess check;
    check.start("qpdf", {"--check", path});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

// A full command-line export of a later session, numbered against the example, checked for
// metadata on every PDF and for outlines in the master lists, summary and change list.
TEST_F(TPDFTest, ExportedPdfsSayWhatTheyAreAndCanBeNavigated) {
    const QString folder = tmp.path() + "/run";
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SOURCE_DATE_EPOCH", "1700000000");
    cli.setProcessEnvironment(env);
    // The later version numbered against the example: the export also writes the change lists.
    cli.start(LOOPLINE_CLI,
              {"export", LOOPLINE_SOURCE_DIR "/tests/data/conform/ShortFilm_v2_SessionInfo.txt",
               "--keep-numbers", LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt", "--out", folder,
               "--settings", tmp.path() + "/cli.ini", "--quiet", "--pref", "Zip Session=false"});
    ASSERT_TRUE(cli.waitForFinished(180000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // The first subfolder the export made is taken as the root rather than spelling out its name.
    const QString root = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    const QString base = folder + "/" + root + "/";
    // The file-name prefix of the lists folder, and the title prefix that names the production,
    // episode, reel, cut and version.
    const QString lists = base + "MASTER SUMMARY TBW ADD FLAG/The Last Ferry EP_101 REEL_2 CUT_4 VER_B ";
    const QString production = "The Last Ferry, Episode 101, Reel 2, Cut 4, Version B: ";

    // Every PDF: clean, with its title shown by viewers.
    QDirIterator it(base, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    int pdfs = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++pdfs;
        QProcess check;
        check.start("qpdf", {"--check", path});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        // Every title starts with the production prefix, and every file asks viewers to show its
        // title.
        EXPECT_TRUE(InfoField(path, "Title").startsWith(production))
            << InfoField(path, "Title").toStdString();
        EXPECT_EQ(InfoField(path, "Author"), "Marta Lindqvist");
        EXPECT_TRUE(InfoField(path, "Creator").startsWith("Loopline:"));
        EXPECT_EQ(InfoField(path, "Producer"), "Loopline " + AppVersion());
        EXPECT_TRUE(DisplaysDocTitle(path));
    }
    // More than 40 PDFs shows that the export wrote its full set.
    EXPECT_GT(pdfs, 40);

    struct TCase {
        QString file, title, subject;
    } cases[] = {
        {lists + "MASTER LIST CHARACTER ORDER.pdf", production + "Master List Character Order",
         "Master List Character Order"},
        {lists + "ADR SUMMARY.pdf", production + "ADR Summary", "ADR Summary"},
        {lists + "ADR FLAGGED LIST TIMECODE ORDER.pdf", production + "ADR Flagged List Timecode Order",
         "ADR Flagged List Timecode Order"},
        {lists + "CHANGE LIST.pdf", production + "Change List", "Change List"},
        {base + "PDFS DETAILED/The Last Ferry EP_101 REEL_2 CUT_4 VER_B Loop Group (Walla) DETAILED.pdf",
         production + "Walla (Loop Group), Detailed", "Detailed"},
        {base + "PDFS ENGINEER/The Last Ferry EP_101 REEL_2 CUT_4 VER_B Loop Group (Walla) ENGINEER.pdf",
         production + "Walla (Loop Group), Engineer", "Engineer"},
    };
    // Titles add the list name, or the character and layout, to the prefix; the subject is that
    // last part alone.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(InfoField(c.file, "Title"), c.title);
        EXPECT_EQ(InfoField(c.file, "Subject"), c.subject);
    }

    // The master list: one entry per character, opening at the character's first page.
    const QString master = lists + "MASTER LIST CHARACTER ORDER.pdf";
    const TPdfText text(master);
    const QStringList numbers = text.PageNumbers();
    QStringList firstPages;
    // A page whose footer reads 'Page 1 of ' starts a new character, because page numbers restart
    // for each character.
    for (int p = 0; p < numbers.size(); ++p)
        if (numbers[p].startsWith("Page 1 of ")) firstPages << QString::number(p + 1);
    const QStringList outline = Outline(master);
    // There must be one outline entry per character, in the same order as those first pages.
    ASSERT_EQ(outline.size(), firstPages.size()) << outline.join('|').toStdString();
    for (int k = 0; k < outline.size(); ++k)
        EXPECT_TRUE(outline[k].endsWith(" @" + firstPages[k])) << outline[k].toStdString();
    // The walla entry must appear exactly once, at the top level, with a page number.
    EXPECT_EQ(outline.filter(QRegularExpression("^Walla \\(Loop Group\\) @\\d+$")).size(), 1)
        << outline.join('|').toStdString();

    // The timecode list: its hour, and under it each marker section at the marker's row.
    const QString timeline = lists + "MASTER LIST TIMECODE ORDER.pdf";
    const TPdfText times(timeline);
    const QStringList sections = Outline(timeline);
    ASSERT_GE(sections.size(), 3) << sections.join('|').toStdString();
    // The first section is hour 01, on page 1.
    EXPECT_EQ(sections[0], "Hour 01 @1");
    for (const QString& s : sections.mid(1)) {
        SCOPED_TRACE(s.toStdString());
        ASSERT_TRUE(s.startsWith("  Marker:"));
        // The marker number is the first word after the two-space indent, e.g. 'Marker:1', and its
        // outline page must be the page where that word is drawn.
        const QString number = s.mid(2).section(' ', 0, 0);
        EXPECT_TRUE(s.endsWith(" @" + QString::number(times.One(number).Page)));
    }

    // The summary and the change list: one entry per character.
    const QStringList summary = Outline(lists + "ADR SUMMARY.pdf");
    // The summary has one entry per character, like the master list.
    EXPECT_EQ(summary.size(), firstPages.size());
    EXPECT_TRUE(summary.contains("Walla (Loop Group) @1")) << summary.join('|').toStdString();
    const QStringList changes = Outline(lists + "CHANGE LIST.pdf");
    EXPECT_FALSE(changes.isEmpty());
    for (const QString& c : changes)
        EXPECT_TRUE(QRegularExpression("^\\S.* @\\d+$").match(c).hasMatch()) << c.toStdString();
}
