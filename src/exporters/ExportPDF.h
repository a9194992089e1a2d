#pragma once
// PDF cue sheets (actor, detailed, engineer, the master and the ADD, TBW and flagged lists)
// drawn by one renderer in four layouts, and the ADR summary table.

#include "PTSession.h"
#include "PdfCanvas.h"

#include <QList>
#include <QString>

#include <future>
#include <memory>

enum TSheetKind { skActor, skTimeline, skDetailed, skEngineer };

// The PDF preferences, read at the start of every PDF step.
struct TPDFSettings {
    bool EmbedFonts = false;
    bool A4 = false;
    bool CentredScript = false;
    double ScriptScale = 1.0;
    QString BrandingImage;
    int32_t DefaultMinutes = 5;
    bool ShowOutTC = false;
    bool ShowScene = true;
    bool RemoveSuffixes = false;

    static TPDFSettings Read();
    bool operator==(const TPDFSettings&) const = default;
};

struct TPageFrame {
    QRectF Header, Footer;
    double PageWidth = 0;
    double Left = 0, Right = 0, Top = 0, Bottom = 0; // the content area
    double MinRowHeight = 0;
    double TextX = 130; // the script column, from Left
};

// One cue's row. A row taller than the content area continues on the next pages: each page
// shows the slice from SliceTop, SliceHeight high, cut between text lines.
struct TCueRowLayout {
    int32_t Cue = 0;
    double Top = 0; // from the content top
    double Height = 0;
    double ExtrasHeight = 0;
    double SceneHeight = 0;
    double SliceTop = 0;
    double SliceHeight = 0;
    QList<double> Breaks; // row offsets where a tall row may be cut; only for rows taller than a page
};
using TCuePage = QList<TCueRowLayout>;

TPageFrame MakePageFrame(const TPdfCanvas& canvas, double minRowHeight);

// A cue number as the sheets set it, bold in a box CueNumberBoxWidth wide at the top of its row:
// its size in points, and its text with a line break where the name part meets the number when
// the whole is too wide (what is still too wide wraps at characters, or at words after a break).
// The canvas measures the lines (WrappedLineBottoms); CueNumberText leaves it at that font.
constexpr double CueNumberBoxWidth = 130 * 9.5 / 10;
int CueNumberSize(const QString& number);
QString CueNumberText(TPdfCanvas& canvas, const QString& number);

// The rows of one entry, measured with the fonts the drawing uses (changes the canvas's font).
QList<TCueRowLayout> MeasureCueRows(TPdfCanvas& canvas, const TPageFrame& frame, const TExportTrack& entry,
                                    TSheetKind kind, const TPDFSettings& settings);
// Groups rows into pages; a row is never split unless it alone is taller than a page.
QList<TCuePage> PaginateCueRows(const QList<TCueRowLayout>& rows, double available, double minRowHeight);

// Whether the cue sheets print the cue number readably: larger than their smallest size, or at
// it inside its box in the row's left column, measured with the font, size and wrapping they
// draw it with (changes the canvas's font).
bool CueNumberFits(TPdfCanvas& canvas, const QString& number);

// "14-Dec-2026 at " and the time in the system's long format; SOURCE_DATE_EPOCH, when set, is now.
QString PrintDate();

// What a report is about, for its document information: its kind ("Detailed", "ADR Summary")
// and, for a character's own report, the entry of that character.
struct TReportSubject {
    QString Kind;
    const TTrackHeader* Character = nullptr;
};

// The document title of a report, from the parts its file name is made of, never shortened:
// "The Last Ferry, Reel 2: Walla (Loop Group), Detailed" for a character's report (character,
// then actor, as the outlines name them), "The Last Ferry, Reel 2: ADR Summary" for a list.
QString ReportTitle(const TSessionData& info, const TReportSubject& subject);
// Title, author (the supervisor) and subject of a report's setup.
void DescribeReport(TPdfSetup& setup, const TSessionData& info, const TReportSubject& subject);
// A character as the outlines (bookmarks) name it: "Character (Actor)".
QString OutlineName(const TTrackHeader& track);

// An outline entry of a timecode-order list: it opens at the row of the cue.
struct TOutlineEntry {
    QString Title;
    int Level = 0;
    int32_t Cue = 0;
    bool operator==(const TOutlineEntry&) const = default;
};
// A timecode-order list's outline: when its cues run in timecode order, one entry per hour
// ("Hour 01") and under it one per marker section (a marker cue and the cues up to the next);
// none when the cues are in another order, which groups them by neither.
QList<TOutlineEntry> TimelineOutline(const TExportTrack& entry);

// What every PDF report shares: its section folder of lists, creator, footer and title line.
extern const QString ListSection;
QString Creator();
QString FooterText();
void DrawPageFooter(TPdfCanvas& c, const TPageFrame& f, int page, int pages, const QString& footer);
// Title at the left, the label at the right of the first header line.
void DrawTitleLine(TPdfCanvas& c, const TPageFrame& f, const QString& title, const QString& label,
                   double labelX);
// Texts of one line at their places, each moved right clear of the one before, shortened at right.
void DrawLineItems(TPdfCanvas& c, double y, const QList<std::pair<QString, double>>& items, double right);

class TDrawingThreads;

class TPDFExport {
  public:
    // Reads the PDF settings; every Write operation reads them again first.
    explicit TPDFExport(TPTSessionData& session);
    ~TPDFExport();

    void WriteGeneralPDFs(const QString& folder);
    void WriteMasterPDF(const QString& folder);
    void WriteMasterTimelinePDF(const QString& folder);
    void WriteActorPDFs(const QString& folder);
    void WriteDetailedPDFs(const QString& folder);
    void WriteEngineerPDFs(const QString& folder);
    void WriteSummaryPDF(const QString& path);

    // One document: for each entry first..last its own pages, numbered from 1.
    void DrawCueSheets(const QString& path, bool landscape, const QList<TExportTrack>& list, int32_t first,
                       int32_t last, TSheetKind kind, const TReportSubject& subject = {});
    QByteArray RenderCueSheets(bool landscape, const QList<TExportTrack>& list, int32_t first, int32_t last,
                               TSheetKind kind, const TReportSubject& subject = {});
    QByteArray RenderSummary();

  private:
    // A document being drawn on a worker thread, with the settings it is drawn with.
    struct TDrawing {
        TPDFSettings Settings;
        std::future<QByteArray> Pdf;
    };

    QByteArray Render(TPdfFaces& faces, const TPDFSettings& s, bool landscape,
                      const QList<TExportTrack>& list, int32_t first, int32_t last, TSheetKind kind,
                      const TReportSubject& subject) const;
    TDrawingThreads& Threads();
    TDrawing DrawLater(const QList<TExportTrack>& list, int32_t last, TSheetKind kind,
                       const QString& subject);
    QByteArray Finished(TDrawing& drawing, const QList<TExportTrack>& list, int32_t last, TSheetKind kind,
                        const QString& subject);
    void WriteCharacterPDFs(const QString& folder, const QString& subfolder, const QString& suffix,
                            TSheetKind kind, const QString& subject);
    QString ListPath(const QString& folder, const QString& name) const;

    TPTSessionData& session;
    TPDFSettings settings;
    TPdfFaces faces; // of the documents drawn on the calling thread
    std::unique_ptr<TDrawingThreads> threads;
    // The master lists, started by WriteGeneralPDFs; declared last so they end before the rest.
    TDrawing master, masterTimeline;
};
